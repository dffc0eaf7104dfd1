#include "scene/stx_frame.h"

#include <cassert>

#include "list_append.h"
#include "scene/stx_mesh.h"

namespace quelvar {

stXFrame::stXFrame() {
  SetName(name, "");
}

stXFrame::~stXFrame() {
  // Children first, in list order; each child frees its own subtree. The walk along siblings is a loop, so a
  // chain of any length costs no stack; the depth of recursion is the depth of the tree, which the parser
  // bounds.
  DeleteList(firstChild);
  DeleteList(firstMesh);
}

void stXFrame::AddChildFrame(stXFrame* child) {
  assert(child != nullptr);
  AppendToList(firstChild, lastChild_, child);
}

void stXFrame::AddMesh(stXMesh* mesh) {
  assert(mesh != nullptr);
  AppendToList(firstMesh, lastMesh_, mesh);
}

}  // namespace quelvar
