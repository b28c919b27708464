// The program from the typed name to the closed files, on generated frames of
// 20, 500, 1,500, 2,700 and 2,730 nodes (bench/frame_model_text.h):
//   1. build/spframe in a fresh folder, the model's name on standard input (the
//      stream console), pinned to 1 core, 2 cores and every allowed core: the
//      median wall time and the largest peak resident memory of the runs;
//   2. the phases called in this process, each timed on its own (medians);
//   3. the solver alone on the 400-node frame (n = 2,400).
// Options: --runs N (3), --sizes 20,500,1500,2700,2730, --skip program,phases,solver.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/dump/stiffness_dump.h"
#include "analysis/dump/structure_dump.h"
#include "analysis/model/frame_model.h"
#include "analysis/model/model_reader.h"
#include "analysis/reference/dense_preparation.h"
#include "analysis/reference/dense_solver.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/reports/displacement_report.h"
#include "analysis/reports/member_forces.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "bench_timing.h"
#include "support/bench_workspace.h"
#include "support/fake_consoles.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "support/prepared_system.h"
#include "support/program_run.h"
#include "textio/text_file.h"

namespace {

using bench::Median;
using bench::Seconds;
using support::FrameShape;

struct Frame {
  int nodes;
  FrameShape shape;
};

// 20 = 2 x 2 columns over 5 floors; 500 = 5 x 5 x 20; 1,500 = 10 x 10 x 15;
// 2,700 = 10 x 10 x 27, a tall building (half-bandwidth about 600); 2,730 =
// 13 x 14 x 15, the largest the size limits allow (half-bandwidth about 1,100,
// so about 3.4 times the elimination work of the tall one).
const Frame kFrames[] = {{20, {1, 1, 4}},
                         {500, {4, 4, 19}},
                         {1500, {9, 9, 14}},
                         {2700, {9, 9, 26}},
                         {2730, {12, 13, 14}}};
const FrameShape kSolverFrame{4, 4, 15};  // 400 nodes, n = 2,400

using support::kModelName;
using support::Workspace;

struct Options {
  int runs = 3;
  std::vector<int> sizes = {20, 500, 1500, 2700, 2730};
  bool program = true, phases = true, solver = true;
};

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--runs") {
      o.runs = std::max(1, std::atoi(value.c_str()));
    } else if (key == "--sizes") {
      o.sizes.clear();
      for (const std::string& s : Split(value)) o.sizes.push_back(std::atoi(s.c_str()));
    } else if (key == "--skip") {
      for (const std::string& s : Split(value)) {
        if (s == "program") o.program = false;
        if (s == "phases") o.phases = false;
        if (s == "solver") o.solver = false;
      }
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--sizes 20,500,...] [--skip program,...]\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return o;
}

struct ProgramRun {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// One run of the program pinned to `cores`, the name typed on standard input.
ProgramRun RunProgram(const std::string& model_text, const std::vector<int>& cores) {
  const Workspace workspace("end-to-end", model_text);
  std::ofstream("answer.txt", std::ios::binary) << kModelName << "\n";
  const bench::ChildFigures child = bench::InChild([&]() -> int {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int c : cores) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
    support::ExecQuietly(SPFRAME_BINARY, "answer.txt");
  });
  ProgramRun run;
  run.seconds = child.seconds;
  run.peak_kib = child.peak_kib;
  run.ok = child.ok && std::filesystem::file_size(analysis::kReportFile) > 1000;
  return run;
}

void ReportProgram(const Options& o, const Frame& frame, const std::string& text) {
  const std::vector<int> all = bench::AllowedCores();
  struct CoreSet {
    std::string name;
    std::vector<int> cores;
  };
  std::vector<CoreSet> sets = {{"1 core", {all[0]}}};
  if (all.size() >= 2) sets.push_back({"2 cores", {all[0], all[1]}});
  if (all.size() > 2) sets.push_back({std::to_string(all.size()) + " cores", all});
  for (const CoreSet& set : sets) {
    std::vector<double> seconds;
    long peak = 0;
    bool ok = true;
    for (int r = 0; r < o.runs; ++r) {
      const ProgramRun run = RunProgram(text, set.cores);
      seconds.push_back(run.seconds);
      peak = std::max(peak, run.peak_kib);
      ok = ok && run.ok;
    }
    std::printf("  %5d nodes  %-9s %8.3f s  peak %7.1f MB%s\n", frame.nodes, set.name.c_str(),
                Median(seconds), static_cast<double>(peak) / 1024.0, ok ? "" : "  (a run failed)");
    std::fflush(stdout);
  }
}

// The phases of one run as the main procedure orders them, each timed.
struct PhaseTimes {
  double read = 0, assembly = 0, dump = 0, preparation = 0, solve = 0, reports = 0;
};

PhaseTimes RunPhases(const std::string& text, int workers) {
  const Workspace workspace("end-to-end", text);
  support::QuietConsole console;
  support::QuietPoll poll;
  textio::TextFileTable files;
  support::OpenModelAndWorkFiles(files);
  files.OpenOutput(analysis::kStiffnessDumpChannel, analysis::kStiffnessDumpFile);
  files.OpenOutput(analysis::kReportChannel, analysis::kReportFile);
  PhaseTimes t;
  analysis::FrameModel model;
  t.read = Seconds([&] { analysis::ReadModel(files, model); });
  analysis::AugmentedSystem s;
  {
    analysis::StructureStiffness k;
    t.assembly = Seconds([&] { analysis::AssembleStructure(model, k, files, poll, workers); });
    t.dump = Seconds([&] {
      analysis::DumpStiffness(k, files, poll, workers);
      files.Close({analysis::kStiffnessDumpChannel});
    });
    // Removed at once, so that the page cache holds one run's dirty pages at a
    // time whatever the number of runs.
    std::filesystem::remove(analysis::kStiffnessDumpFile);
    t.preparation = Seconds([&] { analysis::PrepareSystem(model, k, s, poll, workers); });
  }
  const analysis::SolverOptions options{workers};
  t.solve = Seconds([&] { analysis::TestSolvability(analysis::Solve(s, poll, options)); });
  t.reports = Seconds([&] {
    analysis::ReportDisplacements(s, files, console);
    analysis::ReportMemberForces(model, s, files, console);
    files.CloseAll();
  });
  return t;
}

// The phases with the assembly, the dump, the preparation and the solver on 1
// thread and on every allowed one.
void ReportPhases(const Options& o, const Frame& frame, const std::string& text) {
  const int all = static_cast<int>(bench::AllowedCores().size());
  for (const int workers : {1, all}) {
    std::vector<PhaseTimes> runs;
    for (int r = 0; r < o.runs; ++r) runs.push_back(RunPhases(text, workers));
    const auto median = [&](double PhaseTimes::*phase) {
      std::vector<double> figures;
      for (const PhaseTimes& t : runs) figures.push_back(t.*phase);
      return Median(figures);
    };
    std::printf(
        "  %5d nodes  %2d threads  read %.3f  assembly %.3f  dump %.3f  preparation %.3f  "
        "solve %.3f  reports %.3f s\n",
        frame.nodes, workers, median(&PhaseTimes::read), median(&PhaseTimes::assembly),
        median(&PhaseTimes::dump), median(&PhaseTimes::preparation), median(&PhaseTimes::solve),
        median(&PhaseTimes::reports));
    std::fflush(stdout);
  }
}

// The median time of solve(s) on a fresh copy of `prepared` for every run.
template <class Solve>
double SolveSeconds(const Options& o, const analysis::AugmentedSystem& prepared, Solve&& solve) {
  std::vector<double> seconds;
  for (int r = 0; r < o.runs; ++r) {
    analysis::AugmentedSystem s = prepared;
    seconds.push_back(Seconds([&] { solve(s); }));
  }
  return Median(seconds);
}

// The solver alone at n = 2,400: the dense reference against the profile solver
// on 1 and every thread.
void ReportSolver(const Options& o) {
  support::QuietPoll poll;
  const double dense =
      SolveSeconds(o, support::PreparedSystem<analysis::DenseStructureStiffness>(kSolverFrame),
                   [&](analysis::AugmentedSystem& s) { analysis::SolveDense(s, poll); });
  const analysis::AugmentedSystem profile = support::PreparedSystem(kSolverFrame);
  const int all = static_cast<int>(bench::AllowedCores().size());
  std::printf("  n = %d: dense %.3f s\n", 6 * kSolverFrame.Nodes(), dense);
  for (const int threads : {1, all}) {
    const analysis::SolverOptions options{threads, 0};
    const double seconds = SolveSeconds(
        o, profile, [&](analysis::AugmentedSystem& s) { analysis::Solve(s, poll, options); });
    std::printf("  n = %d: profile, %d threads %.3f s (%.0fx faster)\n", 6 * kSolverFrame.Nodes(),
                threads, seconds, dense / seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  std::printf("medians of %d runs; %zu cores allowed\n", o.runs, bench::AllowedCores().size());
  if (o.program) {
    std::printf("whole program (%s):\n", SPFRAME_BINARY);
    for (const Frame& f : kFrames) {
      if (std::find(o.sizes.begin(), o.sizes.end(), f.nodes) == o.sizes.end()) continue;
      ReportProgram(o, f, support::FrameModelText(f.shape));
    }
  }
  if (o.phases) {
    std::printf("phases in process:\n");
    for (const Frame& f : kFrames) {
      if (std::find(o.sizes.begin(), o.sizes.end(), f.nodes) == o.sizes.end()) continue;
      ReportPhases(o, f, support::FrameModelText(f.shape));
    }
  }
  if (o.solver) {
    std::printf("solver alone:\n");
    ReportSolver(o);
  }
  return 0;
}
