/*
 * Turns the shared batch options into checked values and prepares models for a run. Shards are cut
 * from the sorted paths, so separate processes agree on the split without talking to each other.
 * The node count is only a hint read from the start of a file, and the prompt name is chosen by
 * trying the names the run could open before falling back to an open descriptor.
 */
#include "spframe_tool/batch_options.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>

#include "analysis/texts.h"
#include "common/error_number.h"
#include "console/sjis.h"
#include "spframe_tool/batch_pool.h"
#include "spframe_tool/tool_error.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"
#include "textio/file_name.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// The whole text must be the number: "8x", "+8", " 8", an empty text and a value beyond int all
// give nothing. "-8" passes, so callers check the range.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The Shift-JIS bytes of a UTF-8 path when the run opens the same file under
// them.
std::optional<std::string> Typable(const std::string& path) {
  // An empty path comes from PromptName when no relative path exists.
  if (path.empty() || path.find_first_of("?*(") != std::string::npos) return std::nullopt;
  const std::optional<std::string> cp932 = console::Utf8ToCp932(path);
  if (!cp932 || cp932->size() > textio::kMaxFileNameBytes) return std::nullopt;
  try {
    // The round trip must give back the very same path; otherwise the run would look for a
    // different file.
    if (textio::SystemFileName(*cp932) != path) return std::nullopt;
  } catch (const common::NumberedError&) {
    return std::nullopt;
  }
  return cp932;
}

}  // namespace

void AddBatchOptions(OptionTable& known) {
  known.with_value.insert("--jobs");
  known.aliases["-j"] = "--jobs";
  known.with_value.insert("--shard");
  known.flags.insert("--progress");
}

Shard ParseShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  // Without a slash this parses the whole text, and the missing N then causes the error. In
  // "2/8/3" the N part is "8/3", which is refused.
  const std::optional<int> k = WholeNumber(std::string_view(text).substr(0, slash));
  const std::optional<int> n = slash == std::string::npos
                                   ? std::nullopt
                                   : WholeNumber(std::string_view(text).substr(slash + 1));
  if (!k || !n || *n < 1 || *k < 1 || *k > *n) {
    throw UsageError("--shard takes K/N with 1 <= K <= N, such as 2/8 (got \"" + text + "\")");
  }
  return {*k, *n};
}

int ParseJobs(const Arguments& args) {
  const std::string text = args.Value("--jobs");
  if (text.empty()) return BatchCpus();
  const std::optional<int> jobs = WholeNumber(text);
  if (!jobs || *jobs < 1) throw UsageError("--jobs takes a whole number of at least 1");
  return *jobs;
}

std::vector<std::size_t> ShardIndices(const std::vector<std::string>& paths, const Shard& shard) {
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices rather than paths; being stable, it keeps equal paths in list order.
  std::stable_sort(order.begin(), order.end(),
                   [&paths](std::size_t a, std::size_t b) { return paths[a] < paths[b]; });
  std::vector<std::size_t> taken;
  // For 1/2 and the paths c, a, b the sorted order is 1, 2, 0; positions 0 and 2 are taken, giving
  // the indices 1 and 0.
  for (std::size_t i = static_cast<std::size_t>(shard.k - 1); i < order.size();
       i += static_cast<std::size_t>(shard.n)) {
    taken.push_back(order[i]);
  }
  // Back to the order of the caller's list: 0, 1 in that example.
  std::sort(taken.begin(), taken.end());
  return taken;
}

float NodeCountHint(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
  try {
    std::size_t position = 0;
    textio::RawField field;
    // Each read moves position on, so tag, label and count must be read in this order.
    textio::ReadField(head, position, textio::FieldTarget::Text, field);
    if (textio::FieldText(field) != analysis::kModelTag) return 0;
    textio::ReadField(head, position, textio::FieldTarget::Text, field);  // the label
    textio::ReadField(head, position, textio::FieldTarget::Number, field);
    return static_cast<float>(textio::FieldDouble(field));
  } catch (const common::NumberedError&) {
    // A count of 0 lies below kLargeModelNodes, so an unreadable header never marks a model as
    // large.
    return 0;
  }
}

std::string PromptName(const std::string& model, const std::string& cwd) {
  const fs::path relative = fs::path(model).lexically_relative(cwd);
  for (const std::string& candidate : {relative.string(), model}) {
    if (const std::optional<std::string> typed = Typable(candidate)) return *typed;
  }
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The descriptor stays open on purpose: the returned
  // name is valid only as long as it is.
  const int fd = ::open(model.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  return fd < 0 ? "" : "/dev/fd/" + std::to_string(fd);
}

}  // namespace tool
