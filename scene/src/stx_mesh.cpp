#include "scene/stx_mesh.h"

#include <cassert>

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
  for (stXSkinWeights* record = skinWeights; record != nullptr;) {
    stXSkinWeights* following = record->next;
    delete record;
    record = following;
  }
  skinWeights = nullptr;
}

void stXMesh::AddSkinWeights(stXSkinWeights* record) {
  assert(record != nullptr);
  if (skinWeights == nullptr) {
    skinWeights = record;
  } else {
    stXSkinWeights* last = lastSkinWeights_ != nullptr ? lastSkinWeights_ : skinWeights;
    while (last->next != nullptr) {
      last = last->next;
    }
    last->next = record;
  }
  lastSkinWeights_ = record;
}

}  // namespace quelvar
