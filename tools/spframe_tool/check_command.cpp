/*
 * Checks one model file and prints what was found, or a line saying there was nothing. The exit
 * status tells a script whether any finding is an error.
 */
#include <iostream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/model_check.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace tool {

int RunCheck(const Args& args, std::ostream& out, std::ostream& /*err*/) {
  const Arguments a = ParseArguments(args, OptionTable{});
  if (a.positional.size() != 1) throw UsageError("check takes one model file");
  const std::string& path = a.positional.front();
  const std::vector<Finding> findings = CheckModel(ReadFileBytes(path));
  if (findings.empty()) {
    out << path << ": no findings\n";
    return kExitSuccess;
  }
  out << path << ":\n";
  PrintFindings(out, findings);
  // Findings without an error among them are printed but still count as success.
  return HasError(findings) ? kExitFindings : kExitSuccess;
}

}  // namespace tool
