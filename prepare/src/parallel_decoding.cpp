#include "parallel_decoding.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace quelvar {
namespace {

// The files of one call and who has them: a file is taken by the first thread to reach it, in index order,
// and decoded outside the lock; its slot is written by that thread alone until `done` is set under the lock.
class DecodingQueue {
 public:
  DecodingQueue(const std::vector<std::string>& paths, size_t window)
      : paths_(paths), slots_(paths.size()), window_(window) {}

  // A worker thread's loop: the next file nobody has taken, while it is within the window, until none is left
  // or the queue is stopped.
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopped_ || next_ >= slots_.size() || next_ < inUse_ + window_; });
      if (stopped_ || next_ >= slots_.size()) {
        return;
      }
      DecodeUnlocked(next_++, lock);
    }
  }

  // File `index`, the one after the last released, once it is decoded: by a worker, or here when none has
  // taken it yet.
  DecodedImageFile& Take(size_t index) {
    std::unique_lock lock(mutex_);
    if (next_ == index) {
      DecodeUnlocked(next_++, lock);
    } else {
      changed_.wait(lock, [this, index] { return slots_[index].done; });
    }
    Slot& slot = slots_[index];
    if (slot.failure) {
      std::rethrow_exception(slot.failure);
    }
    return slot.file;
  }

  // Frees the pixels of file `index` and lets the workers go one file further.
  void Release(size_t index) {
    DecodedImageFile released = std::move(slots_[index].file);
    std::lock_guard lock(mutex_);
    inUse_ = index + 1;
    changed_.notify_all();
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  struct Slot {
    bool done = false;
    DecodedImageFile file;
    std::exception_ptr failure;  // what the decode threw, thrown again where the file is taken
  };

  void DecodeUnlocked(size_t index, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    Slot& slot = slots_[index];
    try {
      slot.file.decoded = LoadImageFile(paths_[index], slot.file.image, slot.file.problem);
    } catch (...) {
      slot.failure = std::current_exception();
    }
    lock.lock();
    slot.done = true;
    changed_.notify_all();
  }

  const std::vector<std::string>& paths_;
  std::vector<Slot> slots_;
  const size_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;   // the first file nobody has taken
  size_t inUse_ = 0;  // the first file not yet released; files from inUse_ + window_ on wait
  bool stopped_ = false;
};

}  // namespace

unsigned DecodingThreadCount(size_t fileCount) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max<size_t>(1, std::min(cores, fileCount)));
}

void DecodeImageFilesInOrder(const std::vector<std::string>& paths, unsigned threadCount,
                             const std::function<void(size_t, DecodedImageFile&)>& use) {
  if (paths.empty()) {
    return;
  }
  DecodingQueue queue(paths, 2 * static_cast<size_t>(std::max(1u, threadCount)));
  std::vector<std::thread> workers;
  // However the calls below end, the workers are stopped after the file they are decoding and joined.
  struct JoinWorkers {
    DecodingQueue& queue;
    std::vector<std::thread>& workers;
    ~JoinWorkers() {
      queue.Stop();
      for (std::thread& worker : workers) {
        worker.join();
      }
    }
  } joinWorkers{queue, workers};
  for (unsigned i = 1; i < threadCount && i < paths.size(); ++i) {
    try {
      workers.emplace_back([&queue] { queue.Work(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the calling thread decodes whatever no worker takes
    }
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    use(i, queue.Take(i));
    queue.Release(i);
  }
}

}  // namespace quelvar
