// What the shell tells of a load: the one diagnostic that matters most, and the counts of what the scene
// holds.
#pragma once

#include <cstdint>
#include <vector>

#include "parser/diagnostic.h"

namespace quelvar {

class stXFile;

// How much a diagnostic matters to someone looking at the model: an error first (the file is not whole), then
// what the picture will lack (a texture not found or not read, a part the drawing will not show), then other
// warnings, then any severity below a warning. Higher is more important.
int DiagnosticImportance(const Diagnostic& diagnostic);

// The first of the most important diagnostics, or null for none.
const Diagnostic* MostImportantDiagnostic(const std::vector<Diagnostic>& diagnostics);

struct SceneCounts {
  int64_t frames = 0;  // the frames the file defines, not the root frame
  int64_t meshes = 0;
  int64_t vertices = 0;
  int64_t triangles = 0;
  int64_t materials = 0;
  int64_t texturesLoaded = 0;
  int64_t texturesMissing = 0;  // materials that name a texture the load could not make
  int64_t animationSets = 0;
  int32_t playingKeys = 0;  // keys of the animation that plays (the first set's first animation), 0 for none
};

SceneCounts CountScene(const stXFile& scene);

}  // namespace quelvar
