// The command line of quelvar-inspect.
#pragma once

#include <string>
#include <vector>

#include "app/playback_options.h"
#include "common/tool_options.h"
#include "parser/read_options.h"

namespace quelvar {

enum class InspectOutput { Tree, Json, Summary, Trace };

struct InspectOptions {
  InspectOutput output = InspectOutput::Tree;
  std::vector<std::string> files;
  int ticks = 0;               // pose updates after each load
  int frames = 1;              // frames of the frame driver, with --trace
  bool traceVertices = false;  // the vertices of every draw, with --trace
  std::string toggles;         // toggles switched on before the first frame: letters of W P S N B T
  PlaybackOptions playback;    // the set to play, timed playback and its speed
  bool extended = false;       // read with the extended reading
  uint64_t maxInflated = kDefaultMaxInflatedBytes;  // the most bytes a compressed file may inflate to
  Lighting lighting = Lighting::Classic;  // with --trace, the lighting of the frames
  UpAxis up = UpAxis::Y;                  // with --trace, the model's up axis
  // --help or --version, which ask for nothing else
  CommandRequest request = CommandRequest::Run;
};

// Parses the arguments after the program name. On bad usage returns false with `problem` set, one sentence
// naming what is wrong.
bool ParseInspectOptions(const std::vector<std::string>& arguments, InspectOptions& options,
                         std::string& problem);

extern const char* const kInspectUsage;

}  // namespace quelvar
