#include "spframe_tool/command_line.h"

#include <CLI/CLI.hpp>

#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

// The CLI11 names of one option: its own name and the aliases that lead to it
// ("-o,--output").
std::string NamesOf(const std::string& option, const OptionTable& known) {
  std::string names;
  for (const auto& [alias, target] : known.aliases) {
    if (target == option) names += alias + ",";
  }
  return names + option;
}

// The argument that gave a flag a value ("--csv=1"), for the message.
std::string ArgumentFor(const std::string& flag, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg.rfind(flag + "=", 0) == 0) return arg;
  }
  return flag;
}

// CLI11's messages in the tool's words: the option whose value is missing, or
// the flag that was given a value.
[[noreturn]] void ThrowUsage(const CLI::ParseError& e, const std::vector<std::string>& args) {
  const std::string what = e.what();
  const std::size_t flag_end = what.find(" was given a disallowed flag override");
  if (flag_end != what.npos) {
    throw UsageError("unknown option " + ArgumentFor("--" + what.substr(0, flag_end), args));
  }
  const std::size_t colon = what.find(':');
  if (colon != what.npos && what.rfind("-", 0) == 0) {
    throw UsageError("option " + what.substr(0, colon) + " needs a value");
  }
  throw UsageError(what);
}

}  // namespace

std::string Arguments::Value(const std::string& option, const std::string& fallback) const {
  const auto it = values.find(option);
  return it == values.end() ? fallback : it->second;
}

Arguments ParseArguments(const std::vector<std::string>& args, const OptionTable& known) {
  CLI::App app;
  app.set_help_flag();     // Main answers --help before the subcommand runs
  app.allow_extras(true);  // unknown options are named below, in the order given
  std::map<std::string, std::string> values;
  std::map<std::string, CLI::Option*> options;
  for (const std::string& name : known.with_value) {
    options[name] = app.add_option(NamesOf(name, known), values[name])
                        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  for (const std::string& name : known.flags) {
    options[name] = app.add_flag(NamesOf(name, known))->disable_flag_override();
  }
  Arguments out;
  app.add_option("positional", out.positional);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    ThrowUsage(e, args);
  }
  for (const std::string& extra : app.remaining()) {
    if (extra != "--") throw UsageError("unknown option " + extra);
  }
  for (const auto& [name, option] : options) {
    if (option->count() == 0) continue;
    if (known.flags.count(name) > 0) {
      out.flags.insert(name);
    } else {
      out.values[name] = values[name];
    }
  }
  return out;
}

}  // namespace tool
