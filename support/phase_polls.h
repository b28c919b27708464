#pragma once

// Polls for tests and benchmarks that run the phases without a console.

#include "analysis/phase_poll.h"
#include "common/error_number.h"

namespace support {

// Never ends anything: the phases run to their end.
class QuietPoll : public analysis::PhasePoll {
 public:
  void Step() override {}
  void Now() override {}
};

// Counts every look, of either kind, and ends the run (common::EndRun) at
// look number `stop_at` and every look after it, as a console closed at that
// moment would; 0 never.
class StoppingPoll : public analysis::PhasePoll {
 public:
  explicit StoppingPoll(long stop_at = 0) : stop_at_(stop_at) {}

  void Step() override { Look(); }
  void Now() override { Look(); }
  long Looks() const { return looks_; }

 private:
  void Look() {
    if (++looks_ >= stop_at_ && stop_at_ > 0) common::EndRun();
  }

  long stop_at_;
  long looks_ = 0;
};

}  // namespace support
