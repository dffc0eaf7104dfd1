// The orbit camera: it looks at a target from cameraZoom x 100 units along a unit direction. Dragging with
// the left button turns the direction, with both buttons moves the target in the world's X-Y plane, with the
// right button changes the zoom. Every drag is measured from the anchor taken on the last frame without a
// button held and applied to the values saved there, never summed frame by frame. The projection's aspect is
// the view's width over its height, so the picture keeps its shape in a view of any size.
#pragma once

#include <cstdint>

#include "platform/device.h"

namespace quelvar {

// The eye stands this many units from the target per unit of cameraZoom.
inline constexpr float kEyeDistancePerZoom = 100.0f;

// The projection's vertical field of view, pi / 2 as a float, and the tangent of its half-angle as the
// framing computes with it (that of a right angle's half, exactly 1).
inline constexpr float kFieldOfView = 1.5707964f;
inline constexpr double kTanHalfFieldOfView = 1.0;

// Which axis of the model points up on the screen. The camera works in a viewing space that is always Y-up:
// a model built Z-up is turned into it (UpAxisTurn) by the view matrix, so the orbit, the framing and the
// lights treat it as they treat a Y-up one.
enum class UpAxis { Y, Z };

struct CameraState {
  Vector3 cameraTarget{0.0f, 0.0f, 0.0f};
  Vector3 cameraDirection{0.0f, 0.0f, 100.0f};  // normalised at the start of every update
  float cameraZoom = 1.0f;
  int32_t dragAnchor[2] = {0, 0};
  Vector3 savedDirection;
  Vector3 savedTarget;
  float savedZoom = 0.0f;
  bool leftButtonDown = false;
  bool rightButtonDown = false;
  bool cameraAnchored = false;  // the first update has taken the anchor
  // The view's size in pixels, set by the shell before each frame; 0 for a view without a picture (the
  // recording device of the trace), which is projected as a square one.
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  UpAxis upAxis = UpAxis::Y;
  // The near and far planes follow the model (its centre, in viewing space, and the radius of its box) when
  // planesFollowModel is set and the radius is above 0; otherwise they are the fixed 0.05 and 90000. The
  // framing sets the model's size and cameraFramed; the frame driver sets planesFollowModel.
  Vector3 modelCentre;
  float modelRadius = 0.0f;
  bool cameraFramed = false;
  bool planesFollowModel = false;
};

// The turn from world space into the camera's viewing space: identity for Y-up, and for Z-up the rotation
// that takes +Z to +Y and -Y (a Z-up model's front) to -Z (towards the start camera).
Matrix UpAxisTurn(UpAxis axis);
// A point or direction of viewing space in world space, and the other way round.
Vector3 ViewingToWorld(const CameraState& camera, const Vector3& v);
Vector3 WorldToViewing(const CameraState& camera, const Vector3& v);

// The near and far planes the camera projects with now.
struct DepthPlanes {
  float nearPlane;
  float farPlane;
};
DepthPlanes CameraPlanes(const CameraState& camera);

// Applies the cursor position (in the window's client coordinates) and the buttons, then sets the view and
// the projection on `device` (when there is one). A square view, or one without a size, gives an aspect of
// exactly 1.
void UpdateCamera(CameraState& camera, int32_t cursorX, int32_t cursorY, Device* device);

// Sets the view and the projection of the camera state on `device`, as the end of UpdateCamera does.
void SetCameraTransforms(const CameraState& camera, Device* device);
// The projection's aspect for the camera's view size: width over height, 1 without a size.
float ViewAspect(const CameraState& camera);

// The eye position the camera state gives.
Vector3 CameraEye(const CameraState& camera);

}  // namespace quelvar
