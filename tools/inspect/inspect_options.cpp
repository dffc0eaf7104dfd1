#include "inspect/inspect_options.h"

namespace quelvar {

const char* const kInspectUsage =
    "usage: quelvar-inspect [--json | --summary] FILE...\n"
    "\n"
    "Loads each .x file in the order given, in one process, and prints its diagnostics on stderr as\n"
    "FILE:LINE:COLUMN: error: message (or warning:) and its scene on stdout.\n"
    "\n"
    "  --json      the scene as JSON\n"
    "  --summary   one line of counts per file\n"
    "  --help      this text\n"
    "\n"
    "Exit status: 0 when no file had an error, 1 when one had, 2 for bad usage or a file that cannot be "
    "opened.\n";

bool ParseInspectOptions(const std::vector<std::string>& arguments, InspectOptions& options,
                         std::string& problem) {
  bool optionsEnded = false;
  bool outputChosen = false;
  for (const std::string& argument : arguments) {
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      options.showHelp = true;
    } else if (argument == "--json" || argument == "--summary") {
      const InspectOutput chosen = argument == "--json" ? InspectOutput::Json : InspectOutput::Summary;
      if (outputChosen && options.output != chosen) {
        problem = "--json and --summary cannot be combined";
        return false;
      }
      options.output = chosen;
      outputChosen = true;
    } else {
      problem = "unknown option '" + argument + "'";
      return false;
    }
  }
  if (options.files.empty() && !options.showHelp) {
    problem = "no file given";
    return false;
  }
  return true;
}

}  // namespace quelvar
