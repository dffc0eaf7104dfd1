// The drawing device: our stand-in for the Direct3D 9 device that the renderer draws through.
//
// Everything above platform/ talks to a Device and never to OpenGL or EGL directly, so the scene, the parser
// and the tools run on machines without a GPU. Back ends: the recording device (every call kept in order, for
// tests and traces) and, later, the OpenGL device. The loader only stores the device and hands it to texture
// loading.
//
// Texture is the handle a material owns; the device that made it frees it when the material releases it.
#pragma once

namespace quelvar {

class Texture {
 public:
  virtual ~Texture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Frees the texture; the handle must not be used afterwards.
  virtual void Release() = 0;
};

class Device {
 public:
  virtual ~Device() = default;
};

}  // namespace quelvar
