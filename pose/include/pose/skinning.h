// CPU skinning: a skinned mesh's vertices follow their bones. For every skin-weight record of a mesh the bone
// (a frame found by name) moves the vertices the record names; each vertex takes at most 7 influences, whose
// positions are summed with their weights as stored (not normalised). The bones' matrices are the frames'
// poseMatrix.
//
// The skinning works in the caller's vertex records, described by where three fields of the first record
// stand and how far apart the records are, so the scene drawing keeps its own compact layout. This folder
// makes no device call: the bone overlay is drawn by the scene drawing right after each record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/matrix.h"

namespace quelvar {

class stXFrame;
class stXMesh;
struct stXSkinWeights;

// The most influences a vertex takes; an eighth makes the mesh unskinnable that frame.
inline constexpr int kMaxInfluences = 7;

enum class SkinResult {
  Applied,      // the record's influences were added
  NoBone,       // no frame carries the bone's name: the record was skipped
  BadVertices,  // a vertex index beyond the mesh, or an eighth influence: the mesh cannot be drawn this frame
};

// The per-vertex state of a skinning in the caller's records: the fields of vertex 0, each following vertex's
// `stride` bytes after the one before.
struct SkinTargets {
  const Vector3* position;  // the mesh's own position, read
  int32_t* influenceCount;  // the influences taken so far, counted up
  Vector3* weightedSum;     // the weighted influence positions summed so far, in the order they came
  size_t stride;
};

// Adds the influences of one record, whose bone is `bone`, to the vertices of `targets`, which must hold
// mesh.numVertices records whose counts and sums were started (at zero, for a fresh skinning). Each influence
// adds weight x (position transformed by the record's offset matrix, then by the bone's poseMatrix) to its
// vertex's sum, rounding to float after each product and each sum, and counts it.
//
// Returns BadVertices, leaving the influences before the fault added, when the record names a vertex outside
// the mesh or gives a vertex an eighth influence; Applied otherwise. It does not look the bone up, and it
// never reads or writes outside the mesh's vertices or the record's arrays.
SkinResult AccumulateSkinWeights(const stXFrame& bone, const stXMesh& mesh, const SkinTargets& targets,
                                 const stXSkinWeights& record);

}  // namespace quelvar
