#include "app/frame_driver.h"
#include "app/load_settings.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"

namespace quelvar {

LoadReport OpenModel(AppState& app, const char* path, ReadOptions options, DefaultNames* names) {
  // The new scene is read beside the old one: a load that runs out of memory leaves the model shown as it
  // was, and any other outcome (a refused file too) replaces it.
  auto scene = std::make_unique<stXFile>();
  LoadReport report = LoadXFile(app.device.get(), scene.get(), path, options, names);
  if (report.outOfMemory) {
    return report;  // what was read goes, with its textures
  }
  app.scene = std::move(scene);
  // Timed playback starts each model from the beginning; the plain step's time runs on, as it always has.
  app.playbackTicks = 0.0;
  app.seekPending = false;
  app.stepKeys = 0;
  // Paused or not, the next frame shows the model in its first pose.
  app.posePending = true;
  // The tables are rebuilt for the new scene, and the camera's planes take its size on its first frame.
  RebuildSceneTables(app);
  app.modelSizeOf = nullptr;
  if (app.lighting == Lighting::Studio) {
    report.diagnostics.insert(report.diagnostics.end(), report.studioNotes.begin(), report.studioNotes.end());
  }
  return report;
}

bool ExtendedReadingAccepts(const char* path) {
  // The parse alone answers it: the preparation (the textures, the face order, the check of the drawing)
  // adds warnings only, never an error. Its default names are its own, so the program's counters stay.
  RecordingDevice device;
  stXFile scene;
  const ParsedXFile parsed = ParseXFile(&device, &scene, path, ProgramReadOptions(true));
  return parsed.report.fileOpened && !parsed.report.HasErrors();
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
