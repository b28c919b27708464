/*
 * Rewrites a model text as Shift-JIS with CR LF line ends. The input is read whole and normalized
 * in memory, then has to pass two checks, first for characters without a Shift-JIS form and then
 * for the model tag. Either check throws before WriteNewFile is reached, so a refused input leaves
 * the output path untouched.
 */
#include <iostream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace tool {

int RunConvert(const Args& args, std::ostream& /*out*/, std::ostream& err) {
  OptionTable known;
  known.flags = {"--force"};
  const Arguments a = ParseArguments(args, known);
  if (a.positional.size() != 2) throw UsageError("convert takes IN and OUT");
  const std::string& in = a.positional[0];
  const std::string& out_path = a.positional[1];
  const NormalizedText text = NormalizeText(ReadFileBytes(in));
  // All the unmappable characters go into one message, each with its line, so the user can correct
  // them in one pass.
  if (!text.unmappable.empty()) {
    std::string list;
    for (const UnmappableCharacter& c : text.unmappable) {
      list += "\n  line " + std::to_string(c.line) + ": " + c.utf8;
    }
    throw InputError(in + " holds characters that Shift-JIS cannot hold; nothing written:" + list);
  }
  // The tag is looked for in the converted bytes, the same ones that are written below.
  if (!HasModelTag(text.cp932)) {
    throw InputError(in + " is not a space-frame model file (its first field is not SPF)");
  }
  WriteNewFile(out_path, text.cp932, a.Has("--force"));
  err << "wrote " << out_path << " (Shift-JIS, CR LF" << (text.was_utf8 ? ", from UTF-8" : "")
      << ")\n";
  return kExitSuccess;
}

}  // namespace tool
