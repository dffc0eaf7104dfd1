// The task pool of the process: the one set of threads on which the libraries and the programs run their
// parallel work (the read-ahead of long lists and the read of a file's bytes, the decoding of textures, the
// pipelines of quelvar-inspect and quelvar-convert). It is process-wide state, and the only such state of the
// libraries: made at the first use, grown to the most threads its users ask for at once, never shrunk, and
// never destroyed, since work may still run on it while the process exits. A thread of the pool waits for
// work without cost.
//
// The thread that hands work to the pool always takes its share: a batch of RunTasks, or a task of a
// TaskGroup that no thread of the pool has taken when it is waited for, runs on the thread that waits. So the
// work is done even when no thread can be made or every thread is busy, and a task may itself use the pool.
// An exception a task throws (running out of memory) is carried back to the thread that waits for it, with
// the size of the request that failed (platform/allocation_failure.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quelvar {

// Runs task(0) to task(count - 1), on up to `threads` threads in all (the caller's among them), and returns
// once every one has run. A task that throws has the others still run; the first exception is thrown again
// here once all are done.
void RunTasks(int32_t count, int32_t threads, const std::function<void(int32_t)>& task);

// Tasks started one at a time and waited for one at a time, on at most `helpers` threads of the pool at once
// besides the thread that waits. Tasks are numbered 0, 1, ... in the order they are started, and the pool's
// threads take them in that order. One thread owns the group: it starts the tasks, waits for them and
// destroys the group.
class TaskGroup {
 public:
  explicit TaskGroup(int32_t helpers);
  // Drops the tasks no thread has taken and waits for those running. Their exceptions are dropped too.
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `task` and returns its number.
  size_t Start(std::function<void()> task);

  // Returns once task `number` has run: here, at once, if no thread has taken it yet. What it threw is thrown
  // here. Each task is waited for at most once.
  void Wait(size_t number);

  struct State;

 private:
  friend void RunTasks(int32_t count, int32_t threads, const std::function<void(int32_t)>& task);
  State* state_;
};

}  // namespace quelvar
