/*
 * Carries out the report command: from the arguments to a calculation report as PDF, HTML or both.
 * The names of the outputs are checked before any model is loaded, so a wrong or taken name costs
 * no work. The model is then read, and its results if the run's report is complete; one document
 * is built from them and handed to a writer for each format. A report that ends early is no
 * failure of the command: the document then describes the model alone and says why.
 */
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "spframe_tool/calc_report_document.h"
#include "spframe_tool/calc_report_writers.h"
#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

std::string Extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The cast matters: tolower is undefined for the negative values a plain char can have.
  // "Frame.PDF" gives ".pdf", dot included, and a name without an extension gives "".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool IsHtml(const std::string& path) {
  const std::string e = Extension(path);
  return e == ".html" || e == ".htm";
}

// Now, or SOURCE_DATE_EPOCH when it is set (for reproducible files), in UTC.
std::string Today() {
  std::time_t now = std::time(nullptr);
  // A variable that is set but empty counts as not set.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

// An empty name means that format was not asked for; OutputsOf fills at least one.
struct Outputs {
  std::string pdf, html;
};

// The ending of the main name picks its format. "-o a.pdf --html a.html" gives both files, while
// an HTML main name together with --html is refused, as there is room for one HTML file.
Outputs OutputsOf(const Arguments& a) {
  Outputs o;
  const std::string main = a.Value("--output"), html = a.Value("--html");
  if (main.empty()) throw UsageError("report needs -o FILE.pdf (or FILE.html)");
  if (IsHtml(main)) {
    o.html = main;
  } else if (Extension(main) == ".pdf") {
    o.pdf = main;
  } else {
    throw UsageError("the report's name must end in .pdf or .html: " + main);
  }
  if (!html.empty()) {
    if (!IsHtml(html)) throw UsageError("--html takes a name ending in .html: " + html);
    if (!o.html.empty()) throw UsageError("give the HTML file once");
    o.html = html;
  }
  return o;
}

void RefuseExisting(const std::string& path, bool force) {
  std::error_code error;
  // With the error code, exists() does not throw; a path that cannot be examined counts as absent
  // here and is left to the writing step.
  if (!path.empty() && !force && std::filesystem::exists(path, error)) {
    throw InputError(path + " exists; give --force to replace it");
  }
}

}  // namespace

int RunReport(const Args& args, std::ostream& /*out*/, std::ostream& err) {
  OptionTable known;
  AddRunOptions(known);
  known.with_value.insert({"--output", "--html"});
  known.aliases["-o"] = "--output";
  known.flags = {"--full", "--force"};
  const Arguments a = ParseArguments(args, known);
  const Outputs outputs = OutputsOf(a);
  if (a.positional.size() > 1) throw UsageError("one folder or model file at most");
  RunFiles files = LocateRun(a.positional.empty() ? "." : a.positional.front(), a.Value("--model"));
  // An explicit --report takes the place of the file LocateRun found beside the model.
  if (!a.Value("--report").empty()) files.report = a.Value("--report");
  RefuseExisting(outputs.pdf, a.Has("--force"));
  RefuseExisting(outputs.html, a.Has("--force"));
  const analysis::FrameModel model = LoadModel(files.model);
  CalcReportOptions options;
  options.full = a.Has("--full");
  options.date = Today();
  options.report = files.report;
  Report report;
  Statics statics;
  bool results = false;
  try {
    report = LoadReport(files.report, model);
    statics = ComputeStatics(model, report);
    // Set last, so that an exception in either step leaves it false and the half-filled objects
    // are not used. Only a truncated report is caught; other errors end the command.
    results = true;
  } catch (const TruncatedReport& e) {
    // A failed run leaves its report ending early: the model alone, with why.
    options.failure = std::string(e.what()) +
                      "; the run did not finish (its screen names the error; "
                      "`spframe-tool check` looks for the cause)";
    err << "spframe-tool report: " << e.what() << "; writing the model alone\n";
  }
  const ReportDocument doc = BuildCalcReport(files, model, results ? &report : nullptr,
                                             results ? &statics : nullptr, options);
  // Both formats are rendered in memory before the first file is written, so an error in rendering
  // leaves no output behind.
  std::string pdf, html;
  if (!outputs.pdf.empty()) {
    const QByteArray bytes = WriteCalcReportPdf(doc);
    pdf.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  if (!outputs.html.empty()) html = WriteCalcReportHtml(doc);
  // The force flag goes along again, because a file may have appeared since the first check.
  if (!outputs.pdf.empty()) WriteNewFile(outputs.pdf, pdf, a.Has("--force"));
  if (!outputs.html.empty()) WriteNewFile(outputs.html, html, a.Has("--force"));
  for (const std::string& path : {outputs.pdf, outputs.html}) {
    if (!path.empty()) err << "wrote " << path << "\n";
  }
  return kExitSuccess;
}

}  // namespace tool
