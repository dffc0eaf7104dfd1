// The checks the scene drawing makes of a mesh's records before it relies on them. A mesh that fails one is
// not drawn that frame (from the point where the check stands: calls made before it stay made), so nothing
// is read outside the mesh's arrays. Each check is one named function, so what the drawing refuses can be
// found, and its limits are named here.
#pragma once

#include <cstdint>

#include "scene/stx_mesh.h"

namespace quelvar {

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

// A face material number the drawing draws: from 0 to `maxMaterialNumber` (DrawTables::MaxMaterialNumber,
// from scene/drawing_limits.h, the limits the load's check names beforehand).
inline bool IsDrawableMaterialNumber(int32_t number, int32_t maxMaterialNumber) {
  return number >= 0 && number <= maxMaterialNumber;
}

}  // namespace quelvar
