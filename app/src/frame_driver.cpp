#include "app/frame_driver.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/playback.h"
#include "pose/pose_update.h"
#include "render/framing.h"
#include "render/lines_and_light.h"

namespace quelvar {
namespace {

// Copies the NUL-terminated `text` to `at`, as much of it as fits before `end`; returns where it ends.
char* AppendText(char* at, char* end, const char* text) {
  while (at < end && *text != '\0') {
    *at++ = *text++;
  }
  return at;
}

constexpr float kTargetMarkerHalfLength = 0.2f;
// Studio's target marker and the skeleton's joints, as shares of the eye's distance.
constexpr float kTargetMarkerShare = 0.012f;
constexpr float kJointShare = 0.008f;

// Appends `value` with `precision` decimals, or "-" when it is not finite, at `at` within [at, end); returns
// where the text ends. The text is cut at `end`.
char* AppendFixed(char* at, char* end, float value, int precision) {
  if (!std::isfinite(value)) {
    return AppendText(at, end, "-");
  }
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, precision);
  *result.ptr = '\0';
  return AppendText(at, end, buffer);
}

// The six toggles, in the order their keys are polled. The key codes are the capital letters' character
// codes, so they serve as the toggles' letters too.
struct ToggleKey {
  int key;
  bool AppState::*toggle;
};
constexpr ToggleKey kToggleKeys[] = {
    {kKeyW, &AppState::wireframe},   {kKeyP, &AppState::paused},    {kKeyS, &AppState::skipAnimationKeys},
    {kKeyN, &AppState::showNormals}, {kKeyB, &AppState::showBones}, {kKeyT, &AppState::translucent},
};

// The toggle a letter names, in either case, or null.
const ToggleKey* ToggleOfLetter(char letter) {
  const int capital = std::toupper(static_cast<unsigned char>(letter));
  for (const ToggleKey& k : kToggleKeys) {
    if (k.key == capital) {
      return &k;
    }
  }
  return nullptr;
}

}  // namespace

void FormatTitle(float framesPerSecond, float timeStep, char* title, size_t size) {
  char* const end = title + size - 1;  // room for the NUL
  char* at = AppendText(title, end, "Quelvar Demo - Parser/Drawer-FPS:");
  at = AppendFixed(at, end, framesPerSecond, 1);
  at = AppendText(at, end, ",  TimeStep:");
  at = AppendFixed(at, end, timeStep, 2);
  *at = '\0';
}

bool ShowsSkeletonOnOpen(const stXFile& scene) {
  return scene.rootFrame.firstChild != nullptr && !SceneHasFaces(scene);
}

void RebuildSceneTables(AppState& app) {
  SceneTables& tables = app.sceneTables;
  tables.builtFrom = app.scene.get();
  if (app.scene != nullptr) {
    BuildPoseTables(*app.scene, tables.pose);
    tables.draw.Build(*app.scene, app.lighting == Lighting::Studio);
  } else {
    // Nothing may point into a scene that is gone.
    tables.pose = PoseTables{};
    tables.draw = DrawTables{};
  }
}

bool IsToggleLetter(char letter) {
  return ToggleOfLetter(letter) != nullptr;
}

bool* ToggleField(AppState& app, char letter) {
  const ToggleKey* k = ToggleOfLetter(letter);
  return k != nullptr ? &(app.*k->toggle) : nullptr;
}

void SwitchTogglesOn(AppState& app, const std::string& letters) {
  for (const char letter : letters) {
    if (const ToggleKey* k = ToggleOfLetter(letter)) {
      app.*k->toggle = true;
    }
  }
}

void PollToggleKeys(AppState& app, Shell& shell) {
  for (const ToggleKey& k : kToggleKeys) {
    if (shell.KeyState(k.key) & 0x80) {
      app.*k.toggle = !(app.*k.toggle);
    }
  }
}

void RenderFrame(AppState& app, Shell& shell) {
  if (app.device == nullptr) {
    return;
  }
  Device* device = app.device.get();
  const int64_t frequency = shell.CounterFrequency();
  const int64_t now = shell.Counter();
  const bool firstFrame = !app.firstFrameDrawn;
  if (firstFrame) {
    app.lastCounter = now;
  }
  const float dt = frequency > 0 ? static_cast<float>(static_cast<long double>(now - app.lastCounter) /
                                                      static_cast<long double>(frequency))
                                 : 0.0f;
  app.lastCounter = now;
  app.timeStep = dt > 1.0f ? 1.0f : dt;
  app.secondAccumulator += dt;
  if (firstFrame) {
    app.framesPerSecond = 1.0f / dt;
    app.firstFrameDrawn = true;
  }
  if (app.secondAccumulator > 1.0f) {
    app.secondAccumulator = 0.0f;
    app.framesPerSecond = 1.0f / dt;
  }
  FormatTitle(app.framesPerSecond, app.timeStep, app.titleText, sizeof app.titleText);
  shell.SetWindowTitle(app.titleText);

  int32_t x = 0;
  int32_t y = 0;
  shell.CursorPosition(&x, &y);
  const bool studio = app.lighting == Lighting::Studio;
  app.planesFollowModel = studio || app.cameraFramed;
  UpdateCamera(app, x, y, device);
  if (!studio) {
    if (app.lastLighting == Lighting::Studio) {
      LeaveStudioLight(device);
    }
    SetupLight(device);
  }
  app.lastLighting = app.lighting;
  PollToggleKeys(app, shell);
  device->SetRenderState(D3DRS_FILLMODE, app.wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
  device->BeginScene();
  device->Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, app.clearColor, 1.0f, 0);
  if (!studio && app.drawTargetMarker) {
    DrawAxisMarker(device, ViewingToWorld(app, app.cameraTarget), kTargetMarkerHalfLength,
                   kTargetMarkerColor);
  }
  bool hasFaces = false;
  if (app.scene != nullptr) {
    if (app.sceneTables.builtFrom != app.scene.get() || app.sceneTables.draw.GeneratedNormals() != studio) {
      RebuildSceneTables(app);
    }
    ApplyPlaybackRequests(app);
    if (!app.paused && app.timedPlayback) {
      app.playbackTicks =
          UpdatePoseTimed(app.scene.get(), app.playbackTicks,
                          static_cast<double>(app.timeStep) * app.playbackSpeed, app.skipAnimationKeys,
                          app.sceneTables.pose, CurrentPlaybackRate(app).ticksPerSecond, app.playbackEnd);
    } else if (!app.paused) {
      UpdatePose(app.scene.get(), app.skipAnimationKeys, app.sceneTables.pose);
    } else if (app.posePending) {
      // Paused, the pose of the moment shown: a model just opened in its first pose, a moment sought.
      if (app.timedPlayback) {
        const double cycle = CurrentCycle(app);
        PoseAtTicks(app.scene.get(), PhaseTicks(app.playbackTicks, cycle, app.playbackEnd), cycle,
                    app.skipAnimationKeys, app.sceneTables.pose);
      } else {
        PoseAtCurrentKey(app.scene.get(), app.skipAnimationKeys, app.sceneTables.pose);
      }
    }
    app.posePending = false;
    hasFaces = SceneHasFaces(*app.scene);
    // Planes that follow the model follow this scene's from its first frame, framed or not.
    const bool newSize = app.modelSizeOf != app.scene.get() && (studio || app.cameraFramed);
    if (app.framePending || newSize) {
      // Framed on the pose this frame draws (a scene without faces on its skeleton); the scene is drawn with
      // the new view.
      const SceneBounds bounds = hasFaces ? PosedSceneBounds(*app.scene) : SkeletonBounds(*app.scene);
      app.modelSizeOf = app.scene.get();
      bool moved = false;
      if (app.framePending) {
        app.framePending = false;
        moved = FrameCamera(app, bounds, app.framingView);
        app.framingView = FramingView::Opening;
      } else {
        SetModelSize(app, bounds);
        moved = !bounds.empty;
      }
      app.planesFollowModel = studio || app.cameraFramed;
      if (moved) {
        SetCameraTransforms(app, device);
      }
    }
  }
  // The overlays' crosses keep their size on the screen: a share of the eye's distance from the target.
  const float eyeDistance = std::fabs(app.cameraZoom) * kEyeDistancePerZoom;
  if (studio) {
    SetupStudioLight(device, ViewingToWorld(app, app.cameraDirection),
                     ViewingToWorld(app, {0.0f, 1.0f, 0.0f}));
  }
  if (app.scene != nullptr) {
    DrawFrameTree(device, app.sceneTables.draw, &app.scene->rootFrame, app, app.drawScratch);
    if (studio) {
      device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      if (app.showNormals) {
        DrawNormalsOfFrameTree(device, app.sceneTables.draw, &app.scene->rootFrame, app.drawScratch);
      }
    }
    // Classic draws the skeleton of a scene without faces only once the camera has been framed (--fit, F, an
    // open that frames), so its traces of an unframed run stay as they were.
    if (app.showBones && (studio || (!hasFaces && app.cameraFramed))) {
      DrawSkeleton(device, *app.scene, eyeDistance * kJointShare);
    }
  }
  if (studio && app.drawTargetMarker) {
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    DrawAxisMarker(device, ViewingToWorld(app, app.cameraTarget), eyeDistance * kTargetMarkerShare,
                   kTargetMarkerColor);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  }
  device->EndScene();
  device->Present();
}

}  // namespace quelvar
