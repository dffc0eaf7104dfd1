// quelvar-inspect: loads .x files one after another in one process, as the viewer does, prints every
// diagnostic on stderr and the scene (or a trace of frames drawn from it) on stdout. Needs no GPU and no
// display.
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "inspect/inspect_options.h"
#include "inspect/trace.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "report/scene_json.h"
#include "report/scene_tree.h"
#include "scene/stx_file.h"

namespace {

using namespace quelvar;

void PrintDiagnostics(const std::string& path, const LoadReport& report) {
  for (const Diagnostic& diagnostic : report.diagnostics) {
    std::fprintf(stderr, "%s%s: %s: %s\n", path.c_str(), DiagnosticLocation(diagnostic).c_str(),
                 SeverityName(diagnostic.severity), diagnostic.message.c_str());
  }
}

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

bool HasToggle(const std::string& letters, char letter) {
  for (const char c : letters) {
    if (std::toupper(static_cast<unsigned char>(c)) == letter) {
      return true;
    }
  }
  return false;
}

// The --ticks pose updates: plain steps, or with --timed steps of 1/60 s at the speed asked for.
void PlayTicks(stXFile& scene, const InspectOptions& options) {
  const bool skipAnimationKeys = HasToggle(options.toggles, 'S');
  double ticks = 0.0;
  for (int tick = 0; tick < options.ticks; ++tick) {
    if (options.playback.timed) {
      ticks = UpdatePoseTimed(&scene, ticks, options.playback.speed / 60.0, skipAnimationKeys);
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

int main(int argc, char** argv) {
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

  RecordingDevice device;
  JsonWriter json;
  if (options.output == InspectOutput::Json) {
    json.BeginObject();
    json.Key("files");
    json.BeginArray();
  }
  int status = 0;
  for (const std::string& path : options.files) {
    // Each file goes into a new scene; the default-name counters and the animation time run on from one file
    // to the next, as in the viewer.
    LoadReport report;
    auto scene = std::make_unique<stXFile>();
    std::string playbackProblem;
    if (options.output == InspectOutput::Trace) {
      const std::string trace = TraceFile(path, options, report, playbackProblem);
      PrintDiagnostics(path, report);
      Write(trace);
    } else {
      report = LoadXFile(&device, scene.get(), path.c_str(), ReadOptions{.extended = options.extended});
      PrintDiagnostics(path, report);
      if (StartNamedAnimationSet(*scene, options.playback.animationSet, playbackProblem)) {
        PlayTicks(*scene, options);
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
        WriteLoadJson(json, path.c_str(), report, *scene, AnimationTime());
        break;
      case InspectOutput::Summary:
        Write(path + ": " + SummaryLine(report, *scene) + NoteKinds(report) + "\n");
        break;
      case InspectOutput::Tree:
        Write(SceneTree(*scene));
        break;
      case InspectOutput::Trace:
        break;
    }
  }
  if (options.output == InspectOutput::Json) {
    json.EndArray();
    json.EndObject();
    json.Text() += '\n';
    Write(json.Text());
  }
  std::fflush(stdout);
  return status;
}
