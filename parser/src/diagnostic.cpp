/*
 * Collects the messages of a load and turns them into text. LoadReport stores diagnostics in the
 * order they are added but caps the warnings, so Finish has to follow the last Add to report the
 * surplus. The free functions format or group diagnostics without changing those they are given.
 */
#include "parser/diagnostic.h"

#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>

namespace quelvar {

bool LoadReport::HasErrors() const {
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity == Severity::Error) {
      return true;
    }
  }
  return false;
}

void LoadReport::Add(Severity severity, SourcePosition position, std::string message, DiagnosticTopic topic) {
  if (severity == Severity::Warning) {
    ++warningCount_;
    // Warnings past the limit are still counted, which Finish relies on. Errors and notes skip
    // this test and are always stored.
    if (warningCount_ > kMaxWarnings) {
      return;
    }
  }
  diagnostics.push_back(
      Diagnostic{severity, position.line, position.column, std::move(message), topic, position.offset});
}

// With a limit of 100 and 130 warnings added, the extra entry says that 30 more were not listed,
// 130 in all.
void LoadReport::Finish() {
  if (warningCount_ > kMaxWarnings) {
    const int unshown = warningCount_ - kMaxWarnings;
    Diagnostic more;
    more.severity = Severity::Warning;
    more.message = std::to_string(unshown) + " more warnings were not listed (" +
                   std::to_string(warningCount_) + " in all)";
    diagnostics.push_back(std::move(more));
    // Lowering the count to the limit keeps a second call from adding the summary again.
    warningCount_ = kMaxWarnings;
  }
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "error";
}

// Gives "a.x: byte 52: error: ...", "a.x:3:7: error: ..." or, with no position, "a.x: error: ...".
// An empty path drops its separator too.
std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic) {
  std::string text(path);
  if (diagnostic.HasOffset()) {
    text += fmt::format("{}byte {}: ", text.empty() ? "" : ": ", diagnostic.offset);
  } else {
    if (!text.empty()) {
      text += diagnostic.line > 0 ? ":" : ": ";
    }
    if (diagnostic.line > 0) {
      text += fmt::format("{}:{}: ", diagnostic.line, diagnostic.column);
    }
  }
  return text + SeverityName(diagnostic.severity) + ": " + diagnostic.message;
}

std::vector<Diagnostic> GroupRepeatedWarnings(const std::vector<Diagnostic>& diagnostics) {
  std::vector<Diagnostic> grouped;
  std::vector<int> counts;
  std::map<std::pair<DiagnosticTopic, std::string>, size_t> groupOfCause;
  for (const Diagnostic& d : diagnostics) {
    if (d.severity == Severity::Warning) {
      // The stored index is the slot the push_back below will fill, so `grouped` and `counts` must
      // grow together. The topic is part of the key, so equal texts under different topics stay
      // apart.
      const auto [at, added] =
          groupOfCause.try_emplace({d.topic, d.cause.empty() ? d.message : d.cause}, grouped.size());
      if (!added) {
        ++counts[at->second];
        continue;
      }
    }
    grouped.push_back(d);
    counts.push_back(1);
  }
  for (size_t i = 0; i < grouped.size(); ++i) {
    Diagnostic& d = grouped[i];
    if (counts[i] > 1) {
      // The kept entry is the first of its group, so its position is the first occurrence: " (3
      // times, the first here)".
      const bool placed = d.line > 0 || d.HasOffset();
      d.message += fmt::format(" ({} {}{})", counts[i], d.countedAs.empty() ? "times" : d.countedAs,
                               placed ? ", the first here" : "");
    }
  }
  return grouped;
}

// The result starts with its own colon, ready to follow a path; an offset takes precedence over a
// line.
std::string DiagnosticLocation(const Diagnostic& diagnostic) {
  if (diagnostic.HasOffset()) {
    return fmt::format(": byte {}", diagnostic.offset);
  }
  if (diagnostic.line > 0) {
    return fmt::format(":{}:{}", diagnostic.line, diagnostic.column);
  }
  return "";
}

}  // namespace quelvar
