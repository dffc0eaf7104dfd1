// quelvar-render: loads a model, runs frames of the viewer's frame driver on a headless OpenGL context (no X
// server needed; Mesa's software rasteriser does on machines without a GPU) and writes the last frame to a
// PNG.
#include <charconv>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/load_settings.h"
#include "app/playback_options.h"
#include "app/scripted_shell.h"
#include "cli/command_line.h"
#include "cli/diagnostics_output.h"
#include "image/png_writer.h"
#include "platform/allocation_failure.h"
#include "platform/egl_context.h"
#include "platform/gl_direct3d.h"

namespace {

using namespace quelvar;

const char* const kUsage =
    "usage: quelvar-render [--frames N] [--toggles LETTERS] [--size WxH] [--fit] [--animation-set NAME|N]\n"
    "                      [--timed [--speed X]] [--extended] [--max-inflated SIZE]\n"
    "                      [--lighting classic|studio] [--up y|z] --out FILE.png MODEL.x\n"
    "\n"
    "Draws MODEL.x as the viewer does, N frames (default 1) at 1/60 s each, and writes the last one to "
    "FILE.png.\n"
    "\n"
    "  --frames N          frames to draw (at least 1); the animation advances a tenth of a key a frame,\n"
    "                      or with --timed 1/60 s a frame after the first\n"
    "  --toggles LETTERS   switch toggles on before the first frame: W wireframe, P pause, S skip animation\n"
    "                      keys, N normals, B bones, T translucent\n"
    "  --size WxH          the picture's size in pixels (default 800x600, at most 8192x8192)\n"
    "  --fit               frame the model as the viewer does when it opens one: from a raised "
    "three-quarter\n"
    "                      view, fitting its box, the near and far planes following it (otherwise the "
    "camera\n"
    "                      starts 100 units in front of the origin); a file without faces shows its "
    "skeleton\n"
    "  --lighting classic|studio  classic (the default): the format's own light and culling; studio: a "
    "light\n"
    "                      at the camera and a fill from above that never blow out, specular highlights, "
    "both\n"
    "                      sides of every face, vertex colours, normals made where a mesh has none\n"
    "  --up y|z            the model's up axis (default y); z turns a model built Z-up upright\n"
    "  --animation-set NAME|N  play the animation set of that name, or else of that number counted from 0\n"
    "  --timed             timed playback: the keys at their times, interpolated between them\n"
    "  --speed X           with --timed, the pace of the time (1 real time, 0.5 half, 2 double)\n"
    "  --extended          the extended reading (polygons, every animation key type, ...; see "
    "quelvar-inspect)\n"
    "  --max-inflated SIZE the most bytes a compressed file may inflate to (default 1G; K, M and G allowed)\n"
    "  --out FILE.png      where to write the picture (a PNG; the name must end in .png)\n"
    "  --help              this text\n"
    "  --version           the program's version\n"
    "\n"
    "An option's value may follow it (--size 640x480) or be joined to it (--size=640x480).\n"
    "\n"
    "Exit status: 0 when the model loaded without an error, 1 when it had one (the picture shows what was "
    "read),\n"
    "2 for bad usage, a model that cannot be opened or has no animation set of the name asked for, no "
    "OpenGL,\n"
    "or a picture that cannot be written.\n";

struct RenderOptions {
  int frames = 1;
  std::string toggles;
  int width = 800;
  int height = 600;
  bool fit = false;
  PlaybackOptions playback;
  bool extended = false;
  uint64_t maxInflated = kDefaultMaxInflatedBytes;
  Lighting lighting = Lighting::Classic;
  UpAxis up = UpAxis::Y;
  std::string out;
  std::string model;
  CommandRequest request = CommandRequest::Run;
};

bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, width);
  const auto h = std::from_chars(text.data() + x + 1, end, height);
  return w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() && h.ptr == end &&
         width >= 1 && height >= 1 && width <= 8192 && height <= 8192;
}

bool ParseOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& problem) {
  bool speedGiven = false;
  const std::vector<CommandOption> table = {
      CountOption("--frames", options.frames, 1),
      TogglesOption(options.toggles),
      {"--size", "WxH",
       [&](const std::string& value, std::string& sizeProblem) {
         if (!ParseSize(value, options.width, options.height)) {
           sizeProblem = "--size needs WIDTHxHEIGHT between 1x1 and 8192x8192, not '" + value + "'";
           return false;
         }
         return true;
       }},
      {"--out", "FILE.png",
       [&](const std::string& value, std::string& outProblem) {
         // The picture is always PNG data, so a name that promises another format is refused.
         if (!HasExtension(value, "png")) {
           outProblem = "--out needs a file name ending in .png, not '" + value + "'";
           return false;
         }
         options.out = value;
         return true;
       }},
      FlagOption("--fit", options.fit),
      TextOption("--animation-set", "NAME|N", options.playback.animationSet),
      FlagOption("--timed", options.playback.timed),
      NoteGiven(SpeedOption(options.playback.speed), speedGiven),
      FlagOption("--extended", options.extended),
      SizeOption("--max-inflated", options.maxInflated),
      LightingOption(options.lighting),
      UpAxisOption(options.up),
  };
  std::vector<std::string> operands;
  if (!ParseCommandLine(arguments, table, operands, options.request, problem)) {
    return false;
  }
  if (options.request != CommandRequest::Run) {
    return true;
  }
  if (speedGiven && !options.playback.timed) {
    problem = "--speed goes with --timed";
    return false;
  }
  if (operands.size() > 1) {
    problem = "one model at a time";
    return false;
  }
  if (operands.empty() || options.out.empty()) {
    problem = operands.empty() ? "no model given" : "no --out file given";
    return false;
  }
  options.model = operands[0];
  return true;
}

}  // namespace

static int Run(int argc, char** argv) {
  RenderOptions options;
  std::string problem;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!ParseOptions(arguments, options, problem)) {
    return UsageError("quelvar-render", problem);
  }
  if (options.request == CommandRequest::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.request == CommandRequest::Version) {
    PrintVersion("quelvar-render");
    return 0;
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
    app.lighting = options.lighting;
    app.upAxis = options.up;
    const LoadReport report =
        OpenModel(app, options.model.c_str(), ProgramReadOptions(options.extended, options.maxInflated));
    PrintLoadDiagnostics(options.model, report);
    if (!report.fileOpened) {
      return 2;
    }
    status = report.HasErrors() ? 1 : 0;
    SwitchTogglesOn(app, options.toggles);
    app.framePending = options.fit;
    if (options.fit && app.scene != nullptr && ShowsSkeletonOnOpen(*app.scene)) {
      app.showBones = true;
    }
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

// A load that runs out of memory is an error of its file; memory that runs out anywhere else (the output
// being made, say) ends the run with a line that says so rather than with the runtime's abort.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    const size_t asked = TakeFailedAllocationSize();
    std::fprintf(stderr, "%s: out of memory%s\n", "quelvar-render",
                 asked > 0 ? (": " + std::to_string(asked) + " bytes asked for").c_str() : "");
    return 1;
  }
}
