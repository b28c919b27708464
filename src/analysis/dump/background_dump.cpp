/*
 * Ties the dump's thread to the CPU count in a share and to the pointer through which the end of
 * the run stops it.
 */
#include "analysis/dump/background_dump.h"

#include <utility>

namespace analysis {
namespace {

// The work with `cpus` held in `share` from now until it has ended.
std::function<void(const DumpPoll&)> Holding(std::function<void(const DumpPoll&)> work,
                                             threads::CpuShare* share, int cpus) {
  if (share == nullptr) return work;
  // Counted before the thread exists, so the share is already right when the constructor returns.
  share->Hold(cpus);
  return [work = std::move(work), share, cpus](const DumpPoll& poll) {
    // The destructor gives the CPUs back even when the poll throws out of work.
    struct Release {
      threads::CpuShare* share;
      int cpus;
      ~Release() { share->Release(cpus); }
    } release{share, cpus};
    work(poll);
  };
}

}  // namespace

void RunningDump::Stop() noexcept {
  if (dump_ != nullptr) dump_->Stop();
}

BackgroundDump::BackgroundDump(RunningDump& running, std::function<void(const DumpPoll&)> work,
                               const DumpPoll& here_poll, threads::CpuShare* share, int cpus)
    : running_(running), task_(Holding(std::move(work), share, cpus), here_poll) {
  running_.dump_ = this;
}

BackgroundDump::~BackgroundDump() {
  Stop();
  running_.dump_ = nullptr;
}

}  // namespace analysis
