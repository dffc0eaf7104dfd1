/*
 * Finds out ahead of drawing whether a mesh can be drawn, and reports the first fault with its
 * place. The lookup's bone and material tables must be built from the scene first, because the
 * skin and material checks read them. The checks run in the order the drawing meets the data, so
 * the fault reported depends on that order.
 */
#include "scene/mesh_drawn.h"

#include "scene/frame_walk.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"

namespace quelvar {

void SceneLookup::BuildBones(const stXFile& scene) {
  size_t frames = 0;
  // A first walk only counts, so the table gets its size before the second walk fills it.
  WalkFramesInDrawingOrder(&scene.rootFrame, [&frames](const stXFrame&) { ++frames; });
  bones_.Reset(frames);
  // In drawing order, so the table keeps the frame of each name that comes first in it.
  WalkFramesInDrawingOrder(&scene.rootFrame, [this](const stXFrame& f) { bones_.Insert(f.name, &f); });
}

void SceneLookup::BuildMaterials(const stXFile& scene) {
  maxMaterialNumber_ = MaxDrawnMaterialNumber(scene.extendedReading, scene.MaterialCount());
  materials_.assign(static_cast<size_t>(scene.MaterialCount()), nullptr);
  // Files each material under its own index, not its place in the list. An index out of range is
  // passed over, the first of two equal indices wins, and an unclaimed slot stays null.
  for (const stXMaterial* material = scene.firstMaterial; material != nullptr; material = material->next) {
    const int32_t index = material->index;
    if (index >= 0 && static_cast<size_t>(index) < materials_.size() && materials_[index] == nullptr) {
      materials_[index] = material;
    }
  }
}

bool NeedsMadeNormals(const stXMesh& mesh) {
  if (mesh.numFaceNormals < 1) {
    return true;
  }
  // Bounded by both counts, since either may be the smaller. One unusable corner is enough for the
  // whole mesh.
  for (int32_t k = 0; k < mesh.numFaceNormals && k < mesh.numFaces; ++k) {
    for (const Vector3& n : mesh.faces[k].normal) {
      if (!IsUsableNormal(n)) {
        return true;
      }
    }
  }
  return false;
}

MeshDrawn CheckSkinWeights(const stXMesh& mesh, const SceneLookup& lookup,
                           std::vector<uint8_t>& influenceCounts) {
  const int32_t numVertices = mesh.numVertices;
  influenceCounts.assign(static_cast<size_t>(numVertices > 0 ? numVertices : 0), 0);
  MeshDrawn drawn;
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    if (lookup.FindBone(record->boneName) == nullptr) {
      continue;  // skipped: the vertices it names stay with the mesh's frame
    }
    for (int32_t k = 0; k < record->numWeights; ++k) {
      const int32_t v = record->vertexIndices[k];
      // The range test comes first because `v` then indexes the counts. The limit is tested before
      // counting: with a limit of 7, the eighth weight on a vertex is the fault, even if a bone
      // names that vertex twice.
      if (v < 0 || v >= numVertices || influenceCounts[static_cast<size_t>(v)] >= kMaxInfluences) {
        drawn.fault = v < 0 || v >= numVertices ? MeshFault::SkinVertexOutside : MeshFault::TooManyInfluences;
        drawn.vertex = v;
        drawn.skinRecord = record;
        return drawn;
      }
      ++influenceCounts[static_cast<size_t>(v)];
    }
  }
  return drawn;
}

MeshDrawn WhetherMeshIsDrawn(const stXMesh& mesh, const SceneLookup& lookup,
                             std::vector<uint8_t>& influenceCounts) {
  MeshDrawn drawn;
  const auto refused = [&drawn](MeshFault fault) {
    drawn.fault = fault;
    return drawn;
  };
  const int32_t numVertices = mesh.numVertices;
  const int32_t numFaces = mesh.numFaces;
  // A mesh without vertices or faces is no fault.
  if (!HasVerticesAndFaces(mesh)) {
    return drawn;
  }
  if (!HasVertexAndFaceArrays(mesh)) {
    return refused(MeshFault::MissingArrays);
  }
  if (!TexCoordsFitVertices(mesh)) {
    return refused(MeshFault::TexCoordsMismatch);
  }
  if (!NormalsFitFaces(mesh)) {
    return refused(MeshFault::NormalsMismatch);
  }
  // Only noted here, not returned: without normals, a skin fault takes precedence over it.
  MeshDrawn outside;
  for (int32_t k = 0; k < numFaces && outside.Drawn(); ++k) {
    for (const int32_t v : mesh.faces[k].vertexIndex) {
      if (v < 0 || v >= numVertices) {
        outside = {MeshFault::FaceVertexOutside, k, v, -1, nullptr};
        break;
      }
    }
  }
  // With normals, the drawing reads the corners before it skins; without, after.
  if (!outside.Drawn() && mesh.numFaceNormals >= 1) {
    return outside;
  }
  if (mesh.skinWeights != nullptr) {
    if (const MeshDrawn skin = CheckSkinWeights(mesh, lookup, influenceCounts); !skin.Drawn()) {
      return skin;
    }
  }
  if (!outside.Drawn()) {
    return outside;
  }
  if (mesh.materialList == nullptr) {
    return drawn;
  }
  const stXMaterialList& list = *mesh.materialList;
  if (!MaterialListFitsFaces(list, mesh)) {
    return refused(MeshFault::MaterialListMismatch);
  }
  const int32_t maxMaterialNumber = lookup.MaxMaterialNumber();
  for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
    const int32_t m = list.faceIndexes[k];
    const bool drawable = IsDrawableMaterialNumber(m, maxMaterialNumber);
    // A number too high is told apart from one without a material: with a maximum of 999, 1000
    // gives MaterialNotDrawn, while an unclaimed 5 gives MaterialUndefined.
    if (!drawable || lookup.FindMaterial(m) == nullptr) {
      // Set before `refused`, which returns a copy.
      drawn.face = k;
      drawn.material = m;
      return refused(drawable ? MeshFault::MaterialUndefined : MeshFault::MaterialNotDrawn);
    }
  }
  return drawn;
}

MeshDrawn WhetherMeshIsDrawn(const stXMesh& mesh, const SceneLookup& lookup) {
  std::vector<uint8_t> influenceCounts;
  return WhetherMeshIsDrawn(mesh, lookup, influenceCounts);
}

}  // namespace quelvar
