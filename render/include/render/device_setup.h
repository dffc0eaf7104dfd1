// Device setup and release: the one Direct3D object and the one drawing device of a run, with the render
// states that hold for the whole run. Both are owned by the application state (which derives from
// DeviceSlots).
#pragma once

#include <memory>

#include "platform/direct3d.h"

namespace quelvar {

struct DeviceSlots {
  std::unique_ptr<Direct3D> d3d;
  std::unique_ptr<Device> device;
  void* window = nullptr;  // the main window, the devices' focus window
};

// Makes the Direct3D object with `create`, then tries to make the device: a hardware device with mixed vertex
// processing, then one with software vertex processing, then the reference device; the first that succeeds
// sets the fixed states (lighting off, blending by source alpha, depth test and writes on). With no device
// the run goes on and draws nothing. Returns true.
bool SetupDevice(DeviceSlots& slots, const Direct3DCreator& create);

// Gives the device a back buffer of `width` x `height` pixels (the window was resized), with the presentation
// settings the setup chose; the device's states stay. Without a device nothing happens. Returns true.
bool ResetDevice(DeviceSlots& slots, uint32_t width, uint32_t height);

// Releases the device, then the Direct3D object. Returns true.
bool ReleaseDevice(DeviceSlots& slots);

}  // namespace quelvar
