#pragma once

// What the two batch commands share: their options (--jobs, --shard,
// --progress), the stable order of the models and the part of them one shard
// takes, and how a model is named at the prompt of a run.

#include <cstddef>
#include <string>
#include <vector>

#include "spframe_tool/command_line.h"

namespace tool {

// Every N-th model from the K-th on (K from 1 to N) of the models sorted by
// their paths' bytes, so that N processes given the same list with K = 1..N
// take each model exactly once, whatever order the shell listed them in.
struct Shard {
  int k = 1, n = 1;
};

void AddBatchOptions(OptionTable& known);

// "3/8"; UsageError for anything else, or K outside 1..N.
Shard ParseShard(const std::string& text);

// --jobs: a whole number of at least 1; the CPUs by default.
int ParseJobs(const Arguments& args);

// The indices of the sorted `paths` that `shard` takes.
std::vector<std::size_t> ShardIndices(const std::vector<std::string>& paths, const Shard& shard);

// The node count a model file's header gives; 0 when the header cannot be read.
float NodeCountHint(const std::string& path);

// Models with this many nodes or more run alone, with every CPU.
constexpr float kLargeModelNodes = 1000;

// The name to answer at the prompt of a run whose working directory is `cwd`
// (absolute) for the model at `model` (absolute): the path relative to `cwd`,
// or else the absolute path, when the run can open the file under it (at most
// 255 bytes of Shift-JIS without "?", "*" or "("); otherwise the model is
// opened here and named by its descriptor, /dev/fd/N. Empty when the model
// cannot be opened.
std::string PromptName(const std::string& model, const std::string& cwd);

}  // namespace tool
