// Animation records: the file's chain of animation sets, each with its animations in file order, each
// animation naming the frame it drives and owning one key record of 4x4 matrix keys.
//
// Ownership: the file deletes its first set and each set owns the one after it, so deleting a set deletes the
// rest of the chain (iteratively: a chain of a million sets costs no stack). A set owns its animations, an
// animation its key.
//
// Sets and animations are made with empty names; the load gives them theirs or default ones
// (scene/default_names.h).
#pragma once

#include <memory>

#include "platform/matrix.h"
#include "scene/stx_base.h"

namespace quelvar {

class stXAnimationKey : public stXBase {
 public:
  stXAnimationKey() = default;
  ~stXAnimationKey() override = default;

  int32_t GetTypeId() const override { return kTypeIdAnimationKey; }

  int32_t keyCount = 0;
  std::unique_ptr<Matrix[]> matrixKeys;  // keyCount matrices, key k at position k
  // The time of each key, in the file's ticks (see stXFile::ticksPerSecond): keyCount times, key k at
  // position k. Null when a time of the file was not a whole number the exact reading could take as written.
  // Timed playback spaces the keys evenly when they have no times.
  std::unique_ptr<int32_t[]> keyTimes;
};

struct stXAnimation {
  stXAnimation();
  stXAnimation(const stXAnimation&) = delete;
  stXAnimation& operator=(const stXAnimation&) = delete;
  ~stXAnimation();

  stXAnimation* next = nullptr;
  char name[kNameLength];
  char frameName[kNameLength];
  stXAnimationKey* key = nullptr;  // owned
};

class stXAnimSet : public stXBase {
 public:
  stXAnimSet();
  ~stXAnimSet() override;

  int32_t GetTypeId() const override { return kTypeIdAnimSet; }

  // Appends `set` at the end of the chain that continues from this set. `set` must not be null; its own next
  // is left as it is.
  void AppendAnimSet(stXAnimSet* set);

  // Appends `animation` at the end of firstAnimation's list, keeping file order.
  void AddAnimation(stXAnimation* animation);

  stXAnimSet* next = nullptr;  // owned
  char name[kNameLength];
  stXAnimation* firstAnimation = nullptr;

 private:
  stXAnimSet* lastInChain_ = nullptr;
  stXAnimation* lastAnimation_ = nullptr;
};

}  // namespace quelvar
