// Loads the fuzzer's bytes as a .x file, then plays it as the viewer would: a few pose ticks and one frame of
// the frame driver with every toggle on, drawn on a recording device; then, paused, a moment sought and a
// step of keys, and timed frames at a rate and an end that the input's size picks. Whatever the load kept,
// posing, skinning and drawing must stay inside the scene's arrays.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/frame_driver.h"
#include "app/playback.h"
#include "app/scripted_shell.h"
#include "parser/binary_stream.h"
#include "parser/loader.h"
#include "platform/direct3d.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  quelvar::AppState app;
  quelvar::SetupDevice(app, [](uint32_t) { return std::make_unique<quelvar::RecordingDirect3D>(); });
  app.scene = std::make_unique<quelvar::stXFile>();
  // The input's size picks the reading, so both are drawn and each finding replays alone; a binary file is
  // always read extended, the only reading that draws it.
  quelvar::LoadXFromMemory(app.device.get(), app.scene.get(), "/models/fuzz.x", bytes,
                           quelvar::ReadOptions{.extended = size % 2 == 1 || quelvar::IsBinaryHeader(bytes)});

  // The animation time is process-wide: start each input from a time of its own, so that inputs reach keys
  // past the first and a finding replays alone.
  quelvar::SetAnimationTime(static_cast<float>(size % 5));
  for (int tick = 0; tick < 12; ++tick) {
    quelvar::UpdatePose(app.scene.get(), tick == 11);
  }
  app.wireframe = app.paused = app.skipAnimationKeys = true;
  app.showNormals = app.showBones = app.translucent = true;
  quelvar::ScriptedShell shell;
  quelvar::RenderFrame(app, shell);

  // The timeline's requests, paused and then playing, each kind of end.
  app.showNormals = app.showBones = false;
  app.timedPlayback = true;
  app.chosenTicksPerSecond = size % 3 == 0 ? 0 : static_cast<uint32_t>(size % 97) + 1;
  app.playbackEnd = static_cast<quelvar::PlaybackEnd>(size % 3);
  app.posePending = true;
  quelvar::RequestSeek(app, static_cast<double>(size % 11) * 7.5);
  quelvar::RenderFrame(app, shell);
  quelvar::RequestStep(app, static_cast<int>(size % 5) - 2);
  quelvar::RenderFrame(app, shell);
  app.paused = false;
  quelvar::RequestSeekSeconds(app, static_cast<double>(size % 13) * 0.37);
  quelvar::RenderFrame(app, shell);
  quelvar::RenderFrame(app, shell);
  return 0;
}
