#include "platform/task_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/allocation_failure.h"

namespace quelvar {

namespace {

struct Task {
  enum Stage : uint8_t { kWaiting, kRunning, kDone, kDropped };
  std::function<void()> run;
  Stage stage = kWaiting;
  // What the task threw (running out of memory), and the size of the request that failed; thrown again on
  // the thread that waits for it.
  std::exception_ptr failure;
  size_t failedSize = 0;

  // Runs the task outside the pool's lock, on the thread that took it.
  void Run() {
    try {
      run();
    } catch (...) {
      failure = std::current_exception();
      failedSize = TakeFailedAllocationSize();
    }
    run = nullptr;  // what the task holds is freed on the thread that ran it
  }
};

}  // namespace

// Everything here is guarded by the pool's one mutex: the tasks are coarse (a piece of a list, an image, a
// file), so taking a task costs far less than running it.
struct TaskGroup::State {
  explicit State(int32_t helperCount) : helpers(std::max(0, helperCount)) {}

  const int32_t helpers;
  int32_t helping = 0;  // the pool's threads running a task of the group
  int32_t running = 0;  // tasks running on any thread
  std::deque<Task> tasks;
  size_t firstWaiting = 0;  // no task before it waits to be taken
  std::condition_variable changed;

  // The first task that waits to be taken, or nullptr.
  Task* FirstWaiting() {
    while (firstWaiting < tasks.size() && tasks[firstWaiting].stage != Task::kWaiting) {
      ++firstWaiting;
    }
    return firstWaiting < tasks.size() ? &tasks[firstWaiting] : nullptr;
  }
  size_t WaitingBound() const { return tasks.size() - firstWaiting; }
};

namespace {

class Pool {
 public:
  static Pool& Instance() {
    // Never destroyed: work may still run on the pool's threads while the process exits.
    static Pool* const pool = new Pool;
    return *pool;
  }

  std::mutex mutex;

  // Under `mutex`.
  void Open(TaskGroup::State* group) { groups_.push_back(group); }
  void Close(TaskGroup::State* group) { std::erase(groups_, group); }

  // Under `mutex`: a task was added to an open group. Grows the pool so that every task a thread may take now
  // has one, and wakes one.
  void Added() {
    size_t wanted = static_cast<size_t>(busy_);
    for (TaskGroup::State* group : groups_) {
      wanted += std::min(group->WaitingBound(), static_cast<size_t>(group->helpers - group->helping));
    }
    while (threads_.size() < wanted) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the threads there are, and the waiting ones, do the work
      }
    }
    wake_.notify_one();
  }

  // Runs `task` of `group` on the calling thread, which has taken it under `lock`; returns with the lock
  // held again and the task done.
  static void RunTaken(TaskGroup::State& group, Task& task, std::unique_lock<std::mutex>& lock) {
    task.stage = Task::kRunning;
    ++group.running;
    lock.unlock();
    task.Run();
    lock.lock();
    task.stage = Task::kDone;
    --group.running;
    group.changed.notify_all();  // under the lock: the group may be destroyed as soon as it is released
  }

 private:
  // A thread of the pool: the first task that a group lets a helper take, in the order the groups were
  // opened.
  void Serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      TaskGroup::State* group = nullptr;
      Task* task = nullptr;
      wake_.wait(lock, [&] {
        for (TaskGroup::State* open : groups_) {
          if (open->helping < open->helpers && (task = open->FirstWaiting()) != nullptr) {
            group = open;
            return true;
          }
        }
        return false;
      });
      ++group->helping;
      ++busy_;
      RunTaken(*group, *task, lock);
      --busy_;
      --group->helping;
      // A helper's place is free again: another thread may take a task of this group.
      if (group->FirstWaiting() != nullptr) {
        wake_.notify_one();
      }
    }
  }

  std::vector<TaskGroup::State*> groups_;
  std::vector<std::thread> threads_;
  int32_t busy_ = 0;  // threads running a task
  std::condition_variable wake_;
};

void ThrowFailure(Task& task) {
  if (task.failure) {
    RecordFailedAllocation(task.failedSize);
    std::rethrow_exception(task.failure);
  }
}

}  // namespace

TaskGroup::TaskGroup(int32_t helpers) : state_(new State(helpers)) {
  Pool& pool = Pool::Instance();
  try {
    const std::lock_guard lock(pool.mutex);
    pool.Open(state_);
  } catch (...) {
    delete state_;
    throw;
  }
}

TaskGroup::~TaskGroup() {
  Pool& pool = Pool::Instance();
  {
    std::unique_lock lock(pool.mutex);
    for (size_t i = state_->firstWaiting; i < state_->tasks.size(); ++i) {
      if (state_->tasks[i].stage == Task::kWaiting) {
        state_->tasks[i].stage = Task::kDropped;
      }
    }
    state_->changed.wait(lock, [this] { return state_->running == 0; });
    pool.Close(state_);
  }
  delete state_;
}

size_t TaskGroup::Start(std::function<void()> task) {
  Pool& pool = Pool::Instance();
  const std::lock_guard lock(pool.mutex);
  state_->tasks.emplace_back().run = std::move(task);
  pool.Added();
  return state_->tasks.size() - 1;
}

void TaskGroup::Wait(size_t number) {
  Pool& pool = Pool::Instance();
  std::unique_lock lock(pool.mutex);
  Task& task = state_->tasks[number];
  if (task.stage == Task::kWaiting) {
    Pool::RunTaken(*state_, task, lock);
  } else {
    state_->changed.wait(lock, [&task] { return task.stage == Task::kDone; });
  }
  ThrowFailure(task);
}

void RunTasks(int32_t count, int32_t threads, const std::function<void(int32_t)>& task) {
  if (count <= 0) {
    return;
  }
  if (threads <= 1 || count == 1) {
    for (int32_t i = 0; i < count; ++i) {
      task(i);
    }
    return;
  }
  TaskGroup group(std::min(threads, count) - 1);
  for (int32_t i = 0; i < count; ++i) {
    group.Start([&task, i] { task(i); });
  }
  // The caller takes every task no helper has taken yet, then waits for the others; the first failure, in
  // the order of the tasks, is thrown once all are done.
  Pool& pool = Pool::Instance();
  TaskGroup::State& state = *group.state_;
  std::unique_lock lock(pool.mutex);
  while (Task* waiting = state.FirstWaiting()) {
    Pool::RunTaken(state, *waiting, lock);
  }
  state.changed.wait(lock, [&state] { return state.running == 0; });
  for (Task& done : state.tasks) {
    ThrowFailure(done);
  }
}

}  // namespace quelvar
