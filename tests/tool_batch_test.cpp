// spframe-tool run and verify: the outputs of the program byte for byte from
// the examples' archived runs, the output folders (a failed run leaves
// nothing), an archive with an identical, a changed, an incomplete and a
// failing run, a full disk, Ctrl-C at a held point, and shards over GNU
// parallel.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "spframe_tool/batch_options.h"
#include "spframe_tool/batch_progress.h"
#include "spframe_tool/output_compare.h"
#include "spframe_tool/tool_error.h"
#include "support/file_bytes.h"
#include "support/frame_model_text.h"
#include "support/scratch_directory.h"
#include "support/shell_command.h"
#include "support/tool_runs.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each example is a model NAME.spf with its archived outputs in NAME-out beside it. The expected
// bytes are read from here and the tests only copy from it, so nothing below may run with this
// folder as its output place.
const fs::path kExamples = SPFRAME_SOURCE_DIR "/examples";
const char* const kExampleNames[] = {"portal", "two-storey", "truss", "grid", "cantilever"};
// The four files a complete run leaves. The list serves both to compare outputs and to build small
// archives, so a file added here is also expected in every NAME-out folder.
const char* const kOutputs[] = {analysis::kStiffnessDumpFile, analysis::kMemberStiffnessFile,
                                analysis::kRotationFile, analysis::kReportFile};

// The tests pass relative model names and output folders, which count from `dir`, so the results
// land in the scratch folder of the calling test.
support::ToolRun Tool(const std::vector<std::string>& args, const fs::path& dir) {
  return support::RunTool(SPFRAME_TOOL_BINARY, args, dir);
}

// Copies the models alone, not their archived outputs, so that any output found later comes from
// the run under test. copy_file throws when the target exists, so call this once per folder.
void CopyExamples(const fs::path& to) {
  for (const char* name : kExampleNames) {
    fs::copy_file(kExamples / (std::string(name) + ".spf"), to / (std::string(name) + ".spf"));
  }
}

// Every name and the bytes of every file below `dir`.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keys are relative to `dir` and folders are entered too, with a fixed text for their content.
  // Comparing two snapshots therefore also shows an empty folder that was added or taken away.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    files[fs::relative(entry.path(), dir).string()] =
        entry.is_regular_file() ? support::FileBytes(entry.path()) : "<folder>";
  }
  return files;
}

// Needs all four files in `folder`, so it does not fit a run with --no-dump. The checks are
// EXPECTs, so one differing file does not hide the state of the others.
void ExpectArchivedOutputs(const fs::path& folder, const std::string& example) {
  for (const char* file : kOutputs) {
    SCOPED_TRACE(folder / file);
    EXPECT_EQ(support::FileBytes(folder / file),
              support::FileBytes(kExamples / (example + "-out") / file));
  }
}

TEST(BatchRun, WritesTheArchivedOutputsOfEveryExampleIntoAFolderNamedAfterIt) {
  support::ScratchDirectory work("batch-run");
  CopyExamples(work.Path());
  // Five models on three places, so some runs overlap and others wait for a place; neither may
  // change the bytes written.
  std::vector<std::string> args = {"run", "--jobs", "3"};
  for (const char* name : kExampleNames) args.push_back(std::string(name) + ".spf");
  const support::ToolRun run = Tool(args, work.Path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const char* name : kExampleNames) ExpectArchivedOutputs(work.Path() / name, name);
  // The portal's sway at its loaded corner, as its archived report gives it.
  EXPECT_NE(run.out.find("portal.spf: largest displacement 2.4453e-01 cm at node 2 (x), residual "
                         "1.0e-05, equilibrium holds\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("5 models: 5 solved"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");  // stderr is no terminal, and no progress was asked for
}

TEST(BatchRun, ModelsWhoseNamesThePromptCannotTakeRunAsWell) {
  // "(1)" reads as an option field at the prompt, and the emoji has no
  // Shift-JIS form; the Japanese name has one.
  support::ScratchDirectory work("batch-names");
  const std::vector<std::string> names = {"a(1)", "\xe6\xa8\xa1\xe5\x9e\x8b", "\xf0\x9f\x98\x80"};
  std::vector<std::string> args = {"run"};
  for (const std::string& name : names) {
    fs::copy_file(kExamples / "portal.spf", work.Path() / (name + ".spf"));
    args.push_back(name + ".spf");
  }
  const support::ToolRun run = Tool(args, work.Path());
  EXPECT_EQ(run.status, 0) << run.out;
  // All the models are copies of the portal, so each folder must hold the portal's bytes: the file
  // name decides the folder but leaves no trace in the outputs.
  for (const std::string& name : names) ExpectArchivedOutputs(work.Path() / name, "portal");
}

TEST(BatchRun, OutputFoldersAreReplacedOnlyWithForceAndFailuresLeaveNothing) {
  support::ScratchDirectory work("batch-folders");
  CopyExamples(work.Path());
  // An ASSERT, as everything below relies on this first run having filled the portal folder.
  ASSERT_EQ(Tool({"run", "portal.spf"}, work.Path()).status, 0);
  // A marker in place of the report: whether it survives tells if a later run touched the folder.
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before the
  // tool starts.
  std::ofstream(work.Path() / "portal" / analysis::kReportFile, std::ios::binary) << "old";

  // Without --force the old outputs stay and the model fails; the others go on.
  support::ToolRun run = Tool({"run", "portal.spf", "truss.spf", "none.spf"}, work.Path());
  // One failed model is enough for status 1, even though truss.spf is solved in the same call.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(support::FileBytes(work.Path() / "portal" / analysis::kReportFile), "old");
  EXPECT_NE(run.out.find("holds the outputs of an earlier run (--force replaces them)"),
            std::string::npos);
  EXPECT_NE(run.out.find("none.spf: no such file"), std::string::npos) << run.out;
  ExpectArchivedOutputs(work.Path() / "truss", "truss");
  EXPECT_FALSE(fs::exists(work.Path() / "none"));

  // --force replaces them; --no-dump leaves fem.txt out, the old one included.
  run = Tool({"run", "--force", "--no-dump", "portal.spf"}, work.Path());
  EXPECT_EQ(run.status, 0) << run.out;
  // The whole set of names is compared, so a fem.txt left from the first run would fail here as
  // well as one newly written.
  EXPECT_EQ(support::FolderNames(work.Path() / "portal"),
            (std::set<std::string>{"femprt.txt", "femrot.txt", "femkek.txt"}));
  EXPECT_EQ(support::FileBytes(work.Path() / "portal" / analysis::kReportFile),
            support::FileBytes(kExamples / "portal-out" / analysis::kReportFile));

  // A model the analysis cannot read: its error number and the check's words,
  // and no folder at all.
  std::ofstream(work.Path() / "lf.spf", std::ios::binary) << "SPF\n";
  // Changes the line of node 2 from "2,0,0,4" to "2,0,x,4", seven characters for seven, so its
  // third field is no number and all other lines keep their place. Should the text ever vanish
  // from the example, find gives npos and replace throws instead of testing an unchanged model.
  std::string model = support::FileBytes(kExamples / "portal.spf");
  model.replace(model.find("2,0,0,4"), 7, "2,0,x,4");
  std::ofstream(work.Path() / "bad.spf", std::ios::binary) << model;
  // The two bad models come first, so grid.spf also shows that failures before it do not end the
  // batch.
  run = Tool({"run", "--out", "results", "bad.spf", "lf.spf", "grid.spf"}, work.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.out.find("bad.spf: error 58: line 9, field 3: node 2, field 3: \"x\" is not a number"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("lf.spf: not a space-frame model file: line 1: lines end with LF"),
            std::string::npos)
      << run.out;
  // Only the solved model has a folder under the common output folder; the two rejected ones leave
  // not even an empty one.
  EXPECT_EQ(support::FolderNames(work.Path() / "results"), (std::set<std::string>{"grid"}));
  ExpectArchivedOutputs(work.Path() / "results" / "grid", "grid");
}

TEST(BatchRun, BadUsageIsStatusTwoAndRunsNothing) {
  support::ScratchDirectory work("batch-usage");
  CopyExamples(work.Path());
  // Each row is refused for its arguments alone: no model or folder named, zero jobs, shard 3 of
  // only 2, a shard that is no fraction, two spellings of one model, an unknown option, or two
  // output formats at once.
  const std::vector<std::vector<std::string>> rows = {
      {"run"},
      {"run", "--jobs", "0", "portal.spf"},
      {"run", "--shard", "3/2", "portal.spf"},
      {"run", "--shard", "x", "portal.spf"},
      {"run", "portal.spf", "./portal.spf"},  // two models into one folder
      {"run", "--bogus", "portal.spf"},
      {"verify"},
      {"verify", "--csv", "--json", "."},
  };
  for (const auto& args : rows) {
    // Names the option at fault in a failure message; the rows made of the bare command have no
    // second word, so the command itself is shown.
    SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
    const support::ToolRun run = Tool(args, work.Path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("see spframe-tool " + args[0] + " --help"), std::string::npos);
  }
  // Most rows name portal.spf, which does exist here, so a folder would appear if the tool had
  // started work before it refused the arguments.
  EXPECT_FALSE(fs::exists(work.Path() / "portal"));
}

// ShardIndices gives positions in the list as it was passed, not in sorted order, so each result
// must be looked up in the same vector that went in. The split itself goes by sorted name: of a to
// g, 1/3 takes a, d, g, then 2/3 takes b, e and 3/3 takes c, f.
TEST(BatchRun, ShardsTakeEveryModelOnceWhateverTheOrderGiven) {
  const std::vector<std::string> paths = {"e", "b", "d", "a", "c", "f", "g"};
  std::vector<std::string> reversed(paths.rbegin(), paths.rend());
  // Multisets, because a path taken by two shards would vanish unseen in a plain set.
  std::multiset<std::string> taken, taken_reversed;
  for (int k = 1; k <= 3; ++k) {
    for (std::size_t i : tool::ShardIndices(paths, {k, 3})) taken.insert(paths[i]);
    for (std::size_t i : tool::ShardIndices(reversed, {k, 3})) taken_reversed.insert(reversed[i]);
    std::set<std::string> one, other;
    for (std::size_t i : tool::ShardIndices(paths, {k, 3})) one.insert(paths[i]);
    for (std::size_t i : tool::ShardIndices(reversed, {k, 3})) other.insert(reversed[i]);
    // Separately started shards may list the same files in different orders. Shard k must still
    // mean the same paths, or some models would run twice and others not at all.
    EXPECT_EQ(one, other);
  }
  // Equality with the full list proves both halves at once: no path is left out by the three
  // shards and none is taken twice.
  EXPECT_EQ(taken, std::multiset<std::string>(paths.begin(), paths.end()));
  // 1/3 takes the first, fourth and seventh in sorted order.
  std::set<std::string> first;
  for (std::size_t i : tool::ShardIndices(paths, {1, 3})) first.insert(paths[i]);
  EXPECT_EQ(first, (std::set<std::string>{"a", "d", "g"}));
}

TEST(BatchRun, AFullDiskFailsThatModelAndLeavesNothingWhileTheOthersGoOn) {
  // A trial run of the same unshare call: a user namespace lets an ordinary user mount a file
  // system, but some systems refuse it. The test is then skipped, not failed.
  if (!support::RunShell("unshare --user --map-root-user --mount true").Succeeded()) {
    GTEST_SKIP() << "no private mount namespace here (unshare refused), so no small file system";
  }
  support::ScratchDirectory work("batch-full");
  CopyExamples(work.Path());
  // The mount point must exist before the mount. Its being there does not make the tool refuse the
  // model, as it holds no outputs of an earlier run.
  fs::create_directory(work.Path() / "portal");
  // Two pages: fem.txt (5,785 bytes) fills them, femprt.txt finds no room.
  const std::string command = "cd " + support::ShellQuoted(work.Path().string()) +
                              " && unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o "
                              "size=8k tmpfs portal && " +
                              support::ShellQuoted(SPFRAME_TOOL_BINARY) +
                              " run portal.spf truss.spf; echo status $?'";
  const support::ShellResult result = support::RunShell(command);
  EXPECT_NE(result.output.find("portal.spf: error 67: no space left on the device"),
            std::string::npos)
      << result.output;
  // The shell's own status would be that of the echo, so the tool's status is printed and looked
  // for in the text.
  EXPECT_NE(result.output.find("status 1"), std::string::npos) << result.output;
  EXPECT_TRUE(fs::is_empty(work.Path() / "portal"));
  // Only the portal folder lies on the small file system; truss writes to the ordinary disk and
  // must come out whole.
  ExpectArchivedOutputs(work.Path() / "truss", "truss");
}

TEST(BatchVerify, ATemporaryFolderWithoutRoomIsAnErrorNotADifference) {
  if (!support::RunShell("unshare --user --map-root-user --mount true").Succeeded()) {
    GTEST_SKIP() << "no private mount namespace here (unshare refused), so no small file system";
  }
  support::ScratchDirectory work("verify-full");
  const fs::path archive = work.Path() / "archive" / "portal";
  fs::create_directories(archive);
  // A complete and correct archive folder, so the only thing that can go wrong in this test is the
  // room for the new run.
  for (const char* name : kOutputs) fs::copy_file(kExamples / "portal-out" / name, archive / name);
  fs::copy_file(kExamples / "portal.spf", archive / "model.spf");
  // Becomes the mount point of the small file system. TMPDIR then sends the new run's files there,
  // while the archive stays on the ordinary disk.
  fs::create_directory(work.Path() / "tmp");
  const std::string command =
      "cd " + support::ShellQuoted(work.Path().string()) +
      " && unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=8k tmpfs tmp && "
      "TMPDIR=tmp " +
      support::ShellQuoted(SPFRAME_TOOL_BINARY) + " verify archive; echo status $?'";
  const support::ShellResult result = support::RunShell(command);
  EXPECT_NE(result.output.find("failed: error 67: no space left on the device"), std::string::npos)
      << result.output;
  // The folder must be counted as an error: the new files are cut short for want of room, and
  // comparing them would blame the archive for it.
  EXPECT_NE(result.output.find("1 folder: 1 error"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("status 1"), std::string::npos) << result.output;
}

// The tool in a process group of its own, its runs stopping themselves at their
// first message check (with their output files open).
struct HeldTool {
  // Also the number of the process group, as the tool leads its own; kill with the negative value
  // reaches the tool and its runs together.
  pid_t pid = -1;
  // Where the tool's standard output goes. It is read only after WaitFor, when the tool has
  // written all of it.
  fs::path out;
};

// Forks and starts the tool in `dir` without waiting, so the caller can act while a run is held.
// The caller must let the held runs go on or end them, and then collect the tool with WaitFor.
HeldTool StartHeld(const std::vector<std::string>& args, const fs::path& dir) {
  HeldTool held{-1, dir / ".held-out"};
  const pid_t pid = fork();
  if (pid == 0) {
    // Called in the child and again in the parent, since either may run first. Whichever comes
    // first makes the group, so it exists before the tool starts its runs and before the caller
    // looks for members; the later call changes nothing.
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Set after the fork, so only this tool and the runs that inherit its environment stop
    // themselves; tools started by other tests are not held.
    setenv("SPFRAME_TOOL_STOP_IN_ANALYSIS", "1", 1);
    std::FILE* out = std::fopen(held.out.c_str(), "w");
    if (out == nullptr) _exit(126);
    dup2(fileno(out), 1);
    // execv wants pointers to non-const char, hence the casts. The pointers lead into `args`,
    // which the child has as its own copy until the program is replaced.
    std::vector<char*> argv{const_cast<char*>(SPFRAME_TOOL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(SPFRAME_TOOL_BINARY, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process, which would otherwise run or be written a second time.
    _exit(127);
  }
  setpgid(pid, pid);
  held.pid = pid;
  return held;
}

// A process as the process table shows it; one that has ended by the time its
// entry is read is left out.
struct ProcessEntry {
  pid_t pid = 0;
  // The state letter of /proc; 'T' is a process stopped by a signal.
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
};

// Reads /proc entry by entry, so the table is no single moment: processes may start, stop or end
// while it is built. Callers that wait for a state take a new table each time.
std::vector<ProcessEntry> ProcessTable() {
  std::vector<ProcessEntry> table;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only folders named by digits alone are processes; /proc holds much else.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold blanks or a parenthesis, so the
    // last one is searched for. From "12 (a) b) T 1 12" the text two places on is "T 1 12": state,
    // parent, group.
    const std::size_t close = line.rfind(')');
    // A process that ended after it was listed gives an empty line, which has no parenthesis.
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    ProcessEntry process;
    process.pid = std::stoi(name);
    fields >> process.state >> process.parent >> process.group;
    table.push_back(process);
  }
  return table;
}

// The processes of the group that have stopped themselves, once there are
// `count` of them; waits by looking at the process table until there are.
std::vector<pid_t> StoppedMembers(pid_t group, std::size_t count) {
  // Returns only when `count` members are stopped at the same moment, so ask for no more than the
  // tool's --jobs and the models left can hold at once. The result may hold more than `count`.
  for (;;) {
    std::vector<pid_t> stopped;
    for (const ProcessEntry& process : ProcessTable()) {
      // The group keeps out stopped processes that belong to other tests or to the user.
      if (process.group == group && process.state == 'T') stopped.push_back(process.pid);
    }
    if (stopped.size() >= count) return stopped;
    // Gives the processor to the runs being waited for before looking again.
    sched_yield();
  }
}

// front() has an element to give, as StoppedMembers does not return with fewer than one.
pid_t StoppedMember(pid_t group) { return StoppedMembers(group, 1).front(); }

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  // Direct children only, whatever their state: a child that has ended but was not yet waited for
  // still has its entry and is counted.
  std::vector<pid_t> children;
  for (const ProcessEntry& process : ProcessTable()) {
    if (process.parent == parent) children.push_back(process.pid);
  }
  return children;
}

// Gives the exit code, or -1 when a signal ended the process, so a killed tool cannot pass for one
// that returned a status. It also collects the process, so call it once for each pid.
int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Once the held tool's child has stopped: as a terminal's Ctrl-C does, the
// signal to the whole group, and the held run then goes on and meets it at
// once. The tool's exit code.
int InterruptHeld(const HeldTool& tool) {
  // The order matters. Waiting first makes sure a run is under way; the SIGINT then stays pending
  // at the stopped run, which meets it as soon as SIGCONT wakes it. Woken first, the run could
  // finish before the interrupt came.
  const pid_t child = StoppedMember(tool.pid);
  kill(-tool.pid, SIGINT);
  kill(child, SIGCONT);
  return WaitFor(tool.pid);
}

TEST(BatchRun, CtrlCClosesTheRunningModelAndStartsNoMore) {
  support::ScratchDirectory work("batch-interrupt");
  for (const char* name : {"a.spf", "b.spf", "c.spf"}) {
    fs::copy_file(kExamples / "portal.spf", work.Path() / name);
  }
  const HeldTool tool = StartHeld({"run", "--jobs", "1", "a.spf", "b.spf", "c.spf"}, work.Path());
  // With one job, a.spf is the held run and the other two have not been started, so the outcome is
  // the same each time: one interrupted, two not run.
  EXPECT_EQ(InterruptHeld(tool), tool::kExitInterrupted);
  const std::string out = support::FileBytes(tool.out);
  EXPECT_NE(out.find("a.spf: interrupted\n"), std::string::npos) << out;
  EXPECT_NE(out.find("not run             -  b.spf\n"), std::string::npos) << out;
  EXPECT_NE(out.find("not run             -  c.spf\n"), std::string::npos) << out;
  EXPECT_NE(out.find("3 models: 1 interrupted, 2 not run"), std::string::npos) << out;
  // This covers a as well: the run was held with its output files open, and its folder must still
  // be gone.
  for (const char* name : {"a", "b", "c"}) EXPECT_FALSE(fs::exists(work.Path() / name));
}

TEST(BatchRun, JobsRunSideBySide) {
  // With --jobs 2 two runs are held at once; released, all three solve.
  support::ScratchDirectory work("batch-jobs");
  for (const char* name : {"a.spf", "b.spf", "c.spf"}) {
    fs::copy_file(kExamples / "portal.spf", work.Path() / name);
  }
  const HeldTool tool = StartHeld({"run", "--jobs", "2", "a.spf", "b.spf", "c.spf"}, work.Path());
  // The wait for two stopped runs is itself the check: a tool running one model at a time would
  // never show two.
  for (const pid_t held : StoppedMembers(tool.pid, 2)) kill(held, SIGCONT);
  kill(StoppedMember(tool.pid), SIGCONT);  // the third, once a place came free
  EXPECT_EQ(WaitFor(tool.pid), 0);
  EXPECT_NE(support::FileBytes(tool.out).find("3 models: 3 solved"), std::string::npos);
}

TEST(BatchRun, ALargeModelStartsFirstAndRunsAlone) {
  // 1,000 nodes (5 x 5 a floor, 40 floors): nothing starts beside it, though
  // --jobs allows four, and it starts before the smaller model given first.
  support::ScratchDirectory work("batch-large");
  fs::copy_file(kExamples / "portal.spf", work.Path() / "a.spf");
  // Counts of bays and storeys, one less than the lines of nodes: 4 and 4 bays give 5 x 5 nodes a
  // floor, 39 storeys give 40 floors, 25 x 40 = 1,000.
  std::ofstream(work.Path() / "large.spf", std::ios::binary) << support::FrameModelText({4, 4, 39});
  const HeldTool tool =
      StartHeld({"run", "--jobs", "4", "--no-dump", "a.spf", "large.spf"}, work.Path());
  const pid_t large = StoppedMember(tool.pid);
  // The link shows the held run's working directory, which lies below the folder named after its
  // model. This tells which model was started first without any output from the tool.
  EXPECT_NE(fs::read_symlink("/proc/" + std::to_string(large) + "/cwd").string().find("/large/"),
            std::string::npos);
  // Looks at all children, not only stopped ones, so a second run that had started but not yet
  // reached its stop would be seen too.
  EXPECT_EQ(ChildrenOf(tool.pid), std::vector<pid_t>{large});
  kill(large, SIGCONT);
  kill(StoppedMember(tool.pid), SIGCONT);  // the small one, once the large one has ended
  EXPECT_EQ(WaitFor(tool.pid), 0);
  EXPECT_NE(support::FileBytes(tool.out).find("2 models: 2 solved"), std::string::npos);
}

TEST(BatchVerify, CtrlCLeavesNoTemporaryFolderAndNamesWhatWasNotVerified) {
  support::ScratchDirectory work("verify-interrupt");
  for (const char* name : {"a", "b"}) {
    const fs::path folder = work.Path() / "archive" / name;
    fs::create_directories(folder);
    for (const char* file : kOutputs) fs::copy_file(kExamples / "portal-out" / file, folder / file);
    fs::copy_file(kExamples / "portal.spf", folder / "model.spf");
  }
  fs::create_directory(work.Path() / "tmp");
  // Set in the test process so that the forked tool inherits it, and removed straight after
  // StartHeld, when the child has its own copy; later tests keep the usual temporary folder.
  setenv("TMPDIR", (work.Path() / "tmp").c_str(), 1);
  const HeldTool tool = StartHeld({"verify", "--jobs", "1", "archive"}, work.Path());
  unsetenv("TMPDIR");
  EXPECT_EQ(InterruptHeld(tool), tool::kExitInterrupted);
  const std::string out = support::FileBytes(tool.out);
  EXPECT_NE(out.find("2 folders: 1 interrupted, 1 not run"), std::string::npos) << out;
  // The held run had its files open below tmp, so an empty folder shows that the interrupted tool
  // took them away itself.
  EXPECT_TRUE(fs::is_empty(work.Path() / "tmp"));
}

TEST(BatchRun, ARunThatCrashesIsReportedAndItsFolderTakenAway) {
  support::ScratchDirectory work("batch-crash");
  CopyExamples(work.Path());
  const HeldTool tool = StartHeld({"run", "portal.spf"}, work.Path());
  // SIGKILL ends a stopped process without a SIGCONT and cannot be caught, so the run has no
  // chance to tidy up: the report and the removal must come from the tool.
  kill(StoppedMember(tool.pid), SIGKILL);
  EXPECT_EQ(WaitFor(tool.pid), 1);
  const std::string out = support::FileBytes(tool.out);
  EXPECT_NE(out.find("portal.spf: the process was killed by signal 9"), std::string::npos) << out;
  EXPECT_TRUE(!fs::exists(work.Path() / "portal") || fs::is_empty(work.Path() / "portal"));
}

TEST(BatchRun, ProgressAsLinesWhenAskedAndNothingOtherwise) {
  support::ScratchDirectory work("batch-progress");
  CopyExamples(work.Path());
  const support::ToolRun run =
      Tool({"run", "--progress", "--jobs", "2", "portal.spf", "truss.spf"}, work.Path());
  EXPECT_EQ(run.status, 0);
  // With two jobs either model may end first, so the counters and the model's name are looked for
  // separately and not as one line.
  EXPECT_NE(run.err.find("[1/2] "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("[2/2] "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("portal.spf: solved"), std::string::npos) << run.err;
}

TEST(BatchRun, ThePhaseOfARunIsReadOffItsFiles) {
  // Two nodes: 12 unknowns, so the dump is 12 lines of 12 fields of nine
  // characters with a comma between two and CR LF, and its 1A: 1,453 bytes.
  support::ScratchDirectory work("batch-phase");
  const fs::path dir = work.Path() / "run";
  // The 2 is the number of nodes, from which the full size of the dump follows. The folder is
  // looked at anew on each call, so the steps below play through a run by changing its files.
  const auto phase = [&dir] { return tool::RunPhase(dir.string(), 2); };
  const auto write = [&dir](const char* name, const std::string& bytes) {
    // Opening the stream empties the file, so each call sets the whole content and not an addition
    // to it.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  EXPECT_EQ(phase(), "");
  fs::create_directory(dir);
  EXPECT_EQ(phase(), "reading the model");
  // Without the closing 1A this file counts as still being written, which means assembling; the
  // same bytes with 1A below move the phase on.
  write(analysis::kMemberStiffnessFile, " 1 , 2 \r\n");
  EXPECT_EQ(phase(), "assembling (0 MB of work files)");
  write(analysis::kMemberStiffnessFile, " 1 , 2 \r\n\x1a");
  // 363 of 1,453 bytes is 24.98 %, shown as 24: the figure is cut, not rounded. Without the 1A in
  // the total it would be 363 of 1,452, exactly 25 %.
  write(analysis::kStiffnessDumpFile, std::string(363, ' '));
  EXPECT_EQ(phase(), "solving (fem.txt 24 %)");
  // All twelve lines are there and only the 1A is lacking; this already counts as a finished dump,
  // so the percentage is gone.
  write(analysis::kStiffnessDumpFile, std::string(1452, ' '));
  EXPECT_EQ(phase(), "solving");
  write(analysis::kReportFile, "x");
  EXPECT_EQ(phase(), "writing the report");
}

TEST(BatchRun, OnATerminalTheProgressLineIsRedrawnInPlaceAndClearedAtTheEnd) {
  if (!support::HaveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  support::ScratchDirectory work("batch-terminal");
  for (const char* name : {"a.spf", "b.spf"}) {
    fs::copy_file(kExamples / "portal.spf", work.Path() / name);
  }
  // script gives the command a terminal; the line is drawn at the latest when
  // the first model ends (before it, when the parent's wait ran out first).
  const support::ShellResult result =
      support::RunShell("cd " + support::ShellQuoted(work.Path().string()) + " && script -qec " +
                        support::ShellQuoted(support::ShellQuoted(SPFRAME_TOOL_BINARY) +
                                             " run --jobs 1 a.spf b.spf") +
                        " /dev/null < /dev/null");
  EXPECT_TRUE(result.Succeeded()) << result.output;
  // The text found starts after the one-digit count. The five characters before it are the
  // carriage return, the three of the erase sequence and that digit, which is why the check below
  // goes back 5 and takes 4.
  const std::size_t drawn = result.output.find("/2 done, ");
  // Searched from the end, this is the last time the line was erased. It must come after a drawn
  // line and before the first result, or the results would be printed onto the progress line.
  const std::size_t cleared = result.output.rfind("\r\x1b[K");
  const std::size_t summary = result.output.find("a.spf: largest displacement");
  ASSERT_NE(drawn, std::string::npos) << result.output;
  // Keeps the subtraction below from wrapping round, as the position is unsigned.
  ASSERT_GE(drawn, 5u);
  EXPECT_EQ(result.output.substr(drawn - 5, 4), "\r\x1b[K");  // before the count of ended models
  EXPECT_LT(drawn, cleared);
  EXPECT_LT(cleared, summary);
}

// An archive as users bring them, made by the program itself: one folder per
// model with the four files its run left.
fs::path MakeArchive(const fs::path& root) {
  const fs::path archive = root / "archive";
  for (const char* name : kExampleNames) {
    const fs::path folder = archive / name;
    fs::create_directories(folder);
    fs::copy_file(kExamples / (std::string(name) + ".spf"), folder / "model.spf");
    // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value. The
    // archive is made with the analysis program itself and not with the tool, so verify meets
    // files the tool did not write.
    EXPECT_EQ(support::RunAnalysis(folder, "model.spf", SPFRAME_BINARY), 0);
  }
  // A model that fails: the program leaves what it wrote before the failure.
  const fs::path failing = archive / "failing";
  fs::create_directories(failing);
  std::string model = support::FileBytes(kExamples / "portal.spf");
  model.replace(model.find("2,0,0,4"), 7, "2,0,x,4");
  std::ofstream(failing / "model.spf", std::ios::binary) << model;
  // The program returns 0 here too, although the model fails: its exit status does not tell the
  // two apart.
  EXPECT_EQ(support::RunAnalysis(failing, "model.spf", SPFRAME_BINARY), 0);
  // And a model that was never run.
  fs::create_directories(archive / "new");
  // With the model alone and no outputs, verify has nothing to compare this folder with.
  fs::copy_file(kExamples / "portal.spf", archive / "new" / "model.spf");
  return archive;
}

TEST(BatchVerify, TheExamplesAreIdentical) {
  support::ScratchDirectory work("verify-examples");
  // The examples keep NAME.spf beside NAME-out, unlike the archive of MakeArchive with a model.spf
  // in each folder, so this covers the other layout verify accepts.
  const support::ToolRun run = Tool({"verify", kExamples.string()}, work.Path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("5 folders: 5 identical"), std::string::npos) << run.out;
}

TEST(BatchVerify, FindsAChangedNumberAMissingFileAndNeverWritesIntoTheArchive) {
  support::ScratchDirectory work("verify-archive");
  const fs::path archive = MakeArchive(work.Path());
  {  // portal's sway 2.4453D-01 becomes 2.4463D-01
    const fs::path report = archive / "portal" / analysis::kReportFile;
    std::string bytes = support::FileBytes(report);
    // Ten characters for ten, so only one digit changes and the line structure stays as it was.
    bytes.replace(bytes.find("2.4453D-01"), 10, "2.4463D-01");
    std::ofstream(report, std::ios::binary) << bytes;
  }
  fs::remove(archive / "truss" / analysis::kRotationFile);
  // Taken after the two changes made above and before verify runs, so any later difference is the
  // tool's doing.
  const std::map<std::string, std::string> before = Snapshot(archive);
  const fs::path temp = work.Path() / "tmp";
  fs::create_directory(temp);
  const std::string tool = support::ShellQuoted(SPFRAME_TOOL_BINARY);
  const support::ShellResult table =
      support::RunShell("cd " + support::ShellQuoted(work.Path().string()) + " && TMPDIR=tmp " +
                        tool + " verify archive; echo status $?");
  const std::string& out = table.output;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
  // 2.4463D-01 is 0.24463 and 2.4453D-01 is 0.24453, hence 0.0001; the node number in parentheses
  // is the same on both sides and adds no difference.
  EXPECT_NE(out.find("archive/portal/femkek.txt: differs at line 8; largest difference of the "
                     "numbers on it 0.0001\n  archived: δx( 2)[cm] = 2.4463D-01\n  now:      "
                     "δx( 2)[cm] = 2.4453D-01"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("archive/truss/femrot.txt: not in the archive"), std::string::npos) << out;
  EXPECT_NE(out.find("archive/failing: the run failed: error 58: line 9, field 3"),
            std::string::npos)
      << out;
  // The five examples, failing and new make seven: portal differs, truss lacks a file, new has
  // nothing to compare, and two-storey, grid, cantilever and failing are identical.
  EXPECT_NE(out.find("7 folders: 1 differs, 4 identical, 1 missing files, 1 nothing to compare"),
            std::string::npos)
      << out;
  EXPECT_EQ(Snapshot(archive), before);
  EXPECT_TRUE(fs::is_empty(temp));

  const support::ToolRun json_run = Tool({"verify", "--json", "archive"}, work.Path());
  const json document = json::parse(json_run.out);
  EXPECT_EQ(document["counts"]["identical"], 4);
  for (const json& folder : document["folders"]) {
    if (folder["folder"] == "archive/failing") {
      EXPECT_EQ(folder["status"], "identical");  // the failure is reproduced byte for byte
      EXPECT_EQ(folder["error"], 58);
    }
  }
}

TEST(BatchVerify, AnUnreadableFileOrAMissingArchiveIsSaidAndTheRestGoesOn) {
  support::ScratchDirectory work("verify-unreadable");
  const fs::path archive = MakeArchive(work.Path());
  // A folder under the file's name exists but cannot be read as a file. Unlike taking away the
  // read permission, this also works when the tests run as root.
  fs::remove(archive / "grid" / analysis::kMemberStiffnessFile);
  fs::create_directory(archive / "grid" / analysis::kMemberStiffnessFile);
  const support::ToolRun run = Tool({"verify", "--csv", "archive", "nowhere"}, work.Path());
  EXPECT_EQ(run.status, 1);
  // The missing archive is reported on stderr, so the CSV on standard output holds rows only and
  // can still be read by a program.
  EXPECT_NE(run.err.find("nowhere: no such folder"), std::string::npos) << run.err;
  // After the folder and the model comes the status of the whole folder, then one column for each
  // file: the first is identical, the second is the one replaced above. One unreadable file
  // decides the overall status.
  EXPECT_NE(run.out.find("\"archive/grid\",\"archive/grid/model.spf\",\"unreadable\",\"identical\","
                         "\"unreadable\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"archive/new\",\"archive/new/model.spf\",\"nothing to compare\""),
            std::string::npos)
      << run.out;
}

TEST(BatchVerify, FourShardsUnderGnuParallelVerifyEachFolderOnce) {
  if (!support::HaveProgram("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
  support::ScratchDirectory work("verify-parallel");
  MakeArchive(work.Path());
  const std::string tool = support::ShellQuoted(SPFRAME_TOOL_BINARY);
  // The quoted '>' reaches parallel as an argument, so each job writes a file of its own instead
  // of all sharing one. The header is then taken once from the first shard and cut from each
  // before the rows are sorted.
  const support::ShellResult merged = support::RunShell(
      "cd " + support::ShellQuoted(work.Path().string()) + " && parallel --will-cite -j 4 " + tool +
      " verify archive --jobs 1 --csv --shard {}/4 '>' shard-{}.csv ::: 1 2 3 4 && "
      "head -n 1 shard-1.csv && tail -q -n +2 shard-*.csv | sort");
  ASSERT_TRUE(merged.Succeeded()) << merged.output;
  const support::ToolRun whole = Tool({"verify", "archive", "--csv"}, work.Path());
  std::istringstream lines(whole.out);
  std::string header, line;
  std::getline(lines, header);
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  // The shards' rows come together in another order than a single run gives, so both sides are
  // sorted; the header is kept apart so that it stays on top.
  std::sort(rows.begin(), rows.end());
  std::string expected = header + "\n";
  for (const std::string& row : rows) expected += row + "\n";
  EXPECT_EQ(merged.output, expected);
  // Guards against two empty results agreeing: the archive has seven folders, and each must have
  // its row.
  EXPECT_EQ(rows.size(), 7u);
}

TEST(BatchVerify, NumbersOnALineAndTheFirstDifference) {
  // The 2 inside the parentheses counts as a number as well, and the D of the exponent is read
  // like an E. The bytes of the symbol before it give none.
  EXPECT_EQ(tool::NumbersOnLine("\x83\xc2x( 2)[cm] = 2.4453D-01"),
            (std::vector<double>{2, 0.24453}));
  // A comma directly before a minus sign separates the numbers, and the sign stays with its
  // number.
  EXPECT_EQ(tool::NumbersOnLine(" 7.9537 ,-531.56 , 0 "),
            (std::vector<double>{7.9537, -531.56, 0}));
  support::ScratchDirectory work("verify-compare");
  std::ofstream("a", std::ios::binary) << "1\r\n2,3\r\n\x1a";
  std::ofstream("b", std::ios::binary) << "1\r\n2,3.5\r\n\x1a";
  std::ofstream("c", std::ios::binary) << "1\r\n";
  const tool::FileComparison differs = tool::CompareOutputs("a", "b");
  EXPECT_EQ(differs.kind, tool::Comparison::Differs);
  EXPECT_EQ(differs.line, 2u);
  EXPECT_EQ(differs.largest, 0.5);
  const tool::FileComparison shorter = tool::CompareOutputs("a", "c");
  // The shorter file has no second line, so the difference is placed on the first line it lacks,
  // and the note says which side ended.
  EXPECT_EQ(shorter.line, 2u);
  EXPECT_EQ(shorter.note, "the new file ends here");
  EXPECT_EQ(tool::CompareOutputs("a", "a").kind, tool::Comparison::Identical);
  // Only a file absent on the first side gives this result, so exchanging the arguments would
  // change the meaning of the answer.
  EXPECT_EQ(tool::CompareOutputs("none", "a").kind, tool::Comparison::NotInArchive);
}

}  // namespace
