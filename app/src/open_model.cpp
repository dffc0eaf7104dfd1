#include "app/frame_driver.h"
#include "parser/loader.h"

namespace quelvar {

LoadReport OpenModel(AppState& app, const char* path, ReadOptions options) {
  // The old scene goes first, with its textures, before the new one is made.
  app.scene.reset();
  app.scene = std::make_unique<stXFile>();
  return LoadXFile(app.device.get(), app.scene.get(), path, options);
}

}  // namespace quelvar
