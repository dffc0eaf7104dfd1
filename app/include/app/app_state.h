// The one record of the viewer's state: the scene shown, the device, the window, the mouse buttons, the six
// key toggles, the camera, and the frame timing with the title text. Made by the shell at start and kept for
// the whole run; the renderer, the pose update and the skinning read the parts that concern them (the camera,
// the device slots and the drawing toggles are bases, so each part can be handed on alone).
//
// Beside the scene it keeps the scene's lookup tables, built once per load (RebuildSceneTables), and the
// scratch memory of the drawing, grown as meshes need and never shrunk: a frame allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "pose/pose_update.h"
#include "render/camera.h"
#include "render/device_setup.h"
#include "render/draw_scratch.h"
#include "render/framing.h"
#include "render/scene_drawing.h"
#include "scene/stx_file.h"

namespace quelvar {

// The lookup tables of one scene, and which scene they were built from.
struct SceneTables {
  const stXFile* builtFrom = nullptr;
  PoseTables pose;
  DrawTables draw;
};

struct AppState : DeviceSlots, CameraState, DrawToggles {
  std::unique_ptr<stXFile> scene;
  SceneTables sceneTables;
  DrawScratch drawScratch;
  float timeStep = 0.0f;
  bool wireframe = false;
  bool paused = false;
  bool skipAnimationKeys = false;
  int64_t lastCounter = 0;
  float secondAccumulator = 0.0f;
  float framesPerSecond = 0.0f;
  char titleText[256] = {};
  bool firstFrameDrawn = false;  // the counter and the rate have been taken
  // The next frame frames the camera on the scene once its pose is computed (a shell's or a tool's choice;
  // the frame driver never sets it), from framingView: the opening view unless a command asks for another,
  // and the opening view again once framed. A scene without faces is framed on its skeleton.
  bool framePending = false;
  FramingView framingView = FramingView::Opening;
  // The lighting of the last frame drawn (what Studio switched on is switched off for Classic), and the
  // scene whose size the camera's planes follow.
  Lighting lastLighting = Lighting::Classic;
  const stXFile* modelSizeOf = nullptr;
  // Timed playback: off, the pose update takes the plain step of a tenth of a key a frame; on, it plays
  // the keys at their times by the measured time step times the speed. The time, in the file's ticks
  // within the set's loop, starts at 0 with every model opened and every set chosen.
  bool timedPlayback = false;
  float playbackSpeed = 1.0f;
  double playbackTicks = 0.0;  // the phase (see AdvancePhase): with BackAndForth up to twice the loop
  PlaybackEnd playbackEnd = PlaybackEnd::Loop;
  uint32_t chosenTicksPerSecond = 0;  // the user's rate; 0 for the file's or the one the rule chooses
  // The frame driver owns the time: the shell asks for a moment or a step here, and the next frame goes
  // there (playback.h). A pose pending is computed by the next frame even while paused: a model opened,
  // a set chosen or a moment sought is shown in its pose, never on bones left where they were.
  bool seekPending = false;
  double seekTicks = 0.0;  // a moment of the set's loop, in its ticks
  int stepKeys = 0;        // keys to step, back (below 0) or on
  bool posePending = false;
  // What a frame clears to and whether it marks the camera target (a thumbnail clears to transparent and
  // shows the model alone).
  uint32_t clearColor = 0xFF585858;  // opaque grey 88, 88, 88
  bool drawTargetMarker = true;
};

}  // namespace quelvar
