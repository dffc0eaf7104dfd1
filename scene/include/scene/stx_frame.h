// A node of the transform hierarchy. A frame owns the frames of its firstChild list and the meshes of its
// firstMesh list; it does not own its next sibling (its parent deletes the whole chain by walking it).
// A frame is made with an empty name; the load gives it its name or a default one (scene/default_names.h).
#pragma once

#include "platform/matrix.h"
#include "scene/stx_base.h"

namespace quelvar {

class stXMesh;

class stXFrame : public stXBase {
 public:
  stXFrame();
  ~stXFrame() override;

  int32_t GetTypeId() const override { return kTypeIdFrame; }

  // Appends `child` at the end of the firstChild list, keeping file order. `child` must not be null; its own
  // next is left as it is.
  void AddChildFrame(stXFrame* child);

  // Appends `mesh` at the end of the firstMesh list, keeping file order. `mesh` must not be null.
  void AddMesh(stXMesh* mesh);

  stXFrame* next = nullptr;
  stXFrame* firstChild = nullptr;
  stXMesh* firstMesh = nullptr;
  Matrix localMatrix = Matrix::Identity();
  Matrix bindMatrix = Matrix::Identity();
  Matrix poseMatrix = Matrix::Identity();
  char name[kNameLength];

 private:
  // Last item of each list as far as this frame appended; a million siblings append in linear time. The list
  // is still walked from here to its real end, so the result is the same as walking from the head.
  stXFrame* lastChild_ = nullptr;
  stXMesh* lastMesh_ = nullptr;
};

}  // namespace quelvar
