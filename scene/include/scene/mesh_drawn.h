// Whether the scene drawing draws a mesh, and why not: the one answer that the drawing acts on and that the
// check at the end of every load reports ("will not be drawn: ..."). A mesh whose records disagree is not
// drawn; nothing of it is read outside its arrays. The answer also names where the drawing stops, since the
// drawing makes some of its calls before it reaches the fault (MeshDrawn's comments say which).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "scene/drawing_limits.h"
#include "scene/name_table.h"
#include "scene/stx_mesh.h"

namespace quelvar {

class stXFile;
class stXFrame;
class stXMaterial;

// What the drawing looks records up by: the scene's frames by name (the bones of skin records) and its
// materials by number. Points into the scene: build it again after every load and after any change to the
// frame tree, frame names or material list.
class SceneLookup {
 public:
  // Fills the tables from `scene`, keeping the memory of earlier builds: both, or one of them (a caller that
  // meets no skin record has no use for the bones of a scene of many frames).
  void Build(const stXFile& scene) {
    BuildBones(scene);
    BuildMaterials(scene);
  }
  void BuildBones(const stXFile& scene);
  void BuildMaterials(const stXFile& scene);

  // The frame named exactly `name` that comes first in drawing order (a frame's children before the frame,
  // its subtree before its later siblings; scene/frame_walk.h); null for none or before the first Build.
  const stXFrame* FindBone(const char* name) const { return bones_.Find(name); }

  // The first material of the scene's list numbered `index`; null for none. Materials are numbered with their
  // position on the list, so a number beyond the list's length has none.
  const stXMaterial* FindMaterial(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < materials_.size() ? materials_[index] : nullptr;
  }

  // The highest face material number drawn (MaxDrawnMaterialNumber of the scene's reading and materials).
  int32_t MaxMaterialNumber() const { return maxMaterialNumber_; }

 private:
  NameTable<const stXFrame> bones_;
  std::vector<const stXMaterial*> materials_;  // by number; null where no material carries the number
  int32_t maxMaterialNumber_ = kMaxDrawnMaterialNumber;
};

// Why the drawing does not draw a mesh, in the order the drawing meets the faults.
enum class MeshFault {
  None,                  // drawn, or without vertices or without faces, nothing to draw
  MissingArrays,         // counts of vertices and faces without the arrays
  TexCoordsMismatch,     // texture coordinates for another number of vertices
  NormalsMismatch,       // normals for another number of faces
  FaceVertexOutside,     // `face` names `vertex`, not one of the mesh's
  SkinVertexOutside,     // `skinRecord` names `vertex`, not one of the mesh's
  TooManyInfluences,     // `skinRecord` gives `vertex` an influence past kMaxInfluences
  MaterialListMismatch,  // the material list gives another number of faces a material number
  MaterialNotDrawn,      // `face` names `material`, past the highest number drawn (or below 0)
  MaterialUndefined,     // `face` names `material`, which no material of the scene carries
};

// The answer for one mesh. The drawing stops at the fault as follows: with MissingArrays before any call;
// with a mismatch of texture coordinates or normals after the world transform is set; with FaceVertexOutside
// before the skinning when the mesh has normals, and after the normal overlay otherwise (the skin faults
// come first then); with a skin fault after the bone overlay of `skinRecord` and the records before it; with
// MaterialListMismatch before the faces; at a material fault after the runs of faces that end before `face`
// (for MaterialNotDrawn, the run that `face` would continue is not drawn).
struct MeshDrawn {
  MeshFault fault = MeshFault::None;
  int32_t face = -1;                           // the face at fault
  int32_t vertex = -1;                         // the vertex at fault
  int32_t material = -1;                       // the material number at fault
  const stXSkinWeights* skinRecord = nullptr;  // the skin record at fault

  bool Drawn() const { return fault == MeshFault::None; }
};

// The checks the answer is made of, each a named rule.
// A mesh without vertices or without faces has nothing to draw (and is not refused).
inline bool HasVerticesAndFaces(const stXMesh& mesh) {
  return mesh.numVertices > 0 && mesh.numFaces > 0;
}

// The vertex and face arrays the counts promise are there.
inline bool HasVertexAndFaceArrays(const stXMesh& mesh) {
  return mesh.vertices != nullptr && mesh.faces != nullptr;
}

// Texture coordinates, when there are any, come one per vertex.
inline bool TexCoordsFitVertices(const stXMesh& mesh) {
  return mesh.numTexCoords < 1 || (mesh.numTexCoords == mesh.numVertices && mesh.texCoords != nullptr);
}

// Corner normals, when there are any, come for every face.
inline bool NormalsFitFaces(const stXMesh& mesh) {
  return mesh.numFaceNormals < 1 || mesh.numFaceNormals == mesh.numFaces;
}

// A material list gives every face a material number.
inline bool MaterialListFitsFaces(const stXMaterialList& list, const stXMesh& mesh) {
  return list.numFaceIndexes == mesh.numFaces && list.faceIndexes != nullptr;
}

// A face material number the drawing draws: from 0 to the scene's highest (SceneLookup::MaxMaterialNumber).
inline bool IsDrawableMaterialNumber(int32_t number, int32_t maxMaterialNumber) {
  return number >= 0 && number <= maxMaterialNumber;
}

// A position the drawing can place: no coordinate infinite or NaN.
inline bool IsFinitePosition(const Vector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Whether face `k` of `mesh` (whose corners name its vertices) is drawn: a face with a corner at a position
// that is not finite is left out of the drawing, the rest of the mesh drawn.
inline bool FaceCornersAreFinite(const stXMesh& mesh, int32_t k) {
  const int32_t* corners = mesh.faces[k].vertexIndex;
  return IsFinitePosition(mesh.vertices[corners[0]]) && IsFinitePosition(mesh.vertices[corners[1]]) &&
         IsFinitePosition(mesh.vertices[corners[2]]);
}

// A normal the drawing can light with: finite and not zero (the extended reading marks a normal that is not
// finite by zeroing it, and a zero normal lights nothing either).
inline bool IsUsableNormal(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
         (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f);
}

// Whether Studio draws the mesh from a copy with normals made from its faces: it has no normals, or one of
// its corner normals is not usable (IsUsableNormal).
bool NeedsMadeNormals(const stXMesh& mesh);

// The crease angle of made normals: faces meeting at a wider angle than this keep an edge between them.
inline constexpr float kCreaseAngleDegrees = 60.0f;

// Where the skin-weight records of `mesh` stop fitting it: the first record whose bone `lookup` finds that
// names a vertex outside the mesh (SkinVertexOutside) or gives a vertex one influence more than
// kMaxInfluences (TooManyInfluences), in list order; records whose bone is missing are passed over. Fills
// `influenceCounts` with each vertex's number of influences (numVertices entries) as far as the records were
// read.
MeshDrawn CheckSkinWeights(const stXMesh& mesh, const SceneLookup& lookup,
                           std::vector<uint8_t>& influenceCounts);

// Whether the drawing draws `mesh`, and if not, its first fault in the order the drawing meets them.
// `influenceCounts` is working memory.
MeshDrawn WhetherMeshIsDrawn(const stXMesh& mesh, const SceneLookup& lookup,
                             std::vector<uint8_t>& influenceCounts);
MeshDrawn WhetherMeshIsDrawn(const stXMesh& mesh, const SceneLookup& lookup);

}  // namespace quelvar
