/*
 * Joins the dump's thread on each way out of the phases and settles whose exception goes on.
 */
#include "analysis/dump/dump_overlap.h"

#include "common/error_number.h"

namespace analysis {

void WaitForDump(BackgroundDump& dump, PhasePoll& poll) {
  dump.Finish([&poll] { poll.Now(); });
}

void RunBesideDump(BackgroundDump& dump, PhasePoll& poll, const std::function<void()>& phases) {
  try {
    phases();
  } catch (const common::EndOfRun&) {
    dump.Stop();
    // If the dump had failed, this throws and EndOfRun goes no further.
    dump.RethrowFailure();
    throw;
  } catch (...) {
    WaitForDump(dump, poll);
    throw;
  }
  WaitForDump(dump, poll);
}

}  // namespace analysis
