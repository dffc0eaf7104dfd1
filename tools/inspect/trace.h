// The device call trace of quelvar-inspect: frames of the viewer's frame driver run against a recording
// device, with a fixed time step of 1/60 s, the cursor still at (0, 0) and no key or button held, each call
// printed on one line with its arguments.
#pragma once

#include <string>

#include "inspect/inspect_options.h"
#include "parser/diagnostic.h"
#include "scene/default_names.h"

namespace quelvar {

// Loads `path` into a fresh viewer state, its default names numbered by `names`, and traces
// `options.frames` frames. The load's report goes to `report`. When the file has no animation set of the
// name asked for, no frame is traced and `playbackProblem` says why.
std::string TraceFile(const std::string& path, const InspectOptions& options, DefaultNames& names,
                      LoadReport& report, std::string& playbackProblem);

}  // namespace quelvar
