// The texts installed beside the program: every manual page renders without a
// warning from groff as man shows it on a UTF-8 terminal, and the desktop entry
// passes desktop-file-validate.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/shell_command.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = SPFRAME_SOURCE_DIR;

TEST(ManualPages, RenderWithoutWarnings) {
  if (!support::HaveProgram("groff")) GTEST_SKIP() << "groff is missing";
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(kSource / "docs" / "man")) {
    if (entry.path().extension() == ".1") pages.push_back(entry.path());
  }
  EXPECT_TRUE(fs::exists(kSource / "docs" / "man" / "spframe.1"));
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.filename().string());
    const support::ShellResult groff =
        support::RunShell("groff -k -man -ww -z -Tutf8 '" + page.string() + "'");
    EXPECT_TRUE(groff.Succeeded());
    EXPECT_EQ(groff.output, "");
  }
}

TEST(DesktopEntry, PassesTheValidator) {
  if (!support::HaveProgram("desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is missing";
  const support::ShellResult check = support::RunShell(
      "desktop-file-validate '" + (kSource / "app" / "spframe.desktop").string() + "'");
  EXPECT_TRUE(check.Succeeded());
  EXPECT_EQ(check.output, "");
}

}  // namespace
