#include "scene/stx_mesh.h"

#include <cassert>

#include "list_append.h"

namespace quelvar {

stXSkinWeights::stXSkinWeights() {
  SetName(boneName, "NONAMESET");
}

stXMesh::~stXMesh() {
  // The arrays go in a fixed order: vertices, faces, the material list, texture coordinates, skin weights.
  vertices.reset();
  faces.reset();
  materialList.reset();
  texCoords.reset();
  DeleteList(skinWeights);
}

void stXMesh::AddSkinWeights(stXSkinWeights* record) {
  assert(record != nullptr);
  AppendToList(skinWeights, lastSkinWeights_, record);
}

}  // namespace quelvar
