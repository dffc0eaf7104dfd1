#include "pose/pose_update.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/matrix_math.h"
#include "pose/timed_playback.h"
#include "scene/frame_walk.h"
#include "scene/name_table.h"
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

void FillAnimationTable(const stXAnimSet& set, NameTable<stXAnimation>& table) {
  size_t count = 0;
  for (const stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
    ++count;
  }
  table.Reset(count);
  for (stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
    table.Insert(a->frameName, a);
  }
}

// The tables for the set played: rebuilt when they were built from another one (a new load, a set chosen).
void RefreshPoseTables(const stXFile& file, PoseTables& tables) {
  if (tables.animationSet != file.currentAnimSet) {
    BuildPoseTables(file, tables);
  }
}

// Walks the chain from `first` and every subtree below it. `matrixOf(animation, storage)` gives the matrix an
// animated frame takes at this moment (possibly written into `storage`), or null when its animation gives
// none and the frame stays at rest; without `animations` no frame takes a key.
template <typename MatrixOf>
void UpdateChain(const stXFrame* parent, stXFrame* first, const NameTable<stXAnimation>* animations,
                 const MatrixOf& matrixOf) {
  const Matrix identity = Matrix::Identity();
  WalkFramesParentsFirst(first, parent, [&](stXFrame& frame, const stXFrame* above) {
    const Matrix* local = &frame.localMatrix;
    Matrix sampled;
    if (animations != nullptr) {
      if (const stXAnimation* animation = animations->Find(frame.name)) {
        if (const Matrix* key = matrixOf(*animation, sampled)) {
          local = key;
        }
      }
    }
    frame.bindMatrix = MatrixMultiply(frame.localMatrix, above != nullptr ? above->bindMatrix : identity);
    frame.poseMatrix = MatrixMultiply(*local, above != nullptr ? above->poseMatrix : identity);
  });
}

// The plain step's matrices: the current key of each animation long enough to have it.
void UpdateChainAtCurrentKey(const stXFile& file, const stXFrame* parent, stXFrame* first,
                             const NameTable<stXAnimation>* animations) {
  const int32_t key = file.currentKey;
  UpdateChain(parent, first, animations, [key](const stXAnimation& a, Matrix&) -> const Matrix* {
    // An animation whose key is missing, empty or shorter than the current key leaves its frame at rest.
    if (a.key == nullptr || a.key->keyCount < 1 || key < 0 || key >= a.key->keyCount) {
      return nullptr;
    }
    return &a.key->matrixKeys[key];
  });
}

}  // namespace

void BuildPoseTables(const stXFile& file, PoseTables& tables) {
  const stXAnimSet* set = file.currentAnimSet != nullptr ? file.currentAnimSet : file.firstAnimSet;
  tables.animationSet = set;
  if (set != nullptr) {
    FillAnimationTable(*set, tables.animations);
  } else {
    tables.animations.Reset(0);
  }
}

void UpdatePose(stXFile* file, bool skipAnimationKeys, PoseTables& tables) {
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
  if (file->currentAnimSet == nullptr || skipAnimationKeys) {
    UpdateChainAtCurrentKey(*file, nullptr, &file->rootFrame, nullptr);  // no frame takes a key
    return;
  }
  RefreshPoseTables(*file, tables);
  UpdateChainAtCurrentKey(*file, nullptr, &file->rootFrame, &tables.animations);
}

void UpdatePose(stXFile* file, bool skipAnimationKeys) {
  PoseTables tables;
  UpdatePose(file, skipAnimationKeys, tables);
}

void UpdateFrameMatrices(stXFile* file, const stXFrame* parent, stXFrame* first, bool skipAnimationKeys) {
  if (file == nullptr || first == nullptr) {
    return;
  }
  if (file->currentAnimSet == nullptr || skipAnimationKeys) {
    UpdateChainAtCurrentKey(*file, parent, first, nullptr);
    return;
  }
  NameTable<stXAnimation> animations;
  FillAnimationTable(*file->currentAnimSet, animations);
  UpdateChainAtCurrentKey(*file, parent, first, &animations);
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

void PoseAtTicks(stXFile* file, double ticks, double cycle, bool skipAnimationKeys, PoseTables& tables) {
  if (file == nullptr) {
    return;
  }
  const stXAnimSet* set = PlayedAnimSet(file);
  if (set == nullptr) {
    UpdateChainAtCurrentKey(*file, nullptr, &file->rootFrame, nullptr);
    return;
  }
  // The current key is the one of the set's first animation at or before the time.
  const stXAnimation* firstAnimation = set->firstAnimation;
  if (firstAnimation != nullptr && firstAnimation->key != nullptr) {
    Matrix unused;
    int32_t key = 0;
    if (SampleAnimationKey(*firstAnimation->key, ticks, cycle, unused, &key)) {
      file->currentKey = key;
    }
  }
  if (skipAnimationKeys) {
    UpdateChainAtCurrentKey(*file, nullptr, &file->rootFrame, nullptr);
    return;
  }
  RefreshPoseTables(*file, tables);
  UpdateChain(nullptr, &file->rootFrame, &tables.animations,
              [ticks, cycle](const stXAnimation& a, Matrix& sampled) -> const Matrix* {
                return a.key != nullptr && SampleAnimationKey(*a.key, ticks, cycle, sampled, nullptr)
                           ? &sampled
                           : nullptr;
              });
}

void PoseAtCurrentKey(stXFile* file, bool skipAnimationKeys, PoseTables& tables) {
  if (file == nullptr) {
    return;
  }
  if (PlayedAnimSet(file) == nullptr || skipAnimationKeys) {
    UpdateChainAtCurrentKey(*file, nullptr, &file->rootFrame, nullptr);
    return;
  }
  RefreshPoseTables(*file, tables);
  UpdateChainAtCurrentKey(*file, nullptr, &file->rootFrame, &tables.animations);
}

double UpdatePoseTimed(stXFile* file, double phase, double seconds, bool skipAnimationKeys,
                       PoseTables& tables, uint32_t ticksPerSecond, PlaybackEnd end) {
  if (file == nullptr) {
    return phase;
  }
  const stXAnimSet* set = PlayedAnimSet(file);
  if (set == nullptr) {
    UpdateChainAtCurrentKey(*file, nullptr, &file->rootFrame, nullptr);
    return phase;
  }
  const double cycle = AnimationSetCycle(*set, ticksPerSecond);
  phase = AdvancePhase(phase, seconds, ticksPerSecond, cycle, end);
  PoseAtTicks(file, PhaseTicks(phase, cycle, end), cycle, skipAnimationKeys, tables);
  return phase;
}

double UpdatePoseTimed(stXFile* file, double ticks, double seconds, bool skipAnimationKeys,
                       PoseTables& tables) {
  return UpdatePoseTimed(file, ticks, seconds, skipAnimationKeys, tables,
                         file != nullptr ? TicksPerSecondOf(*file) : kDefaultTicksPerSecond,
                         PlaybackEnd::Loop);
}

double UpdatePoseTimed(stXFile* file, double ticks, double seconds, bool skipAnimationKeys) {
  PoseTables tables;
  return UpdatePoseTimed(file, ticks, seconds, skipAnimationKeys, tables);
}

}  // namespace quelvar
