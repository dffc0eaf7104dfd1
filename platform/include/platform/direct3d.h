// The object that makes drawing devices: our stand-in for the Direct3D 9 object. A program picks the back end
// by the creator it hands to device setup (recording for the inspection tool and tests, OpenGL for
// rendering).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/device.h"

namespace quelvar {

struct DisplayMode {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t RefreshRate = 0;
  uint32_t Format = 0;
};

class Direct3D {
 public:
  virtual ~Direct3D() = default;
  virtual void GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
  // Returns 0 and writes `device` on success; any other value leaves it empty.
  virtual int32_t CreateDevice(uint32_t adapter, DeviceType type, void* focusWindow, uint32_t behaviorFlags,
                               PresentParameters* parameters, std::unique_ptr<Device>* device) = 0;
};

// Makes the Direct3D object for an SDK version, or null.
using Direct3DCreator = std::function<std::unique_ptr<Direct3D>(uint32_t sdkVersion)>;

// A Direct3D object whose devices are recording devices. `accepts` decides which (type, flags) attempts
// succeed, so tests can stand for machines without a hardware device; every attempt is kept in order.
class RecordingDirect3D final : public Direct3D {
 public:
  struct Attempt {
    DeviceType type;
    uint32_t behaviorFlags;
    PresentParameters parameters;
  };
  using Acceptor = std::function<bool(DeviceType type, uint32_t behaviorFlags)>;

  explicit RecordingDirect3D(Acceptor accepts = nullptr);
  void GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
  int32_t CreateDevice(uint32_t adapter, DeviceType type, void* focusWindow, uint32_t behaviorFlags,
                       PresentParameters* parameters, std::unique_ptr<Device>* device) override;
  const std::vector<Attempt>& Attempts() const { return attempts_; }

  // The display format it reports (that of a 32-bit desktop).
  static constexpr uint32_t kDisplayFormat = 22;

 private:
  Acceptor accepts_;
  std::vector<Attempt> attempts_;
};

}  // namespace quelvar
