#include "app/frame_driver.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"

namespace quelvar {

LoadReport OpenModel(AppState& app, const char* path, ReadOptions options) {
  // The old scene goes first, with its textures, before the new one is made.
  app.scene.reset();
  app.scene = std::make_unique<stXFile>();
  // Timed playback starts each model from the beginning; the plain step's time runs on, as it always has.
  app.playbackTicks = 0.0;
  app.seekPending = false;
  app.stepKeys = 0;
  // Paused or not, the next frame shows the model in its first pose.
  app.posePending = true;
  LoadReport report = LoadXFile(app.device.get(), app.scene.get(), path, options);
  // The new scene may stand where the old one stood: the tables are rebuilt whatever its address.
  RebuildSceneTables(app);
  return report;
}

bool ExtendedReadingAccepts(const char* path) {
  RecordingDevice device;
  stXFile scene;
  const LoadReport report = LoadXFile(&device, &scene, path, ReadOptions{.extended = true});
  return report.fileOpened && !report.HasErrors();
}

void ChooseAnimationSet(AppState& app, stXAnimSet* set) {
  if (app.scene == nullptr || set == nullptr) {
    return;
  }
  const stXAnimSet* playing =
      app.scene->currentAnimSet != nullptr ? app.scene->currentAnimSet : app.scene->firstAnimSet;
  if (playing == set) {
    return;
  }
  StartAnimationSet(app.scene.get(), set);
  app.playbackTicks = 0.0;
  app.posePending = true;
}

}  // namespace quelvar
