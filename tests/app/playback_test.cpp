// The playback the frame driver owns, through a model opened as the viewer opens one: the first pose drawn
// while paused, a moment sought against the moment timed playback reaches, and the steps from key to key.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/playback.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "scene/stx_animation.h"

namespace quelvar {
namespace {

const std::string kFixtures = QUELVAR_FIXTURES_DIR;
const std::string kSamples = QUELVAR_SAMPLES_DIR;
const std::string kCorpus = QUELVAR_CORPUS_DIR;

// A clock of milliseconds that moves by `step` a frame after the first.
class SteppedShell final : public Shell {
 public:
  explicit SteppedShell(int64_t step) : step_(step) {}
  int64_t CounterFrequency() override { return 1000; }
  int64_t Counter() override {
    const int64_t now = now_;
    now_ += step_;
    return now;
  }
  void SetWindowTitle(const char*) override {}
  uint32_t KeyState(int) override { return 0; }
  void CursorPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }

 private:
  int64_t step_;
  int64_t now_ = 0;
};

struct Viewer {
  AppState app;
  SteppedShell shell{20};

  explicit Viewer(const std::string& path) {
    SetupDevice(app, [](uint32_t) { return std::make_unique<RecordingDirect3D>(); });
    OpenModel(app, path.c_str());
  }
  RecordingDevice& Device() { return static_cast<RecordingDevice&>(*app.device); }
  // The draws of one frame, with their vertices.
  std::vector<RecordedCall> Frame() {
    Device().ClearCalls();
    RenderFrame(app, shell);
    std::vector<RecordedCall> draws;
    for (const RecordedCall& call : Device().Calls()) {
      if (!call.vertices.empty()) {
        draws.push_back(call);
      }
    }
    return draws;
  }
  stXFrame* FrameNamed(const char* name) { return FindFrame(&app.scene->rootFrame, name); }
  static stXFrame* FindFrame(stXFrame* frame, const char* name) {
    for (; frame != nullptr; frame = frame->next) {
      if (std::string(frame->name) == name) {
        return frame;
      }
      if (stXFrame* found = FindFrame(frame->firstChild, name)) {
        return found;
      }
    }
    return nullptr;
  }
};

// The largest difference between the vertices of two frames' draws; infinity when the draws differ.
double VertexDifference(const std::vector<RecordedCall>& a, const std::vector<RecordedCall>& b) {
  if (a.size() != b.size()) {
    return INFINITY;
  }
  double largest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Text() != b[i].Text() || a[i].vertices.size() != b[i].vertices.size()) {
      return INFINITY;
    }
    for (size_t v = 0; v < a[i].vertices.size(); ++v) {
      for (size_t f = 0; f < a[i].vertices[v].size(); ++f) {
        largest =
            std::max(largest, static_cast<double>(std::fabs(a[i].vertices[v][f] - b[i].vertices[v][f])));
      }
    }
  }
  return largest;
}

TEST(Playback, APausedModelIsDrawnInItsFirstPoseFromItsFirstFrame) {
  std::vector<std::string> models = {kSamples + "/column.x"};
  if (!kCorpus.empty()) {
    models.push_back(kCorpus + "/dxsdk/tiny.x");  // skinned by 35 bones (skipped with the corpus absent)
  }
  for (const std::string& model : models) {
    for (const bool timed : {false, true}) {
      SetAnimationTime(0.0f);
      Viewer playing(model);
      playing.app.timedPlayback = timed;
      const std::vector<RecordedCall> first = playing.Frame();
      ASSERT_FALSE(first.empty()) << model;
      SetAnimationTime(0.0f);
      Viewer paused(model);
      paused.app.timedPlayback = timed;
      paused.app.paused = true;
      EXPECT_EQ(0.0, VertexDifference(first, paused.Frame())) << model << (timed ? " timed" : " plain step");
      // Still the same pose frames later, and again after a reload.
      paused.Frame();
      OpenModel(paused.app, model.c_str());
      EXPECT_EQ(0.0, VertexDifference(first, paused.Frame())) << model << " reloaded";
    }
  }
}

TEST(Playback, AMomentSoughtIsThePoseTimedPlaybackReachesThere) {
  for (const double seconds : {0.2, 0.6, 1.4}) {  // the last past the column's loop of 1.17 s
    Viewer played(kSamples + "/column.x");
    played.app.timedPlayback = true;
    std::vector<RecordedCall> reached;
    for (int frame = 0; frame <= static_cast<int>(std::lround(seconds / 0.02)); ++frame) {
      reached = played.Frame();  // the first frame's step is 0, then 20 ms a frame
    }
    Viewer sought(kSamples + "/column.x");
    sought.app.timedPlayback = true;
    RequestSeekSeconds(sought.app, seconds);
    const std::vector<RecordedCall> there = sought.Frame();
    EXPECT_NEAR(played.app.playbackTicks, sought.app.playbackTicks, 0.01) << seconds;
    EXPECT_LT(VertexDifference(reached, there), 1e-3) << seconds;
    EXPECT_EQ(played.app.scene->currentKey, sought.app.scene->currentKey) << seconds;
  }
  // Not a moment of the start: the pose differs from the first one.
  Viewer start(kSamples + "/column.x");
  start.app.timedPlayback = true;
  Viewer later(kSamples + "/column.x");
  later.app.timedPlayback = true;
  RequestSeekSeconds(later.app, 0.3);
  EXPECT_GT(VertexDifference(start.Frame(), later.Frame()), 1.0);
}

TEST(Playback, PausedTheTimeGoesToTheMomentSoughtAndStepsFromKeyToKey) {
  // 'run' moves Mover to y = 10, 20, 30 at ticks 0, 10, 20: frames at 30 a second.
  Viewer viewer(kFixtures + "/two_animation_sets.x");
  AppState& app = viewer.app;
  app.timedPlayback = true;
  app.paused = true;
  ChooseAnimationSet(app, app.scene->firstAnimSet->next);
  const auto y = [&] { return viewer.FrameNamed("Mover")->poseMatrix.m[3][1]; };
  viewer.Frame();
  EXPECT_FLOAT_EQ(10, y());
  EXPECT_EQ(30u, CurrentPlaybackRate(app).ticksPerSecond);
  EXPECT_EQ((std::vector<double>{0, 10, 20}),
            SetKeyTicks(*app.scene->currentAnimSet, CurrentCycle(app), false));

  RequestSeek(app, 5);  // halfway to the second key
  viewer.Frame();
  EXPECT_FLOAT_EQ(15, y());
  EXPECT_DOUBLE_EQ(5, ShownTicks(app));
  viewer.Frame();
  EXPECT_FLOAT_EQ(15, y()) << "paused, it stays";
  const struct {
    int step;
    double ticks;
    float y;
  } steps[] = {
      {1, 10, 20}, {1, 20, 30}, {1, 0, 10}, {-1, 20, 30}, {-1, 10, 20},  // wrapping round the loop
  };
  RequestStep(app, -1);  // from between two keys, back to the one before
  viewer.Frame();
  EXPECT_FLOAT_EQ(10, y());
  for (const auto& s : steps) {
    RequestStep(app, s.step);
    viewer.Frame();
    EXPECT_DOUBLE_EQ(s.ticks, ShownTicks(app)) << s.step;
    EXPECT_FLOAT_EQ(s.y, y()) << s.step;
  }
  // Played once, the steps stop at the ends.
  app.playbackEnd = PlaybackEnd::Once;
  RequestStep(app, 5);
  viewer.Frame();
  EXPECT_FLOAT_EQ(30, y());
  // Played on, Once stops on the last moment.
  RequestSeek(app, 0);
  app.paused = false;
  for (int frame = 0; frame < 60; ++frame) {
    viewer.Frame();
  }
  EXPECT_DOUBLE_EQ(20, ShownTicks(app));
  EXPECT_FLOAT_EQ(30, y());
  // Back and forth: after the end it plays the loop backwards.
  app.playbackEnd = PlaybackEnd::BackAndForth;
  RequestSeek(app, 20);
  for (int frame = 0; frame < 8; ++frame) {
    viewer.Frame();  // 8 frames of 20 ms: 4.8 ticks on, turned at the end
  }
  EXPECT_NEAR(20 - 4.8, ShownTicks(app), 1e-6);

  // The plain step goes key by key, its time on the key.
  app.timedPlayback = false;
  app.paused = true;
  RequestSeek(app, 12);
  viewer.Frame();
  EXPECT_EQ(1, app.scene->currentKey);
  EXPECT_FLOAT_EQ(20, y());
  RequestStep(app, 1);
  viewer.Frame();
  EXPECT_EQ(2, app.scene->currentKey);
  EXPECT_EQ(2.0f, AnimationTime());
  EXPECT_FLOAT_EQ(30, y());
}

}  // namespace
}  // namespace quelvar
