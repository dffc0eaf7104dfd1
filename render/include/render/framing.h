// Framing the camera on a model: the box around the posed scene (every vertex where the drawing puts it,
// moved by its frame's pose or blended from its bones), and the camera target and zoom that show it whole.
// Called by the shell and the tools between frames, never by the drawing; nothing of the scene is changed.
#pragma once

#include "render/camera.h"

namespace quelvar {

class stXFile;

struct SceneBounds {
  Vector3 min;
  Vector3 max;
  bool empty = true;  // no finite vertex of a mesh that is drawn
};

// The world-space box of every vertex of every mesh with vertices and faces, at the frames' current
// poseMatrix. A skinned vertex is blended from its bones as the drawing does; a mesh whose skin the drawing
// refuses (a vertex index beyond the mesh, an eighth influence) is left out, as it is not drawn. Vertices
// with a coordinate that is not finite are left out.
SceneBounds PosedSceneBounds(const stXFile& scene);

// The share of the view's height the framed model's bounding sphere fills.
inline constexpr float kFramedHeightShare = 0.8f;

// Looks at the centre of `bounds` from the distance at which its bounding sphere fills kFramedHeightShare of
// the view's height, along the camera's present direction; the values a drag starts from are set to the new
// ones, so the next drag goes on from the framed view. Empty bounds leave the camera as it is. Returns
// whether the camera was moved.
bool FrameCameraOnBounds(CameraState& camera, const SceneBounds& bounds);

// Puts target, direction and zoom back to their values at the start of the run, the drag's saved values
// with them.
void ResetCamera(CameraState& camera);

}  // namespace quelvar
