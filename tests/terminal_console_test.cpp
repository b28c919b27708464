// The choice of the console backend, and the terminal backend driven end to end
// in a private tmux server: what the screen shows, typing, message boxes, and how
// the run ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/choice/choice_rule.h"
#include "support/frame_model_text.h"

namespace console {
namespace {

namespace fs = std::filesystem;

struct ChoiceRow {
  const char* name;
  ConsoleFacts facts;
  ConsoleKind expected;
};

TEST(ConsoleChoice, FollowsTheRuleForEveryCombinationThatMatters) {
  const ChoiceRow rows[] = {
      {"pipe beats a display", {InputKind::Pipe, true, false, true}, ConsoleKind::Stream},
      {"file beats a display", {InputKind::RegularFile, true, false, true}, ConsoleKind::Stream},
      {"pipe beats terminals", {InputKind::Pipe, false, false, true}, ConsoleKind::Stream},
      {"display from a terminal", {InputKind::Terminal, true, true, true}, ConsoleKind::Window},
      {"display, input is a socket", {InputKind::Other, true, false, false}, ConsoleKind::Window},
      {"two terminals, no display",
       {InputKind::Terminal, false, true, true},
       ConsoleKind::Terminal},
      {"output redirected", {InputKind::Terminal, false, true, false}, ConsoleKind::Stream},
      {"input /dev/null", {InputKind::Other, false, false, true}, ConsoleKind::Stream},
      {"nothing at all", {InputKind::Other, false, false, false}, ConsoleKind::Stream},
  };
  for (const ChoiceRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ChooseConsole(row.facts), row.expected);
  }
}

// The UTF-8 forms of the program's screen texts, as the terminal shows them.
const std::string kTitle =
    "\u6709\u9650\u8981\u7d20\u6cd5\u306b\u3088\u308b\u9aa8\u7d44\u69cb"
    "\u9020\u306e\u89e3\u6790";
const std::string kSubtitle = "\uff13\uff1a\u7acb\u4f53\u30e9\u30fc\u30e1\u30f3";
const std::string kPrompt =
    "\u30c7\u30fc\u30bf\u30d5\u30a1\u30a4\u30eb\u3092\u5165\u529b\u3057"
    "\u3066\u4e0b\u3055\u3044(\u62e1\u5f35\u5b50\u5171)\uff1a";
const std::string kNoSuchFile =
    "\u305d\u306e\u30d5\u30a1\u30a4\u30eb\u306f\u5b58\u5728\u3057"
    "\u307e\u305b\u3093\u3002";
const std::string kNotAFrameFile =
    "\u7acb\u4f53\u30e9\u30fc\u30e1\u30f3\u7528\u306e\u30c7\u30fc"
    "\u30bf\u30d5\u30a1\u30a4\u30eb\u3067\u306f\u3042\u308a\u307e"
    "\u305b\u3093\u3002";
const std::string kCannotSolve = "\u89e3\u3051\u307e\u305b\u3093";
const std::string kStopMark = "\u00d7";
const std::string kOutputs[] = {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"};

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The program in one tmux pane of a private server, in a scratch folder. The
// pane stays after the program ends, so that its last screen can be read.
class TmuxSession {
 public:
  // `before` runs in the pane's shell before the program (a limit, say).
  TmuxSession(int columns, int rows, const std::string& terminal_type = "",
              const std::string& before = "") {
    socket_ = "spframe-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_);
    folder_ = fs::temp_directory_path() / socket_;
    fs::create_directories(folder_);
    std::ofstream(folder_ / "tmux.conf")
        << "set -g remain-on-exit on\nset -g status off\nset -g default-shell /bin/sh\n";
    // The shell ignores SIGHUP so that it outlives a closed terminal and can still
    // write the program's exit status; before it, the terminal's settings as the
    // program left them.
    const std::string program =
        "trap '' HUP; " + before + "env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL LANG=C.UTF-8 " +
        (terminal_type.empty() ? "" : "TERM=" + terminal_type + " ") + Quoted(SPFRAME_BINARY) +
        "; s=$?; stty -a > stty.txt 2>&1; echo $s > status.new; mv status.new status";
    Tmux("-f " + Quoted((folder_ / "tmux.conf").string()) + " new-session -d -x " +
         std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
         Quoted(folder_.string()) + " " + Quoted(program));
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  const fs::path& Folder() const { return folder_; }
  std::string Tmux(const std::string& arguments) const {
    return RunCommand("env -u TMUX tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    std::istringstream lines(Tmux("capture-pane -p"));
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
  }
  std::string Row(std::size_t row) const {
    const std::vector<std::string> rows = Rows();
    return row < rows.size() ? rows[row] : std::string();
  }
  std::string Screen() const { return Tmux("capture-pane -p"); }
  // The screen with its colours as terminal escape sequences.
  std::string ColouredScreen() const { return Tmux("capture-pane -p -e"); }
  std::string Cursor() const { return Trimmed(Tmux("display -p '#{cursor_x},#{cursor_y}'")); }
  void Type(const std::string& text) const { Tmux("send-keys -l " + Quoted(text)); }
  void Press(const std::string& keys) const { Tmux("send-keys " + keys); }
  // A wrapper shell writes the exit status into the folder once the program has
  // ended (tmux itself sometimes leaves the ended program unreaped for a while).
  bool Ended() const { return fs::exists(folder_ / "status"); }
  std::string ExitStatus() const { return Trimmed(ReadBytes(folder_ / "status")); }
  // "stty -a" of the pane's terminal once the program has ended.
  std::string SettingsAfterTheRun() const { return ReadBytes(folder_ / "stty.txt"); }
  // The program's process: the child of the pane's shell.
  int ProgramId() const {
    const std::string shell = Trimmed(Tmux("display -p '#{pane_pid}'"));
    if (shell.empty()) return -1;
    std::string child = ReadBytes("/proc/" + shell + "/task/" + shell + "/children");
    if (child.empty()) child = RunCommand("pgrep -P " + shell);
    return child.empty() ? -1 : std::stoi(child);
  }

  // Polls until the condition holds; false only after a bound far beyond any
  // slowness (a loaded machine, one core), which turns a hang into a failure.
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  bool WaitForPrompt() const {
    return WaitFor(
        [&] { return Row(10).find(kPrompt) != std::string::npos && Cursor() == "54,10"; });
  }
  bool WaitForEnd() const {
    return WaitFor([&] { return Ended(); });
  }

 private:
  static std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  static inline int count_ = 0;
  std::string socket_;
  fs::path folder_;
};

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  }
  static void PlaceModel(const TmuxSession& session, const std::string& fixture) {
    fs::copy_file(fs::path(SPFRAME_TEST_DATA) / fixture / "model.spf",
                  session.Folder() / "model.spf");
  }
};

fs::path TinyPortalExpected() {
  return fs::path(SPFRAME_TEST_DATA) / "conformance/tiny-portal/expected";
}

// Every output file of the run exists and was closed with its 1A.
void ExpectEveryOutputClosed(const TmuxSession& session) {
  for (const std::string& name : kOutputs) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(session.Folder() / name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x1a');
  }
}

TEST_F(TerminalSession, TitleAndPromptStandWhereTheProgramPutsThem) {
  TmuxSession session(80, 24);
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  EXPECT_EQ(session.Row(2), std::string(6, ' ') + kTitle);
  EXPECT_EQ(session.Row(4), std::string(6, ' ') + kSubtitle);
  EXPECT_EQ(session.Row(10), std::string(10, ' ') + kPrompt + "?");
  session.Press("C-c");
  EXPECT_TRUE(session.WaitForEnd());
}

struct ColourRow {
  const char* name;
  std::string sequence;  // the bright foreground of tmux: 90 + the curses colour
  std::string text;
};

// Each screen colour index reaches the terminal as the colour of its bits (0 blue,
// 1 red, 2 green), in the bright set so that every channel is full.
TEST_F(TerminalSession, ScreenColoursReachTheTerminal) {
  TmuxSession session(80, 24, "tmux-256color");
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  const std::string shown = session.ColouredScreen();
  const ColourRow rows[] = {
      {"6 yellow title", "\x1b[93m", kTitle},
      {"3 magenta subtitle", "\x1b[95m", kSubtitle},
      {"5 cyan prompt", "\x1b[96m", kPrompt},
      {"7 white input", "\x1b[97m", "?"},
  };
  for (const ColourRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(shown.find(row.sequence + row.text), std::string::npos) << shown;
  }
  session.Press("C-c");
  EXPECT_TRUE(session.WaitForEnd());
}

TEST_F(TerminalSession, TypedNameRunsTheAnalysisAndWritesTheReport) {
  TmuxSession session(80, 24);
  PlaceModel(session, "conformance/tiny-portal");
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  session.Type("model.spf");
  session.Press("Enter");
  ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
  EXPECT_EQ(session.ExitStatus(), "0");
  ASSERT_NO_FATAL_FAILURE(ExpectEveryOutputClosed(session));
  for (const std::string& name : kOutputs) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadBytes(session.Folder() / name) == ReadBytes(TinyPortalExpected() / name))
        << "differs from the expected file";
  }
}

// Every editing key reaches the line editor: the typed name is only right if
// each of them did what it should.
TEST_F(TerminalSession, EditingKeysShapeTheTypedName) {
  TmuxSession session(80, 24);
  PlaceModel(session, "conformance/tiny-portal");
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  // "mXdel.spfQ", Backspace, Tab (ignored), Home, Right, Insert (overwrite), "o",
  // then End and Enter: "model.spf".
  session.Type("mXdel.spfQ");
  session.Press("BSpace Tab Home Right IC");
  session.Type("o");
  session.Press("End");
  ASSERT_TRUE(session.WaitFor([&] { return session.Cursor() == "63,10"; })) << session.Cursor();
  EXPECT_NE(session.Row(10).find("? model.spf"), std::string::npos) << session.Row(10);
  session.Press("Enter");
  ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
  EXPECT_TRUE(fs::exists(session.Folder() / "femkek.txt"));
}

// "①" is one terminal column but two screen cells: it gets a blank after it, so
// that "解" and the caret still stand in their own cells. A character that CP932
// cannot hold is refused and leaves no trace.
TEST_F(TerminalSession, TypedCharactersAreConvertedAndKeepTheirCells) {
  TmuxSession session(80, 24);
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  session.Type("\u2460\U0001F600\u89e3");
  ASSERT_TRUE(session.WaitFor([&] { return session.Cursor() == "58,10"; })) << session.Cursor();
  EXPECT_NE(session.Row(10).find("? \u2460 \u89e3"), std::string::npos) << session.Row(10);
  session.Press("C-c");
  EXPECT_TRUE(session.WaitForEnd());
}

struct BoxCase {
  const char* name;
  const char* fixture;  // nullptr: no model file at all
  std::string text;
  std::string mark;
};

TEST_F(TerminalSession, MessageBoxOverlaysTheScreenAndEnterRestoresIt) {
  const BoxCase cases[] = {
      {"missing file", nullptr, kNoSuchFile, kStopMark},
      {"wrong tag", "terminal-wrong-tag", kNotAFrameFile, "!!"},
  };
  for (const BoxCase& box : cases) {
    SCOPED_TRACE(box.name);
    TmuxSession session(80, 24);
    if (box.fixture) PlaceModel(session, box.fixture);
    ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
    session.Type("model.spf");
    session.Press("Enter");
    ASSERT_TRUE(session.WaitForText(box.text)) << session.Screen();
    const std::string shown = session.Screen();
    EXPECT_NE(shown.find(box.mark + "  " + box.text), std::string::npos) << shown;
    EXPECT_NE(shown.find("[OK]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\u2500"), std::string::npos) << "no frame:\n" << shown;
    session.Press("Enter");
    ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
    const std::string restored = session.Screen();
    EXPECT_EQ(restored.find("[OK]"), std::string::npos) << restored;
    EXPECT_EQ(session.Row(2), std::string(6, ' ') + kTitle);
    EXPECT_EQ(session.Row(10), std::string(10, ' ') + kPrompt + "? model.spf");
    EXPECT_FALSE(fs::exists(session.Folder() / "fem.txt"));
    session.Press("C-c");
    EXPECT_TRUE(session.WaitForEnd());
  }
}

// Sends a signal to the program only, never to a process group or to -1.
void SignalProgram(const TmuxSession& session, int number) {
  const int id = session.ProgramId();
  ASSERT_GT(id, 1) << "the program's process was not found";
  kill(id, number);
}

// An error other than a missing file shows "解けません"; dismissing it ends the
// run, and the files opened so far are closed with their 1A.
TEST_F(TerminalSession, FatalErrorBoxEndsTheRunWhenDismissed) {
  TmuxSession session(80, 24);
  PlaceModel(session, "conformance/fail-exists-femprt");
  fs::copy_file(fs::path(SPFRAME_TEST_DATA) / "conformance/fail-exists-femprt/pre/femprt.txt",
                session.Folder() / "femprt.txt");
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  session.Type("model.spf");
  session.Press("Enter");
  ASSERT_TRUE(session.WaitForText(kStopMark + "  " + kCannotSolve)) << session.Screen();
  EXPECT_FALSE(session.Ended());
  session.Press("Enter");
  ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
  EXPECT_EQ(session.ExitStatus(), "0");
  const fs::path expected = fs::path(SPFRAME_TEST_DATA) / "conformance/fail-exists-femprt/expected";
  for (const char* name : {"fem.txt", "femprt.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(session.Folder() / name), ReadBytes(expected / name));
  }
}

struct EndCase {
  const char* name;
  std::function<void(const TmuxSession&)> end;
};

// However the run is ended at the prompt, the program exits at once with status 0.
TEST_F(TerminalSession, InterruptionsEndTheRunWithStatusZero) {
  const EndCase cases[] = {
      {"ctrl-c", [](const TmuxSession& s) { s.Press("C-c"); }},
      {"sigterm", [](const TmuxSession& s) { SignalProgram(s, SIGTERM); }},
      {"sigint", [](const TmuxSession& s) { SignalProgram(s, SIGINT); }},
      {"sighup", [](const TmuxSession& s) { SignalProgram(s, SIGHUP); }},
      {"terminal closes", [](const TmuxSession& s) { s.Tmux("kill-server"); }},
  };
  for (const EndCase& row : cases) {
    SCOPED_TRACE(row.name);
    TmuxSession session(80, 24);
    ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
    row.end(session);
    ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
    EXPECT_EQ(session.ExitStatus(), "0");
  }
}

// A Ctrl-C typed ahead with the name waits in the terminal until the analysis
// first looks at its input, and ends the run there: every file that was created
// is still closed properly, and the report stays unwritten.
TEST_F(TerminalSession, CtrlCDuringTheAnalysisClosesEveryFile) {
  TmuxSession session(80, 24);
  PlaceModel(session, "conformance/tiny-portal");
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  session.Type("model.spf");
  session.Press("Enter C-c");
  ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
  EXPECT_EQ(session.ExitStatus(), "0");
  ASSERT_NO_FATAL_FAILURE(ExpectEveryOutputClosed(session));
  EXPECT_LT(ReadBytes(session.Folder() / "femkek.txt").size(),
            ReadBytes(TinyPortalExpected() / "femkek.txt").size());
}

// The terminal closing once the output files have been created: whether the
// analysis had finished or not, every output file is closed with its 1A and the status is 0.
TEST_F(TerminalSession, TerminalClosingDuringTheRunLosesNothing) {
  TmuxSession session(80, 24);
  PlaceModel(session, "conformance/tiny-portal");
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  session.Type("model.spf");
  session.Press("Enter");
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return fs::exists(session.Folder() / "fem.txt"); }));
  session.Tmux("kill-server");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.ExitStatus(), "0");
  ASSERT_NO_FATAL_FAILURE(ExpectEveryOutputClosed(session));
}

// A file-size limit reached while the work files are written ends the run as a
// full disk does: "解けません", and every file closed as far as it can be (the
// work file at the limit without its 1A, the others with it).
TEST_F(TerminalSession, FileSizeLimitEndsTheRunAsAFullDiskDoes) {
  TmuxSession session(80, 24, "", "ulimit -f 128; ");  // /bin/sh: 512-byte blocks, 64 KiB
  std::ofstream(session.Folder() / "model.spf", std::ios::binary)
      << support::FrameModelText({4, 4, 9});  // work files of some 700 and 400 KB
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  session.Type("model.spf");
  session.Press("Enter");
  ASSERT_TRUE(session.WaitForText(kStopMark + "  " + kCannotSolve)) << session.Screen();
  session.Press("Enter");
  ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
  EXPECT_EQ(session.ExitStatus(), "0");
  const std::string work = ReadBytes(session.Folder() / "femprt.txt");
  ASSERT_FALSE(work.empty());
  EXPECT_NE(work.back(), '\x1a');
  EXPECT_EQ(ReadBytes(session.Folder() / "fem.txt"), "\x1a");
  EXPECT_EQ(ReadBytes(session.Folder() / "femkek.txt"), "\x1a");
}

// A terminal that curses cannot drive as a screen gets the stream backend, which
// writes the lines one after another without their columns; the end of input ends
// the run.
TEST_F(TerminalSession, UndrivableTerminalFallsBackToTheStream) {
  for (const char* type : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(type);
    TmuxSession session(80, 24, type);
    ASSERT_TRUE(session.WaitForText(kPrompt)) << session.Screen();
    EXPECT_NE(session.Screen().find("\n" + kTitle), std::string::npos) << session.Screen();
    session.Press("C-d");
    ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
    EXPECT_EQ(session.ExitStatus(), "0");
  }
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// "stty -a" lists the flag as "echo" when it is set and "-echo" when not.
bool EchoIsOn(const std::string& settings) {
  return std::regex_search(settings, std::regex("(^|[ \\n])echo([ ;\\n]|$)"));
}

// In the stream fallback the console echoes each line itself, so the terminal's
// own echo is off meanwhile: a typed name shows once. The echo is on again after
// the run.
TEST_F(TerminalSession, StreamFallbackShowsATypedNameOnce) {
  TmuxSession session(80, 24, "dumb");
  ASSERT_TRUE(session.WaitForText(kPrompt)) << session.Screen();
  session.Type("nosuch.spf");
  session.Press("Enter");
  ASSERT_TRUE(session.WaitForText(kNoSuchFile)) << session.Screen();
  EXPECT_EQ(CountOf(session.Screen(), "nosuch.spf"), 1u) << session.Screen();
  session.Press("C-d");
  ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
  EXPECT_EQ(session.ExitStatus(), "0");
  EXPECT_TRUE(EchoIsOn(session.SettingsAfterTheRun())) << session.SettingsAfterTheRun();
}

// A signal that ends the fallback run before its end still gives the echo back.
TEST_F(TerminalSession, StreamFallbackGivesTheEchoBackWhenKilled) {
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    TmuxSession session(80, 24, "dumb");
    ASSERT_TRUE(session.WaitForText(kPrompt)) << session.Screen();
    SignalProgram(session, number);
    ASSERT_TRUE(session.WaitForEnd()) << session.Screen();
    EXPECT_TRUE(EchoIsOn(session.SettingsAfterTheRun())) << session.SettingsAfterTheRun();
  }
}

TEST_F(TerminalSession, SmallTerminalShowsWhatFitsAndSaysSo) {
  TmuxSession session(60, 16);
  ASSERT_TRUE(session.WaitForText(kTitle)) << session.Screen();
  const std::vector<std::string> rows = session.Rows();
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[2], std::string(6, ' ') + kTitle);
  EXPECT_NE(rows[15].find("60x16 < 80x24): terminal too small"), std::string::npos) << rows[15];
  // Growing the terminal redraws the whole screen and drops the notice.
  session.Tmux("resize-window -x 80 -y 24");
  ASSERT_TRUE(session.WaitForPrompt()) << session.Screen();
  EXPECT_EQ(session.Screen().find("80x24"), std::string::npos);
  session.Press("C-c");
  EXPECT_TRUE(session.WaitForEnd());
}

}  // namespace
}  // namespace console
