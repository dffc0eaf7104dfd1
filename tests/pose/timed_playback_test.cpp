// Timed playback and the choice of animation set: keys sampled at their times, interpolated by scale,
// rotation and translation, sets that loop over their longest animation, the file's ticks per second, and
// the set to play found by name or number and started from its first key.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/matrix_math.h"
#include "pose/pose_update.h"
#include "pose/timed_playback.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "support/load_text.h"
#include "support/matrices.h"

namespace quelvar {
namespace {

using testing::Scale;
using testing::Translation;

struct TimedKey {
  int32_t time;
  Matrix matrix;
};

// An animation of `frameName` with the given keys; without times when `timed` is false.
stXAnimation* AddAnimation(stXAnimSet& set, const char* frameName, std::initializer_list<TimedKey> keys,
                           bool timed = true) {
  auto* animation = new stXAnimation;
  SetName(animation->frameName, frameName);
  animation->key = new stXAnimationKey;
  animation->key->keyCount = static_cast<int32_t>(keys.size());
  animation->key->matrixKeys = std::make_unique<Matrix[]>(keys.size());
  if (timed) {
    animation->key->keyTimes = std::make_unique<int32_t[]>(keys.size());
  }
  int k = 0;
  for (const TimedKey& key : keys) {
    animation->key->matrixKeys[k] = key.matrix;
    if (timed) {
      animation->key->keyTimes[k] = key.time;
    }
    ++k;
  }
  set.AddAnimation(animation);
  return animation;
}

stXFrame* AddFrame(stXFrame& parent, const char* name) {
  auto* frame = new stXFrame;
  SetName(frame->name, name);
  parent.AddChildFrame(frame);
  return frame;
}

Matrix RotationY(double degrees) {
  Matrix m = Matrix::Identity();
  const auto c = static_cast<float>(std::cos(degrees * M_PI / 180.0));
  const auto s = static_cast<float>(std::sin(degrees * M_PI / 180.0));
  // Row vectors: x' = x c - z s, z' = x s + z c.
  m.m[0][0] = c;
  m.m[0][2] = s;
  m.m[2][0] = -s;
  m.m[2][2] = c;
  return m;
}

void ExpectNearMatrix(const Matrix& expected, const Matrix& found, const std::string& what) {
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(expected.At(k), found.At(k), 1e-5) << what << ", value " << k;
  }
}

Matrix Sample(const stXAnimationKey& key, double ticks, double cycle = 0.0) {
  Matrix out;
  EXPECT_TRUE(SampleAnimationKey(key, ticks, cycle, out));
  return out;
}

TEST(TimedPlayback, ATwoKeyPositionTrackIsInterpolatedAcrossItsInterval) {
  stXAnimSet set;
  const stXAnimation* a = AddAnimation(set, "A", {{20, Translation(0, 0, 0)}, {120, Translation(8, -4, 12)}});
  const struct {
    double ticks;
    Matrix expected;
  } cases[] = {
      {0, Translation(0, 0, 0)},      // before the first key: the first key
      {20, Translation(0, 0, 0)},     // on the first key
      {45, Translation(2, -1, 3)},    // a quarter of the interval
      {70, Translation(4, -2, 6)},    // half
      {120, Translation(8, -4, 12)},  // its end: the last key exactly
      {500, Translation(8, -4, 12)},  // past the end: held
  };
  for (const auto& c : cases) {
    ExpectNearMatrix(c.expected, Sample(*a->key, c.ticks), "at " + std::to_string(c.ticks));
  }
  EXPECT_TRUE(Sample(*a->key, 120) == Translation(8, -4, 12));
}

TEST(TimedPlayback, RotationTakesTheShorterArcAndScaleBlendsLinearly) {
  // From 170 to 190 degrees (written as -170) the short way passes 180, not 0.
  ExpectNearMatrix(RotationY(180), InterpolateKeyMatrices(RotationY(170), RotationY(-170), 0.5f),
                   "170 to -170");
  ExpectNearMatrix(RotationY(175), InterpolateKeyMatrices(RotationY(170), RotationY(-170), 0.25f),
                   "a quarter");
  // Scale, rotation and translation together: each part blends on its own.
  const Matrix from = MatrixMultiply(MatrixMultiply(Scale(1), RotationY(0)), Translation(0, 2, 0));
  const Matrix to = MatrixMultiply(MatrixMultiply(Scale(3), RotationY(90)), Translation(4, 2, 0));
  const Matrix expected = MatrixMultiply(MatrixMultiply(Scale(2), RotationY(45)), Translation(2, 2, 0));
  ExpectNearMatrix(expected, InterpolateKeyMatrices(from, to, 0.5f), "scale, turn and move");
  // A mirrored key comes apart with negative scales and blends with its like.
  Matrix mirrored = RotationY(30);
  for (int j = 0; j < 3; ++j) {
    mirrored.m[0][j] = -mirrored.m[0][j];
  }
  ExpectNearMatrix(mirrored, InterpolateKeyMatrices(mirrored, mirrored, 0.5f), "mirrored");
}

TEST(TimedPlayback, AKeyThatDoesNotComeApartIsHeldUntilTheNextKey) {
  Matrix shear = Matrix::Identity();
  shear.m[1][0] = 0.5f;
  Matrix projective = Matrix::Identity();
  projective.m[0][3] = 0.25f;
  const Matrix cases[] = {shear, Scale(0), projective};
  for (const Matrix& odd : cases) {
    stXAnimSet set;
    const stXAnimation* a = AddAnimation(set, "A", {{0, odd}, {100, Translation(5, 0, 0)}, {200, odd}});
    EXPECT_TRUE(Sample(*a->key, 50) == odd);
    EXPECT_TRUE(Sample(*a->key, 100) == Translation(5, 0, 0));
    EXPECT_TRUE(Sample(*a->key, 150) == Translation(5, 0, 0));
    EXPECT_TRUE(Sample(*a->key, 200) == odd);
  }
}

TEST(TimedPlayback, KeysWithoutUsableTimesAreSpacedEvenlyOverTheLoop) {
  stXAnimSet set;
  const stXAnimation* untimed = AddAnimation(
      set, "A", {{0, Translation(0, 0, 0)}, {0, Translation(4, 0, 0)}, {0, Translation(8, 0, 0)}}, false);
  ExpectNearMatrix(Translation(2, 0, 0), Sample(*untimed->key, 100, 400), "untimed, a quarter of the loop");
  ExpectNearMatrix(Translation(4, 0, 0), Sample(*untimed->key, 200, 400), "untimed, half");
  // Times that go back are not times.
  const stXAnimation* backwards = AddAnimation(
      set, "B", {{0, Translation(0, 0, 0)}, {300, Translation(4, 0, 0)}, {100, Translation(8, 0, 0)}});
  EXPECT_FALSE(HasUsableKeyTimes(*backwards->key));
  ExpectNearMatrix(Translation(6, 0, 0), Sample(*backwards->key, 300, 400), "times going back");
  // A set with no usable times at all gives each step a sixth of a second.
  stXAnimSet untimedSet;
  AddAnimation(untimedSet, "A", {{0, Matrix::Identity()}, {0, Matrix::Identity()}, {0, Matrix::Identity()}},
               false);
  EXPECT_DOUBLE_EQ(1600.0, AnimationSetCycle(untimedSet, 4800));
}

// A file of one frame moved by one animation of `keys` matrix keys at the key times `times`, with a
// `rate` line of AnimTicksPerSecond in front when it is not empty.
std::string AnimatedText(const std::string& rate, const std::vector<int>& times) {
  std::string text = rate +
                     "Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\nAnimationSet S "
                     "{ Animation { { F } AnimationKey { 4; " +
                     std::to_string(times.size()) + ";\n";
  for (size_t k = 0; k < times.size(); ++k) {
    text += std::to_string(times[k]) + ";16;1,0,0,0,0,1,0,0,0,0,1,0," + std::to_string(k) + ",0,0,1;;" +
            (k + 1 < times.size() ? ",\n" : ";\n");
  }
  return text + "} } }\n";
}

TEST(PlaybackRate, KeysNumberedAsFramesPlayAt30WhenTheFileGivesNoRate) {
  const struct {
    const char* name;
    std::string text;
    bool extended;
    uint32_t chosen;
    uint32_t expected;
    RateSource source;
    double seconds;  // the loop's length at that rate
  } cases[] = {
      // Keys 0 to 18 would last 4 ms at 4800 a second: frames at 30 a second, 0.6 s.
      {"frames", AnimatedText("", {0, 1, 2, 18}), false, 0, 30, RateSource::Frames, 0.6},
      // Keys in 4800ths of a second, a loop of a second: the format's usual rate.
      {"4800ths", AnimatedText("", {0, 1200, 4800}), false, 0, 4800, RateSource::Default, 1.0},
      // Just a quarter of a second at 4800 is long enough.
      {"a quarter", AnimatedText("", {0, 1200}), false, 0, 4800, RateSource::Default, 0.25},
      {"just under", AnimatedText("", {0, 1199}), false, 0, 30, RateSource::Frames, 1199.0 / 30},
      // The file's own rate, even for few ticks (the extended reading keeps it).
      {"the file's", AnimatedText("AnimTicksPerSecond { 24; }\n", {0, 12, 24}), true, 0, 24, RateSource::File,
       1.0},
      {"chosen", AnimatedText("AnimTicksPerSecond { 24; }\n", {0, 12, 24}), true, 48, 48, RateSource::Chosen,
       0.5},
      // All keys at one moment, or a single key: nothing to play, the usual rate.
      {"one moment", AnimatedText("", {0, 0}), false, 0, 4800, RateSource::Default, 0},
  };
  for (const auto& c : cases) {
    const testing::LoadedText loaded = testing::LoadText(c.text, true, ReadOptions{.extended = c.extended});
    ASSERT_FALSE(loaded.report.HasErrors()) << c.name << "\n" << loaded.Listing();
    const PlaybackRate rate = ChoosePlaybackRate(*loaded.scene, loaded.scene->firstAnimSet, c.chosen);
    EXPECT_EQ(c.expected, rate.ticksPerSecond) << c.name;
    EXPECT_EQ(c.source, rate.source) << c.name;
    EXPECT_NEAR(c.seconds,
                AnimationSetCycle(*loaded.scene->firstAnimSet, rate.ticksPerSecond) / rate.ticksPerSecond,
                1e-9)
        << c.name;
  }
  // Keys without usable times count no frames: a sixth of a second from key to key, whatever the rate.
  stXFile file;
  file.firstAnimSet = new stXAnimSet;
  AddAnimation(*file.firstAnimSet, "A", {{0, Matrix::Identity()}, {0, Matrix::Identity()}}, false);
  EXPECT_EQ(RateSource::Default, ChoosePlaybackRate(file, file.firstAnimSet).source);
  EXPECT_EQ(RateSource::Default, ChoosePlaybackRate(file, nullptr).source);
}

TEST(PlaybackEnds, LoopOnceAndBackAndForth) {
  const double cycle = 4800;  // a second at 4800
  const struct {
    PlaybackEnd end;
    double phase, seconds;
    double expectedPhase, expectedTicks;
  } cases[] = {
      {PlaybackEnd::Loop, 4000, 0.5, 1600, 1600},
      {PlaybackEnd::Once, 4000, 0.5, 4800, 4800},  // stops on the last moment
      {PlaybackEnd::Once, 4800, 0.5, 4800, 4800},
      {PlaybackEnd::BackAndForth, 4000, 0.5, 6400, 3200},  // turned at the end, 0.3 s back
      {PlaybackEnd::BackAndForth, 9000, 0.25, 600, 600},   // and forward again from the start
      {PlaybackEnd::Loop, 100, 0.0, 100, 100},
  };
  for (const auto& c : cases) {
    const double phase = AdvancePhase(c.phase, c.seconds, 4800, cycle, c.end);
    EXPECT_DOUBLE_EQ(c.expectedPhase, phase) << static_cast<int>(c.end) << " from " << c.phase;
    EXPECT_DOUBLE_EQ(c.expectedTicks, PhaseTicks(phase, cycle, c.end)) << static_cast<int>(c.end);
  }
  // A loop moves exactly as it always has.
  EXPECT_EQ(AdvanceTicks(4321, 1.234, 4800, cycle),
            AdvancePhase(4321, 1.234, 4800, cycle, PlaybackEnd::Loop));
  EXPECT_DOUBLE_EQ(0.0, AdvancePhase(10, 1, 4800, 0, PlaybackEnd::Once));
}

class TimedPose : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnimationTime(0.0f);
    file_.firstAnimSet = new stXAnimSet;
    a_ = AddFrame(file_.rootFrame, "A");
    b_ = AddFrame(file_.rootFrame, "B");
    c_ = AddFrame(file_.rootFrame, "C");
  }
  stXFile file_;
  stXFrame* a_ = nullptr;
  stXFrame* b_ = nullptr;
  stXFrame* c_ = nullptr;
};

TEST_F(TimedPose, EveryAnimationOfTheSetPlaysItsOwnKeysAndTheSetLoopsOverTheLongest) {
  // The first animation has two keys; the second, five over half the time; the third, none timed.
  AddAnimation(*file_.firstAnimSet, "A", {{0, Translation(0, 0, 0)}, {4800, Translation(48, 0, 0)}});
  AddAnimation(*file_.firstAnimSet, "B",
               {{0, Translation(0, 0, 0)},
                {600, Translation(0, 1, 0)},
                {1200, Translation(0, 2, 0)},
                {1800, Translation(0, 3, 0)},
                {2400, Translation(0, 4, 0)}});
  AddAnimation(*file_.firstAnimSet, "C",
               {{0, Translation(0, 0, 0)}, {0, Translation(0, 0, 1)}, {0, Translation(0, 0, 2)}}, false);
  EXPECT_DOUBLE_EQ(4800.0, AnimationSetCycle(*file_.firstAnimSet, TicksPerSecondOf(file_)));

  // A quarter of a second at the format's usual 4800 ticks a second: 1200 ticks.
  double ticks = UpdatePoseTimed(&file_, 0.0, 0.25, false);
  EXPECT_DOUBLE_EQ(1200.0, ticks);
  EXPECT_EQ(file_.firstAnimSet, file_.currentAnimSet);
  EXPECT_EQ(0, file_.currentKey);
  ExpectNearMatrix(Translation(12, 0, 0), a_->poseMatrix, "A at 1200");
  EXPECT_TRUE(b_->poseMatrix == Translation(0, 2, 0));
  ExpectNearMatrix(Translation(0, 0, 0.5f), c_->poseMatrix, "C at 1200");

  // At 3600 the shorter animation holds its last key while the longest goes on.
  ticks = UpdatePoseTimed(&file_, ticks, 0.5, false);
  EXPECT_DOUBLE_EQ(3600.0, ticks);
  ExpectNearMatrix(Translation(36, 0, 0), a_->poseMatrix, "A at 3600");
  EXPECT_TRUE(b_->poseMatrix == Translation(0, 4, 0));

  // Past the end of the longest the set starts again.
  ticks = UpdatePoseTimed(&file_, ticks, 0.5, false);
  EXPECT_DOUBLE_EQ(1200.0, ticks);
  EXPECT_TRUE(b_->poseMatrix == Translation(0, 2, 0));

  // Skipping the keys leaves every frame at rest while the time goes on.
  ticks = UpdatePoseTimed(&file_, ticks, 0.25, true);
  EXPECT_DOUBLE_EQ(2400.0, ticks);
  EXPECT_TRUE(a_->poseMatrix == a_->bindMatrix);
  EXPECT_TRUE(b_->poseMatrix == b_->bindMatrix);
  EXPECT_EQ(0.0f, AnimationTime());  // the plain step's time is not touched
}

TEST_F(TimedPose, TheTimeRunsInTheFilesTicksPerSecondOr4800) {
  AddAnimation(*file_.firstAnimSet, "A", {{0, Translation(0, 0, 0)}, {9600, Translation(96, 0, 0)}});
  EXPECT_EQ(4800u, TicksPerSecondOf(file_));
  EXPECT_DOUBLE_EQ(4800.0, UpdatePoseTimed(&file_, 0.0, 1.0, false));
  ExpectNearMatrix(Translation(48, 0, 0), a_->poseMatrix, "one second at 4800");
  file_.ticksPerSecond = 24;
  EXPECT_EQ(24u, TicksPerSecondOf(file_));
  EXPECT_DOUBLE_EQ(24.0, UpdatePoseTimed(&file_, 0.0, 1.0, false));
}

TEST_F(TimedPose, WithoutKeysTheTimeStandsStill) {
  AddAnimation(*file_.firstAnimSet, "A", {{0, Translation(1, 0, 0)}});
  EXPECT_DOUBLE_EQ(0.0, UpdatePoseTimed(&file_, 0.0, 1.0, false));
  EXPECT_TRUE(a_->poseMatrix == Translation(1, 0, 0));
  stXFile empty;
  EXPECT_DOUBLE_EQ(7.0, UpdatePoseTimed(&empty, 7.0, 1.0, false));
  EXPECT_EQ(nullptr, empty.currentAnimSet);
}

TEST_F(TimedPose, TheSetToPlayIsFoundByNameOrByNumberAndStartsFromItsFirstKey) {
  stXAnimSet* first = file_.firstAnimSet;
  SetName(first->name, "walk");
  auto* second = new stXAnimSet;
  SetName(second->name, "run");
  first->AppendAnimSet(second);
  auto* third = new stXAnimSet;
  SetName(third->name, "0");  // a name of digits is found as a name first
  first->AppendAnimSet(third);
  const struct {
    const char* asked;
    const stXAnimSet* found;
  } cases[] = {
      {"walk", first}, {"run", second},  {"0", third},  {"1", second},   {"2", third},
      {"3", nullptr},  {"Run", nullptr}, {"", nullptr}, {"-1", nullptr}, {"99999999999999999999", nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.found, FindAnimationSet(file_, c.asked)) << "'" << c.asked << "'";
  }

  // The plain step plays the chosen set, its own first animation fixing the cycle, and keeps it.
  AddAnimation(*first, "A", {{0, Translation(1, 0, 0)}, {1, Translation(2, 0, 0)}});
  AddAnimation(*second, "B",
               {{0, Translation(0, 1, 0)}, {1, Translation(0, 2, 0)}, {2, Translation(0, 3, 0)}});
  for (int call = 0; call < 15; ++call) {
    UpdatePose(&file_, false);
  }
  EXPECT_EQ(1, file_.currentKey);
  StartAnimationSet(&file_, second);
  EXPECT_EQ(0, file_.currentKey);
  EXPECT_EQ(0.0f, AnimationTime());
  for (int call = 0; call < 25; ++call) {
    UpdatePose(&file_, false);
  }
  EXPECT_EQ(second, file_.currentAnimSet);
  EXPECT_EQ(2, file_.currentKey);
  EXPECT_TRUE(b_->poseMatrix == Translation(0, 3, 0));
  EXPECT_TRUE(a_->poseMatrix == a_->bindMatrix);
}

}  // namespace
}  // namespace quelvar
