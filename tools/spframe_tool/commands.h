#pragma once

// The subcommands. Each takes the arguments after its name, writes its results
// to `out` and its messages to `err`, and returns the exit status; a failure is
// thrown as InputError or UsageError and turned into a message by Main.

#include <iosfwd>
#include <string>
#include <vector>

namespace tool {

using Args = std::vector<std::string>;

int RunCheck(const Args& args, std::ostream& out, std::ostream& err);
int RunConvert(const Args& args, std::ostream& out, std::ostream& err);
int RunReactions(const Args& args, std::ostream& out, std::ostream& err);
int RunExport(const Args& args, std::ostream& out, std::ostream& err);
int RunPlot(const Args& args, std::ostream& out, std::ostream& err);
int RunRun(const Args& args, std::ostream& out, std::ostream& err);
int RunVerify(const Args& args, std::ostream& out, std::ostream& err);
int RunReport(const Args& args, std::ostream& out, std::ostream& err);
int RunStudy(const Args& args, std::ostream& out, std::ostream& err);
int RunView(const Args& args, std::ostream& out, std::ostream& err);

// The help of the command (an empty name) or of one subcommand; empty for an
// unknown name.
std::string HelpText(const std::string& subcommand);

// The whole command: argv[1] is the subcommand, or --help / --version.
int Main(int argc, char** argv, std::ostream& out, std::ostream& err);

// Writes `bytes` to `path` through a temporary file beside it, so that a failure
// leaves nothing half-written; InputError when `path` exists and `force` is
// not set, or when its name is one of the run's four output files.
void WriteNewFile(const std::string& path, const std::string& bytes, bool force);

// The checks of WriteNewFile without writing, so that a command that writes
// several files refuses before the first one: InputError when `path` names a
// run's file, exists without `force`, is a folder or another non-regular file,
// or lies in a folder that is missing or cannot be written.
void CheckNewFile(const std::string& path, bool force);

}  // namespace tool
