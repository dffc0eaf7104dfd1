// The command line of quelvar-inspect.
#pragma once

#include <string>
#include <vector>

namespace quelvar {

enum class InspectOutput { Tree, Json, Summary };

struct InspectOptions {
  InspectOutput output = InspectOutput::Tree;
  std::vector<std::string> files;
  bool showHelp = false;
};

// Parses the arguments after the program name. On bad usage returns false with `problem` set.
bool ParseInspectOptions(const std::vector<std::string>& arguments, InspectOptions& options,
                         std::string& problem);

extern const char* const kInspectUsage;

}  // namespace quelvar
