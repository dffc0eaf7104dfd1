#include "app/thumbnail_view.h"

#include "app/frame_driver.h"

namespace quelvar {

void SetUpThumbnailView(AppState& app) {
  // The viewer's defaults: Studio lighting, the opening view, timed playback from its start, and the
  // skeleton of a file of frames alone.
  app.lighting = Lighting::Studio;
  app.framePending = true;
  app.framingView = FramingView::Opening;
  app.timedPlayback = true;
  app.playbackTicks = 0.0;
  app.posePending = true;
  if (app.scene != nullptr && ShowsSkeletonOnOpen(*app.scene)) {
    app.showBones = true;
  }
  // The model alone, on a transparent background.
  app.clearColor = 0x00000000;
  app.drawTargetMarker = false;
}

}  // namespace quelvar
