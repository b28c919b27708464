#pragma once

// The command line of one subcommand: positional arguments, options with a
// value and flags, each checked against what the subcommand knows.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tool {

struct OptionTable {
  std::set<std::string> with_value;            // "--model", "-o"
  std::set<std::string> flags;                 // "--csv", "--force"
  std::map<std::string, std::string> aliases;  // "-o" -> "--output"
};

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Has(const std::string& flag) const { return flags.count(flag) > 0; }
  std::string Value(const std::string& option, const std::string& fallback = "") const;
};

// Parses argv after the subcommand (with CLI11): "--name value", "--name=value",
// "-o value", "-ovalue"; a value given twice keeps the last; "--" ends the
// options. UsageError "unknown option X" for an option the table does not know
// or a flag given a value, "option X needs a value" for a missing value.
Arguments ParseArguments(const std::vector<std::string>& args, const OptionTable& known);

}  // namespace tool
