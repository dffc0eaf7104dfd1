// The loads of one quelvar-inspect run, overlapped on the task pool (platform/task_pool.h): the files are
// parsed one after another in the order given, since the parse numbers unnamed records with the run's
// counters, which go on from one file to the next; the preparation that follows each parse (textures, face
// ordering, the check of what the drawing will show) touches only that file's scene and device, and runs
// while the next files are parsed. The caller only waits for each load in turn and uses it; it must not make
// records of its own (which would take counter numbers) while the pipeline runs. The loads are handed back in
// the order of the files, each with the report LoadXFile would have given, so what is printed from them
// cannot tell the two apart.
//
// Each file gets a recording device of its own, so that no two preparations share one. At most
// `filesInFlight` files are parsed and not yet handed back, which bounds the scenes held at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "parser/diagnostic.h"
#include "parser/read_options.h"
#include "platform/recording_device.h"
#include "platform/task_pool.h"
#include "scene/default_names.h"
#include "scene/stx_file.h"

namespace quelvar {

// One file's load. The scene is declared after its device, so it goes first: its textures are released
// through the device.
struct PipelinedLoad {
  std::unique_ptr<RecordingDevice> device;
  std::unique_ptr<stXFile> scene;
  LoadReport report;
};

class LoadPipeline {
 public:
  // Starts loading the first `filesInFlight` files (at least 1) at once, on as many threads of the pool, or
  // as many as the machine has cores if that is fewer.
  LoadPipeline(const std::vector<std::string>& paths, ReadOptions options, size_t filesInFlight);
  // Waits for the loads still running; the files not yet begun are not loaded.
  ~LoadPipeline() = default;
  LoadPipeline(const LoadPipeline&) = delete;
  LoadPipeline& operator=(const LoadPipeline&) = delete;

  // The load of the next file in the order of the paths, once it is prepared. Must not be called more often
  // than there are paths. An exception thrown by a file's parse or preparation is thrown here, at that file's
  // turn.
  PipelinedLoad Next();

 private:
  // The task of file `index`: its parse once the file before it is parsed, then its preparation.
  void Load(size_t index);
  void StartUpTo(size_t end);

  const std::vector<std::string>& paths_;
  const ReadOptions options_;
  const size_t filesInFlight_;
  // Each file's load, written by its task and taken by Next once the task has been waited for.
  std::vector<PipelinedLoad> loads_;
  size_t started_ = 0;
  size_t handedBack_ = 0;
  // The run's default-name counters, used by one parse at a time, in file order: the parse of file `parsed_`
  // is the one that may run.
  DefaultNames names_;
  std::mutex turnMutex_;
  std::condition_variable turn_;
  size_t parsed_ = 0;
  // Last, so that it goes first: the loads still running finish before what they use.
  TaskGroup tasks_;
};

}  // namespace quelvar
