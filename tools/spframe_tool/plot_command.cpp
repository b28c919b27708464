/*
 * Runs the plot command, from the argument list to a picture file on disk. RunPlot reads the
 * options with the small parsers above it, and each of them throws UsageError on a bad value,
 * before any model is loaded. It then takes one of two paths: a state of a study through
 * PlotStudyState, or a model with the report of its run when there is one. Both build a PlotScene,
 * render it either as a whole frame or as the sheet of one member, and hand the bytes to Write.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/model_part.h"
#include "spframe_tool/plot_member_sheet.h"
#include "spframe_tool/plot_render.h"
#include "spframe_tool/plot_study.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

// Picks the format from the extension alone, in any case: "frame.PNG" gives Png, and a name
// without an extension is refused.
PlotFormat FormatOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold in a non-ASCII name.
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

// Changes `picture` only when the whole text is accepted, so a refused size leaves its width and
// height as they were.
void SizeOf(const std::string& text, PlotPicture& picture) {
  int w = 0, h = 0;
  char rest = 0;
  // The trailing %c catches anything after the height: "800x600" converts two fields and passes,
  // "800x600px" converts three and is refused, as is "800", which converts one.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 100 || h < 100 || w > 20000 ||
      h > 20000) {
    throw UsageError("--size takes WIDTHxHEIGHT in pixels, 100 to 20000: " + text);
  }
  picture.width = w;
  picture.height = h;
}

// --moment and --shear: a member axis, or the plane of the view.
Diagram DiagramOf(const Arguments& a) {
  const std::string moment = a.Value("--moment"), shear = a.Value("--shear");
  // Each option adds 1 when given, so a sum above 1 means two diagrams were asked for. An empty
  // value counts as not given.
  if ((!moment.empty()) + (!shear.empty()) + a.Has("--axial") > 1) {
    throw UsageError("give one of --moment, --shear and --axial");
  }
  if (a.Has("--axial")) return Diagram::Axial;
  if (!moment.empty()) {
    if (moment == "y") return Diagram::MomentY;
    if (moment == "z") return Diagram::MomentZ;
    if (moment == "view") return Diagram::Moment;
    throw UsageError("--moment takes y, z or view, not " + moment);
  }
  if (!shear.empty()) {
    if (shear == "y") return Diagram::ShearY;
    if (shear == "z") return Diagram::ShearZ;
    if (shear == "view") return Diagram::Shear;
    throw UsageError("--shear takes y, z or view, not " + shear);
  }
  return Diagram::None;
}

// Turns the switches into what BuildScene and the painters read. --no-labels outranks the finer
// switches: it removes the values and both kinds of numbers, whatever else is given.
PlotOptions OptionsOf(const Arguments& a) {
  PlotOptions options;
  options.deformed = !a.Has("--no-deformed");
  const bool labels = !a.Has("--no-labels");
  options.node_numbers = labels && !a.Has("--no-node-numbers");
  options.member_numbers = labels && !a.Has("--no-member-numbers");
  options.values = labels;
  options.loads = !a.Has("--no-loads");
  // Without --scale the default of PlotOptions stays in place.
  if (a.values.count("--scale") > 0) {
    const std::string text = a.Value("--scale");
    char* end = nullptr;
    const double scale = std::strtod(text.c_str(), &end);
    // Refuses text without a number, text after the number ("2x" stops at the x), zero and
    // negatives. Writing !(scale > 0) rather than scale <= 0 refuses NaN too, and isfinite refuses
    // "inf".
    if (end == text.c_str() || *end != '\0' || !(scale > 0) || !std::isfinite(scale)) {
      throw UsageError("--scale takes a positive number, not " + text);
    }
    options.scale = scale;
  }
  options.diagram = DiagramOf(a);
  options.part = PartOf(a);
  return options;
}

// The parser gives a set of numbers, so the size test refuses an empty set as well as several
// members.
std::int32_t MemberOf(const Arguments& a) {
  const std::set<std::int32_t> one = ParseNumberList(a.Value("--member"), "--member");
  if (one.size() != 1) throw UsageError("--member takes one member number");
  return *one.begin();
}

void Write(const std::string& output, const QByteArray& bytes, bool force, std::ostream& err) {
  // The length is passed along because a PNG holds zero bytes, at which a plain C string would
  // end.
  WriteNewFile(output, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
               force);
  // Reached only when WriteNewFile has returned without throwing.
  err << "wrote " << output << "\n";
}

// A case, combination or envelope of the study written into --study FOLDER;
// the model is DIR when given, else the one the study names.
int PlotStudyState(const Arguments& a, PlotOptions options, const PlotPicture& picture, bool sheet,
                   const std::string& output, std::ostream& err) {
  // `options` comes by value because the state narrows it below. RunPlot has already made sure
  // that neither --study nor --state is empty.
  const std::string folder = a.Value("--study");
  const StudyResults results = ReadStudyResults(folder);
  const std::string model_path = a.positional.empty()
                                     ? StudyModelPath(results, folder)
                                     : LocateRun(a.positional.front(), a.Value("--model")).model;
  const analysis::FrameModel model = LoadModel(model_path);
  const StudyState state = LoadStudyState(results, folder, a.Value("--state"), model);
  // A pointer into `state`, which therefore has to live until the scene is built.
  options.extras = &state.extras;
  // The state can only switch the deformed shape off; it does not bring it back after
  // --no-deformed.
  options.deformed = options.deformed && state.deformable;
  options.loads = options.loads && !state.extras.envelope;  // no one set of loads
  // With `sheet` set, RunPlot has put exactly one number into options.part.members, so begin() is
  // valid here and in the call that renders the sheet.
  if (sheet && *options.part.members->begin() > model.member.first_node.Bound()) {
    throw InputError("the model has no member " + a.Value("--member"));
  }
  const std::string title =
      std::filesystem::path(model_path).filename().string() + ", " + state.extras.name;
  const PlotScene scene = BuildScene(model, &state.report, options, title);
  Write(output,
        sheet ? RenderMemberSheet(scene, *options.part.members->begin(), picture)
              : RenderScene(scene, picture),
        a.Has("--force"), err);
  return kExitSuccess;
}

}  // namespace

// The options are checked before any file is read, so a mistyped one fails at once. `out` stays
// unused: the only message, the name of the written file, goes to `err`.
int RunPlot(const Args& args, std::ostream& /*out*/, std::ostream& err) {
  OptionTable known;
  AddRunOptions(known);
  AddPartOptions(known);
  known.with_value.insert({"--output", "--view", "--scale", "--moment", "--shear", "--size",
                           "--member", "--study", "--state"});
  known.aliases["-o"] = "--output";
  known.flags = {
      "--axial",    "--no-deformed", "--no-node-numbers", "--no-member-numbers", "--no-labels",
      "--no-loads", "--force"};
  const Arguments a = ParseArguments(args, known);
  const std::string output = a.Value("--output");
  if (output.empty()) throw UsageError("plot needs -o FILE");
  PlotPicture picture;
  picture.format = FormatOf(output);
  picture.view = ViewOf(a.Value("--view", "iso"));
  if (a.values.count("--size") > 0) SizeOf(a.Value("--size"), picture);
  PlotOptions options = OptionsOf(a);
  const bool sheet = a.values.count("--member") > 0;
  // A sheet is a part of one member: the number becomes the part, so it cannot be combined with a
  // part chosen by other options.
  if (sheet) {
    if (options.part.Any()) throw UsageError("--member shows one member; leave out the part");
    options.part.members = std::set<std::int32_t>{MemberOf(a)};
  }
  // Either option alone leads here, so that a forgotten partner is reported instead of a plain
  // picture being drawn.
  if (a.values.count("--study") > 0 || a.values.count("--state") > 0) {
    if (a.Value("--study").empty() || a.Value("--state").empty()) {
      throw UsageError("a study's picture needs --study FOLDER and --state NAME");
    }
    return PlotStudyState(a, options, picture, sheet, output, err);
  }
  const RunModel run = LoadModelAndReport(a);
  // The frame alone can be drawn from the model, but a diagram or a sheet needs the forces in the
  // report.
  if ((options.diagram != Diagram::None || sheet) && !run.has_report) {
    throw InputError("a force diagram needs the report " + run.files.report +
                     ": run spframe on the model first");
  }
  if (sheet && *options.part.members->begin() > run.model.member.first_node.Bound()) {
    throw InputError("the model has no member " + a.Value("--member") + " (it has " +
                     std::to_string(run.model.member.first_node.Bound()) + ")");
  }
  const std::string title = std::filesystem::path(run.files.model).filename().string();
  // A null report tells BuildScene that there are no results to draw from.
  const PlotScene scene =
      BuildScene(run.model, run.has_report ? &run.report : nullptr, options, title);
  const QByteArray bytes = sheet ? RenderMemberSheet(scene, *options.part.members->begin(), picture)
                                 : RenderScene(scene, picture);
  Write(output, bytes, a.Has("--force"), err);
  return kExitSuccess;
}

}  // namespace tool
