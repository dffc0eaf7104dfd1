// A headless OpenGL context: EGL on the surfaceless platform, so it needs neither an X server nor a GPU
// (Mesa's llvmpipe renders on the CPU). The picture goes into a framebuffer object of a fixed size with an
// RGBA8 colour buffer and a 24-bit depth buffer; a GlDevice draws into it and ReadPixels hands the picture
// back.
//
// Used by quelvar-render and the pixel tests. Create returns null with a problem text when EGL, the
// surfaceless platform, a suitable configuration, the context or the framebuffer is not available, so callers
// can report or skip instead of crashing. The object owns its GL context and framebuffer; destroying it frees
// both and leaves no context current. The EGL display is shared by the whole process and stays initialised
// until the process ends. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quelvar {

class EglContext {
 public:
  // Makes a compatibility-profile context (asked for as 2.1) with an 8-bit-per-channel configuration, makes
  // it current on this thread and creates the width x height framebuffer. Width and height must be positive
  // and within the implementation's render buffer limit. On failure returns null and sets `problem`.
  static std::unique_ptr<EglContext> Create(int width, int height, std::string& problem);

  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The GL name of the framebuffer object to draw into (hand it to GlDevice). Creating the context leaves
  // framebuffer 0 bound, so a drawer that forgets to bind this one draws nothing.
  uint32_t Framebuffer() const { return framebuffer_; }

  // Makes this context current on the calling thread again (after another context was made current).
  void MakeCurrent();

  // The colour buffer as RGBA8, rows from the top of the picture to the bottom, width x height x 4 bytes.
  // Makes the context current and waits for the drawing in flight.
  std::vector<uint8_t> ReadPixels();

 private:
  EglContext() = default;

  int width_ = 0;
  int height_ = 0;
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  uint32_t framebuffer_ = 0;
  uint32_t colorBuffer_ = 0;
  uint32_t depthBuffer_ = 0;
};

}  // namespace quelvar
