#include "pose/pose_update.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "platform/matrix_math.h"
#include "pose/name_table.h"
#include "pose/timed_playback.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"

namespace quelvar {
namespace {

float animationTime = 0.0f;

// A tick is a tenth of a key: the float nearest 0.1, added in double precision and rounded back to float, so
// the key changes at calls 10, 20, 31, 41, ... counted from a time of 0.
constexpr float kTick = 0.1f;

}  // namespace

float AnimationTime() {
  return animationTime;
}
void SetAnimationTime(float time) {
  animationTime = time;
}

stXAnimation* FindAnimation(const stXAnimSet* set, const char* frameName) {
  if (set == nullptr) {
    return nullptr;
  }
  for (stXAnimation* animation = set->firstAnimation; animation != nullptr; animation = animation->next) {
    if (std::strcmp(animation->frameName, frameName) == 0) {
      return animation;
    }
  }
  return nullptr;
}

namespace {

// What drives each frame name in the set being played: the matrix the name's first animation (in list
// order) gives at this moment, or null when that animation gives none and its frame stays at rest. What
// FindAnimation would find, without a walk of the list for every frame.
using KeyMatrixTable = NameTable<const Matrix>;

// Fills `table` with one entry per animation of the current set; `matrixOf` gives each animation's matrix
// or null. Null when no frame takes a key.
template <typename MatrixOf>
const KeyMatrixTable* FillKeyMatrices(const stXFile& file, bool skipAnimationKeys, KeyMatrixTable& table,
                                      MatrixOf matrixOf) {
  if (file.currentAnimSet == nullptr || skipAnimationKeys) {
    return nullptr;
  }
  size_t count = 0;
  for (const stXAnimation* a = file.currentAnimSet->firstAnimation; a != nullptr; a = a->next) {
    ++count;
  }
  table.Reset(count);
  size_t index = 0;
  for (const stXAnimation* a = file.currentAnimSet->firstAnimation; a != nullptr; a = a->next, ++index) {
    table.Insert(a->frameName, matrixOf(*a, index));
  }
  return &table;
}

// The plain step's matrices: the current key of each animation long enough to have it. Kept from one update
// to the next for its memory.
const KeyMatrixTable* CurrentKeyMatrices(const stXFile& file, bool skipAnimationKeys) {
  thread_local KeyMatrixTable table;
  const int32_t key = file.currentKey;
  return FillKeyMatrices(file, skipAnimationKeys, table,
                         [key](const stXAnimation& a, size_t) -> const Matrix* {
                           // An animation whose key is missing, empty or shorter than the current key leaves
                           // its frame at rest.
                           if (a.key == nullptr || a.key->keyCount < 1 || key < 0 || key >= a.key->keyCount) {
                             return nullptr;
                           }
                           return &a.key->matrixKeys[key];
                         });
}

void UpdateChain(const stXFrame* parent, stXFrame* first, const KeyMatrixTable* keyMatrices) {
  const Matrix parentBind = parent != nullptr ? parent->bindMatrix : Matrix::Identity();
  const Matrix parentPose = parent != nullptr ? parent->poseMatrix : Matrix::Identity();
  for (stXFrame* frame = first; frame != nullptr; frame = frame->next) {
    const Matrix* local = &frame->localMatrix;
    if (keyMatrices != nullptr) {
      if (const Matrix* key = keyMatrices->Find(frame->name)) {
        local = key;
      }
    }
    frame->bindMatrix = MatrixMultiply(frame->localMatrix, parentBind);
    frame->poseMatrix = MatrixMultiply(*local, parentPose);
    if (frame->firstChild != nullptr) {
      UpdateChain(frame, frame->firstChild, keyMatrices);
    }
  }
}

}  // namespace

void UpdatePose(stXFile* file, bool skipAnimationKeys) {
  if (file == nullptr) {
    return;
  }
  if (PlayedAnimSet(file) != nullptr) {
    // The first animation of the set alone bounds the key.
    const stXAnimation* first = file->currentAnimSet->firstAnimation;
    if (first != nullptr && first->key != nullptr) {
      animationTime = static_cast<float>(static_cast<double>(animationTime) + static_cast<double>(kTick));
      file->currentKey = static_cast<int32_t>(animationTime);
      if (file->currentKey >= first->key->keyCount) {
        file->currentKey = 0;
        animationTime = 0.0f;
      }
    }
  }
  UpdateFrameMatrices(file, nullptr, &file->rootFrame, skipAnimationKeys);
}

void UpdateFrameMatrices(stXFile* file, const stXFrame* parent, stXFrame* first, bool skipAnimationKeys) {
  if (file == nullptr || first == nullptr) {
    return;
  }
  UpdateChain(parent, first, CurrentKeyMatrices(*file, skipAnimationKeys));
}

stXAnimSet* PlayedAnimSet(stXFile* file) {
  if (file->currentAnimSet == nullptr) {
    file->currentAnimSet = file->firstAnimSet;
  }
  return file->currentAnimSet;
}

void StartAnimationSet(stXFile* file, stXAnimSet* set) {
  if (file == nullptr || set == nullptr) {
    return;
  }
  file->currentAnimSet = set;
  file->currentKey = 0;
  animationTime = 0.0f;
}

stXAnimSet* FindAnimationSet(const stXFile& file, const std::string& nameOrNumber) {
  for (stXAnimSet* set = file.firstAnimSet; set != nullptr; set = set->next) {
    if (nameOrNumber == set->name) {
      return set;
    }
  }
  if (nameOrNumber.empty() ||
      !std::all_of(nameOrNumber.begin(), nameOrNumber.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return nullptr;
  }
  size_t number = 0;
  const auto result = std::from_chars(nameOrNumber.data(), nameOrNumber.data() + nameOrNumber.size(), number);
  if (result.ec != std::errc()) {
    return nullptr;
  }
  stXAnimSet* set = file.firstAnimSet;
  for (size_t i = 0; set != nullptr && i < number; ++i) {
    set = set->next;
  }
  return set;
}

double UpdatePoseTimed(stXFile* file, double ticks, double seconds, bool skipAnimationKeys) {
  if (file == nullptr) {
    return ticks;
  }
  const stXAnimSet* set = PlayedAnimSet(file);
  if (set == nullptr) {
    UpdateFrameMatrices(file, nullptr, &file->rootFrame, skipAnimationKeys);
    return ticks;
  }
  const double cycle = AnimationSetCycle(*set, TicksPerSecondOf(*file));
  ticks = AdvanceTicks(ticks, seconds, TicksPerSecondOf(*file), cycle);

  // Every animation sampled once, in list order, into memory kept from one update to the next.
  thread_local std::vector<Matrix> sampled;
  thread_local std::vector<uint8_t> hasSample;
  size_t count = 0;
  for (const stXAnimation* a = set->firstAnimation; a != nullptr; a = a->next) {
    ++count;
  }
  sampled.resize(count);
  hasSample.assign(count, 0);
  size_t index = 0;
  for (const stXAnimation* a = set->firstAnimation; a != nullptr; a = a->next, ++index) {
    int32_t key = 0;
    if (a->key != nullptr && SampleAnimationKey(*a->key, ticks, cycle, sampled[index], &key)) {
      hasSample[index] = 1;
      if (a == set->firstAnimation) {
        file->currentKey = key;
      }
    }
  }
  thread_local KeyMatrixTable table;
  const KeyMatrixTable* keyMatrices =
      FillKeyMatrices(*file, skipAnimationKeys, table, [](const stXAnimation&, size_t i) -> const Matrix* {
        return hasSample[i] != 0 ? &sampled[i] : nullptr;
      });
  UpdateChain(nullptr, &file->rootFrame, keyMatrices);
  return ticks;
}

}  // namespace quelvar
