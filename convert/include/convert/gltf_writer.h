// Writing a scene as glTF 2.0: one node per frame (under one root node for the file), a mesh per .x mesh with
// a primitive per material used, a skin per skinned mesh, a material per .x material, the textures embedded
// or beside the file, and one animation per animation set. The README's table says what maps to what and
// what is lost. Left-handed .x becomes right-handed glTF by negating Z (gltf_transform.h).
//
// Everything is made in memory: a .glb is one file; a .gltf is the JSON, its .bin and its images, named after
// the output. The caller writes them. Only reads the scene and the texture files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelvar {

class stXAnimSet;
class stXFile;

struct GltfOptions {
  bool binary = true;            // .glb; otherwise .gltf with its .bin and images
  std::string outputName;        // the output's file name without its folder, e.g. "tiny.gltf"
  std::string sceneName;         // the name of the root node and the scene
  std::string textureDirectory;  // where the model's textures are looked up (the model's folder)
};

struct GltfCounts {
  int nodes = 0;
  int meshes = 0;
  int primitives = 0;
  int triangles = 0;
  int skins = 0;
  int animations = 0;
  int channels = 0;
  int materials = 0;
  int textures = 0;
};

struct GltfOutput {
  // Each file to write: its name beside the output (the output's own name first) and its bytes.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> warnings;
  GltfCounts counts;
};

GltfOutput WriteGltf(const stXFile& file, const GltfOptions& options);

// The ticks per second the key times of `set` are divided by: the timed playback's rate of the set (the
// file's AnimTicksPerSecond, else 4800 unless the set's longest animation would then last under a quarter
// of a second, when its times are frames at 30).
uint32_t ConversionTicksPerSecond(const stXFile& file, const stXAnimSet& set);

}  // namespace quelvar
