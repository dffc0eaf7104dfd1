// The .x texts the load benchmark reads, generated on the spot (no large file is kept in the repository).
// Each is deterministic: the same text on every run and every machine.
#pragma once

#include <string>

namespace quelvar::bench {

// Vertex and face count of each mesh of MeshFileText, the most a mesh may hold.
inline constexpr int kLargeMeshVertices = 99999;

// A skeleton of 64 bones and `meshCount` meshes of 99,999 vertices and faces (two: 29.5 MB; seven: 103 MB),
// each with MeshNormals, MeshTextureCoords, a MeshMaterialList over four materials (faces in interleaved runs
// of one material) and SkinWeights: four influences on each vertex that a skin may name (indices stay below
// 10,000).
std::string MeshFileText(int meshCount = 2);

// 31,000 frames with their FrameTransformMatrix: 1,000 top-level frames, each with five children of five
// children.
std::string FramesFileText();

// 24 bones and one animation set with an animation of 3,000 matrix keys for each bone.
std::string AnimationFileText();

}  // namespace quelvar::bench
