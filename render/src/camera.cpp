#include "render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/matrix_math.h"

namespace quelvar {
namespace {

constexpr float kRotationPerPixel = 0.005f;
constexpr float kPanPerPixel = 0.1f;
constexpr float kZoomPerPixel = 0.01f;
constexpr float kNearPlane = 0.05f;
constexpr float kFarPlane = 90000.0f;

void TakeAnchor(CameraState& camera, int32_t x, int32_t y) {
  camera.savedDirection = camera.cameraDirection;
  camera.dragAnchor[0] = x;
  camera.dragAnchor[1] = y;
  camera.savedTarget = camera.cameraTarget;
  camera.savedZoom = camera.cameraZoom;
}

}  // namespace

// A view without area gives 1 and so avoids a division by zero; 800 x 600 gives about 1.333.
float ViewAspect(const CameraState& camera) {
  if (camera.viewWidth <= 0 || camera.viewHeight <= 0) {
    return 1.0f;
  }
  return static_cast<float>(camera.viewWidth) / static_cast<float>(camera.viewHeight);
}

// With a unit direction, a zoom of 0.5 puts the eye 50 units behind the target.
Vector3 CameraEye(const CameraState& camera) {
  const Vector3& d = camera.cameraDirection;
  const float zoom = camera.cameraZoom;
  return {camera.cameraTarget.x - d.x * zoom * kEyeDistancePerZoom,
          camera.cameraTarget.y - d.y * zoom * kEyeDistancePerZoom,
          camera.cameraTarget.z - d.z * zoom * kEyeDistancePerZoom};
}

void UpdateCamera(CameraState& camera, int32_t x, int32_t y, Device* device) {
  camera.cameraDirection = Vec3Normalize(camera.cameraDirection);
  // The first call has nothing to measure from, so it takes the anchor even with a button down.
  if (!camera.cameraAnchored) {
    camera.cameraAnchored = true;
    TakeAnchor(camera, x, y);
  }
  // Moving the cursor left or up makes the differences positive.
  const int32_t dx = camera.dragAnchor[0] - x;
  const int32_t dy = camera.dragAnchor[1] - y;
  if (camera.leftButtonDown && !camera.rightButtonDown) {
    const float yaw = static_cast<float>(dx) * kRotationPerPixel;
    const float pitch = static_cast<float>(dy) * kRotationPerPixel;
    // Turned from the saved direction, not the current one: a cursor 100 pixels left of the anchor
    // means a yaw of 0.5 radians however many calls it took.
    camera.cameraDirection =
        Vec3TransformCoord(camera.savedDirection, MatrixRotationYawPitchRoll(yaw, pitch, 0.0f));
  } else if (camera.leftButtonDown && camera.rightButtonDown) {
    camera.cameraTarget.x = camera.savedTarget.x + static_cast<float>(dx) * kPanPerPixel;
    camera.cameraTarget.y = camera.savedTarget.y - static_cast<float>(dy) * kPanPerPixel;
    // A one-button drag that follows the pan then builds on the current direction and zoom.
    camera.savedDirection = camera.cameraDirection;
    camera.savedZoom = camera.cameraZoom;
  } else if (camera.rightButtonDown) {
    camera.cameraZoom = camera.savedZoom + static_cast<float>(dy) * kZoomPerPixel;
  } else {
    TakeAnchor(camera, x, y);
  }
  SetCameraTransforms(camera, device);
}

Matrix UpAxisTurn(UpAxis axis) {
  Matrix turn = Matrix::Identity();
  if (axis == UpAxis::Z) {
    // Rows are the images of the axes: x -> -x, y -> z, z -> y (a rotation of half a turn about the line
    // between +Y and +Z).
    turn.m[0][0] = -1.0f;
    turn.m[1][1] = 0.0f;
    turn.m[1][2] = 1.0f;
    turn.m[2][1] = 1.0f;
    turn.m[2][2] = 0.0f;
  }
  return turn;
}

Vector3 WorldToViewing(const CameraState& camera, const Vector3& v) {
  if (camera.upAxis == UpAxis::Y) {
    return v;
  }
  return {-v.x, v.z, v.y};
}

Vector3 ViewingToWorld(const CameraState& camera, const Vector3& v) {
  // The turn is its own inverse.
  return WorldToViewing(camera, v);
}

DepthPlanes CameraPlanes(const CameraState& camera) {
  if (!camera.planesFollowModel || !(camera.modelRadius > 0.0f)) {
    return {kNearPlane, kFarPlane};
  }
  // The box's sphere, with room for the pose to move it, from where the eye stands: the far plane past its
  // far side, the near plane before its near side, and never nearer than the depth buffer can tell apart
  // from the far plane.
  const Vector3 eye = CameraEye(camera);
  const double dx = static_cast<double>(eye.x) - camera.modelCentre.x;
  const double dy = static_cast<double>(eye.y) - camera.modelCentre.y;
  const double dz = static_cast<double>(eye.z) - camera.modelCentre.z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double reach = 2.0 * camera.modelRadius;
  const double farPlane = distance + reach;
  const double nearPlane = std::max(distance - reach, farPlane * 1e-4);
  return {static_cast<float>(nearPlane), static_cast<float>(farPlane)};
}

void SetCameraTransforms(const CameraState& camera, Device* device) {
  if (device == nullptr) {
    return;
  }
  const Vector3 eye = CameraEye(camera);
  const Vector3& d = camera.cameraDirection;
  // Looking straight up or down, the up direction of the screen is +Z instead of +Y (which would leave the
  // view without a sideways axis).
  const bool vertical = std::fabs(d.x) <= 1e-6f * std::fabs(d.y) && std::fabs(d.z) <= 1e-6f * std::fabs(d.y);
  const Vector3 up = vertical ? Vector3{0.0f, 0.0f, 1.0f} : Vector3{0.0f, 1.0f, 0.0f};
  Matrix view = MatrixLookAtLH(eye, camera.cameraTarget, up);
  if (camera.upAxis != UpAxis::Y) {
    view = MatrixMultiply(UpAxisTurn(camera.upAxis), view);
  }
  device->SetTransform(D3DTS_VIEW, view);
  const DepthPlanes planes = CameraPlanes(camera);
  device->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(kFieldOfView, ViewAspect(camera),
                                                                planes.nearPlane, planes.farPlane));
}

}  // namespace quelvar
