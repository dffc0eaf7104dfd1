/*
 * Turns the arguments into an InspectOptions in two stages. A table of options first checks and
 * stores each value as it is met, while local flags note which options appeared. Once the line is
 * parsed, the rules between options are checked against those flags and the stored values, so the
 * order of the arguments does not matter. Operands go straight into the list of files, and --help
 * or --version skips the later rules.
 */
#include "inspect/inspect_options.h"

namespace quelvar {

// The defaults told here for --frames, --lighting and --up are set in InspectOptions and must be
// changed together with this text. The header's extern declaration gives this constant external
// linkage, which a namespace-level const lacks by itself.
const char* const kInspectUsage =
    "usage: quelvar-inspect [--json | --summary | --trace [--frames N] [--trace-vertices]]\n"
    "                       [--ticks N] [--toggles LETTERS] [--animation-set NAME|N] [--timed [--speed X]]\n"
    "                       [--ticks-per-second N] [--extended] [--max-inflated SIZE]\n"
    "                       [--lighting classic|studio] [--up y|z] FILE...\n"
    "\n"
    "Loads each .x file in the order given, in one process, and prints its diagnostics on stderr as\n"
    "FILE:LINE:COLUMN: error: message (or warning:) and its scene on stdout.\n"
    "\n"
    "  --json              the scene as JSON\n"
    "  --summary           one line per file: its outcome (ok, refused at LINE:COLUMN, cannot open)\n"
    "                      and the scene's counts\n"
    "  --ticks N           after loading, N updates of the pose (animation time, current key, matrices);\n"
    "                      the rate timed playback takes for the file's key times is told on stderr\n"
    "  --trace             run frames of the viewer against a recording device and print every device call\n"
    "  --frames N          frames to trace (default 1)\n"
    "  --trace-vertices    with --trace, also each drawn vertex\n"
    "  --lighting classic|studio  with --trace, the lighting of the frames (default classic)\n"
    "  --up y|z            with --trace, the model's up axis (default y)\n"
    "  --toggles LETTERS   switch toggles on before the first frame: W wireframe, P pause, S skip animation\n"
    "                      keys, N normals, B bones, T translucent (with --ticks, S applies to the ticks)\n"
    "  --animation-set NAME|N  play the animation set of that name, or else of that number counted from 0\n"
    "  --timed             timed playback: the keys at their times, 1/60 s a tick or frame, interpolated\n"
    "  --speed X           with --timed, the pace of the time (1 real time, 0.5 half, 2 double)\n"
    "  --ticks-per-second N  the rate of the file's key times, in place of the file's or the one chosen\n"
    "                      for it (4800, or 30 for keys numbered as frames)\n"
    "  --extended          the extended reading: also polygons, every animation key type, vertex colours,\n"
    "                      text outside the format's characters, lifted limits, binary and compressed\n"
    "                      files; each kind used is reported as a note\n"
    "  --max-inflated SIZE the most bytes a compressed file may inflate to (default 1G; K, M and G allowed)\n"
    "  --help              this text\n"
    "  --version           the program's version\n"
    "\n"
    "An option's value may follow it (--ticks 5) or be joined to it (--ticks=5).\n"
    "\n"
    "Exit status: 0 when no file had an error, 1 when one had, 2 for bad usage, a file that cannot be "
    "opened\n"
    "or one without the animation set asked for.\n";

bool ParseInspectOptions(const std::vector<std::string>& arguments, InspectOptions& options,
                         std::string& problem) {
  // Separates a chosen output from the default Tree, which no option selects. Without it the first
  // --json would already look like a conflict with Tree.
  bool outputChosen = false;
  // These flags exist because values cannot tell: --frames 1 and --lighting classic store what is
  // there by default, yet are still refused without --trace.
  bool framesGiven = false;
  bool speedGiven = false;
  bool lookGiven = false;
  // --json, --summary and --trace each choose the output; one of them may be given, and more than once.
  auto output = [&](const char* name, InspectOutput chosen) {
    // With --json --summary, the second action finds Json already chosen and refuses; --json
    // --json passes because the values agree. The chosen value is captured by copy since it is a
    // parameter of the outer lambda and is gone when the action runs, while the captured options
    // and flag live until parsing ends.
    return CommandOption{name, "", [&, chosen](const std::string&, std::string& outputProblem) {
                           if (outputChosen && options.output != chosen) {
                             outputProblem = "--json, --summary and --trace cannot be combined";
                             return false;
                           }
                           options.output = chosen;
                           outputChosen = true;
                           return true;
                         }};
  };
  // --lighting and --up share one flag because they obey one rule and one message. Both counts
  // accept 0, so --trace --frames 0 is valid and asks for no frames.
  const std::vector<CommandOption> table = {
      output("--json", InspectOutput::Json),
      output("--summary", InspectOutput::Summary),
      output("--trace", InspectOutput::Trace),
      CountOption("--ticks", options.ticks, 0),
      NoteGiven(CountOption("--frames", options.frames, 0), framesGiven),
      FlagOption("--trace-vertices", options.traceVertices),
      TogglesOption(options.toggles),
      TextOption("--animation-set", "NAME|N", options.playback.animationSet),
      FlagOption("--timed", options.playback.timed),
      NoteGiven(SpeedOption(options.playback.speed), speedGiven),
      TicksPerSecondOption(options.playback.ticksPerSecond),
      FlagOption("--extended", options.extended),
      SizeOption("--max-inflated", options.maxInflated),
      NoteGiven(LightingOption(options.lighting), lookGiven),
      NoteGiven(UpAxisOption(options.up), lookGiven),
  };
  if (!ParseCommandLine(arguments, table, options.files, options.request, problem)) {
    return false;
  }
  // Returning here lets --help work without a file, and even beside options that would otherwise
  // conflict.
  if (options.request != CommandRequest::Run) {
    return true;
  }
  // traceVertices needs no separate flag: it starts false and its option can only set it to true.
  if ((framesGiven || options.traceVertices) && options.output != InspectOutput::Trace) {
    problem = "--frames and --trace-vertices go with --trace";
    return false;
  }
  if (lookGiven && options.output != InspectOutput::Trace) {
    problem = "--lighting and --up go with --trace";
    return false;
  }
  // Only the speed is tied to --timed; --ticks-per-second and --animation-set are accepted without
  // it.
  if (speedGiven && !options.playback.timed) {
    problem = "--speed goes with --timed";
    return false;
  }
  // Checked last, so a conflict between options is reported ahead of a missing file.
  if (options.files.empty()) {
    problem = "no file given";
    return false;
  }
  return true;
}

}  // namespace quelvar
