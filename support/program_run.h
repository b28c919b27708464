#pragma once

// Runs a program with given arguments and standard input, in the current working
// directory, and keeps what it wrote to standard output and standard error.
// Depends on no test framework, so that the benchmarks can use it too.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace support {

struct ProgramRun {
  int status = -1;  // as waitpid gives it
  std::string out;  // standard output
  std::string err;  // standard error

  bool ExitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

namespace program_run_detail {

inline std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace program_run_detail

// Runs `program` with `arguments` (argv[0] is `program` itself), standard input
// read from `input_path` and the two outputs into temporary files; `output_path`,
// when given, takes standard output instead (such as "/dev/full").
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input_path, const std::string& output_path = "") {
  ProgramRun run;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) return run;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input_path.c_str(), O_RDONLY);
    const int to = output_path.empty() ? fileno(out) : open(output_path.c_str(), O_WRONLY);
    if (in < 0 || to < 0) _exit(126);
    dup2(in, 0);
    dup2(to, 1);
    dup2(fileno(err), 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid > 0) waitpid(pid, &run.status, 0);
  run.out = program_run_detail::Contents(out);
  run.err = program_run_detail::Contents(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

// In a child process: becomes `program`, reading standard input from
// `input_path` with both outputs thrown away; exits 127 where it cannot start.
[[noreturn]] inline void ExecQuietly(const char* program, const char* input_path) {
  const int in = open(input_path, O_RDONLY);
  const int out = open("/dev/null", O_WRONLY);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  execl(program, program, static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace support
