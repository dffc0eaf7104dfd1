// The two walks of a frame tree. Both start at a frame, take the frames after it in its chain and every
// subtree below them, and keep the frames still to come on a stack of their own instead of the call stack,
// so a tree as deep as the load allows is walked without running out of it.
//
// - In drawing order (WalkFramesInDrawingOrder): a frame after everything below it, the frames of a chain in
//   their order. The scene drawing draws its meshes in this order, the search of a bone by name finds the
//   first frame of a name in it, and what the load says of the meshes follows it.
// - Parents first (WalkFramesParentsFirst): a frame before everything below it, with its parent; what needs
//   the parent's result first (the pose update, the skeleton drawn joint by joint) walks so.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {

namespace frame_walk_detail {

// A stack that holds its first entries in place, so a walk of a tree of ordinary depth allocates nothing.
template <typename Entry>
class Stack {
 public:
  bool Empty() const { return size_ == 0; }
  void Push(const Entry& entry) {
    if (size_ < kInPlace) {
      inPlace_[size_] = entry;
    } else {
      more_.push_back(entry);
    }
    ++size_;
  }
  Entry Pop() {
    --size_;
    if (size_ < kInPlace) {
      return inPlace_[size_];
    }
    const Entry entry = more_.back();
    more_.pop_back();
    return entry;
  }

 private:
  static constexpr size_t kInPlace = 64;
  Entry inPlace_[kInPlace];
  std::vector<Entry> more_;
  size_t size_ = 0;
};

// Calls `visit` with the arguments and tells whether the walk stops there: a visitor returning bool stops
// the walk by returning true, one returning nothing never does.
template <typename Visit, typename... Args>
bool VisitStops(Visit& visit, Args&... args) {
  if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Args&...>, bool>) {
    return visit(args...);
  } else {
    visit(args...);
    return false;
  }
}

}  // namespace frame_walk_detail

// Visits `first`, the frames after it in its chain and everything below them in drawing order: each frame's
// children (and theirs) before the frame, a frame and all below it before its next sibling. `visit(frame)`
// takes a Frame& (Frame is stXFrame or const stXFrame); when it returns bool, true ends the walk there, and
// the walk returns whether it was ended so.
template <typename Frame, typename Visit>
bool WalkFramesInDrawingOrder(Frame* first, Visit&& visit) {
  frame_walk_detail::Stack<Frame*> below;  // the frames whose children are being walked
  Frame* f = first;
  for (;;) {
    for (; f != nullptr; f = f->firstChild) {
      below.Push(f);
    }
    if (below.Empty()) {
      return false;
    }
    Frame* done = below.Pop();
    if (frame_walk_detail::VisitStops(visit, *done)) {
      return true;
    }
    f = done->next;
  }
}

// Visits every mesh of the frames WalkFramesInDrawingOrder visits, in that order, each frame's in list
// order: `visit(frame, mesh)` takes a Frame& and a Mesh& (const stXMesh for a const stXFrame).
template <typename Frame, typename Visit>
void WalkMeshesInDrawingOrder(Frame* first, Visit&& visit) {
  using Mesh = std::conditional_t<std::is_const_v<Frame>, const stXMesh, stXMesh>;
  WalkFramesInDrawingOrder(first, [&visit](Frame& frame) {
    for (Mesh* mesh = frame.firstMesh; mesh != nullptr; mesh = mesh->next) {
      visit(frame, *mesh);
    }
  });
}

// Visits `first`, the frames after it in its chain and everything below them parents first: a frame, then
// its children (and theirs), then its next sibling. `visit(frame, parent)` takes a Frame& and a const
// Frame*, the frame's parent, or `parent` for the frames of the chain of `first` (null for none).
template <typename Frame, typename Visit>
void WalkFramesParentsFirst(Frame* first, const std::type_identity_t<Frame>* parent, Visit&& visit) {
  struct Pending {
    Frame* frame;
    const Frame* parent;
  };
  frame_walk_detail::Stack<Pending> later;  // the next siblings of the frames whose children are walked
  Pending at{first, parent};
  for (;;) {
    while (at.frame != nullptr) {
      visit(*at.frame, at.parent);
      if (at.frame->firstChild == nullptr) {
        at.frame = at.frame->next;
        continue;
      }
      if (at.frame->next != nullptr) {
        later.Push({at.frame->next, at.parent});
      }
      at = {at.frame->firstChild, at.frame};
    }
    if (later.Empty()) {
      return;
    }
    at = later.Pop();
  }
}

}  // namespace quelvar
