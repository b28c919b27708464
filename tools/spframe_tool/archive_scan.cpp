/*
 * Pairs folders of earlier outputs with the models they came from. One walk of the tree gathers
 * both kinds of find, and the pairing then works on those finds alone, without touching the disk
 * again. Folders with outputs come first in the result, followed by the models that none of them
 * claimed.
 */
#include "spframe_tool/archive_scan.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "spframe_tool/model_source.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

std::string Head(const fs::path& path) {
  // A file that cannot be opened gives a count of 0 and so an empty head; a short file gives just
  // its own bytes.
  std::ifstream file(path, std::ios::binary);
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head;
}

struct Found {
  // Both containers are sorted by path, so the order of the folders does not depend on how the
  // file system lists them.
  std::set<fs::path> output_folders;
  std::map<fs::path, std::vector<fs::path>> models;  // by the folder they are in
};

Found Walk(const fs::path& root, std::vector<std::string>& errors) {
  Found found;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
  if (error) errors.push_back("cannot read " + root.string() + ": " + error.message());
  // A failed increment ends the walk; what was found up to then is kept and the error is reported
  // after the loop.
  for (; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) {
      // An output name counts even when the entry is not a regular file, such as a dangling link,
      // so its folder is still listed.
      if (IsRunOutputName(path.filename().string()))
        found.output_folders.insert(path.parent_path());
      continue;
    }
    // The name is tested before the content, so an output file is never taken for a model.
    if (IsRunOutputName(path.filename().string())) {
      found.output_folders.insert(path.parent_path());
    } else if (HasModelTag(Head(path))) {
      found.models[path.parent_path()].push_back(path);
    }
  }
  if (error) errors.push_back("cannot read all of " + root.string() + ": " + error.message());
  return found;
}

// The model beside `folder` named after it.
std::vector<fs::path> Beside(const Found& found, const fs::path& folder) {
  std::vector<fs::path> named;
  // Knows only models met in the walk: when the root itself is portal-out/, a portal.spf next to
  // it is not found.
  const auto siblings = found.models.find(folder.parent_path());
  if (siblings == found.models.end()) return named;
  const std::string name = folder.filename().string();
  for (const fs::path& model : siblings->second) {
    const std::string stem = model.stem().string();
    // For the folder portal-out, both portal.spf and portal-out.spf match, which leaves the choice
    // ambiguous for the caller.
    if (stem == name || stem + "-out" == name) named.push_back(model);
  }
  return named;
}

}  // namespace

std::vector<ArchiveEntry> ScanArchive(const std::string& root, std::vector<std::string>& errors) {
  const Found found = Walk(root, errors);
  std::vector<ArchiveEntry> entries;
  std::set<fs::path> claimed;
  for (const fs::path& folder : found.output_folders) {
    ArchiveEntry entry{folder.string(), "", true, ""};
    const auto inside = found.models.find(folder);
    // Models inside the folder win; those beside it are looked at only when there are none inside.
    std::vector<fs::path> candidates =
        inside != found.models.end() ? inside->second : Beside(found, folder);
    if (candidates.size() == 1) {
      entry.model = candidates.front().string();
      // Only an unambiguous model is claimed. Candidates of an ambiguous folder stay unclaimed and
      // are listed again below as entries without outputs.
      claimed.insert(candidates.front());
    } else if (candidates.empty()) {
      entry.problem = "no model file for these outputs (inside, or beside it named after it)";
    } else {
      entry.problem = "several model files for these outputs:";
      for (const fs::path& model : candidates) entry.problem += " " + model.filename().string();
    }
    entries.push_back(entry);
  }
  for (const auto& [folder, models] : found.models) {
    for (const fs::path& model : models) {
      if (claimed.count(model) == 0)
        entries.push_back({folder.string(), model.string(), false, ""});
    }
  }
  return entries;
}

}  // namespace tool
