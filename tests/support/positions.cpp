#include "support/positions.h"

#include <algorithm>
#include <vector>

namespace quelvar::testing {
namespace {

// Where each line of a text starts and where it ends (at its line break, or at the end of the text).
std::vector<std::pair<size_t, size_t>> Lines(std::string_view text) {
  const size_t end = std::min(text.find('\0'), text.size());
  std::vector<std::pair<size_t, size_t>> lines;
  size_t start = 0;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(start, i);
      if (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n') {
        ++i;
      }
      start = i + 1;
    }
  }
  lines.emplace_back(start, end);
  return lines;
}

bool Inside(const std::vector<std::pair<size_t, size_t>>& lines, int32_t line, int32_t column) {
  if (line < 1 || static_cast<size_t>(line) > lines.size() || column < 1) {
    return false;
  }
  const auto& [start, end] = lines[static_cast<size_t>(line) - 1];
  return start + static_cast<size_t>(column) - 1 <= end;
}

}  // namespace

std::string DiagnosticOutside(std::string_view text, const LoadReport& report) {
  const auto lines = Lines(text);
  for (const Diagnostic& d : report.diagnostics) {
    if (d.line != 0 && !Inside(lines, d.line, d.column)) {
      return std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
    }
  }
  return "";
}

}  // namespace quelvar::testing
