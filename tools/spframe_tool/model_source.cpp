/*
 * Finds the model file of a run and reads it into a frame model. LocateRun settles the folder, the
 * model and the report path, searching the folder by tag when no model is named. LoadModel
 * normalizes the bytes to CP932 and passes them to ReadModelText, which checks the tag and lets
 * the analysis's own reader fill the model.
 */
#include "spframe_tool/model_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "analysis/channels.h"
#include "analysis/model/model_reader.h"
#include "analysis/texts.h"
#include "common/error_number.h"
#include "spframe_tool/tool_error.h"
#include "textio/field_reader.h"
#include "textio/text_file.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// A folder search reads no more than this of each file, however large it is.
constexpr std::size_t kTagProbeBytes = 4096;

std::string JoinPath(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).string();
}

// The first bytes of a file, enough for its first line; empty when it cannot be
// read (a file that cannot be read is no model).
std::string FileHead(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(kTagProbeBytes, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Reaching the end of the file sets the fail state, but gcount still tells what came in: a
  // 300-byte file gives 300 bytes, one that did not open gives none.
  head.resize(file ? head.size()
                   : static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
  return head;
}

}  // namespace

bool IsRunOutputName(const std::string& name) {
  return std::find(std::begin(kRunOutputNames), std::end(kRunOutputNames), name) !=
         std::end(kRunOutputNames);
}

bool HasModelTag(std::string_view bytes) {
  const std::size_t end = bytes.find('\n');
  const NormalizedText text = NormalizeText(bytes.substr(0, end == bytes.npos ? end : end + 1));
  try {
    std::size_t position = 0;
    textio::RawField field;
    textio::ReadField(text.cp932, position, textio::FieldTarget::Text, field);
    return textio::FieldText(field) == analysis::kModelTag;
  } catch (const common::NumberedError&) {
    // A first field that the reader rejects means no model, so a folder search passes over the
    // file instead of stopping.
    return false;
  }
}

std::string FindModelFile(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    // Run outputs are skipped by name before their contents are looked at, so they can never make
    // the folder ambiguous.
    if (IsRunOutputName(name)) continue;
    if (HasModelTag(FileHead(entry.path().string()))) found.push_back(name);
  }
  // A folder that cannot be opened gives an empty loop with the error set. Testing it first keeps
  // that case from being reported as a folder without a model.
  if (error) throw InputError("cannot list the folder " + dir + ": " + error.message());
  if (found.empty()) throw InputError("no model file (first field SPF) in " + dir);
  if (found.size() > 1) {
    // Directory order is unspecified; sorting gives the same message on each run.
    std::sort(found.begin(), found.end());
    std::string names;
    for (const std::string& name : found) names += " " + name;
    throw InputError("several model files in " + dir + ":" + names + "; name one with --model");
  }
  return JoinPath(dir, found.front());
}

RunFiles LocateRun(const std::string& place, const std::string& model) {
  RunFiles run;
  const std::string where = place.empty() ? "." : place;
  std::error_code error;
  if (fs::is_directory(where, error)) {
    run.dir = where;
    // An absolute model name replaces the folder in the join, as the path operator / does. Whether
    // the joined file exists is not checked here.
    run.model = model.empty() ? FindModelFile(where) : JoinPath(where, model);
  } else if (fs::exists(where, error)) {
    if (!model.empty()) throw UsageError("give either a model file or --model, not both");
    run.model = where;
    const fs::path parent = fs::path(where).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    run.dir = parent.empty() ? "." : parent.string();
  } else {
    throw InputError("no such file or folder: " + where);
  }
  run.report = JoinPath(run.dir, analysis::kReportFile);
  return run;
}

analysis::FrameModel ReadModelText(const std::string& cp932, const std::string& path) {
  analysis::FrameModel model;
  textio::TextFileTable files;
  try {
    files.OpenInputBytes(analysis::kModelChannel, cp932);
    if (files.ReadText(analysis::kModelChannel) != analysis::kModelTag) {
      throw InputError(path + " is not a space-frame model file (its first field is not SPF)");
    }
    // The tag check has already consumed the first field, so the reader goes on from the field
    // after it.
    analysis::ReadModel(files, model);
  } catch (const common::NumberedError& e) {
    throw InputError("the analysis cannot read " + path + " (error " +
                     std::to_string(static_cast<int>(e.Number())) + "); `spframe-tool check " +
                     path + "` names the line");
  }
  return model;
}

analysis::FrameModel LoadModel(const std::string& path) {
  const NormalizedText text = NormalizeText(ReadFileBytes(path));
  // Such text is refused before parsing, and the message names the first line concerned.
  if (!text.unmappable.empty()) {
    throw InputError(path + " holds characters that Shift-JIS cannot hold (line " +
                     std::to_string(text.unmappable.front().line) + ")");
  }
  return ReadModelText(text.cp932, path);
}

}  // namespace tool
