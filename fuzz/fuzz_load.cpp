// Loads the fuzzer's bytes as a .x file: whatever they hold, the load must end with a report and a scene that
// the sanitizers find nothing wrong with, and every error must point inside the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"

namespace {

// Where each line of the text starts and ends (its line break, or the end of the input: a NUL or the last
// byte), with the line ends the tokenizer counts: LF, CR LF, or a lone CR.
struct LineMap {
  explicit LineMap(std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
      const char c = text[i];
      if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
        lines.push_back({start, i - (c == '\n' && i > start && text[i - 1] == '\r' ? 1 : 0)});
        start = i + 1;
      }
    }
    const size_t end = text.find('\0');
    lines.push_back({start, end == std::string_view::npos ? text.size() : end});
  }

  // A position points inside the text when it names a byte of a line, or the end of a line, where an error
  // about a missing token points.
  bool Contains(int32_t line, int32_t column) const {
    if (line < 1 || static_cast<size_t>(line) > lines.size() || column < 1) {
      return false;
    }
    const Line& l = lines[static_cast<size_t>(line) - 1];
    return l.start + static_cast<size_t>(column) - 1 <= l.end;
  }

  struct Line {
    size_t start;
    size_t end;
  };
  std::vector<Line> lines;
};

// The offsets a binary file's diagnostics may carry: up to its end, or for a compressed file up to the end of
// the file it would be uncompressed, which its declared size bounds (the inflated stream never outgrows it).
uint64_t OffsetLimit(std::string_view bytes) {
  uint64_t limit = bytes.size();
  if (bytes.size() >= 20 && bytes.substr(8, 4) == "bzip") {
    uint64_t declared = 0;
    for (int i = 3; i >= 0; --i) {
      declared = declared << 8 | static_cast<unsigned char>(bytes[16 + static_cast<size_t>(i)]);
    }
    limit = std::max(limit, declared + 16);
  }
  return limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const LineMap lines(bytes);
  const uint64_t offsetLimit = OffsetLimit(bytes);
  // Both readings of every input: the exact one and the extended one.
  for (const bool extended : {false, true}) {
    quelvar::RecordingDevice device;
    quelvar::stXFile scene;
    const quelvar::LoadReport report = quelvar::LoadXFromMemory(&device, &scene, "/models/fuzz.x", bytes,
                                                                quelvar::ReadOptions{.extended = extended});
    for (const quelvar::Diagnostic& diagnostic : report.diagnostics) {
      if (diagnostic.line != 0 && !lines.Contains(diagnostic.line, diagnostic.column)) {
        std::abort();  // a diagnostic that points outside the input is a finding too
      }
      if (diagnostic.HasOffset() &&
          (diagnostic.line != 0 || static_cast<uint64_t>(diagnostic.offset) > offsetLimit)) {
        std::abort();
      }
      if (diagnostic.message.empty()) {
        std::abort();
      }
    }
  }
  return 0;
}
