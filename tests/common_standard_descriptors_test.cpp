// Descriptors 0, 1 and 2 are open after OpenStandardDescriptors, whichever of
// them the process was started without, so the next file opened never gets one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "common/standard_descriptors.h"

namespace {

// Runs in a child: closes `closed`, calls the guard, opens a file and reports
// through the exit status what went wrong: 0 all well, 10 + d descriptor d still
// closed, 20 + d a new file got descriptor d, 30 + d d opened in the wrong mode.
int ChildStatus(std::initializer_list<int> closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (const int fd : closed) ::close(fd);
    common::OpenStandardDescriptors();
    for (int fd = 0; fd <= 2; ++fd) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags == -1) ::_exit(10 + fd);
      const int mode = flags & O_ACCMODE;
      if ((fd == 0 && mode == O_WRONLY) || (fd != 0 && mode == O_RDONLY)) ::_exit(30 + fd);
    }
    const int file = ::open("/dev/null", O_RDONLY);
    if (file <= 2) ::_exit(20 + file);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, EveryClosedOneIsOpenedOnDevNull) {
  struct Row {
    const char* name;
    std::initializer_list<int> closed;
  };
  const Row rows[] = {
      {"none closed", {}},         {"standard input", {0}},      {"standard output", {1}},
      {"standard error", {2}},     {"output and error", {1, 2}}, {"all three", {0, 1, 2}},
      {"input and error", {0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ChildStatus(row.closed), 0);
  }
}

}  // namespace
