// The task pool: every task of a batch runs once, whatever throws; a failure comes back to the thread that
// waits, with the size of the request that failed; the waiting thread runs what no thread of the pool has
// taken; a group never has more helpers at once than it allows; a group that goes drops the tasks not begun
// and waits for those running; and tasks that use the pool themselves finish.
#include "platform/task_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/allocation_failure.h"

namespace quelvar {
namespace {

TEST(RunTasks, RunsEveryTaskOnceOnAsManyThreadsAsAskedOrOne) {
  for (const int32_t threads : {0, 1, 2, 7, 64}) {
    std::vector<std::atomic<int32_t>> runs(300);
    RunTasks(300, threads, [&](int32_t i) { runs[static_cast<size_t>(i)].fetch_add(1); });
    for (const auto& count : runs) {
      ASSERT_EQ(count.load(), 1) << "threads " << threads;
    }
  }
}

TEST(RunTasks, RunsTheOthersWhenOneFailsAndThrowsTheFirstFailureWithItsSize) {
  std::atomic<int32_t> ran{0};
  TakeFailedAllocationSize();
  EXPECT_THROW(RunTasks(40, 8,
                        [&](int32_t i) {
                          ran.fetch_add(1);
                          if (i == 5 || i == 30) {
                            RecordFailedAllocation(1000 + static_cast<size_t>(i));
                            throw std::bad_alloc();
                          }
                        }),
               std::bad_alloc);
  EXPECT_EQ(ran.load(), 40);
  EXPECT_EQ(TakeFailedAllocationSize(), 1005u);
}

TEST(TaskGroup, TheWaitingThreadRunsATaskNoHelperHasTaken) {
  TaskGroup group(0);  // no helper, as when no thread can be made
  std::thread::id ranOn;
  const size_t task = group.Start([&] { ranOn = std::this_thread::get_id(); });
  group.Wait(task);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(TaskGroup, ThrowsWhatATaskThrewWhereItIsWaitedFor) {
  TaskGroup group(2);
  const size_t good = group.Start([] {});
  const size_t bad = group.Start([] { throw std::runtime_error("the decode failed"); });
  group.Wait(good);
  try {
    group.Wait(bad);
    FAIL() << "no exception";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "the decode failed");
  }
}

TEST(TaskGroup, RunsNoMoreTasksAtOnceThanItsHelpersAndTheWaitingThread) {
  for (const int32_t helpers : {1, 3}) {
    std::atomic<int32_t> now{0};
    std::atomic<int32_t> most{0};
    TaskGroup group(helpers);
    std::vector<size_t> tasks;
    for (int i = 0; i < 24; ++i) {
      tasks.push_back(group.Start([&] {
        const int32_t running = now.fetch_add(1) + 1;
        int32_t seen = most.load();
        while (running > seen && !most.compare_exchange_weak(seen, running)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now.fetch_sub(1);
      }));
    }
    for (const size_t task : tasks) {
      group.Wait(task);
    }
    EXPECT_LE(most.load(), helpers + 1) << "helpers " << helpers;
    EXPECT_GE(most.load(), 1);
  }
}

TEST(TaskGroup, GoingDropsTheTasksNotBegunAndWaitsForThoseRunning) {
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<bool> firstFinished{false};
  std::atomic<bool> secondRan{false};
  std::thread releaser;
  {
    TaskGroup group(1);  // one helper: the second task waits while the first runs
    group.Start([&] {
      started = true;
      while (!release) {
        std::this_thread::yield();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      firstFinished = true;
    });
    group.Start([&] { secondRan = true; });
    while (!started) {
      std::this_thread::yield();
    }
    releaser = std::thread([&] { release = true; });
  }
  EXPECT_TRUE(firstFinished);
  EXPECT_FALSE(secondRan);
  releaser.join();
}

TEST(TaskPool, TasksThatUseThePoolThemselvesFinish) {
  std::atomic<int32_t> leaves{0};
  TaskGroup outer(4);
  std::vector<size_t> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.push_back(outer.Start(
        [&] { RunTasks(6, 16, [&](int32_t) { RunTasks(5, 3, [&](int32_t) { leaves.fetch_add(1); }); }); }));
  }
  for (const size_t task : tasks) {
    outer.Wait(task);
  }
  EXPECT_EQ(leaves.load(), 8 * 6 * 5);
}

}  // namespace
}  // namespace quelvar
