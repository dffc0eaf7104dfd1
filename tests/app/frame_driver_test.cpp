// The frame driver: the order of a frame, the title with its rate and time step, the toggle keys, the pause.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "platform/direct3d.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "scene/stx_animation.h"

namespace quelvar {
namespace {

class FakeShell final : public Shell {
 public:
  int64_t CounterFrequency() override { return 1000; }
  int64_t Counter() override { return now; }
  void SetWindowTitle(const char* text) override { title = text; }
  uint32_t KeyState(int key) override { return held.count(key) != 0 ? 0x80 : 0; }
  void CursorPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }

  int64_t now = 5000;
  std::string title;
  std::set<int> held;
};

class FrameDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupDevice(app_, [](uint32_t) { return std::make_unique<RecordingDirect3D>(); });
    app_.scene = std::make_unique<stXFile>();
    device().ClearCalls();
  }
  RecordingDevice& device() { return static_cast<RecordingDevice&>(*app_.device); }
  void Frame(int64_t milliseconds) {
    shell_.now += milliseconds;
    RenderFrame(app_, shell_);
  }

  // Gives the scene an animation set of one animation of two identity keys, and returns the animation.
  stXAnimation* AddTwoKeyAnimation() {
    app_.scene->firstAnimSet = new stXAnimSet;
    auto* animation = new stXAnimation;
    animation->key = new stXAnimationKey;
    animation->key->keyCount = 2;
    animation->key->matrixKeys = std::make_unique<Matrix[]>(2);
    app_.scene->firstAnimSet->AddAnimation(animation);
    return animation;
  }
  AppState app_;
  FakeShell shell_;
};

TEST_F(FrameDriver, DrawsAFrameInItsFixedOrder) {
  Frame(0);
  std::vector<std::string> names;
  for (const RecordedCall& call : device().Calls()) {
    if (names.empty() || names.back() != call.name) {
      names.push_back(call.name);
    }
  }
  // Camera, light, fill mode, begin, clear, the target marker (three lines), end, present.
  EXPECT_EQ((std::vector<std::string>{"SetTransform",   "SetLight",
                                      "LightEnable",    "SetRenderState",
                                      "BeginScene",     "Clear",
                                      "SetTransform",   "SetTextureStageState",
                                      "SetRenderState", "SetTexture",
                                      "SetFVF",         "DrawPrimitiveUP",
                                      "SetTransform",   "SetTextureStageState",
                                      "SetRenderState", "SetTexture",
                                      "SetFVF",         "DrawPrimitiveUP",
                                      "SetTransform",   "SetTextureStageState",
                                      "SetRenderState", "SetTexture",
                                      "SetFVF",         "DrawPrimitiveUP",
                                      "EndScene",       "Present"}),
            names);
  bool fillMode = false;
  for (const RecordedCall& call : device().Calls()) {
    fillMode = fillMode || call.Text() == "SetRenderState D3DRS_FILLMODE(8), D3DFILL_SOLID(3)";
    if (call.name == "Clear") {
      EXPECT_EQ("0, D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER(3), 0xFF585858, 1, 0", call.arguments);
    }
  }
  EXPECT_TRUE(fillMode);
}

TEST_F(FrameDriver, ShowsTheRateAndTheTimeStepInTheTitle) {
  Frame(0);  // the first step is 0: the rate is not finite until the first refresh
  EXPECT_EQ("Quelvar Demo - Parser/Drawer-FPS:-,  TimeStep:0.00", shell_.title);
  Frame(20);
  EXPECT_EQ("Quelvar Demo - Parser/Drawer-FPS:-,  TimeStep:0.02", shell_.title);
  // A frame 2.5 s after the last: the step shows clamped to 1, the rate is refreshed from that one step.
  Frame(2500);
  EXPECT_EQ("Quelvar Demo - Parser/Drawer-FPS:0.4,  TimeStep:1.00", shell_.title);
  EXPECT_STREQ(shell_.title.c_str(), app_.titleText);
  char title[64];
  FormatTitle(59.94f, 0.0166f, title, sizeof title);
  EXPECT_STREQ("Quelvar Demo - Parser/Drawer-FPS:59.9,  TimeStep:0.02", title);
  char cut[8];  // a buffer too short takes what fits, terminated
  FormatTitle(59.94f, 0.0166f, cut, sizeof cut);
  EXPECT_STREQ("Quelvar", cut);
}

TEST_F(FrameDriver, FlipsAToggleOnEveryFrameItsKeyIsHeld) {
  shell_.held = {kKeyW};
  for (int frame = 0; frame < 3; ++frame) {
    Frame(16);
  }
  EXPECT_TRUE(app_.wireframe);
  EXPECT_EQ("SetRenderState D3DRS_FILLMODE(8), D3DFILL_WIREFRAME(2)", [&] {
    for (const RecordedCall& call : device().Calls()) {
      if (call.arguments.find("D3DRS_FILLMODE") != std::string::npos) {
        return call.Text();
      }
    }
    return std::string();
  }());
  Frame(16);
  Frame(16);
  EXPECT_TRUE(app_.wireframe) << "five frames held: an odd number of flips";
  shell_.held = {kKeyP, kKeyS, kKeyN, kKeyB, kKeyT};
  Frame(16);
  EXPECT_TRUE(app_.paused && app_.skipAnimationKeys && app_.showNormals && app_.showBones &&
              app_.translucent);
}

TEST_F(FrameDriver, PausedKeepsThePose) {
  SetAnimationTime(0.0f);
  AddTwoKeyAnimation();
  app_.paused = true;
  Frame(16);
  EXPECT_EQ(0.0f, AnimationTime());
  EXPECT_EQ(nullptr, app_.scene->currentAnimSet);
  app_.paused = false;
  Frame(16);
  EXPECT_FLOAT_EQ(0.1f, AnimationTime());
}

TEST_F(FrameDriver, TimedPlaybackRunsByTheMeasuredStepTimesTheSpeed) {
  SetAnimationTime(0.0f);
  stXAnimation* animation = AddTwoKeyAnimation();
  animation->key->keyTimes = std::make_unique<int32_t[]>(2);
  animation->key->keyTimes[1] = 48000;  // ten seconds at 4800 ticks a second
  app_.timedPlayback = true;
  Frame(0);  // the first frame's step is 0
  EXPECT_DOUBLE_EQ(0.0, app_.playbackTicks);
  Frame(250);
  EXPECT_NEAR(1200.0, app_.playbackTicks, 1e-3);
  app_.playbackSpeed = 4.0f;
  Frame(250);
  EXPECT_NEAR(1200.0 + 4800.0, app_.playbackTicks, 1e-3);
  app_.paused = true;
  Frame(250);
  EXPECT_NEAR(6000.0, app_.playbackTicks, 1e-3);
  app_.paused = false;
  app_.playbackSpeed = 0.25f;
  Frame(3000);  // a step counts at most a second
  EXPECT_NEAR(6000.0 + 1200.0, app_.playbackTicks, 1e-3);
  EXPECT_EQ(0.0f, AnimationTime());  // the plain step stood still

  // Choosing another set starts it from its beginning; choosing the set playing changes nothing.
  ChooseAnimationSet(app_, app_.scene->firstAnimSet);
  EXPECT_NEAR(7200.0, app_.playbackTicks, 1e-3);
  auto* other = new stXAnimSet;
  app_.scene->firstAnimSet->AppendAnimSet(other);
  ChooseAnimationSet(app_, other);
  EXPECT_EQ(other, app_.scene->currentAnimSet);
  EXPECT_DOUBLE_EQ(0.0, app_.playbackTicks);
}

TEST(FrameDriverWithoutDevice, DoesNothing) {
  AppState app;
  FakeShell shell;
  RenderFrame(app, shell);
  EXPECT_EQ("", shell.title);
}

}  // namespace
}  // namespace quelvar
