// quelvar-render: loads a model, runs frames of the viewer's frame driver on a headless OpenGL context (no X
// server needed; Mesa's software rasteriser does on machines without a GPU) and writes the last frame to a
// PNG, or every frame as a numbered sequence; with --thumbnail, the thumbnail a file manager asks for.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/load_settings.h"
#include "app/playback.h"
#include "app/playback_options.h"
#include "app/scripted_shell.h"
#include "app/thumbnail_view.h"
#include "common/diagnostics_output.h"
#include "common/tool_options.h"
#include "image/png_writer.h"
#include "platform/allocation_failure.h"
#include "platform/egl_context.h"
#include "platform/gl_direct3d.h"

namespace {

using namespace quelvar;

// Printed unchanged for --help. The limits, defaults and exit statuses told here are set
// elsewhere: the defaults in RenderOptions, the 8192 in ParseSize, the .png rule in ParseOptions,
// the statuses in Run and DrawThumbnail. A change to one of those needs the same change here.
const char* const kUsage =
    "usage: quelvar-render [--frames N] [--toggles LETTERS] [--size WxH] [--fit] [--animation-set NAME|N]\n"
    "                      [--timed [--speed X]] [--time T] [--ticks-per-second N] [--extended]\n"
    "                      [--max-inflated SIZE] [--lighting classic|studio] [--up y|z]\n"
    "                      --out FILE.png MODEL.x\n"
    "       quelvar-render --thumbnail SIZE MODEL.x OUT\n"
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
    "  --time T            timed playback from T seconds on: the first frame draws the pose at T\n"
    "  --ticks-per-second N  the rate of the file's key times, in place of the file's or the one chosen\n"
    "                      for it (4800, or 30 for keys numbered as frames)\n"
    "  --extended          the extended reading (polygons, every animation key type, ...; see "
    "quelvar-inspect)\n"
    "  --max-inflated SIZE the most bytes a compressed file may inflate to (default 1G; K, M and G allowed)\n"
    "  --out FILE.png      where to write the picture (a PNG; the name must end in .png); a name with\n"
    "                      {frame} writes every frame, {frame} standing for its number from 1\n"
    "  --thumbnail SIZE    a SIZE x SIZE thumbnail of MODEL.x into OUT, for file managers: the model as the\n"
    "                      viewer opens it on a transparent background, extended reading, nothing printed\n"
    "  --help              this text\n"
    "  --version           the program's version\n"
    "\n"
    "An option's value may follow it (--size 640x480) or be joined to it (--size=640x480).\n"
    "\n"
    "Exit status: 0 when the model loaded without an error, 1 when it had one (the picture shows what was "
    "read),\n"
    "2 for bad usage, a model that cannot be opened or has no animation set of the name asked for, no "
    "OpenGL,\n"
    "or a picture that cannot be written. A thumbnail is written only for a model loaded without an error.\n";

// The placeholder of a sequence's file names.
const std::string kFramePlaceholder = "{frame}";
// The largest thumbnail, and the factor a thumbnail is drawn larger by before it is scaled down, so its
// edges are smooth.
constexpr int kLargestThumbnail = 2048;
// A thumbnail of 256 is drawn at 512x512 and each of its pixels is the mean of 2x2 drawn ones; the
// largest, 2048, is drawn at 4096x4096.
constexpr int kThumbnailOversampling = 2;

// The values here stand for the options that are not given. ParseOptions writes into the struct as
// it goes, so after a failed parse it may be partly filled and is not to be used.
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
  // Kept apart from the time itself, because --time 0 is a valid request that the value alone
  // could not tell from the default.
  bool timeGiven = false;
  double time = 0.0;      // seconds, with --time
  // 0 means an ordinary picture: the option takes sizes from 1, so any value above 0 selects the
  // thumbnail mode.
  int thumbnailSize = 0;  // with --thumbnail
  CommandRequest request = CommandRequest::Run;
};

// Seconds from 0 to a million, in decimal.
bool ParseSeconds(const std::string& text, double& seconds) {
  double value = 0.0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The whole text has to be used up: "1e3" is refused because the fixed format stops at the 'e',
  // and "2s" because of the 's'. from_chars also reads "nan" and "inf"; the negated comparison
  // refuses the first, the upper limit the second.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !(value >= 0.0) || value > 1e6) {
    return false;
  }
  // Written only on success, so a refused text leaves the caller's value as it was.
  seconds = value;
  return true;
}

// The file of frame `frame` (from 1) of `count`: the placeholder replaced by its number, with leading zeros
// to the width of the last number, so the files sort in their order.
std::string SequenceName(const std::string& pattern, int frame, int count) {
  std::string number = std::to_string(frame);
  // Frame 7 of 120 gets 3 - 1 = 2 zeros and becomes "007". `frame` must not be greater than
  // `count`: the lengths are unsigned, and a number longer than the last one would make the
  // difference wrap round to a huge count of zeros.
  number.insert(0, std::to_string(count).size() - number.size(), '0');
  std::string name = pattern;
  // Replaces every placeholder in the pattern, going on behind the digits just put in. A pattern
  // without one comes back unchanged.
  for (size_t at = name.find(kFramePlaceholder); at != std::string::npos;
       at = name.find(kFramePlaceholder, at + number.size())) {
    name.replace(at, kFramePlaceholder.size(), number);
  }
  return name;
}

// RGBA pixels `factor` times smaller on each side, each the mean of its block weighted by alpha, so the
// transparent background bleeds no colour into the model's edges.
std::vector<uint8_t> ScaleDown(const std::vector<uint8_t>& rgba, int width, int height, int factor) {
  // The division drops the columns and rows left over when a side is not a multiple of `factor`.
  // DrawThumbnail passes sides that are the thumbnail's size times the factor, so there nothing is
  // lost.
  const int outWidth = width / factor;
  const int outHeight = height / factor;
  std::vector<uint8_t> out(static_cast<size_t>(outWidth) * outHeight * 4);
  for (int y = 0; y < outHeight; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      double sum[3] = {0, 0, 0};
      double alpha = 0;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          // The rows lie one after another without padding, four bytes a pixel. With a factor of 2
          // and a width of 8, the block of output pixel (1, 1) starts at source pixel (2, 2), byte
          // (2 * 8 + 2) * 4 = 72.
          const uint8_t* p = &rgba[(static_cast<size_t>(y * factor + dy) * width + (x * factor + dx)) * 4];
          for (int c = 0; c < 3; ++c) {
            sum[c] += p[c] * static_cast<double>(p[3]);
          }
          alpha += p[3];
        }
      }
      uint8_t* q = &out[(static_cast<size_t>(y) * outWidth + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // One opaque pixel with red 255 among three transparent ones gives 255 * 255 / 255 = 255,
        // the full red, where a plain mean would darken it to 64. A block without any alpha has no
        // colour to take and would divide by zero, so it becomes black.
        q[c] = alpha > 0 ? static_cast<uint8_t>(sum[c] / alpha + 0.5) : 0;
      }
      // Alpha is a plain mean over the whole block, transparent pixels included: the same block
      // gives 255 / 4 + 0.5, cut to 64. The 0.5 rounds to the nearest value, as for the colours.
      q[3] = static_cast<uint8_t>(alpha / (factor * factor) + 0.5);
    }
  }
  return out;
}

// Splits at the first 'x' and needs a whole number on each side: "640x480" gives 640 and 480,
// while "640x480x2" is refused because the height stops at the second 'x'. The results are written
// before the limits are checked, so a refused size such as "640x9000" has already changed both;
// the caller has to give up on false, as ParseOptions does.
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

// Fills `options` in two steps: the table's entries read and check each option's value, then the
// rules between options are checked once all of them are known, so their order on the command line
// does not matter. On false, `problem` holds the text that Run prints as a usage error.
bool ParseOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& problem) {
  // Needed for the check after parsing, since the speed's value alone does not show whether the
  // option was typed.
  bool speedGiven = false;
  // The entries write through references to `options` and to the locals of this call, so the table
  // must not outlive it.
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
      {"--time", "T",
       [&](const std::string& value, std::string& timeProblem) {
         if (!ParseSeconds(value, options.time)) {
           timeProblem = "--time needs seconds from 0 to 1000000, not '" + value + "'";
           return false;
         }
         options.timeGiven = true;
         return true;
       }},
      TicksPerSecondOption(options.playback.ticksPerSecond),
      FlagOption("--extended", options.extended),
      SizeOption("--max-inflated", options.maxInflated),
      {"--thumbnail", "SIZE",
       [&](const std::string& value, std::string& sizeProblem) {
         int size = 0;
         const auto result = std::from_chars(value.data(), value.data() + value.size(), size);
         // Text after the number, as in "128px", is refused by the end pointer, and an empty value
         // by the error code.
         if (result.ec != std::errc() || result.ptr != value.data() + value.size() || size < 1 ||
             size > kLargestThumbnail) {
           sizeProblem = "--thumbnail needs a size from 1 to " + std::to_string(kLargestThumbnail) +
                         ", not '" + value + "'";
           return false;
         }
         options.thumbnailSize = size;
         return true;
       }},
      LightingOption(options.lighting),
      UpAxisOption(options.up),
  };
  std::vector<std::string> operands;
  // Counts all the arguments, operands included; taking the operands away later leaves the words
  // used by options.
  const size_t optionCount = arguments.size();
  if (!ParseCommandLine(arguments, table, operands, options.request, problem)) {
    return false;
  }
  // Help and version come before the checks below, which would otherwise refuse a plain --help for
  // having no model.
  if (options.request != CommandRequest::Run) {
    return true;
  }
  // "--thumbnail 128 model.x out" is four arguments with two operands, which leaves two words for
  // the option and its value.
  if (options.thumbnailSize > 0) {
    // As a file manager runs it: the size, the model and the picture to write, nothing else.
    if (optionCount - operands.size() > 2 || operands.size() != 2) {
      problem = "--thumbnail takes SIZE MODEL.x OUT and no other option";
      return false;
    }
    options.model = operands[0];
    // This name does not pass through the check of --out, so it need not end in .png; what is
    // written is a PNG all the same.
    options.out = operands[1];
    return true;
  }
  // --speed is also accepted with --time alone, because --time switches timed playback on just
  // below.
  if (speedGiven && !options.playback.timed && !options.timeGiven) {
    problem = "--speed goes with --timed";
    return false;
  }
  options.playback.timed = options.playback.timed || options.timeGiven;
  if (operands.size() > 1) {
    problem = "one model at a time";
    return false;
  }
  if (operands.empty() || options.out.empty()) {
    // With both missing, the model is the one reported.
    problem = operands.empty() ? "no model given" : "no --out file given";
    return false;
  }
  options.model = operands[0];
  return true;
}

// A thumbnail as file managers ask for one: the model as the viewer opens it, drawn larger and scaled down,
// on a transparent background, into `options.out` and nowhere else; nothing on stdout, and on stderr one
// line only when no thumbnail could be made. Exit status 0 with a thumbnail written, 1 for a model with an
// error (no thumbnail), 2 as for a picture.
int DrawThumbnail(const RenderOptions& options) {
  // No cache of compiled shaders under a home that may be read-only: a thumbnailer writes its picture alone.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  // The name by which older Mesa releases know the same switch. Both have to be set before the
  // context is created, as Mesa sets up its cache with it, and the last argument makes them
  // replace a value already in the environment.
  setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
  const int size = options.thumbnailSize;
  const int drawn = size * kThumbnailOversampling;
  std::string problem;
  auto context = EglContext::Create(drawn, drawn, problem);
  if (context == nullptr) {
    std::fprintf(stderr, "quelvar-render: no OpenGL: %s\n", problem.c_str());
    return 2;
  }
  // Declared after the context, so that on every return it is destroyed first, while the OpenGL
  // context its device draws with still exists.
  AppState app;
  const uint32_t framebuffer = context->Framebuffer();
  SetupDevice(app, [&](uint32_t) { return std::make_unique<GlDirect3D>(framebuffer, drawn, drawn); });
  if (app.device == nullptr) {
    std::fprintf(stderr, "quelvar-render: the OpenGL context gave no device\n");
    return 2;
  }
  const LoadReport report = OpenModel(app, options.model.c_str(), ProgramReadOptions(true));
  int status = 0;
  // Stricter than the picture mode, which still draws what could be read of a model with errors:
  // here an error means that no frame is drawn and no file written.
  if (!report.fileOpened || report.HasErrors()) {
    // Only the first error is printed and warnings are passed over, which keeps stderr to one
    // line.
    for (const Diagnostic& diagnostic : report.diagnostics) {
      if (diagnostic.severity == Severity::Error) {
        std::fprintf(stderr, "%s\n", FormatDiagnostic(options.model, diagnostic).c_str());
        break;
      }
    }
    status = report.fileOpened ? 1 : 2;
  } else {
    SetUpThumbnailView(app);
    // The view takes the enlarged size, the same as the framebuffer's, not the thumbnail's; the
    // picture becomes `size` pixels wide only in ScaleDown.
    app.viewWidth = drawn;
    app.viewHeight = drawn;
    ScriptedShell shell;
    RenderFrame(app, shell);
    // Read back after the frame is drawn and while the context is alive. The buffer holds drawn *
    // drawn RGBA pixels, as ScaleDown expects.
    const std::vector<uint8_t> pixels =
        ScaleDown(context->ReadPixels(), drawn, drawn, kThumbnailOversampling);
    if (!WritePng(options.out, size, size, pixels, problem)) {
      std::fprintf(stderr, "quelvar-render: %s\n", problem.c_str());
      status = 2;
    }
  }
  // Reached with and without a thumbnail. The scene has to go before the device, since its
  // textures are released through it.
  app.scene.reset();
  ReleaseDevice(app);
  return status;
}

}  // namespace

// Parses the options, creates the context, loads the model, applies the options to the viewer's
// state and draws the frames, writing one or all of them. Whatever prevents a picture returns 2 at
// once; errors in a model that could be opened only set the status to 1, and the drawing goes on.
static int Run(int argc, char** argv) {
  RenderOptions options;
  std::string problem;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!ParseOptions(arguments, options, problem)) {
    return UsageError("quelvar-render", problem);
  }
  // Answered before any context is created, so help and version work on a machine without OpenGL.
  if (options.request == CommandRequest::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.request == CommandRequest::Version) {
    PrintVersion("quelvar-render");
    return 0;
  }
  // Has to come before the context below: DrawThumbnail creates its own at the enlarged size,
  // after setting the environment for it.
  if (options.thumbnailSize > 0) {
    return DrawThumbnail(options);
  }
  auto context = EglContext::Create(options.width, options.height, problem);
  if (context == nullptr) {
    std::fprintf(stderr, "quelvar-render: no OpenGL: %s\n", problem.c_str());
    return 2;
  }
  // The placeholder is looked for in the whole path, so it may also stand in a directory's name.
  const bool sequence = options.out.find(kFramePlaceholder) != std::string::npos;
  int status = 0;
  {
    // Lives in a block inside the context's lifetime, so that the state is gone before the context
    // on the early returns as well as at the end.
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
    // Comes before the check of the file, so that a model that cannot be opened has its error
    // printed before the return.
    PrintLoadDiagnostics(options.model, report);
    if (!report.fileOpened) {
      return 2;
    }
    status = report.HasErrors() ? 1 : 0;
    SwitchTogglesOn(app, options.toggles);
    // Assigned in both cases, so without --fit a framing left pending by the load is dropped and
    // the camera stays where it starts.
    app.framePending = options.fit;
    // Only ever switches the bones on, and after the toggles, so it cannot undo a B given with
    // --toggles.
    if (options.fit && app.scene != nullptr && ShowsSkeletonOnOpen(*app.scene)) {
      app.showBones = true;
    }
    // Fails when the file lacks the animation set asked for; the run then ends before any frame is
    // drawn or written.
    if (!ApplyPlaybackOptions(app, options.playback, problem)) {
      std::fprintf(stderr, "quelvar-render: %s: %s\n", options.model.c_str(), problem.c_str());
      return 2;
    }
    // ParseOptions has already made the playback timed for --time. The seek is asked for before
    // the loop so that the first frame draws the pose at T.
    if (options.timeGiven) {
      RequestSeekSeconds(app, options.time);
    }
    // The same size as the context's framebuffer, so the view fills the picture and keeps its
    // proportions.
    app.viewWidth = options.width;
    app.viewHeight = options.height;
    ScriptedShell shell;
    // --frames is at least 1, so the loop runs and the last frame is written. Frames that are not
    // written are drawn all the same, because each one moves the animation on: with --frames 5 and
    // a plain name, frames 1 to 4 only lead up to the fifth.
    for (int frame = 1; frame <= options.frames; ++frame) {
      RenderFrame(app, shell);
      if (sequence || frame == options.frames) {
        const std::string name = sequence ? SequenceName(options.out, frame, options.frames) : options.out;
        // A failure in the middle of a sequence ends the run but leaves the files of the earlier
        // frames in place.
        if (!WritePng(name, options.width, options.height, context->ReadPixels(), problem)) {
          std::fprintf(stderr, "quelvar-render: %s\n", problem.c_str());
          return 2;
        }
      }
    }
    // Done while the context still exists, the scene ahead of the device as in DrawThumbnail.
    app.scene.reset();
    ReleaseDevice(app);
  }
  // Names the first and last file: "a{frame}.png" with 12 frames reports a01.png to a12.png.
  if (sequence && options.frames > 1) {
    std::printf("wrote %s to %s (%dx%d, %d frame%s)\n", SequenceName(options.out, 1, options.frames).c_str(),
                SequenceName(options.out, options.frames, options.frames).c_str(), options.width,
                options.height, options.frames, options.frames == 1 ? "" : "s");
  } else {
    // A sequence of a single frame ends up here, and its name is built with the same count of 1 as
    // in the loop, so the line names the file really written.
    const std::string written = sequence ? SequenceName(options.out, 1, 1) : options.out;
    std::printf("wrote %s (%dx%d, %d frame%s)\n", written.c_str(), options.width, options.height,
                options.frames, options.frames == 1 ? "" : "s");
  }
  // Only 0 or 1 by now, as the failures have returned 2 above.
  return status;
}

// A load that runs out of memory is an error of its file; memory that runs out anywhere else (the output
// being made, say) ends the run with a line that says so rather than with the runtime's abort.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Taken before the message is put together, since building its text may allocate again. With 0
    // the line leaves the size out.
    const size_t asked = TakeFailedAllocationSize();
    std::fprintf(stderr, "%s: out of memory%s\n", "quelvar-render",
                 asked > 0 ? (": " + std::to_string(asked) + " bytes asked for").c_str() : "");
    return 1;
  }
}
