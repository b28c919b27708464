// spframe-tool on a finished run: reading the model and the report with the
// reactions and equilibrium, and painting the picture, on regular frames up to
// the largest a run can hold (12 x 13 bays, 14 storeys: 2,730 nodes). The run
// that leaves the report is made once per model, outside the timing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "analysis/main_procedure.h"
#include "common/error_number.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/plot_render.h"
#include "spframe_tool/plot_scene.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/statics.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/frame_model_text.h"
#include "support/scratch_directory.h"

namespace {

// A folder holding the model and the files of its run, kept for the process.
struct FinishedRun {
  std::unique_ptr<support::ScratchDirectory> folder;
  std::string model, report;
  int nodes = 0;
};

const FinishedRun& RunOf(int bays_x, int bays_y, int storeys) {
  static std::map<std::string, FinishedRun> runs;
  const std::string key =
      std::to_string(bays_x) + "x" + std::to_string(bays_y) + "x" + std::to_string(storeys);
  auto found = runs.find(key);
  if (found != runs.end()) return found->second;
  support::FrameShape shape;
  shape.bays_x = bays_x;
  shape.bays_y = bays_y;
  shape.storeys = storeys;
  FinishedRun run;
  const auto previous = std::filesystem::current_path();
  run.folder = std::make_unique<support::ScratchDirectory>("tool-bench-" + key);
  std::ofstream(run.folder->Path() / "model.spf", std::ios::binary)
      << support::FrameModelText(shape);
  support::ModelNameConsole console;
  analysis::RunMainProcedure(console);
  run.model = (run.folder->Path() / "model.spf").string();
  run.report = (run.folder->Path() / "femkek.txt").string();
  run.nodes = shape.Nodes();
  std::filesystem::current_path(previous);
  return runs.emplace(key, std::move(run)).first->second;
}

const FinishedRun& RunOf(const benchmark::State& state) {
  return RunOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               static_cast<int>(state.range(2)));
}

// What `spframe-tool reactions` does before it prints: the model, the report,
// the reactions, the equilibrium and the maxima.
void BM_Reactions(benchmark::State& state) {
  const FinishedRun& run = RunOf(state);
  for (auto _ : state) {
    const analysis::FrameModel model = tool::LoadModel(run.model);
    const tool::Report report = tool::LoadReport(run.report, model);
    benchmark::DoNotOptimize(tool::ComputeStatics(model, report));
  }
  state.SetLabel(std::to_string(run.nodes) + " nodes");
}

// What `spframe-tool plot -o FILE` does: the model and the report read, the
// scene with the deformed shape and the moment diagram, painted in one format.
void BM_Plot(benchmark::State& state) {
  const FinishedRun& run = RunOf(state);
  tool::EnsurePaintingApplication();
  tool::PlotPicture picture;
  picture.format = static_cast<tool::PlotFormat>(state.range(3));
  tool::PlotOptions options;
  options.diagram = tool::Diagram::MomentY;
  for (auto _ : state) {
    const analysis::FrameModel model = tool::LoadModel(run.model);
    const tool::Report report = tool::LoadReport(run.report, model);
    const tool::PlotScene scene = tool::BuildScene(model, &report, options, "model.spf");
    benchmark::DoNotOptimize(tool::RenderScene(scene, picture));
  }
  const char* const kFormats[3] = {"png", "svg", "pdf"};
  state.SetLabel(std::to_string(run.nodes) + " nodes, " + kFormats[state.range(3)]);
}

}  // namespace

BENCHMARK(BM_Reactions)->Args({4, 4, 19})->Args({12, 13, 14})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plot)
    ->Args({4, 4, 19, 0})
    ->Args({12, 13, 14, 0})
    ->Args({12, 13, 14, 1})
    ->Args({12, 13, 14, 2})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
