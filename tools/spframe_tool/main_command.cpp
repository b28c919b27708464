/*
 * Turns a command line into one call of a subcommand's runner, and turns the errors that it
 * catches into a message and an exit code. Main answers help and version requests first, then
 * looks the first argument up in a table and hands the remaining arguments to the runner found
 * there. Messages about errors go to err, and help that was asked for goes to out.
 */
#include <iostream>
#include <map>
#include <new>
#include <string>

#include "common/error_number.h"
#include "common/version.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

// An error of the shared layers (number text, text files, tables) that reached
// the command without a message of its own.
std::string NumberedErrorText(common::ErrorNumber number) {
  using common::ErrorNumber;
  std::string what;
  switch (number) {
    case ErrorNumber::Overflow:
      what = "a number too large for its form";
      break;
    case ErrorNumber::OutOfMemory:
      what = "not enough memory";
      break;
    case ErrorNumber::SubscriptOutOfRange:
      what = "an index outside its table";
      break;
    case ErrorNumber::DivisionByZero:
      what = "a division by zero";
      break;
    case ErrorNumber::FieldTooLong:
      what = "a field longer than 32,767 bytes";
      break;
    // Numbers without words of their own can still be told apart by the number that the returned
    // text ends with.
    default:
      what = "an input it cannot handle";
  }
  return "cannot go on: " + what + " (error " + std::to_string(static_cast<int>(number)) + ")";
}

}  // namespace

int Main(int argc, char** argv, std::ostream& out, std::ostream& err) {
  using Runner = int (*)(const Args&, std::ostream&, std::ostream&);
  static const std::map<std::string, Runner> kCommands = {
      {"check", RunCheck},   {"convert", RunConvert}, {"reactions", RunReactions},
      {"export", RunExport}, {"plot", RunPlot},       {"run", RunRun},
      {"verify", RunVerify}, {"report", RunReport},   {"study", RunStudy},
      {"view", RunView},
  };
  // Skips the program's name, so argc must be at least 1.
  const Args all(argv + 1, argv + argc);
  if (all.empty()) {
    err << "spframe-tool: a subcommand is needed\n" << HelpText("");
    return kExitFailure;
  }
  const std::string& first = all.front();
  if (first == "-h" || first == "--help" || first == "help") {
    // Only the word "help" takes a topic: "help plot" gives the text for plot, while "--help plot"
    // ignores plot.
    out << HelpText(all.size() > 1 && first == "help" ? all[1] : "");
    return kExitSuccess;
  }
  if (first == "--version") {
    out << "spframe-tool " << common::kVersion << "\n";
    return kExitSuccess;
  }
  const auto command = kCommands.find(first);
  if (command == kCommands.end()) {
    err << "spframe-tool: unknown subcommand '" << first << "'; see spframe-tool --help\n";
    return kExitFailure;
  }
  const Args rest(all.begin() + 1, all.end());
  // A help request among the arguments wins before the runner starts, so "run x --help" runs
  // nothing. After "--" the same words are left for the runner.
  for (const std::string& arg : rest) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      out << HelpText(first);
      return kExitSuccess;
    }
  }
  try {
    // The runner's own exit code is passed on unchanged; an exception of a type not listed below
    // leaves Main.
    return command->second(rest, out, err);
  } catch (const UsageError& e) {
    err << "spframe-tool " << first << ": " << e.what() << "; see spframe-tool " << first
        << " --help\n";
  } catch (const InputError& e) {
    err << "spframe-tool " << first << ": " << e.what() << "\n";
  } catch (const common::NumberedError& e) {
    err << "spframe-tool " << first << ": " << NumberedErrorText(e.Number()) << "\n";
  } catch (const std::bad_alloc&) {
    err << "spframe-tool " << first << ": out of memory\n";
  }
  return kExitFailure;
}

}  // namespace tool
