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

// The furthest byte offset a binary file's diagnostic may name: the end of the file, or for a compressed file
// the end of the file as its declared size says it would be uncompressed.
uint64_t OffsetLimit(std::string_view text) {
  uint64_t limit = text.size();
  if (text.size() >= 20 && text.substr(8, 4) == "bzip") {
    uint64_t declared = 0;
    for (size_t i = 20; i-- > 16;) {
      declared = declared << 8 | static_cast<unsigned char>(text[i]);
    }
    limit = std::max(limit, declared + 16);
  }
  return limit;
}

}  // namespace

std::string DiagnosticOutside(std::string_view text, const LoadReport& report) {
  const auto lines = Lines(text);
  for (const Diagnostic& d : report.diagnostics) {
    if (d.line != 0 && !Inside(lines, d.line, d.column)) {
      return std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
    }
    if (d.HasOffset() && (d.line != 0 || static_cast<uint64_t>(d.offset) > OffsetLimit(text))) {
      return "byte " + std::to_string(d.offset) + ": " + d.message;
    }
  }
  return "";
}

}  // namespace quelvar::testing
