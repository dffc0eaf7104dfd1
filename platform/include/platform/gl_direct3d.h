// The Direct3D object of the OpenGL back end: it makes GlDevices on the OpenGL context current at the time,
// drawing into the given framebuffer. The three kinds of device the setup tries map onto that context: the
// hardware devices are made only when the context is drawn by a GPU, the reference device on any context (so
// on machines without a GPU, Mesa's software rasteriser serves as the reference device).
#pragma once

#include <cstdint>

#include "platform/direct3d.h"
#include "platform/gl_device.h"

namespace quelvar {

class GlDirect3D final : public Direct3D {
 public:
  GlDirect3D(uint32_t framebuffer, int width, int height);
  // For a window whose framebuffer object may be made anew: the devices ask `framebuffer` at every frame.
  GlDirect3D(GlDevice::FramebufferSource framebuffer, int width, int height);
  void GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
  int32_t CreateDevice(uint32_t adapter, DeviceType type, void* focusWindow, uint32_t behaviorFlags,
                       PresentParameters* parameters, std::unique_ptr<Device>* device) override;

  // True when the current context is drawn by a software rasteriser.
  static bool IsSoftwareRenderer();

 private:
  GlDevice::FramebufferSource framebuffer_;
  int width_;
  int height_;
};

}  // namespace quelvar
