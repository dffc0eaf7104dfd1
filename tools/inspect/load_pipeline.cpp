#include "inspect/load_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "parser/loader.h"

namespace quelvar {

// One file: parsed, then prepared, then handed back once `done`. Until then the thread that works on it owns
// `parsed` and `load`; the others look at them again only after seeing `done` under the lock.
struct LoadPipeline::InFlight {
  PipelinedLoad load;
  ParsedXFile parsed;
  bool done = false;
  std::exception_ptr failure;  // what the parse or the preparation threw, thrown again at the file's turn
};

// The parsing thread, the workers, and the files between them. The parsing thread runs ahead of the caller
// by up to `filesInFlight` files, so that the parse of the next files goes on while the caller waits for one
// whose preparation is slow (a large progressive JPEG, say) or prints one.
struct LoadPipeline::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<InFlight>> parsedInOrder;  // parsed and not yet handed back, in file order
  std::deque<InFlight*> waiting;                        // parsed and waiting for a worker
  bool stopped = false;
  std::vector<std::thread> workers;
  std::thread parsing;

  static void Prepare(InFlight& file) {
    try {
      file.load.report = PrepareXFile(std::move(file.parsed));
    } catch (...) {
      file.failure = std::current_exception();
    }
  }

  void Work() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopped || !waiting.empty(); });
      if (stopped) {
        return;
      }
      InFlight* file = waiting.front();
      waiting.pop_front();
      lock.unlock();
      Prepare(*file);
      lock.lock();
      file->done = true;
      changed.notify_all();
    }
  }
};

namespace {

// Parses one file into a new scene on its own recording device, in file order: its default names take the
// next numbers of the run's counters.
void ParseInto(const std::string& path, ReadOptions options, DefaultNames& names, PipelinedLoad& load,
               ParsedXFile& parsed) {
  load.device = std::make_unique<RecordingDevice>();
  load.scene = std::make_unique<stXFile>();
  parsed = ParseXFile(load.device.get(), load.scene.get(), path.c_str(), options, &names);
}

}  // namespace

LoadPipeline::LoadPipeline(const std::vector<std::string>& paths, ReadOptions options, size_t filesInFlight)
    : paths_(paths),
      options_(options),
      filesInFlight_(std::max<size_t>(1, filesInFlight)),
      shared_(std::make_unique<Shared>()) {
  if (paths.empty()) {
    return;
  }
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t workerCount = std::min({filesInFlight_, cores, paths.size()});
  try {
    for (size_t i = 0; i < workerCount; ++i) {
      shared_->workers.emplace_back([shared = shared_.get()] { shared->Work(); });
    }
    if (!shared_->workers.empty()) {
      shared_->parsing = std::thread([this] { ParseAll(); });
    }
  } catch (const std::system_error&) {
    // No more threads to be had. With workers but no parsing thread, the caller parses each file at its
    // turn; with neither, it also prepares it right after.
  }
}

LoadPipeline::~LoadPipeline() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopped = true;
    shared_->changed.notify_all();
  }
  if (shared_->parsing.joinable()) {
    shared_->parsing.join();
  }
  for (std::thread& worker : shared_->workers) {
    worker.join();
  }
}

// The parsing thread: every file in order, each handed to the workers as soon as it is parsed, never more
// than `filesInFlight` ahead of the caller.
void LoadPipeline::ParseAll() {
  for (const std::string& path : paths_) {
    auto file = std::make_unique<InFlight>();
    {
      std::unique_lock lock(shared_->mutex);
      shared_->changed.wait(
          lock, [this] { return shared_->stopped || shared_->parsedInOrder.size() < filesInFlight_; });
      if (shared_->stopped) {
        return;
      }
    }
    try {
      ParseInto(path, options_, names_, file->load, file->parsed);
    } catch (...) {
      file->failure = std::current_exception();
    }
    std::lock_guard lock(shared_->mutex);
    if (file->failure) {
      file->done = true;  // nothing to prepare: the failure is thrown at the file's turn
    } else {
      shared_->waiting.push_back(file.get());
    }
    shared_->parsedInOrder.push_back(std::move(file));
    shared_->changed.notify_all();
  }
}

PipelinedLoad LoadPipeline::Next() {
  std::unique_ptr<InFlight> file;
  if (shared_->parsing.joinable()) {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(
        lock, [this] { return !shared_->parsedInOrder.empty() && shared_->parsedInOrder.front()->done; });
    file = std::move(shared_->parsedInOrder.front());
    shared_->parsedInOrder.pop_front();
    shared_->changed.notify_all();  // room for the parsing thread to go on
  } else {
    // Without a parsing thread: this file is parsed here, at its turn, and prepared by a worker if there is
    // one, here if not.
    file = std::make_unique<InFlight>();
    ParseInto(paths_[nextToParse_], options_, names_, file->load, file->parsed);
    ++nextToParse_;
    if (shared_->workers.empty()) {
      Shared::Prepare(*file);
    } else {
      std::unique_lock lock(shared_->mutex);
      shared_->waiting.push_back(file.get());
      shared_->changed.notify_all();
      shared_->changed.wait(lock, [&file] { return file->done; });
    }
  }
  if (file->failure) {
    std::rethrow_exception(file->failure);
  }
  return std::move(file->load);
}

}  // namespace quelvar
