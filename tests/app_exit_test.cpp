// The program ends with status 0 however its run ends, also when whatever reads
// its standard output has gone away before it finishes writing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"

namespace {

// Runs the program with `typed` on standard input and standard output into a pipe
// whose reading end is already closed; returns the wait status.
int RunIntoClosedPipe(const std::string& typed) {
  { std::ofstream("typed.txt", std::ios::binary) << typed; }
  int fds[2];
  if (pipe(fds) != 0) return -1;
  close(fds[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("typed.txt", O_RDONLY);
    dup2(in, 0);
    dup2(fds[1], 1);
    execl(SPFRAME_BINARY, SPFRAME_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int status = -1;
  waitpid(pid, &status, 0);
  return status;
}

TEST(ProgramExit, StatusIsZeroWhenStandardOutputIsGone) {
  support::ScratchDirectory dir("exit");
  // A missing name, its message, then the end of input: every line is written
  // into the dead pipe.
  const int status = RunIntoClosedPipe("nothere.spf\n");
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
