/*
 * Groups a load's repeated warnings, formats each remaining diagnostic as one stderr line and
 * appends the hint where its extendedReads flag is set.
 */
#include "common/diagnostics_output.h"

#include <cstdio>

namespace quelvar {

void PrintLoadDiagnostics(const std::string& path, const LoadReport& report) {
  for (const Diagnostic& diagnostic : GroupRepeatedWarnings(report.diagnostics)) {
    std::string line = FormatDiagnostic(path, diagnostic);
    if (diagnostic.extendedReads) {
      line += kExtendedReadsHint;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace quelvar
