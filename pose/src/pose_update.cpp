#include "pose/pose_update.h"

#include <cstring>

#include "platform/matrix_math.h"
#include "pose/name_table.h"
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

void UpdateChain(stXFile* file, const stXFrame* parent, stXFrame* first,
                 const NameTable<stXAnimation>* animations) {
  const Matrix parentBind = parent != nullptr ? parent->bindMatrix : Matrix::Identity();
  const Matrix parentPose = parent != nullptr ? parent->poseMatrix : Matrix::Identity();
  for (stXFrame* frame = first; frame != nullptr; frame = frame->next) {
    const Matrix* local = &frame->localMatrix;
    if (animations != nullptr) {
      const stXAnimation* animation = animations->Find(frame->name);
      // An animation whose key is missing, empty or shorter than the current key leaves its frame at rest.
      if (animation != nullptr && animation->key != nullptr && animation->key->keyCount >= 1 &&
          file->currentKey >= 0 && file->currentKey < animation->key->keyCount) {
        local = &animation->key->matrixKeys[file->currentKey];
      }
    }
    frame->bindMatrix = MatrixMultiply(frame->localMatrix, parentBind);
    frame->poseMatrix = MatrixMultiply(*local, parentPose);
    if (frame->firstChild != nullptr) {
      UpdateChain(file, frame, frame->firstChild, animations);
    }
  }
}

}  // namespace

void BuildPoseTables(const stXFile& file, PoseTables& tables) {
  tables.animationSet = file.firstAnimSet;
  if (file.firstAnimSet != nullptr) {
    FillAnimationTable(*file.firstAnimSet, tables.animations);
  } else {
    tables.animations.Reset(0);
  }
}

void UpdatePose(stXFile* file, bool skipAnimationKeys, const PoseTables& tables) {
  if (file == nullptr) {
    return;
  }
  if (file->firstAnimSet != nullptr) {
    // The first set of the file is the only one ever played, and its first animation alone bounds the key.
    file->currentAnimSet = file->firstAnimSet;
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
    UpdateChain(file, nullptr, &file->rootFrame, nullptr);  // no frame takes a key
  } else if (tables.animationSet == file->currentAnimSet) {
    UpdateChain(file, nullptr, &file->rootFrame, &tables.animations);
  } else {
    NameTable<stXAnimation> animations;
    FillAnimationTable(*file->currentAnimSet, animations);
    UpdateChain(file, nullptr, &file->rootFrame, &animations);
  }
}

void UpdatePose(stXFile* file, bool skipAnimationKeys) {
  UpdatePose(file, skipAnimationKeys, PoseTables{});
}

void UpdateFrameMatrices(stXFile* file, const stXFrame* parent, stXFrame* first, bool skipAnimationKeys) {
  if (file == nullptr || first == nullptr) {
    return;
  }
  if (file->currentAnimSet == nullptr || skipAnimationKeys) {
    UpdateChain(file, parent, first, nullptr);
    return;
  }
  NameTable<stXAnimation> animations;
  FillAnimationTable(*file->currentAnimSet, animations);
  UpdateChain(file, parent, first, &animations);
}

}  // namespace quelvar
