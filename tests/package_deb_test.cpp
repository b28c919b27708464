// The Debian package built from this build tree: cpack writes it into a scratch
// folder, dpkg-deb unpacks it, and the unpacked tree is checked against the
// source tree (every file that belongs in it, with its mode and its bytes), then
// run: the unpacked program prints its version and analyses the unpacked
// examples to the reports shipped beside them. lintian, when installed, runs
// beside the other checks and must find no error.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/scratch_directory.h"
#include "support/shell_command.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = SPFRAME_SOURCE_DIR;
const fs::path kDoc = "usr/share/doc/spframe";
const std::vector<std::string> kOutputFiles = {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"};
constexpr fs::perms kExecutable = static_cast<fs::perms>(0755);
constexpr fs::perms kReadable = static_cast<fs::perms>(0644);

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A file of the package, where it lands and what it must hold.
struct Expected {
  fs::path path;        // inside the unpacked tree
  fs::perms mode;       // its permission bits
  fs::path same_as;     // a source file it is a copy of, or empty
  fs::path gzipped_of;  // a source file it is the gzip of, or empty
};

class DebianPackage : public ::testing::Test {
 protected:
  // Builds and unpacks the package once for the whole suite; a missing tool
  // leaves a reason instead, and every test skips with it.
  static void SetUpTestSuite() {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "gzip"}) {
      if (!support::HaveProgram(tool)) {
        skip_reason_ = new std::string(std::string(tool) + " is missing");
        return;
      }
    }
    scratch_ = new support::ScratchDirectory("package");
    const support::ShellResult cpack = support::RunShell(
        "'" SPFRAME_CPACK "' --config '" SPFRAME_CPACK_CONFIG "' -B " + Quoted(Out()));
    build_log_ = new std::string(cpack.output);
    const std::string architecture = Trimmed(support::RunShell("dpkg --print-architecture").output);
    deb_ = new fs::path(Out() /
                        ("spframe_" + std::string(common::kVersion) + "_" + architecture + ".deb"));
    if (!cpack.Succeeded() || !fs::exists(*deb_)) return;
    support::RunShell("dpkg-deb -x " + Quoted(*deb_) + " " + Quoted(Root()));
    if (support::HaveProgram("lintian")) {
      lintian_ = popen(("lintian " + Quoted(*deb_) + " 2>&1").c_str(), "r");
    }
  }

  static void TearDownTestSuite() {
    if (lintian_ != nullptr) pclose(lintian_);
    delete scratch_;
    delete skip_reason_;
    delete build_log_;
    delete deb_;
  }

  void SetUp() override {
    if (skip_reason_ != nullptr) GTEST_SKIP() << *skip_reason_;
    ASSERT_TRUE(fs::exists(*deb_)) << "no " << *deb_ << "\n" << *build_log_;
  }

  static fs::path Out() { return scratch_->Path() / "out"; }
  static fs::path Root() { return scratch_->Path() / "root"; }
  static std::string Field(const std::string& name) {
    return Trimmed(support::RunShell("dpkg-deb -f " + Quoted(*deb_) + " " + name).output);
  }

  static inline support::ScratchDirectory* scratch_ = nullptr;
  static inline std::string* skip_reason_ = nullptr;
  static inline std::string* build_log_ = nullptr;
  static inline fs::path* deb_ = nullptr;
  static inline std::FILE* lintian_ = nullptr;
};

// Every file that belongs in the package, found from the source tree: the
// programs, the manual pages under docs/man, the README with the documents and
// pictures of docs/, every file under examples/, the desktop entry and icons.
std::vector<Expected> ExpectedFiles() {
  std::vector<Expected> files = {
      {"usr/bin/spframe", kExecutable, {}, {}},
      {kDoc / "copyright", kReadable, {}, {}},
      {kDoc / "changelog.gz", kReadable, {}, {}},
      {kDoc / "README.md", kReadable, kSource / "README.md", {}},
  };
  if (SPFRAME_HAVE_TOOL) files.push_back({"usr/bin/spframe-tool", kExecutable, {}, {}});
  for (const auto& entry : fs::directory_iterator(kSource / "docs" / "man")) {
    if (entry.path().extension() != ".1") continue;
    files.push_back({fs::path("usr/share/man/man1") / (entry.path().filename().string() + ".gz"),
                     kReadable,
                     {},
                     entry.path()});
  }
  for (const auto& entry : fs::directory_iterator(kSource / "docs")) {
    const fs::path extension = entry.path().extension();
    if (extension != ".md" && extension != ".png" && extension != ".svg") continue;
    files.push_back({kDoc / "docs" / entry.path().filename(), kReadable, entry.path(), {}});
  }
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "examples")) {
    if (!entry.is_regular_file()) continue;
    files.push_back({kDoc / "examples" / fs::relative(entry.path(), kSource / "examples"),
                     kReadable,
                     entry.path(),
                     {}});
  }
  if (SPFRAME_WINDOW_BUILT) {
    const fs::path icons = "usr/share/icons/hicolor";
    files.push_back({"usr/share/applications/spframe.desktop",
                     kReadable,
                     kSource / "app" / "spframe.desktop",
                     {}});
    files.push_back(
        {icons / "scalable/apps/spframe.svg", kReadable, kSource / "app/icons/spframe.svg", {}});
    for (const char* size : {"16", "32", "48", "64", "128"}) {
      files.push_back({icons / (std::string(size) + "x" + size) / "apps/spframe.png",
                       kReadable,
                       kSource / "app/icons" / ("spframe-" + std::string(size) + ".png"),
                       {}});
    }
  }
  return files;
}

TEST_F(DebianPackage, ControlFieldsNameTheVersionTheSectionAndTheDependencies) {
  EXPECT_EQ(Field("Package"), "spframe");
  EXPECT_EQ(Field("Version"), common::kVersion);
  EXPECT_EQ(Field("Section"), "science");
  const std::string depends = Field("Depends");
  // libc6 comes only from the shared libraries; the font from no library.
  for (const char* package : {"libc6", "fonts-vlgothic"}) {
    EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
  }
  EXPECT_NE(Field("Description"), "");
}

TEST_F(DebianPackage, HoldsEveryFileWithItsModeAndItsBytesAndNothingElse) {
  for (const Expected& file : ExpectedFiles()) {
    SCOPED_TRACE(file.path.string());
    const fs::path unpacked = Root() / file.path;
    ASSERT_TRUE(fs::is_regular_file(unpacked));
    EXPECT_EQ(fs::status(unpacked).permissions(), file.mode);
    if (!file.same_as.empty()) {
      EXPECT_TRUE(support::FileBytes(unpacked) == support::FileBytes(file.same_as))
          << "differs from " << file.same_as;
    }
    if (!file.gzipped_of.empty()) {
      const support::ShellResult text = support::RunShell("gzip -dc " + Quoted(unpacked));
      EXPECT_TRUE(text.output == support::FileBytes(file.gzipped_of))
          << "does not unpack to " << file.gzipped_of;
    }
  }
  // Nothing else: no test program, no uncompressed second copy of a page.
  std::set<fs::path> expected;
  for (const Expected& file : ExpectedFiles()) expected.insert(file.path);
  for (const auto& entry : fs::recursive_directory_iterator(Root())) {
    if (entry.is_directory()) continue;
    const fs::path path = fs::relative(entry.path(), Root());
    EXPECT_TRUE(expected.count(path) == 1) << "unexpected " << path;
  }
  EXPECT_TRUE(support::RunShell("gzip -dc " + Quoted(Root() / kDoc / "changelog.gz") +
                                " | grep -q '^spframe (" + common::kVersion + ")'")
                  .Succeeded())
      << "the changelog's newest entry is not the package's version";
}

TEST_F(DebianPackage, EveryEntryIsRootsUnderUsrAndNoneIsWritableByOthers) {
  const support::ShellResult listing = support::RunShell("dpkg-deb -c " + Quoted(*deb_));
  ASSERT_TRUE(listing.Succeeded()) << listing.output;
  std::istringstream lines(listing.output);
  int entries = 0;
  for (std::string mode, owner, size, date, time, path;
       lines >> mode >> owner >> size >> date >> time >> path;) {
    SCOPED_TRACE(path);
    ++entries;
    EXPECT_EQ(owner, "root/root");
    EXPECT_TRUE(path == "./usr/" || path.rfind("./usr/", 0) == 0);
    EXPECT_TRUE(mode == "drwxr-xr-x" || mode == "-rw-r--r--" || mode == "-rwxr-xr-x") << mode;
    std::getline(lines, path);  // a symbolic link's target, if any
  }
  EXPECT_GT(entries, 0);
}

TEST_F(DebianPackage, ProgramsAreStripped) {
  if (!support::HaveProgram("readelf")) GTEST_SKIP() << "readelf (binutils) is missing";
  std::vector<fs::path> programs = {"usr/bin/spframe"};
  if (SPFRAME_HAVE_TOOL) programs.push_back("usr/bin/spframe-tool");
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.string());
    const support::ShellResult sections =
        support::RunShell("readelf -S " + Quoted(Root() / program));
    ASSERT_TRUE(sections.Succeeded()) << sections.output;
    EXPECT_EQ(sections.output.find(".symtab"), std::string::npos);
    EXPECT_EQ(sections.output.find(".debug_"), std::string::npos);
  }
}

TEST_F(DebianPackage, UnpackedProgramPrintsThePackagesVersion) {
  const support::ProgramRun run =
      support::RunProgram((Root() / "usr/bin/spframe").string(), {"--version"}, "/dev/null");
  EXPECT_TRUE(run.ExitedWith(0)) << "status " << run.status << ": " << run.err;
  EXPECT_EQ(run.out, "spframe " + Field("Version") + "\n");
}

TEST_F(DebianPackage, UnpackedExamplesGiveTheOutputsShippedBesideThem) {
  const fs::path examples = Root() / kDoc / "examples";
  int models = 0;
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (entry.path().extension() != ".spf") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++models;
    support::ScratchDirectory dir("package-example");
    fs::copy_file(entry.path(), entry.path().filename());
    std::ofstream("typed.txt", std::ios::binary) << entry.path().filename().string() << "\n";
    const support::ProgramRun run =
        support::RunProgram((Root() / "usr/bin/spframe").string(), {}, "typed.txt");
    EXPECT_TRUE(run.ExitedWith(0)) << "status " << run.status;
    for (const std::string& file : kOutputFiles) {
      EXPECT_TRUE(support::FileBytes(file) == support::FileBytes(examples / (name + "-out") / file))
          << file << " differs";
    }
  }
  EXPECT_GT(models, 0);
}

// Last, so that lintian has run beside the checks above.
TEST_F(DebianPackage, LintianFindsNoError) {
  if (lintian_ == nullptr) GTEST_SKIP() << "lintian is missing";
  std::string report;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, lintian_)) > 0;)
    report.append(buffer, n);
  // lintian exits with 1 when it finds an error, with 2 when it cannot check.
  const int status = pclose(lintian_);
  lintian_ = nullptr;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                             << report;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    if (line.rfind("W: ", 0) == 0) std::cout << "lintian: " << line << "\n";
  }
}

}  // namespace
