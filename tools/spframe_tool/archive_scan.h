#pragma once

// The folders of an archive that hold the outputs of earlier runs, each with
// the model it was run on, and the models that have no outputs beside them.

#include <string>
#include <vector>

namespace tool {

struct ArchiveEntry {
  std::string folder;  // the folder that holds the outputs (or the model's own folder)
  std::string model;   // the model file; empty when none was found
  bool has_outputs = false;
  std::string problem;  // why the folder cannot be verified (several models, none)
};

// Walks `root` (symbolic links to folders are not followed). A folder holding
// any of the four output files is paired with the one model file inside it,
// or else with the model beside it named after it: "portal/" and
// "portal-out/" with "portal.spf". A model that no such folder claims is an
// entry without outputs. `errors` gets the folders that could not be read.
std::vector<ArchiveEntry> ScanArchive(const std::string& root, std::vector<std::string>& errors);

}  // namespace tool
