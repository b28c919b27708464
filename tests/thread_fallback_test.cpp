// Whole runs when the system refuses thread starts: after N successful starts
// every further one fails, for N from none to more than a run takes. Each run
// must end by itself and leave the bytes, the screen and the message boxes of a
// run that got every thread it asked for: the teams go on with the workers they
// got, down to the calling thread alone, and the dump runs in the serial order
// when its own thread cannot be had.

#include <gtest/gtest.h>

#include <string>

#include "analysis/main_procedure.h"
#include "support/frame_model_text.h"
#include "support/whole_run.h"
#include "threads/thread.h"

namespace analysis {
namespace {

// Thread starts refused after `starts` more, for one scope.
class RefusedStarts {
 public:
  explicit RefusedStarts(int starts) { threads::RefuseThreadStartsAfter(starts); }
  ~RefusedStarts() { threads::RefuseThreadStartsAfter(-1); }
};

TEST(ThreadFallback, RefusedThreadStartsLeaveTheFilesOfAFullRun) {
  // 250 nodes and 585 members: the members are formed ahead, the solver's
  // blocks are shared out, the dump runs beside the phases.
  const std::string model = support::FrameModelText(support::FrameShape{4, 4, 9});
  AnalysisOptions options;
  options.solver.threads = 8;
  options.solver.threaded_from = 0;
  options.solver.updates_per_thread = 0;
  options.overlap_from_cpus = 1;
  const support::WholeRun want = support::RunWhole(model, options);
  for (int starts = 0; starts <= 12; ++starts) {
    SCOPED_TRACE(std::to_string(starts) + " thread starts allowed");
    support::WholeRun got;
    {
      const RefusedStarts refused(starts);
      got = support::RunWhole(model, options);
    }
    EXPECT_TRUE(got.files == want.files) << "the output bytes differ";
    EXPECT_EQ(got.calls, want.calls);
    EXPECT_EQ(got.messages, want.messages);
  }
}

}  // namespace
}  // namespace analysis
