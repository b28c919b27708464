// spframe-tool on a finished run: reading the model and the report with the
// reactions and equilibrium, painting the picture, writing the calculation
// report, opening the interactive view and turning it, on regular frames up to
// the largest a run can hold (12 x 13 bays, 14 storeys: 2,730 nodes). The run
// that leaves the report is made once per model, outside the timing.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "analysis/main_procedure.h"
#include "common/error_number.h"
#include "spframe_tool/calc_report_document.h"
#include "spframe_tool/calc_report_writers.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/plot_render.h"
#include "spframe_tool/plot_scene.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/statics.h"
#include "spframe_tool/view_window.h"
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

// Each iteration: the model and the report read, the scene built and painted.
void TimePlots(benchmark::State& state, const FinishedRun& run, const tool::PlotPicture& picture,
               const tool::PlotOptions& options) {
  for (auto _ : state) {
    const analysis::FrameModel model = tool::LoadModel(run.model);
    const tool::Report report = tool::LoadReport(run.report, model);
    const tool::PlotScene scene = tool::BuildScene(model, &report, options, "model.spf");
    benchmark::DoNotOptimize(tool::RenderScene(scene, picture));
  }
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
  TimePlots(state, run, picture, options);
  const char* const kFormats[3] = {"png", "svg", "pdf"};
  state.SetLabel(std::to_string(run.nodes) + " nodes, " + kFormats[state.range(3)]);
}

// What `spframe-tool report -o FILE.pdf` does: the model, the report and the
// statics read, the document built (the check without its mechanism check, the
// pictures' scenes) and written as PDF.
void BM_CalcReport(benchmark::State& state) {
  const FinishedRun& run = RunOf(state);
  tool::RunFiles files;
  files.model = run.model;
  files.report = run.report;
  for (auto _ : state) {
    const analysis::FrameModel model = tool::LoadModel(run.model);
    const tool::Report report = tool::LoadReport(run.report, model);
    const tool::Statics statics = tool::ComputeStatics(model, report);
    tool::CalcReportOptions options;
    options.report = run.report;
    options.full = state.range(3) != 0;
    const tool::ReportDocument doc =
        tool::BuildCalcReport(files, model, &report, &statics, options);
    benchmark::DoNotOptimize(tool::WriteCalcReportPdf(doc));
  }
  state.SetLabel(std::to_string(run.nodes) + " nodes" + (state.range(3) != 0 ? ", --full" : ""));
}

// `plot --moment view --view xz -o FILE.png` on the building.
void BM_PlotInView(benchmark::State& state) {
  const FinishedRun& run = RunOf(state);
  tool::PlotPicture picture;
  picture.view = tool::PlotView::XZ;
  tool::PlotOptions options;
  options.diagram = tool::Diagram::Moment;
  TimePlots(state, run, picture, options);
  state.SetLabel(std::to_string(run.nodes) + " nodes, png");
}

std::shared_ptr<tool::ViewData> ViewDataOf(const FinishedRun& run) {
  auto data = std::make_shared<tool::ViewData>();
  data->title = "model.spf";
  data->model = tool::LoadModel(run.model);
  data->report = tool::LoadReport(run.report, data->model);
  data->statics = tool::ComputeStatics(data->model, data->report);
  data->has_results = true;
  return data;
}

// What `spframe-tool view` does before the user can act: the run read, the
// window built, shown and painted once (software rendering, offscreen).
void BM_ViewOpen(benchmark::State& state) {
  const FinishedRun& run = RunOf(state);
  for (auto _ : state) {
    tool::ViewWindow window(ViewDataOf(run));
    window.resize(1200, 800);
    window.show();
    window.Canvas().repaint();
    QApplication::processEvents();
  }
  state.SetLabel(std::to_string(run.nodes) + " nodes");
}

// One frame while turning: a drag step and the repaint it causes, with the
// deformed shape and (range 3) the moment diagram My.
void BM_ViewTurn(benchmark::State& state) {
  const FinishedRun& run = RunOf(state);
  tool::ViewWindow window(ViewDataOf(run));
  window.resize(1200, 800);
  window.show();
  QApplication::processEvents();
  if (state.range(3) != 0) window.DiagramSelector().setCurrentIndex(5);
  tool::ViewCanvas& canvas = window.Canvas();
  const QPointF at(400, 400);
  QMouseEvent press(QEvent::MouseButtonPress, at, canvas.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &press);
  double x = at.x();
  for (auto _ : state) {
    x += 3;
    const QPointF to(x, at.y() + 1);
    QMouseEvent move(QEvent::MouseMove, to, canvas.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    canvas.repaint();
  }
  state.SetLabel(std::to_string(run.nodes) + " nodes" +
                 (state.range(3) != 0 ? ", diagram My" : ", deformed shape"));
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Reactions)->Args({4, 4, 19})->Args({12, 13, 14})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plot)
    ->Args({4, 4, 19, 0})
    ->Args({12, 13, 14, 0})
    ->Args({12, 13, 14, 1})
    ->Args({12, 13, 14, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotInView)->Args({9, 9, 26, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcReport)->Args({9, 9, 26, 0})->Args({9, 9, 26, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewOpen)->Args({9, 9, 26, 0})->Args({12, 13, 14, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewTurn)->Args({12, 13, 14, 0})->Args({12, 13, 14, 1})->Unit(benchmark::kMillisecond);

// The window's benchmarks need a widgets application, made before the
// pictures' own; offscreen, so that no display is needed.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
