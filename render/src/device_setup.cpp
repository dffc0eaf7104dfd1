/*
 * Creates, resets and releases the Direct3D object and its device, both held in the caller's
 * DeviceSlots. Creation and reset take their windowed settings from one helper, which reads the
 * display format afresh each time. The functions return true even when there is no device, so
 * slots.device is what tells whether one exists.
 */
#include "render/device_setup.h"

namespace quelvar {

namespace {

// The presentation settings of a windowed device on the adapter's display format; the back buffer takes the
// window's size.
PresentParameters WindowedParameters(Direct3D& d3d) {
  DisplayMode mode;
  d3d.GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  PresentParameters parameters;
  parameters.BackBufferFormat = mode.Format;
  parameters.BackBufferCount = 1;
  parameters.MultiSampleType = 0;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.Windowed = 1;
  parameters.EnableAutoDepthStencil = 1;
  parameters.AutoDepthStencilFormat = D3DFMT_D16;
  return parameters;
}

}  // namespace

// An empty creator, or one that returns null, leaves slots.d3d null and ends the setup there.
bool SetupDevice(DeviceSlots& slots, const Direct3DCreator& create) {
  slots.d3d = create ? create(D3D_SDK_VERSION) : nullptr;
  if (slots.d3d == nullptr) {
    return true;
  }
  PresentParameters parameters = WindowedParameters(*slots.d3d);

  const struct {
    DeviceType type;
    uint32_t flags;
  } attempts[] = {
      {D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING},
      {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  // The first success is kept: hardware with mixed vertex processing, hardware with software
  // vertex processing, then the reference device.
  for (const auto& attempt : attempts) {
    if (slots.d3d->CreateDevice(D3DADAPTER_DEFAULT, attempt.type, slots.window, attempt.flags, &parameters,
                                &slots.device) == 0 &&
        slots.device != nullptr) {
      break;
    }
    // Clears the slot after a failed attempt, so a null device after the loop means that all of
    // them failed.
    slots.device.reset();
  }
  if (slots.device == nullptr) {
    return true;
  }
  Device& device = *slots.device;
  device.SetRenderState(D3DRS_LIGHTING, 0);
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Depth testing needs the depth buffer that WindowedParameters requests.
  device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  return true;
}

bool ResetDevice(DeviceSlots& slots, uint32_t width, uint32_t height) {
  if (slots.d3d == nullptr || slots.device == nullptr) {
    return true;
  }
  PresentParameters parameters = WindowedParameters(*slots.d3d);
  parameters.BackBufferWidth = width;
  parameters.BackBufferHeight = height;
  slots.device->Reset(parameters);
  return true;
}

bool ReleaseDevice(DeviceSlots& slots) {
  // The device goes before the Direct3D object that created it.
  slots.device.reset();
  slots.d3d.reset();
  return true;
}

}  // namespace quelvar
