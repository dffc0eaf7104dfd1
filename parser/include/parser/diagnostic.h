// What a load tells its caller: every failed format check as one diagnostic with its severity, the line and
// column of the token at fault (or of the end of the input), and a message that says what was expected and
// what was found. Warnings are checks after which the load goes on (an unread template skipped, a stray token
// skipped); an error ends the load, keeping what was read before it. Notes come only from the extended
// reading: one for each kind of departure from the strict form that it accepted, at its first use, with a
// count. A load with notes and warnings but no error is clean.
//
// Lines and columns count from 1; a column counts bytes, a TAB as one. Line 0 marks a diagnostic about the
// file as a whole (it cannot be opened, its path is too long), which has no position inside the text. A
// binary file has no lines: its diagnostics carry line and column 0 and the byte offset of the token at
// fault (for a compressed file, the offset in the file as it would be uncompressed: its 16 header bytes,
// then the inflated token stream), printed as `FILE: byte N: error: message`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelvar {

enum class Severity { Error, Warning, Note };

struct SourcePosition {
  int32_t line = 0;
  int32_t column = 0;
  int64_t offset = -1;  // binary files: the byte offset; -1 for a position in text or none
};

// What a diagnostic is about, so that a shell can name the one that matters most: the file's text, a texture
// that was not found or not read, or a part of the scene that will not be seen.
enum class DiagnosticTopic { Format, Texture, Drawing };

struct Diagnostic {
  Severity severity = Severity::Error;
  int32_t line = 0;
  int32_t column = 0;
  std::string message;
  DiagnosticTopic topic = DiagnosticTopic::Format;
  int64_t offset = -1;  // binary files: the byte offset of the token at fault (line and column are 0)
  // What the warning is about, when its message names more than that (a texture problem names the material
  // too): warnings of the same cause are shown as one, with a count. Empty: the message is the cause.
  std::string cause{};
  // What the count of such a group counts ("materials"); empty: "times".
  std::string countedAs{};
  // An error of the exact reading at something the extended reading reads (a polygon, a rotation key, a byte
  // outside the character set in a comment, ...), so that the tools can say so.
  bool extendedReads = false;

  bool HasOffset() const { return offset >= 0; }
};

struct LoadReport {
  std::vector<Diagnostic> diagnostics;
  bool fileOpened = true;  // false when the file could not be opened or read at all
  // An allocation failed: the load ended with an "out of memory" error at the point it had reached.
  bool outOfMemory = false;
  // The short names of the kinds of the notes ("polygons", "separators"), in the order of the notes.
  std::vector<std::string> noteKinds;
  // Notes that concern only the Studio lighting (a mesh that it draws with normals made from its faces),
  // kept apart from the diagnostics: the viewer and the renderer add them when they draw in Studio, so the
  // load's own report is the same in every lighting.
  std::vector<Diagnostic> studioNotes;

  bool HasErrors() const;
  // Records a diagnostic. Notes are few (one per kind) and never counted as warnings. Past kMaxWarnings
  // warnings, further warnings are counted, and the count is reported by Finish() as one last warning, so a
  // file of a million unread templates cannot exhaust memory.
  void Add(Severity severity, SourcePosition position, std::string message,
           DiagnosticTopic topic = DiagnosticTopic::Format);
  void Finish();

  static constexpr int kMaxWarnings = 1000;

 private:
  int warningCount_ = 0;
};

const char* SeverityName(Severity severity);

// A diagnostic as the tools and the viewer show it, so that editors jump to it:
// "FILE:LINE:COLUMN: severity: message" in text, "FILE: byte N: severity: message" in a binary file, or
// "FILE: severity: message" for one about the whole file. With an empty `path` the file is left out:
// "LINE:COLUMN: severity: message", "byte N: severity: message", "severity: message".
std::string FormatDiagnostic(std::string_view path, const Diagnostic& diagnostic);

// The diagnostics as a person reads them: each warning once for its cause (the same message, or the same
// `cause`), at its first occurrence, with the count of the others appended, " (46 materials)" or " (214
// times, the first here)". Errors and notes stay as they are; the order is that of the first occurrences.
std::vector<Diagnostic> GroupRepeatedWarnings(const std::vector<Diagnostic>& diagnostics);

// Where a diagnostic points, as the tools and the viewer print it after the file's name: ":LINE:COLUMN" in
// text, ": byte N" in a binary file, nothing for the file as a whole. So `FILE` + this + ": " + severity
// gives `FILE:12:5: error: ...` or `FILE: byte 212: error: ...`.
std::string DiagnosticLocation(const Diagnostic& diagnostic);

}  // namespace quelvar
