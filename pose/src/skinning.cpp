#include "pose/skinning.h"

#include "platform/matrix_math.h"
#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {

void BuildMeshSkin(const SceneLookup& lookup, const stXMesh& mesh, MeshSkin& skin,
                   std::vector<int32_t>& work) {
  skin.records.clear();
  skin.badRecord = -1;
  skin.influenceCounts.clear();
  skin.influences.clear();
  if (mesh.skinWeights == nullptr) {
    return;
  }
  // The influences of each vertex counted first; the first record that does not fit the mesh ends the
  // skinning there.
  const MeshDrawn fit = CheckSkinWeights(mesh, lookup, skin.influenceCounts);
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    const stXFrame* bone = lookup.FindBone(record->boneName);
    if (bone == nullptr) {
      continue;  // skipped, so its influences count for nothing
    }
    skin.records.push_back({record, bone});
    if (record == fit.skinRecord) {
      skin.badRecord = static_cast<int32_t>(skin.records.size() - 1);
      return;  // the mesh is not skinned: its influences are never read
    }
  }
  // Then placed: each vertex's first influence after those of the vertices before it.
  const size_t n = skin.influenceCounts.size();
  work.resize(n);
  uint32_t placed = 0;
  for (size_t v = 0; v < n; ++v) {
    work[v] = static_cast<int32_t>(placed);
    placed += skin.influenceCounts[v];
  }
  skin.influences.resize(placed);
  for (size_t slot = 0; slot < skin.records.size(); ++slot) {
    const stXSkinWeights& record = *skin.records[slot].record;
    for (int32_t k = 0; k < record.numWeights; ++k) {
      const auto v = static_cast<size_t>(record.vertexIndices[k]);
      skin.influences[static_cast<size_t>(work[v]++)] = {static_cast<uint32_t>(slot), record.weights[k]};
    }
  }
}

void ComputeSkinMatrices(const MeshSkin& skin, Matrix* combined) {
  for (size_t slot = 0; slot < skin.records.size(); ++slot) {
    const MeshSkin::Record& record = skin.records[slot];
    // The mesh-space vertex goes into the bone's space by the offset matrix, then moves with the bone's pose.
    combined[slot] = MatrixMultiply(record.record->offsetMatrix, record.bone->poseMatrix);
  }
}

bool AllAffine(const Matrix* combined, size_t count) {
  for (size_t slot = 0; slot < count; ++slot) {
    const float(&m)[4][4] = combined[slot].m;
    if (m[0][3] != 0.0f || m[1][3] != 0.0f || m[2][3] != 0.0f || m[3][3] != 1.0f) {
      return false;
    }
  }
  return true;
}

}  // namespace quelvar
