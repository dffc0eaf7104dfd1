// The animated bones of the benchmarks' skinned scenes: bone frames named Bone00, Bone01, ..., each with an
// animation of matrix keys in the scene's animation set.
#pragma once

#include <memory>

#include "scene/stx_animation.h"
#include "scene/stx_base.h"

namespace quelvar::bench {

// The name of bone `b` (0 to 99): "Bone" and two digits.
struct BoneName {
  explicit BoneName(int b)
      : text{'B', 'o', 'n', 'e', static_cast<char>('0' + b / 10), static_cast<char>('0' + b % 10)} {}
  char text[8];
};

// Adds to `set` an animation of frame `frameName` with `keys` matrix keys, key k being `keyMatrix(k)`.
template <typename KeyMatrix>
void AddBoneAnimation(stXAnimSet* set, const char* frameName, int keys, KeyMatrix keyMatrix) {
  auto* animation = new stXAnimation;
  SetName(animation->frameName, frameName);
  animation->key = new stXAnimationKey;
  animation->key->keyCount = keys;
  animation->key->matrixKeys = std::make_unique<Matrix[]>(static_cast<size_t>(keys));
  for (int k = 0; k < keys; ++k) {
    animation->key->matrixKeys[k] = keyMatrix(k);
  }
  set->AddAnimation(animation);
}

}  // namespace quelvar::bench
