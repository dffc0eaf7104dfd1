// quelvar-render: loads a model, runs frames of the viewer's frame driver on a headless OpenGL context (no X
// server needed; Mesa's software rasteriser does on machines without a GPU) and writes the last frame to a
// PNG.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/playback_options.h"
#include "app/scripted_shell.h"
#include "image/png_writer.h"
#include "platform/egl_context.h"
#include "platform/gl_direct3d.h"

namespace {

using namespace quelvar;

const char* const kUsage =
    "usage: quelvar-render [--frames N] [--toggles LETTERS] [--size WxH] [--fit] [--animation-set NAME|N]\n"
    "                      [--timed [--speed X]] [--extended] --out FILE.png MODEL.x\n"
    "\n"
    "Draws MODEL.x as the viewer does, N frames (default 1) at 1/60 s each, and writes the last one to "
    "FILE.png.\n"
    "\n"
    "  --frames N          frames to draw (at least 1); the animation advances a tenth of a key a frame,\n"
    "                      or with --timed 1/60 s a frame after the first\n"
    "  --toggles LETTERS   switch toggles on before the first frame: W wireframe, P pause, S skip animation\n"
    "                      keys, N normals, B bones, T translucent\n"
    "  --size WxH          the picture's size in pixels (default 800x600, at most 8192x8192)\n"
    "  --fit               frame the model as the viewer does when it opens one (otherwise the camera "
    "starts\n"
    "                      100 units in front of the origin)\n"
    "  --animation-set NAME|N  play the animation set of that name, or else of that number counted from 0\n"
    "  --timed             timed playback: the keys at their times, interpolated between them\n"
    "  --speed X           with --timed, the pace of the time (1 real time, 0.5 half, 2 double)\n"
    "  --out FILE.png      where to write the picture\n"
    "  --extended          the extended reading (polygons, every animation key type, ...; see "
    "quelvar-inspect)\n"
    "\n"
    "Exit status: 0 when the model loaded without an error, 1 when it had one (the picture shows what was "
    "read),\n"
    "2 for bad usage, a model that cannot be opened or has no animation set of the name asked for, or no "
    "OpenGL.\n";

struct RenderOptions {
  int frames = 1;
  std::string toggles;
  int width = 800;
  int height = 600;
  bool fit = false;
  std::string out;
  std::string model;
  PlaybackOptions playback;
  bool extended = false;
};

bool ParseNumber(const std::string& text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& problem) {
  bool speedGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= arguments.size()) {
        problem = argument + " needs a value";
        return false;
      }
      out = arguments[++i];
      return true;
    };
    std::string text;
    if (argument == "--frames") {
      if (!value(text) || !ParseNumber(text, options.frames) || options.frames < 1) {
        problem = problem.empty() ? "--frames needs a count of 1 or more" : problem;
        return false;
      }
    } else if (argument == "--toggles") {
      if (!value(options.toggles)) {
        return false;
      }
      if (!std::all_of(options.toggles.begin(), options.toggles.end(), IsToggleLetter)) {
        problem = "--toggles takes the letters W P S N B T";
        return false;
      }
    } else if (argument == "--extended") {
      options.extended = true;
    } else if (argument == "--size") {
      if (!value(text)) {
        return false;
      }
      const size_t x = text.find('x');
      if (x == std::string::npos || !ParseNumber(text.substr(0, x), options.width) ||
          !ParseNumber(text.substr(x + 1), options.height) || options.width < 1 || options.height < 1 ||
          options.width > 8192 || options.height > 8192) {
        problem = "--size needs WIDTHxHEIGHT between 1x1 and 8192x8192, not '" + text + "'";
        return false;
      }
    } else if (argument == "--fit") {
      options.fit = true;
    } else if (argument == "--animation-set") {
      if (!value(options.playback.animationSet)) {
        return false;
      }
    } else if (argument == "--timed") {
      options.playback.timed = true;
    } else if (argument == "--speed") {
      if (!value(text) || !ParseSpeed(text, options.playback.speed)) {
        problem =
            problem.empty() ? "--speed needs a number above 0 and at most 1000, not '" + text + "'" : problem;
        return false;
      }
      speedGiven = true;
    } else if (argument == "--out") {
      if (!value(options.out)) {
        return false;
      }
    } else if (!argument.empty() && argument[0] == '-') {
      problem = "unknown option '" + argument + "'";
      return false;
    } else if (options.model.empty()) {
      options.model = argument;
    } else {
      problem = "one model at a time";
      return false;
    }
  }
  if (speedGiven && !options.playback.timed) {
    problem = "--speed goes with --timed";
    return false;
  }
  if (options.model.empty() || options.out.empty()) {
    problem = options.model.empty() ? "no model given" : "no --out file given";
    return false;
  }
  return true;
}

void PrintDiagnostics(const std::string& path, const LoadReport& report) {
  for (const Diagnostic& d : report.diagnostics) {
    if (d.line > 0) {
      std::fprintf(stderr, "%s:%d:%d: %s: %s\n", path.c_str(), d.line, d.column, SeverityName(d.severity),
                   d.message.c_str());
    } else {
      std::fprintf(stderr, "%s: %s: %s\n", path.c_str(), SeverityName(d.severity), d.message.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  std::string problem;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!ParseOptions(arguments, options, problem)) {
    std::fprintf(stderr, "quelvar-render: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
  }
  auto context = EglContext::Create(options.width, options.height, problem);
  if (context == nullptr) {
    std::fprintf(stderr, "quelvar-render: no OpenGL: %s\n", problem.c_str());
    return 2;
  }
  int status = 0;
  {
    AppState app;
    const uint32_t framebuffer = context->Framebuffer();
    SetupDevice(app, [&](uint32_t) {
      return std::make_unique<GlDirect3D>(framebuffer, options.width, options.height);
    });
    if (app.device == nullptr) {
      std::fprintf(stderr, "quelvar-render: the OpenGL context gave no device\n");
      return 2;
    }
    const LoadReport report =
        OpenModel(app, options.model.c_str(), ReadOptions{.extended = options.extended});
    PrintDiagnostics(options.model, report);
    if (!report.fileOpened) {
      return 2;
    }
    status = report.HasErrors() ? 1 : 0;
    SwitchTogglesOn(app, options.toggles);
    app.framePending = options.fit;
    if (!ApplyPlaybackOptions(app, options.playback, problem)) {
      std::fprintf(stderr, "quelvar-render: %s: %s\n", options.model.c_str(), problem.c_str());
      return 2;
    }
    app.viewWidth = options.width;
    app.viewHeight = options.height;
    ScriptedShell shell;
    for (int frame = 0; frame < options.frames; ++frame) {
      RenderFrame(app, shell);
    }
    const std::vector<uint8_t> pixels = context->ReadPixels();
    if (!WritePng(options.out, options.width, options.height, pixels, problem)) {
      std::fprintf(stderr, "quelvar-render: %s\n", problem.c_str());
      return 2;
    }
    app.scene.reset();
    ReleaseDevice(app);
  }
  std::printf("wrote %s (%dx%d, %d frame%s)\n", options.out.c_str(), options.width, options.height,
              options.frames, options.frames == 1 ? "" : "s");
  return status;
}
