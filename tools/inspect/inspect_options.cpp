#include "inspect/inspect_options.h"

#include <charconv>

#include "app/frame_driver.h"

namespace quelvar {

const char* const kInspectUsage =
    "usage: quelvar-inspect [--json | --summary | --trace [--frames N] [--trace-vertices]]\n"
    "                       [--ticks N] [--toggles LETTERS] [--animation-set NAME|N] [--timed [--speed X]]\n"
    "                       [--extended] FILE...\n"
    "\n"
    "Loads each .x file in the order given, in one process, and prints its diagnostics on stderr as\n"
    "FILE:LINE:COLUMN: error: message (or warning:) and its scene on stdout.\n"
    "\n"
    "  --json              the scene as JSON\n"
    "  --summary           one line of counts per file\n"
    "  --ticks N           after loading, N updates of the pose (animation time, current key, matrices)\n"
    "  --trace             run frames of the viewer against a recording device and print every device call\n"
    "  --frames N          frames to trace (default 1)\n"
    "  --trace-vertices    with --trace, also each drawn vertex\n"
    "  --toggles LETTERS   switch toggles on before the first frame: W wireframe, P pause, S skip animation\n"
    "                      keys, N normals, B bones, T translucent (with --ticks, S applies to the ticks)\n"
    "  --animation-set NAME|N  play the animation set of that name, or else of that number counted from 0\n"
    "  --timed             timed playback: the keys at their times, 1/60 s a tick or frame, interpolated\n"
    "  --speed X           with --timed, the pace of the time (1 real time, 0.5 half, 2 double)\n"
    "  --extended          the extended reading: also polygons, every animation key type, text outside the\n"
    "                      format's characters, lifted limits; each kind used is reported as a note\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 when no file had an error, 1 when one had, 2 for bad usage, a file that cannot be "
    "opened\n"
    "or one without the animation set asked for.\n";

namespace {

bool ParseCount(const std::string& text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= 0;
}

}  // namespace

bool ParseInspectOptions(const std::vector<std::string>& arguments, InspectOptions& options,
                         std::string& problem) {
  bool optionsEnded = false;
  bool outputChosen = false;
  bool framesGiven = false;
  bool speedGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.push_back(argument);
      continue;
    }
    auto value = [&](std::string& out) {
      if (i + 1 >= arguments.size()) {
        problem = argument + " needs a value";
        return false;
      }
      out = arguments[++i];
      return true;
    };
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      options.showHelp = true;
    } else if (argument == "--extended") {
      options.extended = true;
    } else if (argument == "--json" || argument == "--summary" || argument == "--trace") {
      const InspectOutput chosen = argument == "--json"      ? InspectOutput::Json
                                   : argument == "--summary" ? InspectOutput::Summary
                                                             : InspectOutput::Trace;
      if (outputChosen && options.output != chosen) {
        problem = "--json, --summary and --trace cannot be combined";
        return false;
      }
      options.output = chosen;
      outputChosen = true;
    } else if (argument == "--ticks" || argument == "--frames") {
      std::string text;
      if (!value(text)) {
        return false;
      }
      int& target = argument == "--ticks" ? options.ticks : options.frames;
      if (!ParseCount(text, target)) {
        problem = argument + " needs a count of 0 or more, not '" + text + "'";
        return false;
      }
      framesGiven = framesGiven || argument == "--frames";
    } else if (argument == "--trace-vertices") {
      options.traceVertices = true;
    } else if (argument == "--toggles") {
      if (!value(options.toggles)) {
        return false;
      }
      for (const char letter : options.toggles) {
        if (!IsToggleLetter(letter)) {
          problem = std::string("--toggles takes the letters W P S N B T, not '") + letter + "'";
          return false;
        }
      }
    } else if (argument == "--animation-set") {
      if (!value(options.playback.animationSet)) {
        return false;
      }
    } else if (argument == "--timed") {
      options.playback.timed = true;
    } else if (argument == "--speed") {
      std::string text;
      if (!value(text) || !ParseSpeed(text, options.playback.speed)) {
        problem =
            problem.empty() ? "--speed needs a number above 0 and at most 1000, not '" + text + "'" : problem;
        return false;
      }
      speedGiven = true;
    } else {
      problem = "unknown option '" + argument + "'";
      return false;
    }
  }
  if (speedGiven && !options.playback.timed) {
    problem = "--speed goes with --timed";
    return false;
  }
  if ((framesGiven || options.traceVertices) && options.output != InspectOutput::Trace) {
    problem = "--frames and --trace-vertices go with --trace";
    return false;
  }
  if (options.files.empty() && !options.showHelp) {
    problem = "no file given";
    return false;
  }
  return true;
}

}  // namespace quelvar
