// The loads of one quelvar-inspect run, overlapped: every file is parsed on one parsing thread, one after
// another in the order given, since the parse numbers unnamed records with process-wide counters that run on
// from one file to the next; the preparation that follows each parse (textures, face ordering, the check of
// what the drawing will show) touches only that file's scene and device, and runs on a few worker threads
// while the next files are parsed. The caller only waits for each load in turn and uses it; it must not make
// records of its own (which would take counter numbers) while the pipeline runs. The loads are handed back in
// the order of the files, each with the report LoadXFile would have given, so what is printed from them
// cannot tell the two apart.
//
// Each file gets a recording device of its own, so that no two preparations share one. At most
// `filesInFlight` files are parsed and not yet handed back, which bounds the scenes held at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "parser/diagnostic.h"
#include "parser/read_options.h"
#include "platform/recording_device.h"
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
  // Starts parsing the files at once. `filesInFlight` is at least 1; the workers are as many, or as many as
  // the machine has cores if that is fewer.
  LoadPipeline(const std::vector<std::string>& paths, ReadOptions options, size_t filesInFlight);
  // Waits for the preparations still running.
  ~LoadPipeline();
  LoadPipeline(const LoadPipeline&) = delete;
  LoadPipeline& operator=(const LoadPipeline&) = delete;

  // The load of the next file in the order of the paths, once it is prepared. Must not be called more often
  // than there are paths. An exception thrown by a file's parse or preparation is thrown here, at that file's
  // turn.
  PipelinedLoad Next();

 private:
  struct Shared;
  struct InFlight;

  void ParseAll();

  const std::vector<std::string>& paths_;
  const ReadOptions options_;
  // The run's default-name counters: the files are parsed one after another, in their order.
  DefaultNames names_;
  const size_t filesInFlight_;
  size_t nextToParse_ = 0;  // used only without a parsing thread
  std::unique_ptr<Shared> shared_;
};

}  // namespace quelvar
