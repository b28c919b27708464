#include "spframe_tool/command_line.h"

#include "spframe_tool/tool_error.h"

namespace tool {

std::string Arguments::Value(const std::string& option, const std::string& fallback) const {
  const auto it = values.find(option);
  return it == values.end() ? fallback : it->second;
}

Arguments ParseArguments(const std::vector<std::string>& args, const OptionTable& known) {
  Arguments out;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      out.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string value;
    bool has_value = false;
    const std::size_t equals = arg.find('=');
    if (arg.rfind("--", 0) == 0 && equals != arg.npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      has_value = true;
    }
    const auto alias = known.aliases.find(arg);
    if (alias != known.aliases.end()) arg = alias->second;
    if (known.flags.count(arg) > 0 && !has_value) {
      out.flags.insert(arg);
    } else if (known.with_value.count(arg) > 0) {
      if (!has_value) {
        if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
        value = args[++i];
      }
      out.values[arg] = value;
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  return out;
}

}  // namespace tool
