/*
 * Adds one bone's weighted share to the running position sums of the vertices its record lists.
 * Sums and influence counts carry over from call to call, so both must start at zero before a
 * mesh's first record.
 */
#include "pose/skinning.h"

#include <type_traits>

#include "platform/matrix_math.h"
#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// `stride` counts bytes, hence the step through a byte pointer: with a stride of 32, vertex 3's
// field lies 96 bytes after vertex 0's.
template <typename Field>
Field& FieldOf(Field* first, size_t stride, int32_t vertex) {
  using Byte = std::conditional_t<std::is_const_v<Field>, const unsigned char, unsigned char>;
  return *reinterpret_cast<Field*>(reinterpret_cast<Byte*>(first) + static_cast<size_t>(vertex) * stride);
}

}  // namespace

// Stops at the first bad entry; the shares of entries before it stay added.
SkinResult AccumulateSkinWeights(const stXFrame& bone, const stXMesh& mesh, const SkinTargets& targets,
                                 const stXSkinWeights& record) {
  // The mesh-space vertex goes into the bone's space by the offset matrix, then moves with the bone's pose.
  const Matrix combined = MatrixMultiply(record.offsetMatrix, bone.poseMatrix);
  for (int32_t k = 0; k < record.numWeights; ++k) {
    const int32_t v = record.vertexIndices[k];
    if (v < 0 || v >= mesh.numVertices) {
      return SkinResult::BadVertices;
    }
    int32_t& influenceCount = FieldOf(targets.influenceCount, targets.stride, v);
    // Checked before the sum is touched, so a refused influence changes neither sum nor count.
    if (influenceCount < 0 || influenceCount >= kMaxInfluences) {
      return SkinResult::BadVertices;
    }
    const float weight = record.weights[k];
    const Vector3 p = Vec3TransformCoord(FieldOf(targets.position, targets.stride, v), combined);
    const float x = weight * p.x;
    const float y = weight * p.y;
    const float z = weight * p.z;
    Vector3& sum = FieldOf(targets.weightedSum, targets.stride, v);
    sum.x += x;
    sum.y += y;
    sum.z += z;
    ++influenceCount;
  }
  return SkinResult::Applied;
}

}  // namespace quelvar
