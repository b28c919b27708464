// Times the whole run and the solver on regular space frames of growing size
// (bench/frame_model_text.h): 24, 100, 250 and 500 nodes.

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>

#include "analysis/channels.h"
#include "analysis/main_procedure.h"
#include "analysis/model/frame_model.h"
#include "analysis/model/model_reader.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "common/error_number.h"
#include "support/fake_consoles.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "support/scratch_directory.h"

namespace {

// Both benchmarks turn three size arguments into a frame shape, the shape into model text, and the
// text into a file in a fresh working directory. One then times the main procedure with its file
// output; the other prepares the equation system once and times the solver on copies of it. Each
// restores its starting state with the clock paused.
support::FrameShape ShapeOf(const benchmark::State& state) {
  support::FrameShape shape;
  shape.bays_x = static_cast<int>(state.range(0));
  shape.bays_y = static_cast<int>(state.range(1));
  shape.storeys = static_cast<int>(state.range(2));
  return shape;
}

// Six unknowns per node give the order of the system: 24 nodes are labelled "24 nodes, n=144".
std::string LabelOf(const support::FrameShape& shape) {
  return std::to_string(shape.Nodes()) + " nodes, n=" + std::to_string(6 * shape.Nodes());
}

// A fresh working directory holding only the model file.
class Workspace {
 public:
  explicit Workspace(const std::string& model_text) : text_(model_text) { Reset(); }
  void Reset() {
    scratch_.reset();
    scratch_.emplace("bench");
    // The temporary stream closes at the end of this statement, so the model text is written out
    // before a run opens the file.
    std::ofstream("model.spf", std::ios::binary) << text_;
  }

 private:
  std::string text_;
  std::optional<support::ScratchDirectory> scratch_;
};

// The whole run, from the prompt to the last report line, files included.
void BM_WholeRun(benchmark::State& state) {
  const support::FrameShape shape = ShapeOf(state);
  Workspace workspace(support::FrameModelText(shape));
  for (auto _ : state) {
    state.PauseTiming();
    // A run refuses to overwrite its output files, so a second iteration in the same directory
    // would end with an error.
    workspace.Reset();
    support::ModelNameConsole console;
    state.ResumeTiming();
    analysis::RunMainProcedure(console);
  }
  state.SetLabel(LabelOf(shape));
}

// The prepared system, built once through the program's phases.
void PrepareOnce(const support::FrameShape& shape, analysis::AugmentedSystem& s) {
  Workspace workspace(support::FrameModelText(shape));
  textio::TextFileTable files;
  files.OpenInput(analysis::kModelChannel, "model.spf");
  files.ReadText(analysis::kModelChannel);
  files.OpenOutput(analysis::kStiffnessDumpChannel, "fem.txt");
  files.OpenOutput(analysis::kMemberStiffnessChannel, "femprt.txt");
  files.OpenOutput(analysis::kRotationChannel, "femrot.txt");
  analysis::FrameModel model;
  analysis::ReadModel(files, model);
  analysis::StructureStiffness k;
  support::QuietPoll poll;
  analysis::AssembleStructure(model, k, files, poll);
  analysis::PrepareSystem(model, k, s, poll);
  files.CloseAll();
}

// Elimination (two sweeps), back substitution and rank count alone.
void BM_Solve(benchmark::State& state) {
  const support::FrameShape shape = ShapeOf(state);
  analysis::AugmentedSystem prepared;
  PrepareOnce(shape, prepared);
  support::QuietPoll poll;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration solves its own copy, made off the clock, so that none starts from a system
    // already eliminated.
    analysis::AugmentedSystem s = prepared;
    state.ResumeTiming();
    benchmark::DoNotOptimize(analysis::Solve(s, poll));
  }
  state.SetLabel(LabelOf(shape));
}

// Bays in x, bays in y, storeys, in the order ShapeOf reads them. Each direction has one more row
// of nodes than bays or storeys: {4, 4, 9} gives 5 x 5 x 10 = 250.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({2, 1, 3});   // 24 nodes
  b->Args({4, 4, 3});   // 100 nodes
  b->Args({4, 4, 9});   // 250 nodes
  b->Args({4, 4, 19});  // 500 nodes
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WholeRun)->Apply(Sizes);
BENCHMARK(BM_Solve)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
