/*
 * Answers Direct3D start-up calls without touching a graphics card: the display mode is fixed, and
 * CreateDevice logs its arguments and hands out a RecordingDevice.
 */
#include "platform/direct3d.h"

#include "platform/recording_device.h"

namespace quelvar {

RecordingDirect3D::RecordingDirect3D(Acceptor accepts) : accepts_(std::move(accepts)) {}

void RecordingDirect3D::GetAdapterDisplayMode(uint32_t /*adapter*/, DisplayMode* mode) {
  if (mode != nullptr) {
    *mode = DisplayMode{1920, 1080, 60, kDisplayFormat};
  }
}

int32_t RecordingDirect3D::CreateDevice(uint32_t /*adapter*/, DeviceType type, void* /*focusWindow*/,
                                        uint32_t behaviorFlags, PresentParameters* parameters,
                                        std::unique_ptr<Device>* device) {
  // Logged before the acceptor is asked, so refused attempts are kept too.
  attempts_.push_back(
      Attempt{type, behaviorFlags, parameters != nullptr ? *parameters : PresentParameters{}});
  // An empty acceptor accepts every call; a refusal leaves *device untouched.
  if (accepts_ && !accepts_(type, behaviorFlags)) {
    return -1;
  }
  *device = std::make_unique<RecordingDevice>();
  return 0;
}

}  // namespace quelvar
