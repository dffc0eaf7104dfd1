#include "app/frame_driver.h"
#include "parser/loader.h"

namespace quelvar {

LoadReport OpenModel(AppState& app, const char* path) {
  // The old scene goes first, with its textures, before the new one is made.
  app.scene.reset();
  app.scene = std::make_unique<stXFile>();
  LoadReport report = LoadXFile(app.device.get(), app.scene.get(), path);
  // The new scene may stand where the old one stood: the tables are rebuilt whatever its address.
  RebuildSceneTables(app);
  return report;
}

}  // namespace quelvar
