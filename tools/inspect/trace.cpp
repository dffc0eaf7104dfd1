/*
 * Runs a model through the viewer's frame driver on a recording device and turns the calls it
 * records into text. TraceFile goes through setup, load and frames in that order, and after each
 * stage Flush moves the calls recorded so far into the output under that stage's label. A call is
 * therefore labelled rightly only if the flush comes before the next stage starts.
 */
#include "inspect/trace.h"

#include "app/frame_driver.h"
#include "app/load_settings.h"
#include "app/scripted_shell.h"
#include "platform/direct3d.h"
#include "platform/float_text.h"
#include "platform/recording_device.h"

namespace quelvar {
namespace {

std::string VertexLines(const RecordedCall& call) {
  std::string text;
  for (size_t i = 0; i < call.vertices.size(); ++i) {
    const std::vector<float>& v = call.vertices[i];
    text += "    vertex " + std::to_string(i) + ": position (" + ShortestFloat(v[0]) + ", " +
            ShortestFloat(v[1]) + ", " + ShortestFloat(v[2]) + ")";
    // Floats 0 to 2 are the position, 3 to 5 the normal and 6 and 7 the uv, so a vertex of fewer
    // than eight prints its position alone.
    if (v.size() >= 8) {
      text += " normal (" + ShortestFloat(v[3]) + ", " + ShortestFloat(v[4]) + ", " + ShortestFloat(v[5]) +
              ") uv (" + ShortestFloat(v[6]) + ", " + ShortestFloat(v[7]) + ")";
    }
    if (i < call.lineColors.size()) {
      char color[16];
      std::snprintf(color, sizeof color, "0x%08X", call.lineColors[i]);
      text += std::string(" color ") + color;
    }
    text += "\n";
  }
  return text;
}

// Prints the calls recorded so far under `label`, then forgets them.
void Flush(RecordingDevice& device, const std::string& label, bool withVertices, std::string& out) {
  for (const RecordedCall& call : device.Calls()) {
    out += label + ": " + call.Text() + "\n";
    if (withVertices) {
      out += VertexLines(call);
    }
  }
  device.ClearCalls();
}

}  // namespace

std::string TraceFile(const std::string& path, const InspectOptions& options, DefaultNames& names,
                      LoadReport& report, std::string& playbackProblem) {
  std::string out = "# " + path + "\n";
  AppState app;
  SetupDevice(app, [](uint32_t) { return std::make_unique<RecordingDirect3D>(); });
  // The cast relies on the factory above: the device has to come from RecordingDirect3D.
  auto& device = static_cast<RecordingDevice&>(*app.device);
  Flush(device, "setup", false, out);
  app.lighting = options.lighting;
  app.upAxis = options.up;
  report = OpenModel(app, path.c_str(), ProgramReadOptions(options.extended, options.maxInflated), &names);
  Flush(device, "load", false, out);
  SwitchTogglesOn(app, options.toggles);
  // A file that could not be opened has no scene to draw, and one without the set asked for is not played.
  if (!report.fileOpened || !ApplyPlaybackOptions(app, options.playback, playbackProblem)) {
    app.scene.reset();
    ReleaseDevice(app);
    return out;
  }
  ScriptedShell shell;
  for (int frame = 1; frame <= options.frames; ++frame) {
    RenderFrame(app, shell);
    const std::string label = "frame " + std::to_string(frame);
    // The title is printed after the frame is drawn but ahead of its calls, which wait in the
    // device until the flush.
    out += label + ": title \"" + shell.Title() + "\"\n";
    Flush(device, label, options.traceVertices, out);
  }
  // The scene goes before the device that its textures are released through. No flush follows, so
  // these calls stay out of the trace.
  app.scene.reset();
  ReleaseDevice(app);
  return out;
}

}  // namespace quelvar
