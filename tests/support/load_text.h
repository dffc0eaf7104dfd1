// Loading .x text from a string in tests, with a device that needs no GPU.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/diagnostic.h"
#include "parser/read_options.h"
#include "platform/recording_device.h"
#include "scene/default_names.h"
#include "scene/stx_file.h"

namespace quelvar::testing {

struct LoadedText {
  std::unique_ptr<RecordingDevice> device;
  std::unique_ptr<stXFile> scene;
  LoadReport report;  // the diagnostics of reading the text
  // Warnings about textures not found after the text was read (the test texts name files that do not exist);
  // kept apart so that tests of reading see only what reading found.
  std::vector<Diagnostic> textureWarnings;
  // Warnings of the check after the load about what the drawing will not show, kept apart for the same
  // reason.
  std::vector<Diagnostic> drawingWarnings;

  // The first error, or a diagnostic with an empty message when there is none.
  Diagnostic FirstError() const;
  int WarningCount() const;
  // Every diagnostic as "LINE:COLUMN: severity: message", one per line, for failure messages.
  std::string Listing() const;
};

// Loads `body` as a complete file. With `withHeader`, the text "xof 0303txt 0032\n" is put before it, so line
// 2 of the loaded text is the first line of `body`.
// `names` numbers the default names (a load of its own numbers them from the first without it).
LoadedText LoadText(std::string_view body, bool withHeader = true, ReadOptions options = {},
                    DefaultNames* names = nullptr);

// The same with the extended reading.
inline LoadedText LoadExtended(std::string_view body) {
  return LoadText(body, true, ReadOptions{.extended = true});
}

// `text` with the numbers of the default names (NOFRAMENAME000003, RandomName000012, ...) each replaced by
// one '#': those numbers run on across a whole test run, so two loads of one text differ in them alone.
std::string WithoutDefaultNameNumbers(std::string text);

// The standard file header line.
inline constexpr const char* kHeader = "xof 0303txt 0032\n";

}  // namespace quelvar::testing
