// spframe-tool view in a real window under a virtual X server:
// tests/e2e_view.sh opens it on the portal run, drags in it, closes it with Esc
// and as a window manager does, and keeps screen dumps (X window dump files) in
// e2e_view_test-shots/ beside the test for a person to look at.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kSkipped = 77;

TEST(ViewEndToEnd, OpensTurnsAndClosesCleanly) {
  const std::string shots = (std::filesystem::current_path() / "e2e_view_test-shots").string();
  const std::string command = std::string("bash '") + SPFRAME_SOURCE_DIR + "/tests/e2e_view.sh' '" +
                              SPFRAME_TOOL_BINARY + "' '" + SPFRAME_SOURCE_DIR + "/examples' '" +
                              shots + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "the script did not end normally";
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "skipped by e2e_view.sh (see its output)";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
