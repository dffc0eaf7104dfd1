#include "app/frame_driver.h"
#include "parser/loader.h"
#include "platform/recording_device.h"

namespace quelvar {

LoadReport OpenModel(AppState& app, const char* path, ReadOptions options) {
  // The old scene goes first, with its textures, before the new one is made.
  app.scene.reset();
  app.scene = std::make_unique<stXFile>();
  return LoadXFile(app.device.get(), app.scene.get(), path, options);
}

bool ExtendedReadingAccepts(const char* path) {
  RecordingDevice device;
  stXFile scene;
  const LoadReport report = LoadXFile(&device, &scene, path, ReadOptions{.extended = true});
  return report.fileOpened && !report.HasErrors();
}

}  // namespace quelvar
