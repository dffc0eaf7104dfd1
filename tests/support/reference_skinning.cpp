/*
 * Computes skinned positions in two passes. ApplySkinWeights runs once per weight record, finds
 * the bone's frame and appends a weight and a transformed position to each vertex listed;
 * BlendInfluences then replaces a vertex's position with the weighted sum. Blending must wait
 * until every record is applied, because each record transforms the position that blending
 * overwrites.
 */
#include "support/reference_skinning.h"

#include <cstring>

#include "platform/matrix_math.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar::testing {

const stXFrame* FindFrameByName(const stXFrame* frame, const char* name) {
  for (const stXFrame* f = frame; f != nullptr; f = f->next) {
    if (f->firstChild != nullptr) {
      if (const stXFrame* found = FindFrameByName(f->firstChild, name)) {
        return found;
      }
    }
    if (std::strcmp(f->name, name) == 0) {
      return f;
    }
  }
  return nullptr;
}

SkinResult ApplySkinWeights(const stXFile& scene, const stXMesh& mesh, DrawVertex* vertices,
                            const stXSkinWeights& record, const stXFrame** bone) {
  const stXFrame* found = FindFrameByName(&scene.rootFrame, record.boneName);
  if (bone != nullptr) {
    *bone = found;
  }
  if (found == nullptr) {
    return SkinResult::NoBone;
  }
  // The mesh-space vertex goes into the bone's space by the offset matrix, then moves with the bone's pose.
  const Matrix combined = MatrixMultiply(record.offsetMatrix, found->poseMatrix);
  // Vertices are checked as they are reached, so after BadVertices the influences added earlier
  // from this record remain.
  for (int32_t k = 0; k < record.numWeights; ++k) {
    const int32_t v = record.vertexIndices[k];
    if (v < 0 || v >= mesh.numVertices) {
      return SkinResult::BadVertices;
    }
    DrawVertex& vertex = vertices[v];
    // The count is also the index of the next free slot, so it must be 0 before the first record.
    const int32_t slot = vertex.influenceCount;
    if (slot < 0 || slot >= kMaxInfluences) {
      return SkinResult::BadVertices;
    }
    vertex.influenceWeights[slot] = record.weights[k];
    vertex.influencePositions[slot] = Vec3TransformCoord(vertex.position, combined);
    vertex.influenceCount = slot + 1;
  }
  return SkinResult::Applied;
}

// The sum is not divided by the total weight: weights 0.5 and 0.25 at x 4 and 8 give 2 + 2 = 4.
void BlendInfluences(DrawVertex& vertex) {
  Vector3 sum;
  for (int32_t j = 0; j < vertex.influenceCount && j < kMaxInfluences; ++j) {
    const float weight = vertex.influenceWeights[j];
    const Vector3& p = vertex.influencePositions[j];
    const float x = weight * p.x;
    const float y = weight * p.y;
    const float z = weight * p.z;
    sum.x += x;
    sum.y += y;
    sum.z += z;
  }
  vertex.position = sum;
}

}  // namespace quelvar::testing
