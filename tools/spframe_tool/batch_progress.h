#pragma once

// The progress of a batch on stderr. On a terminal one status line is redrawn
// in place: the phase of a model that runs alone (read off the files its run
// writes: the work files grow while it assembles, "fem.txt" towards a size the
// node count gives, the report last), otherwise how many models have ended.
// As lines (for a log), one line per model as it ends.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "spframe_tool/batch_pool.h"

namespace tool {

enum class ProgressMode { Off, Terminal, Lines };

// Terminal when `fd` is a terminal, Off otherwise; `asked` (--progress) makes
// Off into Lines.
ProgressMode ProgressModeFor(int fd, bool asked);

// What a run in `dir` is doing, read off its files: "reading the model",
// "assembling", "solving (fem.txt 40 %)", "writing the report"; empty once
// the folder has gone.
std::string RunPhase(const std::string& dir, float nodes);

class BatchProgress {
 public:
  BatchProgress(std::ostream& err, ProgressMode mode) : err_(err), mode_(mode) {}

  void Begin(const std::vector<BatchJob>& jobs);
  void Started(std::size_t index, pid_t pid);
  void Finished(std::size_t index, const nlohmann::json& result);
  void Tick();
  void End();

 private:
  void Draw(const std::string& text);

  std::ostream& err_;
  ProgressMode mode_;
  const std::vector<BatchJob>* jobs_ = nullptr;
  std::vector<std::pair<std::size_t, pid_t>> running_;
  std::size_t done_ = 0, failed_ = 0;
  std::string last_phase_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace tool
