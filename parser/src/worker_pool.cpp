#include "worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/allocation_failure.h"

namespace quelvar {
namespace {

struct Batch {
  const std::function<void(int32_t)>* task = nullptr;
  int32_t count = 0;
  std::atomic<int32_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  int32_t done = 0;  // under `mutex`
  // The first exception a task threw (running out of memory), and the size of the request that failed; the
  // caller throws it again once the batch is done.
  std::exception_ptr failure;  // under `mutex`
  size_t failedSize = 0;

  // Runs tasks of the batch until none is left to take.
  void Work() {
    for (int32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      std::exception_ptr thrown;
      size_t size = 0;
      try {
        (*task)(i);
      } catch (...) {
        thrown = std::current_exception();
        size = TakeFailedAllocationSize();
      }
      const std::lock_guard<std::mutex> lock(mutex);
      if (thrown && !failure) {
        failure = thrown;
        failedSize = size;
      }
      if (++done == count) {
        finished.notify_all();
      }
    }
  }
};

class WorkerPool {
 public:
  // Threads are only added: the pool lives as long as the process, and a thread waits for work without cost.
  void Run(int32_t count, int32_t threads, const std::function<void(int32_t)>& task) {
    auto batch = std::make_shared<Batch>();
    batch->task = &task;
    batch->count = count;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Grow(threads - 1);
      queue_.push_back(batch);
    }
    wake_.notify_all();
    batch->Work();
    std::unique_lock<std::mutex> lock(batch->mutex);
    batch->finished.wait(lock, [&] { return batch->done == batch->count; });
    if (batch->failure) {
      RecordFailedAllocation(batch->failedSize);
      std::rethrow_exception(batch->failure);
    }
  }

 private:
  // Under mutex_. A thread that cannot be made leaves the work to the threads there are.
  void Grow(int32_t wanted) {
    while (static_cast<int32_t>(threads_.size()) < wanted) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      const std::shared_ptr<Batch> batch = queue_.front();
      if (batch->next.load() >= batch->count) {
        queue_.pop_front();  // every task is taken; the threads that took them finish the batch
        continue;
      }
      lock.unlock();
      batch->Work();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Batch>> queue_;
  std::vector<std::thread> threads_;
};

}  // namespace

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
  // Never destroyed: a load may still run on another thread while the process exits.
  static WorkerPool* const pool = new WorkerPool;
  pool->Run(count, threads, task);
}

}  // namespace quelvar
