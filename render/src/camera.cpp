/*
 * Turns cursor drags into a camera that orbits, pans and zooms, then hands the device its view and
 * projection matrices. A drag is measured from an anchor and saved values that are refreshed while
 * no button is down, so its steps don't add up rounding errors. The eye is not stored: it is
 * derived from target, direction and zoom each time the view is set.
 */
#include "render/camera.h"

#include "platform/matrix_math.h"

namespace quelvar {
namespace {

constexpr float kRotationPerPixel = 0.005f;
constexpr float kPanPerPixel = 0.1f;
constexpr float kZoomPerPixel = 0.01f;
constexpr float kEyeDistancePerZoom = 100.0f;
constexpr float kFieldOfView = 1.5707964f;  // pi / 2 as a float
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

// Without a device nothing is set, but UpdateCamera has already moved the camera state.
void SetCameraTransforms(const CameraState& camera, Device* device) {
  if (device == nullptr) {
    return;
  }
  const Vector3 eye = CameraEye(camera);
  device->SetTransform(D3DTS_VIEW, MatrixLookAtLH(eye, camera.cameraTarget, Vector3{0.0f, 1.0f, 0.0f}));
  device->SetTransform(D3DTS_PROJECTION,
                       MatrixPerspectiveFovLH(kFieldOfView, ViewAspect(camera), kNearPlane, kFarPlane));
}

}  // namespace quelvar
