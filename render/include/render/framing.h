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

// The box around the origins of the frames below the root frame at their current poseMatrix: what a
// scene without faces is framed on (its skeleton).
SceneBounds SkeletonBounds(const stXFile& scene);

// The share of the view's limiting side (its height, or its width when narrower) that the framed model's
// projected box fills.
inline constexpr float kFramedShare = 0.8f;

// Where the framing looks from. Opening: the opening view of the model, a raised three-quarter view (from
// above, in front and to one side), or for a flat model (one extent under a tenth of the other two) one that
// sees its broad side at an angle. Present: the camera's present direction. The others look at the model's
// front (from -Z, as the start camera does), back, left, right side, top and bottom, in viewing space.
enum class FramingView { Opening, Present, Front, Back, Left, Right, Top, Bottom };

// The direction (from the eye to the target, in viewing space) of the opening view of a box of these extents
// in viewing space.
Vector3 OpeningDirection(const Vector3& extents);

// Looks at the centre of `bounds` (world space) from `view`, at the distance at which the box's corners,
// projected, fill kFramedShare of the view's limiting side; the values a drag starts from are set to the new
// ones, so the next drag goes on from the framed view. Records the model's size for the near and far planes
// and marks the camera framed. Empty bounds leave the camera as it is. Returns whether the camera was moved.
bool FrameCamera(CameraState& camera, const SceneBounds& bounds, FramingView view);

// Records the size of the model in `bounds` (world space) for the near and far planes, without moving the
// camera. Empty bounds record nothing.
void SetModelSize(CameraState& camera, const SceneBounds& bounds);

// Puts target, direction and zoom back to their values at the start of the run, the drag's saved values
// with them; the camera is no longer framed, so the planes are the fixed ones again (unless the lighting
// asks otherwise).
void ResetCamera(CameraState& camera);

}  // namespace quelvar
