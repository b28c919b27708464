#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "threads/each_item.h"
#include "threads/thread.h"

namespace threads {
namespace {

// Every item runs once, for any count of items and of threads, also when the
// system gives no thread at all (the calling thread does them all).
TEST(ForEachItem, EveryItemRunsOnce) {
  for (const int refused_after : {-1, 0, 2}) {
    RefuseThreadStartsAfter(refused_after);
    for (const int threads : {0, 1, 3, 16}) {
      for (const std::int32_t count : {0, 1, 5, 200}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) +
                     " items, refused after " + std::to_string(refused_after));
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        ForEachItem(count, threads, [&](std::int32_t k) { ++runs[static_cast<std::size_t>(k)]; });
        for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
      }
    }
  }
  RefuseThreadStartsAfter(-1);
}

// An item's exception reaches the caller once the work has stopped.
TEST(ForEachItem, AnItemsExceptionPassesOn) {
  std::atomic<int> ran{0};
  EXPECT_THROW(ForEachItem(100, 4,
                           [&](std::int32_t k) {
                             ++ran;
                             if (k == 7) throw std::runtime_error("item 7");
                           }),
               std::runtime_error);
  EXPECT_GE(ran.load(), 8);
}

}  // namespace
}  // namespace threads
