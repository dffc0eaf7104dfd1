#include "scene/stx_animation.h"

#include <cassert>

#include "list_append.h"

namespace quelvar {

stXAnimation::stXAnimation() {
  SetName(name, "");
  SetName(frameName, "");
}

stXAnimation::~stXAnimation() {
  delete key;
}

stXAnimSet::stXAnimSet() {
  SetName(name, "");
}

stXAnimSet::~stXAnimSet() {
  // The successor goes first. Each successor is detached from its own successor before it is deleted, so the
  // chain is freed by this loop and never by recursion.
  stXAnimSet* following = next;
  next = nullptr;
  while (following != nullptr) {
    stXAnimSet* after = following->next;
    following->next = nullptr;
    delete following;
    following = after;
  }
  DeleteList(firstAnimation);
}

void stXAnimSet::AppendAnimSet(stXAnimSet* set) {
  assert(set != nullptr);
  LinkAtEnd(this, lastInChain_, set);
}

void stXAnimSet::AddAnimation(stXAnimation* animation) {
  assert(animation != nullptr);
  AppendToList(firstAnimation, lastAnimation_, animation);
}

}  // namespace quelvar
