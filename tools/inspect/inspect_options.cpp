#include "inspect/inspect_options.h"

#include <charconv>

#include "app/frame_driver.h"

namespace quelvar {

const char* const kInspectUsage =
    "usage: quelvar-inspect [--json | --summary | --trace [--frames N] [--trace-vertices]]\n"
    "                       [--ticks N] [--toggles LETTERS] [--extended] FILE...\n"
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
    "  --extended          the extended reading: also polygons, every animation key type, text outside the\n"
    "                      format's characters, lifted limits; each kind used is reported as a note\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 when no file had an error, 1 when one had, 2 for bad usage or a file that cannot be "
    "opened.\n";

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
    } else {
      problem = "unknown option '" + argument + "'";
      return false;
    }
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
