#include "prepare/face_ordering.h"

#include <utility>
#include <vector>

#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {

void SortMeshFacesByMaterial(stXMesh* mesh) {
  if (mesh == nullptr || mesh->materialList == nullptr || mesh->materialList->numFaceIndexes <= 0) {
    return;
  }
  stXMaterialList& list = *mesh->materialList;
  int32_t* index = list.faceIndexes.get();
  // The list never holds more entries than the mesh has faces after a load; bound the exchanges by both
  // anyway.
  const int32_t count = list.numFaceIndexes < mesh->numFaces ? list.numFaceIndexes : mesh->numFaces;
  // An exchange sort: pass i leaves the smallest index of positions i..count-1 at i. Equal indices are never
  // exchanged, but the sort is not stable: for 1, 1, 0 the faces come out third, second, first.
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (index[j] < index[i]) {
        std::swap(index[i], index[j]);
        std::swap(mesh->faces[i], mesh->faces[j]);
      }
    }
  }
}

void SortFacesByMaterial(stXBase* node) {
  if (node == nullptr) {
    return;
  }
  if (node->GetTypeId() == kTypeIdMesh) {
    SortMeshFacesByMaterial(static_cast<stXMesh*>(node));
    return;
  }
  if (node->GetTypeId() != kTypeIdFrame) {
    return;
  }
  // Depth-first with an explicit stack of sibling chains still to visit, so the tree's depth costs no stack.
  std::vector<stXFrame*> chains{static_cast<stXFrame*>(node)};
  while (!chains.empty()) {
    stXFrame* frame = chains.back();
    chains.pop_back();
    for (; frame != nullptr; frame = frame->next) {
      for (stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
        SortMeshFacesByMaterial(mesh);
      }
      if (frame->firstChild != nullptr) {
        chains.push_back(frame->firstChild);
      }
    }
  }
}

}  // namespace quelvar
