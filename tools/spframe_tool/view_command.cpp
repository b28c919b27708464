#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "common/leak_suppressions.h"
#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/plot_study.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/tool_error.h"
#include "spframe_tool/view_window.h"

namespace tool {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The model, and the results when the run left them; a run that failed or has
// not been made gives the model alone with a note why.
std::shared_ptr<ViewData> LoadView(const Arguments& a, std::ostream& err) {
  if (a.positional.size() > 1) throw UsageError("one folder or model file at most");
  std::shared_ptr<StudyResults> study;
  const std::string folder = a.Value("--study");
  if (!folder.empty()) study = std::make_shared<StudyResults>(ReadStudyResults(folder));
  RunFiles files;
  if (study && a.positional.empty()) {
    // The model the study names, and a run of it beside it when there is one.
    files.model = StudyModelPath(*study, folder);
    files.report = (std::filesystem::path(files.model).parent_path() / "femkek.txt").string();
  } else {
    files = LocateRun(a.positional.empty() ? "." : a.positional.front(), a.Value("--model"));
  }
  const bool named = !a.Value("--report").empty();
  if (named) files.report = a.Value("--report");
  auto data = std::make_shared<ViewData>();
  data->title = std::filesystem::path(files.model).filename().string();
  data->model = LoadModel(files.model);
  std::error_code error;
  if (!named && !std::filesystem::exists(files.report, error)) {
    data->note = "no report " + files.report + ": run spframe on the model first; " +
                 (study ? "the study's results are on the Results selector" : "the model alone");
  } else {
    try {
      data->report = LoadReport(files.report, data->model);
      data->statics = ComputeStatics(data->model, data->report);
      data->has_results = true;
    } catch (const TruncatedReport& e) {
      data->note = std::string(e.what()) + "; the run did not finish, the model alone";
    }
  }
  if (!data->note.empty()) err << "spframe-tool view: " << data->note << "\n";
  if (study) {
    // The study's states must fit the model: the first one is loaded once.
    const std::vector<std::string> names = StudyStateNames(*study);
    if (!names.empty()) LoadStudyState(*study, folder, names.front(), data->model);
    data->study = study;
    data->study_folder = folder;
  }
  return data;
}

}  // namespace

int RunView(const Args& args, std::ostream& /*out*/, std::ostream& err) {
  OptionTable known;
  AddRunOptions(known);
  known.with_value.insert("--study");
  const Arguments a = ParseArguments(args, known);
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
    throw InputError(
        "view needs a display and DISPLAY is not set; plot draws pictures without one");
  }
  const std::shared_ptr<ViewData> data = LoadView(a, err);
  // Qt takes the locale from the environment; numbers are written with a full
  // stop whatever it is, so it is put back.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  static int argc = 1;
  static char name[] = "spframe-tool";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  std::setlocale(LC_ALL, locale.c_str());
  ViewWindow window(data);
  window.show();
  return application.exec() == 0 ? kExitSuccess : kExitFindings;
}

}  // namespace tool
