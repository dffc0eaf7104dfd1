#include "scene/stx_animation.h"

#include <cassert>

#include "list_append.h"

namespace quelvar {
namespace {
int32_t animSetCounter = 0;
int32_t animationCounter = 0;
int32_t frameReferenceCounter = 0;
}  // namespace

stXAnimation::stXAnimation() {
  SetNumberedName(name, "NOANIMNAMESET", animationCounter);
  animationCounter = NextCounterValue(animationCounter);
  SetNumberedName(frameName, "NOSKINNAME", frameReferenceCounter);
  frameReferenceCounter = NextCounterValue(frameReferenceCounter);
}

stXAnimation::~stXAnimation() {
  delete key;
}

stXAnimSet::stXAnimSet() {
  SetNumberedName(name, "NONAME", animSetCounter);
  animSetCounter = NextCounterValue(animSetCounter);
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
