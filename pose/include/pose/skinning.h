// CPU skinning: a skinned mesh's vertices follow their bones. For every skin-weight record of a mesh the bone
// (a frame found by name) moves the vertices the record names; each vertex takes at most 7 influences, whose
// positions are summed with their weights as stored (not normalised). The bones' matrices are the frames'
// poseMatrix.
//
// The skinning works in the caller's vertex records, so the scene drawing keeps its own compact layout. This
// folder makes no device call: the bone overlay is drawn by the scene drawing right after each record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/matrix.h"
#include "platform/matrix_math.h"
#include "scene/drawing_limits.h"
#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {

// A vertex takes at most kMaxInfluences influences (scene/drawing_limits.h); one more makes the mesh
// unskinnable that frame.

enum class SkinResult {
  Applied,      // the record's influences were added
  NoBone,       // no frame carries the bone's name: the record was skipped
  BadVertices,  // a vertex index beyond the mesh, or an eighth influence: the mesh cannot be drawn this frame
};

// Adds the influences of one record, whose bone is `bone`, to `vertices`: the mesh's numVertices records of
// the caller's type, each with a `Vector3 position` (the mesh's own position, read), an `int32_t
// influenceCount` and a `Vector3 weightedSum` (started at zero for a fresh skinning). Each influence adds
// weight x (position transformed by the record's offset matrix, then by the bone's poseMatrix) to its
// vertex's sum, rounding to float after each product and each sum, and counts it.
//
// Returns BadVertices, leaving the influences before the fault added, when the record names a vertex outside
// the mesh or gives a vertex an eighth influence; Applied otherwise. It does not look the bone up, and it
// never reads or writes outside the mesh's vertices or the record's arrays. (A template, so that the scene
// drawing's compact records are reached at fixed offsets in the inner loop.)
template <typename Vertex>
SkinResult AccumulateSkinWeights(const stXFrame& bone, const stXMesh& mesh, Vertex* vertices,
                                 const stXSkinWeights& record) {
  // The mesh-space vertex goes into the bone's space by the offset matrix, then moves with the bone's pose.
  const Matrix combined = MatrixMultiply(record.offsetMatrix, bone.poseMatrix);
  for (int32_t k = 0; k < record.numWeights; ++k) {
    const int32_t v = record.vertexIndices[k];
    if (v < 0 || v >= mesh.numVertices) {
      return SkinResult::BadVertices;
    }
    Vertex& vertex = vertices[v];
    if (vertex.influenceCount < 0 || vertex.influenceCount >= kMaxInfluences) {
      return SkinResult::BadVertices;
    }
    const float weight = record.weights[k];
    const Vector3 p = Vec3TransformCoord(vertex.position, combined);
    const float x = weight * p.x;
    const float y = weight * p.y;
    const float z = weight * p.z;
    vertex.weightedSum.x += x;
    vertex.weightedSum.y += y;
    vertex.weightedSum.z += z;
    ++vertex.influenceCount;
  }
  return SkinResult::Applied;
}

}  // namespace quelvar
