/*
 * Collects the diagnostics of a load and turns them into text. Add drops warnings past
 * kMaxWarnings but goes on counting them, and Finish, called after the last Add, sums up the
 * surplus in one closing warning. Errors and notes are never dropped, so HasErrors can rely on the
 * list.
 */
#include "parser/diagnostic.h"

#include <fmt/format.h>

#include <string>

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
    if (warningCount_ > kMaxWarnings) {
      return;
    }
  }
  diagnostics.push_back(
      Diagnostic{severity, position.line, position.column, std::move(message), topic, position.offset});
}

void LoadReport::Finish() {
  if (warningCount_ > kMaxWarnings) {
    // With a limit of 100 and 103 warnings added, this reports 3 more and 103 in all.
    const int unshown = warningCount_ - kMaxWarnings;
    diagnostics.push_back(Diagnostic{Severity::Warning, 0, 0,
                                     std::to_string(unshown) + " more warnings were not listed (" +
                                         std::to_string(warningCount_) + " in all)"});
    // Back at the limit, so a second Finish adds nothing.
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

std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic) {
  std::string text(path);
  if (diagnostic.HasOffset()) {
    text += fmt::format("{}byte {}: ", text.empty() ? "" : ": ", diagnostic.offset);
  } else {
    // A line number follows the path directly, as in "a:3:5: error: ..."; without one the path is
    // set off by a space, as in "a: error: ...".
    if (!text.empty()) {
      text += diagnostic.line > 0 ? ":" : ": ";
    }
    if (diagnostic.line > 0) {
      text += fmt::format("{}:{}: ", diagnostic.line, diagnostic.column);
    }
  }
  return text + SeverityName(diagnostic.severity) + ": " + diagnostic.message;
}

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
