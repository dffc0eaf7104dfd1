// The readable views of a scene for people at a terminal: an indented tree with names, matrices and counts
// (long arrays shortened to their first entries), and a one-line summary of counts.
#pragma once

#include <string>

namespace quelvar {

class stXFile;

std::string SceneTree(const stXFile& scene);

// "frames 5, meshes 2, vertices 100, faces 150, materials 3, animationSets 1"; frames counts the frames the
// file defines (the root frame every scene has is not one of them).
std::string SceneSummary(const stXFile& scene);

}  // namespace quelvar
