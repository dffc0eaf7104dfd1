#include "app/thumbnail_view.h"

namespace quelvar {

void SetUpThumbnailView(AppState& app) {
  app.framePending = true;
  app.timedPlayback = true;
  app.playbackTicks = 0.0;
  app.posePending = true;
  app.clearColor = 0x00000000;
  app.drawTargetMarker = false;
}

}  // namespace quelvar
