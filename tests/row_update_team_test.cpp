#include "analysis/system/row_update_team.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace analysis {
namespace {

// One range run on the team: how often each row was updated and by how many
// threads.
struct RangeRun {
  std::vector<int> updates;
  std::size_t threads = 0;
};

RangeRun RunRange(RowUpdateTeam& team, std::int32_t rows) {
  std::vector<std::atomic<int>> counts(static_cast<std::size_t>(rows));
  std::mutex mutex;
  std::set<std::thread::id> ids;
  team.Run(
      0, rows - 1,
      [&](std::int32_t j) {
        counts[static_cast<std::size_t>(j)].fetch_add(1);
        const std::lock_guard lock(mutex);
        ids.insert(std::this_thread::get_id());
        return true;
      },
      [] {});
  RangeRun run;
  for (const std::atomic<int>& c : counts) run.updates.push_back(c.load());
  run.threads = ids.size();
  return run;
}

// CPUs held by other work keep as many workers of a large team out of a range,
// read when each range starts: every row is still updated once, by no more
// threads than are left, and the workers take part again once the CPUs are
// given back. A team that would keep fewer than four workers per held CPU
// leaves none out.
TEST(RowUpdateTeam, HeldCpusKeepWorkersOutOfARange) {
  constexpr int kWorkers = 10;
  constexpr std::int32_t kRows = 4000;
  struct Case {
    int held;
    std::size_t most_threads;  // the calling thread and the workers taking part
  };
  const Case cases[] = {{0, 11}, {2, 9}, {3, 11}, {0, 11}, {2, 9}};
  std::atomic<int> held{0};
  RowUpdateTeam team(kWorkers, &held);
  for (const Case& c : cases) {
    SCOPED_TRACE("held " + std::to_string(c.held));
    held.store(c.held);
    for (int range = 0; range < 20; ++range) {
      const RangeRun run = RunRange(team, kRows);
      EXPECT_EQ(std::count(run.updates.begin(), run.updates.end(), 1), kRows);
      EXPECT_LE(run.threads, c.most_threads);
    }
  }
}

}  // namespace
}  // namespace analysis
