/*
 * Makes an OpenGL context that needs no window and gives it a framebuffer object whose picture can
 * be read back as RGBA8 bytes. Create goes from the surfaceless EGL display through configuration
 * and context to the colour and depth buffers; the first step found to fail sets problem and gives
 * a null result. Once the object holds the context, its destructor does the cleaning up.
 * ReadPixels and the destructor call MakeCurrent first, because OpenGL calls act on whichever
 * context is current on the calling thread.
 */
#include "platform/egl_context.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace quelvar {
namespace {

// eglGetError reports on the latest EGL call of this thread and resets the code, so this must run
// straight after the failure, before another EGL call. Text beyond 159 characters is cut off.
std::string EglError(const char* what) {
  char text[160];
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what,
                static_cast<unsigned>(eglGetError()));
  return text;
}

// Finds name only as a whole word of the space-separated list. Looking for EGL_foo in "EGL_foo_bar
// EGL_foo", the first hit fails endsWord because '_' follows it, and the search goes on to the
// second. A null list contains nothing.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) {
    return false;
  }
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == '\0' || at[length] == ' ';
    if (startsWord && endsWord) {
      return true;
    }
  }
  return false;
}

// eglChooseConfig sorts deeper colour first (10-10-10-2 before 8-8-8-8); the picture is read back as RGBA8,
// so take a configuration with exactly 8 bits in every channel.
EGLConfig ChooseConfig(EGLDisplay display, std::string& problem) {
  // Left out, EGL_SURFACE_TYPE would default to requiring window support; 0 requires no kind of
  // surface. The channel sizes are minimums, so deeper configurations match as well.
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT,
                               EGL_SURFACE_TYPE,
                               0,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_ALPHA_SIZE,
                               8,
                               EGL_NONE};
  EGLint count = 0;
  // With a null array the call only counts the matches, which gives the size of the vector for the
  // second call.
  if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0) {
    problem = "no EGL configuration for desktop OpenGL with 8-bit colour";
    return nullptr;
  }
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  eglChooseConfig(display, attributes, configs.data(), count, &count);
  for (EGLint i = 0; i < count; ++i) {
    EGLint red = 0, green = 0, blue = 0, alpha = 0;
    eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
    eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
    eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
    eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
    if (red == 8 && green == 8 && blue == 8 && alpha == 8) {
      return configs[i];
    }
  }
  problem = "no EGL configuration with exactly 8 bits per colour channel";
  return nullptr;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(int width, int height, std::string& problem) {
  if (width <= 0 || height <= 0) {
    problem =
        "the framebuffer size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive";
    return nullptr;
  }
  // Without a display this asks for the client extensions. An EGL that does not support the query
  // returns null, which HasExtension takes as not found.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    problem = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless is missing)";
    return nullptr;
  }
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    problem = EglError("eglGetPlatformDisplay (surfaceless)");
    return nullptr;
  }
  // Initialising a display again has no further effect, so each Create can do it.
  if (!eglInitialize(display, nullptr, nullptr)) {
    problem = EglError("eglInitialize");
    return nullptr;
  }
  // The surfaceless display is one per process: eglTerminate would end every context on it, including those
  // of other users in the process, and unload the driver. So it stays initialised until the process ends and
  // each context gives back only what it made.
  auto fail = [&](std::string text) -> std::unique_ptr<EglContext> {
    problem = std::move(text);
    return nullptr;
  };
  // The bound API is per thread and starts as OpenGL ES. eglCreateContext makes a context for the
  // bound API, so this has to come first.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    return fail(EglError("eglBindAPI(EGL_OPENGL_API)"));
  }
  std::string configProblem;
  EGLConfig config = ChooseConfig(display, configProblem);
  if (config == nullptr) {
    return fail(configProblem);
  }
  // Asking for 2.1 with the compatibility bit gives the newest compatibility profile (the fixed-function
  // pipeline plus framebuffer objects).
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      2,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      1,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    return fail(EglError("eglCreateContext (OpenGL 2.1 compatibility)"));
  }
  // The OpenGL calls below need a current context. On success it stays current after Create
  // returns, in place of any the caller had.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    // The text is built before eglDestroyContext, which would replace the error code.
    std::string text = EglError("eglMakeCurrent without a surface");
    eglDestroyContext(display, context);
    return fail(text);
  }

  std::unique_ptr<EglContext> made(new EglContext());
  made->width_ = width;
  made->height_ = height;
  made->display_ = display;
  made->context_ = context;  // from here the destructor gives the context back

  GLint limit = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
  // Each side is checked on its own: with a limit of 16384, 16384x16384 passes and 16385x1 does
  // not.
  if (width > limit || height > limit) {
    problem = "the framebuffer size " + std::to_string(width) + "x" + std::to_string(height) +
              " exceeds the render buffer limit of " + std::to_string(limit);
    return nullptr;
  }
  glGenRenderbuffers(1, &made->colorBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, made->colorBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &made->depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, made->depthBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &made->framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, made->framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, made->colorBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made->depthBuffer_);
  // The status is that of the bound framebuffer, so it is read before the unbinding.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Without a surface, framebuffer 0 has nothing to draw into, so framebuffer_ must be bound again
  // before drawing.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    char text[96];
    std::snprintf(text, sizeof text, "the RGBA8 + depth 24 framebuffer is incomplete (status 0x%04X)",
                  static_cast<unsigned>(status));
    problem = text;
    return nullptr;
  }
  return made;
}

// The buffer names belong to this context, so it must be current while they are deleted. It is
// then released before eglDestroyContext, because a context that is still current is only marked
// for destruction. The thread ends up with no current context, even if another one was current
// before.
EglContext::~EglContext() {
  if (context_ == nullptr) {
    return;
  }
  MakeCurrent();
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteRenderbuffers(1, &colorBuffer_);
  glDeleteRenderbuffers(1, &depthBuffer_);
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
}

void EglContext::MakeCurrent() {
  // The comparison avoids a needless switch, which would also flush the context being left.
  if (eglGetCurrentContext() != context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }
}

std::vector<uint8_t> EglContext::ReadPixels() {
  MakeCurrent();
  const size_t rowBytes = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height_));
  GLint previousFramebuffer = 0;
  // Only the read binding is saved and put back, so drawing goes on to its own target; the pack
  // alignment stays at 1.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));

  // OpenGL counts rows from the bottom of the picture.
  std::vector<uint8_t> topDown(bottomUp.size());
  // With a height of 3, rows 0, 1 and 2 are copied from rows 2, 1 and 0.
  for (int row = 0; row < height_; ++row) {
    std::memcpy(topDown.data() + static_cast<size_t>(row) * rowBytes,
                bottomUp.data() + static_cast<size_t>(height_ - 1 - row) * rowBytes, rowBytes);
  }
  return topDown;
}

}  // namespace quelvar
