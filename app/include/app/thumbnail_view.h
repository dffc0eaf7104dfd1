// How a thumbnail shows a model: as the viewer shows it when it opens one, the model alone on a transparent
// background. One place, so that the thumbnails follow the viewer's opening view.
#pragma once

#include "app/app_state.h"

namespace quelvar {

// Sets up `app`, with its model opened, for a thumbnail's one frame: in Studio lighting, framed on the first
// pose from the opening view as the viewer frames a model on open, played as the viewer plays it (timed,
// from its start; a file of frames alone with its skeleton), cleared to transparent and without the camera
// target's marker.
void SetUpThumbnailView(AppState& app);

}  // namespace quelvar
