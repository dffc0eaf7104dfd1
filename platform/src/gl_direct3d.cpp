/*
 * Presents an adapter-and-device interface on top of OpenGL: it reports a display mode made from
 * the size it was constructed with, and hands that size and the framebuffer source to each
 * GlDevice it creates. CreateDevice asks OpenGL for its version and renderer strings, so a GL
 * context must be current before it is called.
 */
#include "platform/gl_direct3d.h"

#include <GL/gl.h>

#include <cstring>
#include <utility>

#include "platform/gl_device.h"

namespace quelvar {

GlDirect3D::GlDirect3D(uint32_t framebuffer, int width, int height)
    : GlDirect3D([framebuffer] { return framebuffer; }, width, height) {}

GlDirect3D::GlDirect3D(GlDevice::FramebufferSource framebuffer, int width, int height)
    : framebuffer_(std::move(framebuffer)), width_(width), height_(height) {}

void GlDirect3D::GetAdapterDisplayMode(uint32_t /*adapter*/, DisplayMode* mode) {
  if (mode != nullptr) {
    *mode = DisplayMode{static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 60, 22};
  }
}

bool GlDirect3D::IsSoftwareRenderer() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr) {
    return true;
  }
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(renderer, software) != nullptr) {
      return true;
    }
  }
  return false;
}

int32_t GlDirect3D::CreateDevice(uint32_t /*adapter*/, DeviceType type, void* /*focusWindow*/,
                                 uint32_t /*behaviorFlags*/, PresentParameters* /*parameters*/,
                                 std::unique_ptr<Device>* device) {
  if (glGetString(GL_VERSION) == nullptr) {
    return -1;  // no current context
  }
  // Only a D3DDEVTYPE_HAL request is refused on a software rasterizer; other types go on. On
  // either failure *device is left untouched.
  if (type == D3DDEVTYPE_HAL && IsSoftwareRenderer()) {
    return -1;
  }
  *device = std::make_unique<GlDevice>(framebuffer_, width_, height_);
  return 0;
}

}  // namespace quelvar
