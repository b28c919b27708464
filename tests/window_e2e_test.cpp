// The real window under a virtual X server: tests/e2e_window.sh starts Xvfb,
// drives the program with xdotool and checks its files and exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kSkipped = 77;

TEST(WindowEndToEnd, TypedNamesRunTheModelAndALostDisplayStillClosesTheFiles) {
  const std::string command = std::string("bash '") + SPFRAME_SOURCE_DIR +
                              "/tests/e2e_window.sh' '" + SPFRAME_BINARY + "' '" +
                              SPFRAME_TEST_DATA + "' '" + SPFRAME_RUN_HOLD + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "the script did not end normally";
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "skipped by e2e_window.sh (see its output)";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
