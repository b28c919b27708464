#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threads/thread.h"
#include "threads/work_team.h"

namespace threads {
namespace {

// Thread starts refused after `starts` more, for one test's lifetime.
class RefusedStarts {
 public:
  explicit RefusedStarts(int starts) { RefuseThreadStartsAfter(starts); }
  ~RefusedStarts() { RefuseThreadStartsAfter(-1); }
};

// How often each item of lo..hi ran.
std::vector<int> RunCounts(WorkTeam& team, std::int32_t lo, std::int32_t hi) {
  std::vector<std::atomic<int>> counts(static_cast<std::size_t>(std::max(0, hi - lo + 1)));
  team.Run(
      lo, hi,
      [&](std::int32_t j) {
        counts[static_cast<std::size_t>(j - lo)].fetch_add(1);
        return true;
      },
      [] {});
  std::vector<int> out;
  for (const std::atomic<int>& c : counts) out.push_back(c.load());
  return out;
}

// Every item of a range runs once, whatever the range's size and the team's
// claim, over many ranges on one team; an empty range runs nothing.
TEST(WorkTeam, EveryItemRunsOnce) {
  for (const int claim : {1, 4, 7}) {
    WorkTeam team(5, claim);
    for (const std::int32_t size : {0, 1, 3, 4, 5, 29, 1000}) {
      SCOPED_TRACE("claim " + std::to_string(claim) + ", " + std::to_string(size) + " items");
      for (int range = 0; range < 20; ++range) {
        const std::vector<int> counts = RunCounts(team, 10, 10 + size - 1);
        EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), size);
      }
    }
  }
}

// A range of `threads` items, each held until `threads` distinct threads have
// entered one: it ends only when that many threads take part, the calling
// thread among them. Returns the threads seen.
std::set<std::thread::id> RunTogether(WorkTeam& team, int threads) {
  std::mutex mutex;
  std::condition_variable all_in;
  std::set<std::thread::id> ids;
  team.Run(
      0, threads - 1,
      [&](std::int32_t) {
        std::unique_lock lock(mutex);
        ids.insert(std::this_thread::get_id());
        all_in.notify_all();
        all_in.wait(lock, [&] { return ids.size() >= static_cast<std::size_t>(threads); });
        return true;
      },
      [] {});
  return ids;
}

// CPUs held elsewhere keep as many workers of a large team out of a range, read
// when each range starts; with fewer than four workers left per held CPU none
// sit out; once the CPUs are given back every worker takes part again.
TEST(WorkTeam, WorkersSitOutForHeldCpusAndTakePartAgain) {
  constexpr int kWorkers = 10;
  struct Case {
    int held;
    int taking_part;  // workers
  };
  const Case cases[] = {{0, 10}, {2, 8}, {3, 10}, {0, 10}, {2, 8}, {0, 10}};
  CpuShare share;
  WorkTeam team(kWorkers, 1, &share);
  ASSERT_EQ(team.Workers(), kWorkers);
  int held = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("held " + std::to_string(c.held));
    share.Release(held);
    share.Hold(held = c.held);
    const std::set<std::thread::id> ids = RunTogether(team, c.taking_part + 1);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(c.taking_part + 1));
    EXPECT_TRUE(ids.contains(std::this_thread::get_id()));
    EXPECT_EQ(team.TakingPart(), c.taking_part);
    const std::vector<int> counts = RunCounts(team, 0, 999);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), 1000);
  }
}

// A team whose thread starts are refused goes on with the workers it got, down
// to the calling thread alone, and still runs every item once.
TEST(WorkTeam, RefusedStartsLeaveTheWorkersStarted) {
  for (const int started : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(started) + " starts allowed");
    const RefusedStarts refused(started);
    WorkTeam team(6, 1);
    EXPECT_EQ(team.Workers(), started);
    const std::set<std::thread::id> ids = RunTogether(team, started + 1);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(started + 1));
    const std::vector<int> counts = RunCounts(team, 0, 499);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), 500);
  }
}

// The first error of an item, of the lead task or of the poll stops the range
// and reaches the caller; the team runs the next range as before. An item that
// returns false makes the range return false.
TEST(WorkTeam, CarriesTheFirstErrorBack) {
  WorkTeam team(4);
  const auto throws_at = [](std::int32_t bad) {
    return [bad](std::int32_t j) {
      if (j == bad) throw std::runtime_error("item " + std::to_string(j));
      return true;
    };
  };
  EXPECT_THROW(team.Run(0, 999, throws_at(500), [] {}), std::runtime_error);
  EXPECT_THROW(team.Run(0, 999, throws_at(0), [] {}), std::runtime_error);
  // The workers' items wait for the calling thread's first poll, so that the
  // calling thread surely claims items and polls.
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> polls{0};
  EXPECT_THROW(team.Run(
                   0, 999,
                   [&](std::int32_t) {
                     while (std::this_thread::get_id() != caller && polls.load() == 0) {
                       std::this_thread::yield();
                     }
                     return true;
                   },
                   [&] {
                     polls.fetch_add(1);
                     throw std::logic_error("stop");
                   }),
               std::logic_error);
  const LeadTask failing_lead{10, [] { throw std::out_of_range("lead"); }};
  EXPECT_THROW(team.Run(
                   0, 999, [](std::int32_t) { return true; }, [] {}, &failing_lead),
               std::out_of_range);
  EXPECT_FALSE(team.Run(
      0, 999, [](std::int32_t j) { return j != 700; }, [] {}));
  const std::vector<int> counts = RunCounts(team, 0, 999);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), 1000);
}

// The lead task runs once on the calling thread, after every item up to its
// `through` and before the range returns.
TEST(WorkTeam, LeadTaskRunsOnceAfterItsItems) {
  WorkTeam team(4);
  for (const std::int32_t through : {0, 31, 999, 5000}) {
    SCOPED_TRACE("through " + std::to_string(through));
    std::vector<std::atomic<int>> done(1000);
    int runs = 0;
    bool all_done = true;
    std::thread::id ran_on;
    const LeadTask lead{through, [&] {
                          ++runs;
                          ran_on = std::this_thread::get_id();
                          for (std::int32_t j = 0; j <= std::min(through, 999); ++j)
                            all_done = all_done && done[static_cast<std::size_t>(j)].load() == 1;
                        }};
    team.Run(
        0, 999,
        [&](std::int32_t j) {
          done[static_cast<std::size_t>(j)].fetch_add(1);
          return true;
        },
        [] {}, &lead);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(all_done);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
  }
}

}  // namespace
}  // namespace threads
