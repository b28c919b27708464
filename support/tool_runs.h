#pragma once

// Runs of the two programs for the companion tool's suites: the analysis in a
// folder, and spframe-tool with its output and exit status.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace support {

inline std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the analysis in `dir` on the model file `name`, typed at its prompt.
inline int RunAnalysis(const std::filesystem::path& dir, const std::string& name,
                       const std::string& binary) {
  const std::string command = "cd " + ShellQuoted(dir.string()) + " && printf '%s\\n' " +
                              ShellQuoted(name) + " | " + ShellQuoted(binary) + " > /dev/null 2>&1";
  return std::system(command.c_str());
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool with `args` in `dir`, with no display.
inline ToolRun RunTool(const std::string& binary, const std::vector<std::string>& args,
                       const std::filesystem::path& dir) {
  const std::filesystem::path out = dir / ".tool-out", err = dir / ".tool-err";
  std::string command =
      "cd " + ShellQuoted(dir.string()) + " && env -u DISPLAY " + ShellQuoted(binary);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  command +=
      " > " + ShellQuoted(out.string()) + " 2> " + ShellQuoted(err.string()) + " < /dev/null";
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = FileBytes(out);
  run.err = FileBytes(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// The names in a folder, to show that a run wrote nothing.
inline std::set<std::string> FolderNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace support
