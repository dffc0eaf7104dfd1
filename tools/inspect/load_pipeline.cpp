#include "inspect/load_pipeline.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "parser/loader.h"

namespace quelvar {

namespace {

int32_t HelperCount(size_t filesInFlight, size_t fileCount) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int32_t>(std::min({filesInFlight, cores, fileCount}));
}

}  // namespace

LoadPipeline::LoadPipeline(const std::vector<std::string>& paths, ReadOptions options, size_t filesInFlight)
    : paths_(paths),
      options_(options),
      filesInFlight_(std::max<size_t>(1, filesInFlight)),
      loads_(paths.size()),
      tasks_(HelperCount(filesInFlight_, paths.size())) {
  StartUpTo(filesInFlight_);
}

void LoadPipeline::StartUpTo(size_t end) {
  for (; started_ < std::min(end, paths_.size()); ++started_) {
    tasks_.Start([this, index = started_] { Load(index); });
  }
}

// The tasks are taken in the order of the files, so the file before this one is parsed or being parsed by
// the time this one waits for its turn.
void LoadPipeline::Load(size_t index) {
  PipelinedLoad& load = loads_[index];
  ParsedXFile parsed;
  {
    std::unique_lock lock(turnMutex_);
    turn_.wait(lock, [this, index] { return parsed_ == index; });
  }
  // The next file's turn comes however this parse ends.
  struct PassTurn {
    LoadPipeline& pipeline;
    ~PassTurn() {
      const std::lock_guard lock(pipeline.turnMutex_);
      ++pipeline.parsed_;
      pipeline.turn_.notify_all();
    }
  };
  {
    const PassTurn passTurn{*this};
    load.device = std::make_unique<RecordingDevice>();
    load.scene = std::make_unique<stXFile>();
    parsed = ParseXFile(load.device.get(), load.scene.get(), paths_[index].c_str(), options_, &names_);
  }
  load.report = PrepareXFile(std::move(parsed));
}

PipelinedLoad LoadPipeline::Next() {
  const size_t index = handedBack_++;
  std::exception_ptr failure;
  try {
    tasks_.Wait(index);
  } catch (...) {
    failure = std::current_exception();
  }
  StartUpTo(index + 1 + filesInFlight_);
  if (failure) {
    std::rethrow_exception(failure);
  }
  return std::move(loads_[index]);
}

}  // namespace quelvar
