// quelvar-inspect: loads .x files one after another in one process, as the viewer does, prints every
// diagnostic on stderr and the scene (or a trace of frames drawn from it) on stdout. Needs no GPU and no
// display.
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/frame_driver.h"
#include "app/load_settings.h"
#include "app/playback.h"
#include "common/diagnostics_output.h"
#include "inspect/inspect_options.h"
#include "inspect/load_pipeline.h"
#include "inspect/trace.h"
#include "parser/loader.h"
#include "platform/allocation_failure.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "report/scene_json.h"
#include "report/scene_tree.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"

namespace {

using namespace quelvar;

// Files parsed and not yet printed, each prepared on a worker meanwhile: enough that the parse rarely waits
// for a file whose textures take long to decode (on the third-party corpus 4 leave it waiting, 16 gain
// nothing over 8), few enough that the scenes and pictures held at a time stay few.
constexpr size_t kFilesInFlight = 8;

// "; notes: polygons, separators" for the kinds of the extended reading's notes, or nothing without notes.
std::string NoteKinds(const LoadReport& report) {
  std::string kinds;
  for (const std::string& kind : report.noteKinds) {
    kinds += (kinds.empty() ? "; notes: " : ", ") + kind;
  }
  return kinds;
}

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// The --ticks pose updates: plain steps, or with --timed steps of 1/60 s at the speed asked for, at the
// rate the viewer takes for the file's key times (told on stderr with the loop's length, for any file with
// an animation set).
void PlayTicks(const std::string& path, stXFile& scene, const InspectOptions& options) {
  AppState toggles;
  SwitchTogglesOn(toggles, options.toggles);
  const bool skipAnimationKeys = toggles.skipAnimationKeys;
  const stXAnimSet* set = scene.currentAnimSet != nullptr ? scene.currentAnimSet : scene.firstAnimSet;
  const PlaybackRate rate = ChoosePlaybackRate(scene, set, options.playback.ticksPerSecond);
  if (options.ticks > 0 && set != nullptr) {
    char loop[64];
    std::snprintf(loop, sizeof loop, "%.2f s",
                  AnimationSetCycle(*set, rate.ticksPerSecond) / static_cast<double>(rate.ticksPerSecond));
    std::fprintf(stderr, "%s: '%s' loops in %s; %s\n", path.c_str(), set->name, loop,
                 RateNote(scene, set, rate).c_str());
  }
  PoseTables tables;
  double ticks = 0.0;
  for (int tick = 0; tick < options.ticks; ++tick) {
    if (options.playback.timed) {
      ticks = UpdatePoseTimed(&scene, ticks, options.playback.speed / 60.0, skipAnimationKeys, tables,
                              rate.ticksPerSecond, PlaybackEnd::Loop);
    } else {
      UpdatePose(&scene, skipAnimationKeys);
    }
  }
}

// The load's outcome, then the scene's counts: "ok, frames 2, ...", "refused at 10:11, frames 1, ..." (the
// position of the error that ended the load), or "cannot open" alone, since nothing was read.
std::string SummaryLine(const LoadReport& report, const stXFile& scene) {
  if (!report.fileOpened) {
    return "cannot open";
  }
  std::string outcome = "ok";
  for (const Diagnostic& diagnostic : report.diagnostics) {
    if (diagnostic.severity == Severity::Error) {
      outcome = "refused";
      if (diagnostic.HasOffset()) {
        outcome += " at byte " + std::to_string(diagnostic.offset);
      } else if (diagnostic.line > 0) {
        outcome += " at " + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column);
      }
      break;
    }
  }
  return outcome + ", " + SceneSummary(scene);
}

}  // namespace

static int Run(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  InspectOptions options;
  std::string problem;
  if (!ParseInspectOptions(arguments, options, problem)) {
    return UsageError("quelvar-inspect", problem);
  }
  if (options.request == CommandRequest::Help) {
    std::fputs(kInspectUsage, stdout);
    return 0;
  }
  if (options.request == CommandRequest::Version) {
    PrintVersion("quelvar-inspect");
    return 0;
  }

  // Every mode but the trace overlaps the loads; the trace runs the frame driver, whose time belongs to the
  // process, one file after another.
  std::unique_ptr<LoadPipeline> loads;
  if (options.output != InspectOutput::Trace) {
    loads = std::make_unique<LoadPipeline>(
        options.files, ProgramReadOptions(options.extended, options.maxInflated), kFilesInFlight);
  }
  // The JSON goes out file by file as it is made, so that it is never held whole.
  JsonWriter json(stdout);
  if (options.output == InspectOutput::Json) {
    json.BeginObject();
    json.Key("files");
    json.BeginArray();
  }
  int status = 0;
  DefaultNames traceNames;  // the trace's default-name counters for the run (the pipeline has its own)
  for (const std::string& path : options.files) {
    // Each file goes into a new scene; the default-name counters and the animation time run on from one file
    // to the next, as in the viewer.
    // Printing, the choice of animation set and the ticks stay here, in file order.
    PipelinedLoad load;
    LoadReport& report = load.report;
    std::string playbackProblem;
    if (options.output == InspectOutput::Trace) {
      // Not loaded into, but made and named as for the other modes: its root frame takes a number of the
      // frame counter, which the names of the next files' unnamed frames follow.
      load.scene = std::make_unique<stXFile>();
      traceNames.NameFrame(load.scene->rootFrame);
      const std::string trace = TraceFile(path, options, traceNames, report, playbackProblem);
      PrintLoadDiagnostics(path, report);
      Write(trace);
    } else {
      load = loads->Next();
      PrintLoadDiagnostics(path, report);
      if (StartNamedAnimationSet(*load.scene, options.playback.animationSet, playbackProblem)) {
        PlayTicks(path, *load.scene, options);
      }
    }
    if (!playbackProblem.empty() && report.fileOpened) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), playbackProblem.c_str());
      status = 2;
    }
    if (!report.fileOpened) {
      status = 2;
    } else if (report.HasErrors() && status == 0) {
      status = 1;
    }
    switch (options.output) {
      case InspectOutput::Json:
        WriteLoadJson(json, path.c_str(), report, report.fileOpened ? load.scene.get() : nullptr,
                      AnimationTime());
        json.Flush();
        break;
      case InspectOutput::Summary:
        Write(path + ": " + SummaryLine(report, *load.scene) + NoteKinds(report) + "\n");
        break;
      case InspectOutput::Tree:
        // A file that could not be opened has no scene to show: its error says why.
        if (report.fileOpened) {
          Write(SceneTree(*load.scene));
        }
        break;
      case InspectOutput::Trace:
        break;
    }
  }
  if (options.output == InspectOutput::Json) {
    json.EndArray();
    json.EndObject();
    json.Text() += '\n';
    json.Flush();
  }
  std::fflush(stdout);
  return status;
}

// A load that runs out of memory is an error of its file; memory that runs out anywhere else (the output
// being made, say) ends the run with a line that says so rather than with the runtime's abort.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    const size_t asked = TakeFailedAllocationSize();
    std::fprintf(stderr, "%s: out of memory%s\n", "quelvar-inspect",
                 asked > 0 ? (": " + std::to_string(asked) + " bytes asked for").c_str() : "");
    return 1;
  }
}
