#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "threads/background_task.h"
#include "threads/thread.h"

namespace threads {
namespace {

// The task runs on a thread of its own and Finish carries its error back; the
// calling thread's poll is called only while it waits.
TEST(BackgroundTask, RunsOnItsOwnThreadAndRethrows) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing task" : "finishing task");
    std::atomic<bool> release{false};
    std::thread::id ran_on;
    BackgroundTask task(
        [&](const Poll&) {
          ran_on = std::this_thread::get_id();
          while (!release.load()) std::this_thread::yield();
          if (fails) throw std::runtime_error("task");
        },
        [] { FAIL() << "the calling thread's poll is for the serial order"; });
    EXPECT_TRUE(task.Threaded());
    int polls = 0;
    const auto finish = [&] {
      task.Finish([&] {
        if (++polls == 1) release.store(true);
      });
    };
    if (fails) {
      EXPECT_THROW(finish(), std::runtime_error);
    } else {
      EXPECT_NO_THROW(finish());
    }
    EXPECT_NE(ran_on, std::this_thread::get_id());
  }
}

// Stop makes the task's next poll end it; a stopped task raised nothing.
TEST(BackgroundTask, StopEndsTheTaskAtItsNextPoll) {
  std::atomic<bool> started{false};
  std::atomic<int> polls{0};
  BackgroundTask task(
      [&](const Poll& poll) {
        started.store(true);
        for (;;) {
          poll();
          polls.fetch_add(1);
        }
      },
      [] {});
  while (!started.load()) std::this_thread::yield();
  task.Stop();
  EXPECT_NO_THROW(task.RethrowFailure());
  EXPECT_NO_THROW(task.Finish([] {}));
}

// A poll of the calling thread that throws while it waits stops the task and
// goes on, unless the task had failed already: its own error comes first.
TEST(BackgroundTask, APollThatThrowsStopsTheTask) {
  BackgroundTask looping(
      [](const Poll& poll) {
        for (;;) poll();
      },
      [] {});
  EXPECT_THROW(looping.Finish([] { throw std::logic_error("closed"); }), std::logic_error);

  std::atomic<bool> failed{false};
  BackgroundTask failing(
      [&](const Poll&) {
        failed.store(true);
        throw std::runtime_error("task");
      },
      [] {});
  while (!failed.load()) std::this_thread::yield();
  EXPECT_THROW(failing.Finish([] { throw std::logic_error("closed"); }), std::exception);
}

// With no thread to be had, the task runs at once on the calling thread with
// the calling thread's poll, in the serial order, and Finish raises its error.
TEST(BackgroundTask, RefusedThreadRunsTheTaskHere) {
  RefuseThreadStartsAfter(0);
  std::thread::id ran_on;
  int here_polls = 0;
  BackgroundTask task(
      [&](const Poll& poll) {
        ran_on = std::this_thread::get_id();
        poll();
        throw std::runtime_error("task");
      },
      [&] { ++here_polls; });
  RefuseThreadStartsAfter(-1);
  EXPECT_FALSE(task.Threaded());
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(here_polls, 1);
  EXPECT_THROW(task.Finish([] {}), std::runtime_error);
}

}  // namespace
}  // namespace threads
