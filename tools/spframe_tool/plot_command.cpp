#include <algorithm>
#include <filesystem>
#include <iostream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/plot_render.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

PlotFormat FormatOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return PlotFormat::Png;
  if (extension == ".svg") return PlotFormat::Svg;
  if (extension == ".pdf") return PlotFormat::Pdf;
  throw UsageError("the picture's name must end in .svg, .png or .pdf: " + path);
}

PlotView ViewOf(const std::string& name) {
  if (name == "iso") return PlotView::Iso;
  if (name == "xy") return PlotView::XY;
  if (name == "xz") return PlotView::XZ;
  if (name == "yz") return PlotView::YZ;
  if (name == "all") return PlotView::All;
  throw UsageError("--view takes iso, xy, xz, yz or all, not " + name);
}

void SizeOf(const std::string& text, PlotPicture& picture) {
  int w = 0, h = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 100 || h < 100 || w > 20000 ||
      h > 20000) {
    throw UsageError("--size takes WIDTHxHEIGHT in pixels, 100 to 20000: " + text);
  }
  picture.width = w;
  picture.height = h;
}

PlotOptions OptionsOf(const Arguments& a) {
  PlotOptions options;
  options.deformed = !a.Has("--no-deformed");
  options.node_numbers = !a.Has("--no-node-numbers");
  options.member_numbers = !a.Has("--no-member-numbers");
  if (a.values.count("--scale") > 0) {
    const std::string text = a.Value("--scale");
    char* end = nullptr;
    const double scale = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(scale > 0) || !std::isfinite(scale)) {
      throw UsageError("--scale takes a positive number, not " + text);
    }
    options.scale = scale;
  }
  const std::string moment = a.Value("--moment");
  if (!moment.empty() && a.Has("--axial")) throw UsageError("give --moment or --axial, not both");
  if (moment == "y") {
    options.diagram = Diagram::MomentY;
  } else if (moment == "z") {
    options.diagram = Diagram::MomentZ;
  } else if (!moment.empty()) {
    throw UsageError("--moment takes y or z, not " + moment);
  }
  if (a.Has("--axial")) options.diagram = Diagram::Axial;
  return options;
}

}  // namespace

int RunPlot(const Args& args, std::ostream& /*out*/, std::ostream& err) {
  OptionTable known;
  AddRunOptions(known);
  known.with_value.insert({"--output", "--view", "--scale", "--moment", "--size"});
  known.aliases["-o"] = "--output";
  known.flags = {"--axial", "--no-deformed", "--no-node-numbers", "--no-member-numbers", "--force"};
  const Arguments a = ParseArguments(args, known);
  const std::string output = a.Value("--output");
  if (output.empty()) throw UsageError("plot needs -o FILE");
  PlotPicture picture;
  picture.format = FormatOf(output);
  picture.view = ViewOf(a.Value("--view", "iso"));
  if (a.values.count("--size") > 0) SizeOf(a.Value("--size"), picture);
  const PlotOptions options = OptionsOf(a);
  const RunModel run = LoadModelAndReport(a);
  if (options.diagram != Diagram::None && !run.has_report) {
    throw InputError("a force diagram needs the report " + run.files.report +
                     ": run spframe on the model first");
  }
  const std::string title = std::filesystem::path(run.files.model).filename().string();
  const PlotScene scene =
      BuildScene(run.model, run.has_report ? &run.report : nullptr, options, title);
  const QByteArray bytes = RenderScene(scene, picture);
  WriteNewFile(output, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
               a.Has("--force"));
  err << "wrote " << output << "\n";
  return kExitSuccess;
}

}  // namespace tool
