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

// One parsed file: its load, handed back once `done`. Until then the worker that took it owns `parsed` and
// `load.report`; the calling thread looks at them again only after seeing `done` under the lock.
struct LoadPipeline::InFlight {
  PipelinedLoad load;
  ParsedXFile parsed;
  bool done = false;
  std::exception_ptr failure;  // what the preparation threw, thrown again where the load is handed back
};

// The workers and the files waiting for one, first parsed first prepared.
struct LoadPipeline::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<InFlight*> waiting;
  bool stopped = false;
  std::vector<std::thread> workers;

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

LoadPipeline::LoadPipeline(const std::vector<std::string>& paths, ReadOptions options, size_t filesInFlight)
    : paths_(paths),
      options_(options),
      filesInFlight_(std::max<size_t>(1, filesInFlight)),
      shared_(std::make_unique<Shared>()) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t workerCount = std::min({filesInFlight_, cores, paths.size()});
  for (size_t i = 0; i < workerCount; ++i) {
    try {
      shared_->workers.emplace_back([shared = shared_.get()] { shared->Work(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: without any, each file is prepared right after its parse
    }
  }
}

LoadPipeline::~LoadPipeline() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopped = true;
    shared_->changed.notify_all();
  }
  for (std::thread& worker : shared_->workers) {
    worker.join();
  }
}

void LoadPipeline::ParseOne() {
  auto file = std::make_unique<InFlight>();
  file->load.device = std::make_unique<RecordingDevice>();
  // Made here, in file order: the scene's root frame takes the next number of the frame counter.
  file->load.scene = std::make_unique<stXFile>();
  file->parsed =
      ParseXFile(file->load.device.get(), file->load.scene.get(), paths_[nextToParse_].c_str(), options_);
  ++nextToParse_;
  if (shared_->workers.empty()) {
    Shared::Prepare(*file);
    file->done = true;
  } else {
    std::lock_guard lock(shared_->mutex);
    shared_->waiting.push_back(file.get());
    shared_->changed.notify_all();
  }
  inFlight_.push_back(std::move(file));
}

PipelinedLoad LoadPipeline::Next() {
  while (inFlight_.size() < filesInFlight_ && nextToParse_ < paths_.size()) {
    ParseOne();
  }
  std::unique_ptr<InFlight> file = std::move(inFlight_.front());
  inFlight_.erase(inFlight_.begin());
  {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&file] { return file->done; });
  }
  if (file->failure) {
    std::rethrow_exception(file->failure);
  }
  return std::move(file->load);
}

}  // namespace quelvar
