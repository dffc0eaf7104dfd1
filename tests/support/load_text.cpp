/*
 * Loads .x text from memory against a RecordingDevice and sorts the diagnostics for tests.
 * LoadText creates the device and scene first, since the loader takes raw pointers to both, and
 * the returned LoadedText goes on owning them. It then moves texture and drawing warnings out of
 * the report, so FirstError, WarningCount and Listing, which read only the report, do not see
 * them.
 */
#include "support/load_text.h"

#include "parser/loader.h"

namespace quelvar::testing {

Diagnostic LoadedText::FirstError() const {
  for (const Diagnostic& diagnostic : report.diagnostics) {
    if (diagnostic.severity == Severity::Error) {
      return diagnostic;
    }
  }
  // Position 0:0 makes a test that expects an error at, say, 2:5 fail when the load gave none.
  return Diagnostic{Severity::Error, 0, 0, ""};
}

int LoadedText::WarningCount() const {
  int count = 0;
  for (const Diagnostic& diagnostic : report.diagnostics) {
    count += diagnostic.severity == Severity::Warning ? 1 : 0;
  }
  return count;
}

std::string LoadedText::Listing() const {
  std::string listing;
  for (const Diagnostic& d : report.diagnostics) {
    const std::string at = d.HasOffset() ? "byte " + std::to_string(d.offset)
                                         : std::to_string(d.line) + ":" + std::to_string(d.column);
    listing += at + ": " + SeverityName(d.severity) + ": " + d.message + "\n";
  }
  return listing.empty() ? "(no diagnostics)\n" : listing;
}

LoadedText LoadText(std::string_view body, bool withHeader, ReadOptions options, DefaultNames* names) {
  LoadedText loaded;
  loaded.device = std::make_unique<RecordingDevice>();
  loaded.scene = std::make_unique<stXFile>();
  std::string text = withHeader ? std::string(kHeader) : std::string();
  text += body;
  loaded.report =
      LoadXFromMemory(loaded.device.get(), loaded.scene.get(), "/models/test.x", text, options, names);
  auto& diagnostics = loaded.report.diagnostics;
  for (auto it = diagnostics.begin(); it != diagnostics.end();) {
    if (it->topic == DiagnosticTopic::Texture) {
      loaded.textureWarnings.push_back(*it);
      // erase returns the element after the removed one, so only a diagnostic that stays is
      // stepped over with ++it.
      it = diagnostics.erase(it);
    } else if (it->topic == DiagnosticTopic::Drawing) {
      loaded.drawingWarnings.push_back(*it);
      it = diagnostics.erase(it);
    } else {
      ++it;
    }
  }
  return loaded;
}

std::string WithoutDefaultNameNumbers(std::string text) {
  for (const std::string_view prefix :
       {"RandomName", "NOANIMNAMESET", "NOSKINNAME", "NONAME", "NOFRAMENAME"}) {
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + prefix.size())) {
      // This is npos when the digits end the text; replace then cuts the huge count to what is
      // left. NONAME000003 becomes NONAME#.
      const size_t digits = text.find_first_not_of("0123456789", at + prefix.size());
      text.replace(at + prefix.size(), digits - (at + prefix.size()), 1, '#');
    }
  }
  return text;
}

}  // namespace quelvar::testing
