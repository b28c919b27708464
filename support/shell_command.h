#pragma once

// Runs a shell command and keeps what it printed (standard output and standard
// error together). Depends on no test framework, so that the benchmarks can use
// it too.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace support {

struct ShellResult {
  int status = -1;     // as std::system and pclose give it
  std::string output;  // standard output, then standard error interleaved as written

  bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

inline ShellResult RunShell(const std::string& command) {
  ShellResult result;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

// True when `program` is found on the PATH.
inline bool HaveProgram(const std::string& program) {
  return RunShell("command -v '" + program + "'").Succeeded();
}

}  // namespace support
