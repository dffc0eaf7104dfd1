// How the tools print a load's diagnostics on stderr, for a person at the command line.
#pragma once

#include <string>

#include "parser/diagnostic.h"

namespace quelvar {

// What an error of the exact reading ends with when the extended reading reads what it refused.
inline constexpr const char* kExtendedReadsHint = " (the extended reading, --extended, reads this)";

// Prints `report`'s diagnostics, one a line, `FILE:LINE:COLUMN: severity: message`: each warning once for
// its cause with the count of the others, and an error of the exact reading at something the extended
// reading reads followed by kExtendedReadsHint.
void PrintLoadDiagnostics(const std::string& path, const LoadReport& report);

}  // namespace quelvar
