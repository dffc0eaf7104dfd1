// The pose update: the tick and the key cycle of the first animation, and the bind and pose matrices of the
// tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/matrix_math.h"
#include "pose/pose_update.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "support/matrices.h"

namespace quelvar {
namespace {

using testing::Scale;
using testing::Translation;

// An animation of `keys` keys driving `frameName`; key k translates by (k + 1, 0, 0).
stXAnimation* AddAnimation(stXAnimSet& set, const char* frameName, int keys) {
  auto* animation = new stXAnimation;
  SetName(animation->frameName, frameName);
  animation->key = new stXAnimationKey;
  animation->key->keyCount = keys;
  animation->key->matrixKeys = std::make_unique<Matrix[]>(static_cast<size_t>(keys));
  for (int k = 0; k < keys; ++k) {
    animation->key->matrixKeys[k] = Translation(static_cast<float>(k + 1), 0, 0);
  }
  set.AddAnimation(animation);
  return animation;
}

stXFrame* AddFrame(stXFrame& parent, const char* name, const Matrix& local) {
  auto* frame = new stXFrame;
  SetName(frame->name, name);
  frame->localMatrix = local;
  parent.AddChildFrame(frame);
  return frame;
}

class PoseUpdate : public ::testing::Test {
 protected:
  void SetUp() override { SetAnimationTime(0.0f); }
};

TEST_F(PoseUpdate, StepsThroughTheKeysOfTheFirstAnimation) {
  stXFile file;
  file.firstAnimSet = new stXAnimSet;
  AddAnimation(*file.firstAnimSet, "A", 3);
  // Held in single precision, the time reaches 1, 2 and 3 at calls 10, 20 and 31.
  for (int call = 1; call <= 31; ++call) {
    UpdatePose(&file, false);
    const int expected = call < 10 ? 0 : call < 20 ? 1 : call < 31 ? 2 : 0;
    ASSERT_EQ(expected, file.currentKey) << "call " << call;
  }
  EXPECT_EQ(0.0f, AnimationTime());
  EXPECT_EQ(file.firstAnimSet, file.currentAnimSet);
}

TEST_F(PoseUpdate, OneKeyStaysAtKeyZero) {
  stXFile file;
  file.firstAnimSet = new stXAnimSet;
  AddAnimation(*file.firstAnimSet, "A", 1);
  for (int call = 1; call <= 25; ++call) {
    UpdatePose(&file, false);
    ASSERT_EQ(0, file.currentKey);
  }
}

TEST_F(PoseUpdate, ComputesBindAndPoseMatricesDepthFirst) {
  stXFile file;
  const Matrix ma = Translation(0, 5, 0);
  const Matrix mb = Scale(2);
  stXFrame* a = AddFrame(file.rootFrame, "A", ma);
  stXFrame* b = AddFrame(*a, "B", mb);
  stXFrame* c = AddFrame(file.rootFrame, "b", Translation(1, 1, 1));  // differs from B only in case
  file.firstAnimSet = new stXAnimSet;
  AddAnimation(*file.firstAnimSet, "B", 2);
  AddAnimation(*file.firstAnimSet, "B", 2)->key->matrixKeys[0] = Scale(9);  // never found: the first wins
  SetAnimationTime(0.95f);
  UpdatePose(&file, false);  // time 1.05: key 1
  ASSERT_EQ(1, file.currentKey);
  const Matrix k = Translation(2, 0, 0);
  EXPECT_EQ(ma, a->bindMatrix);
  EXPECT_EQ(ma, a->poseMatrix);
  EXPECT_EQ(MatrixMultiply(mb, ma), b->bindMatrix);
  EXPECT_EQ(MatrixMultiply(k, ma), b->poseMatrix);
  EXPECT_EQ(c->localMatrix, c->poseMatrix);

  // Skipping the keys: every frame at rest, while the time goes on.
  UpdatePose(&file, true);
  EXPECT_EQ(b->bindMatrix, b->poseMatrix);
  EXPECT_FLOAT_EQ(1.15f, AnimationTime());
}

TEST_F(PoseUpdate, WithoutAnimationsEveryPoseIsTheBindMatrix) {
  stXFile file;
  stXFrame* a = AddFrame(file.rootFrame, "A", Translation(1, 2, 3));
  UpdatePose(&file, false);
  EXPECT_EQ(nullptr, file.currentAnimSet);
  EXPECT_EQ(a->bindMatrix, a->poseMatrix);
  EXPECT_EQ(Translation(1, 2, 3), a->poseMatrix);

  // A first set without animations is current, but the time does not move.
  file.firstAnimSet = new stXAnimSet;
  SetAnimationTime(0.5f);
  UpdatePose(&file, false);
  EXPECT_EQ(file.firstAnimSet, file.currentAnimSet);
  EXPECT_EQ(0.5f, AnimationTime());
}

TEST_F(PoseUpdate, TheTimeRunsOnIntoTheNextFile) {
  for (const int keys : {4, 3}) {
    stXFile file;
    file.firstAnimSet = new stXAnimSet;
    AddAnimation(*file.firstAnimSet, "A", keys);
    SetAnimationTime(3.5f);
    UpdatePose(&file, false);
    EXPECT_EQ(keys == 4 ? 3 : 0, file.currentKey);
    EXPECT_FLOAT_EQ(keys == 4 ? 3.6f : 0.0f, AnimationTime());
  }
}

TEST_F(PoseUpdate, AShorterAnimationLeavesItsFrameAtRestPastItsKeys) {
  stXFile file;
  stXFrame* a = AddFrame(file.rootFrame, "A", Translation(7, 0, 0));
  file.firstAnimSet = new stXAnimSet;
  AddAnimation(*file.firstAnimSet, "Other", 5);
  AddAnimation(*file.firstAnimSet, "A", 2);
  SetAnimationTime(2.95f);
  UpdatePose(&file, false);  // key 3, beyond A's two keys
  EXPECT_EQ(3, file.currentKey);
  EXPECT_EQ(Translation(7, 0, 0), a->poseMatrix);
}

TEST_F(PoseUpdate, TheFirstAnimationOfAFrameNameDrivesIt) {
  stXFile file;
  file.firstAnimSet = new stXAnimSet;
  constexpr int kFrames = 40;
  std::vector<stXFrame*> frames;
  for (int f = 0; f < kFrames; ++f) {
    const std::string name = "Bone" + std::to_string(f);
    frames.push_back(AddFrame(file.rootFrame, name.c_str(), Matrix::Identity()));
    // The first animation of each name translates by (f + 1) * 10; a later one of the same name by 1.
    AddAnimation(*file.firstAnimSet, name.c_str(), 2)->key->matrixKeys[0] =
        Translation(static_cast<float>(10 * (f + 1)), 0, 0);
  }
  for (int f = 0; f < kFrames; ++f) {
    AddAnimation(*file.firstAnimSet, ("Bone" + std::to_string(f)).c_str(), 2);
  }
  stXFrame* differentCase = AddFrame(file.rootFrame, "bone0", Matrix::Identity());
  UpdatePose(&file, false);
  ASSERT_EQ(0, file.currentKey);
  for (int f = 0; f < kFrames; ++f) {
    EXPECT_EQ(Translation(static_cast<float>(10 * (f + 1)), 0, 0), frames[f]->poseMatrix) << f;
  }
  EXPECT_EQ(Matrix::Identity(), differentCase->poseMatrix);
}

TEST(FindAnimation, MatchesTheFrameNameExactly) {
  stXAnimSet set;
  stXAnimation* first = AddAnimation(set, "Bip01", 1);
  AddAnimation(set, "Bip01", 1);
  EXPECT_EQ(first, FindAnimation(&set, "Bip01"));
  EXPECT_EQ(nullptr, FindAnimation(&set, "bip01"));
  EXPECT_EQ(nullptr, FindAnimation(nullptr, "Bip01"));
}

}  // namespace
}  // namespace quelvar
