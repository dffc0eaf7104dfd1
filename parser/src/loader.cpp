#include "parser/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "binary_tokens.h"
#include "parser/binary_stream.h"
#include "parser/template_dispatch.h"
#include "parser/tokenizer.h"
#include "prepare/face_ordering.h"
#include "prepare/texture_loading.h"
#include "reader_support.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene_validation.h"

namespace quelvar {
namespace {

constexpr SourcePosition kWholeFile{0, 0};

// The most bytes a load reads: positions and sizes are 32-bit, and the text is followed by a NUL.
constexpr int64_t kMaxTextBytes = std::numeric_limits<int32_t>::max() - 1;

// The text buffer of one load: the file's bytes followed by a NUL.
struct TextBuffer {
  std::unique_ptr<char[]> bytes;
  int32_t size = 0;
};

bool ReadWholeFile(const char* path, TextBuffer& buffer, std::string& problem) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the type check below then refuses it.
  const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    problem = std::string("cannot open the file: ") + std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool ok = true;
  if (::fstat(descriptor, &status) != 0) {
    problem = std::string("cannot read the file: ") + std::strerror(errno);
    ok = false;
  } else if (!S_ISREG(status.st_mode)) {
    problem = S_ISDIR(status.st_mode) ? "cannot open the file: it is a directory"
                                      : "cannot open the file: it is not a regular file";
    ok = false;
  } else if (status.st_size > kMaxTextBytes) {
    problem =
        fmt::format("the file is too large: {} bytes, at most {} are read", status.st_size, kMaxTextBytes);
    ok = false;
  } else if (const int flags = ::fcntl(descriptor, F_GETFL);
             flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem = std::string("cannot read the file: ") + std::strerror(errno);
    ok = false;
  }
  if (ok) {
    const auto size = static_cast<size_t>(status.st_size);
    buffer.bytes = std::make_unique<char[]>(size + 1);  // value-initialised: the NUL after the bytes is there
    size_t received = 0;
    while (received < size) {
      const ssize_t got = ::read(descriptor, buffer.bytes.get() + received, size - received);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        problem = std::string("cannot read the file: ") + std::strerror(errno);
        ok = false;
        break;
      }
      if (got == 0) {
        break;  // the file shrank while it was read: use what arrived
      }
      received += static_cast<size_t>(got);
    }
    buffer.size = static_cast<int32_t>(received);
  }
  ::close(descriptor);
  return ok;
}

SourcePosition PositionOfOffset(const char* text, int32_t offset) {
  SourcePosition position{1, 1};
  for (int32_t i = 0; i < offset; ++i) {
    if (EndsLine(text, i)) {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
  }
  return position;
}

// Binary and compressed .x files announce themselves in their header; say so rather than only naming a byte,
// and say which reading reads the file.
std::string EncodingHint(const char* text, int32_t size) {
  if (size >= 12 && std::memcmp(text, "xof ", 4) == 0) {
    const std::string format(text + 8, 4);
    if (format == "bin " || format == "bzip") {
      return "; this is a " + std::string(format == "bin " ? "binary" : "compressed binary") +
             " .x file (format '" + format +
             "'), which the extended reading reads (the exact reading reads only the text encoding, 'txt ')";
    }
    if (format == "tzip") {
      return "; this is a compressed text .x file (format 'tzip'), and only the uncompressed text encoding "
             "('txt ') is read";
    }
  }
  return "";
}

// Every character up to the first NUL must belong to kFileCharacters.
bool CheckCharacters(const char* text, int32_t size, LoadReport& report) {
  static constexpr CharacterSet kAllowed(kFileCharacters);
  // Blocks of 32 characters are checked without a branch for each; only a block that holds a refused
  // character is looked at one by one, below, to find the first.
  constexpr int32_t kBlock = 32;
  int32_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    bool allowed = true;
    for (int32_t j = 0; j < kBlock; ++j) {
      allowed &= kAllowed.Contains(text[i + j]);
    }
    if (!allowed) {
      break;
    }
  }
  for (; i < size; ++i) {
    if (!kAllowed.Contains(text[i])) {
      report.Add(Severity::Error, PositionOfOffset(text, i),
                 DescribeRefusedCharacter(static_cast<unsigned char>(text[i])) + EncodingHint(text, size));
      return false;
    }
  }
  return true;
}

// Once the file is read: every material's texture, from the model's directory, then the faces of every mesh
// in the order of their materials. The check of what the drawing will show follows.
void PrepareScene(stXFile* file, const char* path, LoadReport& report) {
  TextureDirectory directory(TextureDirectoryOf(path));
  const std::vector<TextureOutcome> outcomes =
      LoadMaterialTextures(file->firstMaterial, file->device, directory);
  size_t i = 0;
  for (stXMaterial* material = file->firstMaterial; material != nullptr; material = material->next) {
    const TextureOutcome& outcome = outcomes[i++];
    if (outcome.attempted && !outcome.loaded) {
      report.Add(Severity::Warning, kWholeFile,
                 "material '" + std::string(material->name) + "': " + outcome.problem + "; drawn untextured",
                 DiagnosticTopic::Texture);
    }
  }
  SortFacesByMaterial(&file->rootFrame);
}

// A binary or compressed binary file, in the extended reading: the stream's tokens go through the same
// dispatch and readers as the text's, from the first template on (the header holds no tokens).
void ParseBinary(stXParser& parser, std::string_view bytes) {
  BinaryStream stream;
  BinaryError error;
  if (!OpenBinaryStream(bytes, stream, error)) {
    FailAt(parser, BinaryPosition(error.offset), error.message);
  }
  BinaryCursor cursor(stream);
  parser.binary = &cursor;
  try {
    while (NextToken(parser) != nullptr) {
      ParseTemplates(parser, parser.file);
      if (!parser.atEnd) {
        WarnAt(parser, parser.token.position, "'}' closes no template; ignored");
      }
    }
  } catch (const ParseAbort&) {
    parser.binary = nullptr;
    throw;
  }
  parser.binary = nullptr;
}

// The parse is over, whole or ended by an error: the notes of the extended reading, then `parsed` is left to
// be prepared. The text is the caller's and goes once the parse is over, and the report moves with `parsed`:
// the preparation needs only the records' sources.
void FinishParse(ParsedXFile& parsed) {
  stXParser& parser = parsed.parser;
  ReportExtensions(parser);
  parser.text = nullptr;
  parser.size = 0;
  parser.report = nullptr;
  parsed.toPrepare = true;
}

// Reads the text into the scene; when something was read, `parsed` is left to be prepared.
void ParseText(Device* device, stXFile* file, const char* path, const char* text, int32_t size,
               ParsedXFile& parsed, ReadOptions options) {
  LoadReport& report = parsed.report;
  // A path of any length is read: absolute paths on Linux easily pass the name's 127 characters. The name
  // keeps what fits; the caller has the whole path.
  SetName(file->name, path);
  file->extendedReading = options.extended;
  if (device == nullptr) {
    report.Add(Severity::Error, kWholeFile, "no drawing device to load the file with");
    return;
  }
  file->device = device;

  if (options.extended && IsBinaryHeader(std::string_view(text, static_cast<size_t>(size)))) {
    stXParser& parser = parsed.parser;
    parser.options = options;
    parser.file = file;
    parser.text = "";
    parser.report = &report;
    try {
      ParseBinary(parser, std::string_view(text, static_cast<size_t>(size)));
    } catch (const ParseAbort&) {
      // As for text: the error is in the report, and what was read is prepared.
    }
    FinishParse(parsed);
    return;
  }

  // What follows a NUL byte is neither checked nor read.
  const auto effectiveSize = static_cast<int32_t>(strnlen(text, static_cast<size_t>(size)));
  // The extended reading checks characters as it reads them: what is allowed depends on where they stand.
  if (!options.extended && !CheckCharacters(text, effectiveSize, report)) {
    return;
  }
  if (const std::string hint = EncodingHint(text, size);
      !options.extended && !hint.empty() &&
      IsBinaryHeader(std::string_view(text, static_cast<size_t>(size)))) {
    // The bytes before the stream's first NUL happened to pass the character check; the header says enough.
    // It points at the format, or at the NUL when one comes before it.
    report.Add(Severity::Error, PositionOfOffset(text, std::min<int32_t>(8, effectiveSize)),
               "the header's format is not the text encoding" + hint);
    return;
  }

  stXParser& parser = parsed.parser;
  parser.options = options;
  parser.encodingHint = EncodingHint(text, effectiveSize);
  parser.file = file;
  parser.text = text;
  parser.size = effectiveSize;
  parser.report = &report;
  try {
    NextToken(parser);
    ParseFileHeader(parser);
    // One run reads the whole top level; another starts only after a '}' that closes nothing.
    while (NextToken(parser) != nullptr) {
      ParseTemplates(parser, file);
      if (!parser.atEnd) {
        WarnAt(parser, parser.token.position, "'}' closes no template; ignored");
      }
    }
  } catch (const ParseAbort&) {
    // The error is in the report; the scene keeps what was read, and that is prepared like a whole file.
  }
  FinishParse(parsed);
}

}  // namespace

ParsedXFile ParseXFile(Device* device, stXFile* file, const char* path, ReadOptions options) {
  ParsedXFile parsed;
  parsed.file = file;
  parsed.path = path;
  TextBuffer buffer;
  std::string problem;
  if (!ReadWholeFile(path, buffer, problem)) {
    parsed.report.fileOpened = false;
    parsed.report.Add(Severity::Error, kWholeFile, problem);
  } else {
    ParseText(device, file, path, buffer.bytes.get(), buffer.size, parsed, options);
  }
  return parsed;
}

LoadReport PrepareXFile(ParsedXFile parsed) {
  LoadReport& report = parsed.report;
  if (parsed.toPrepare) {
    PrepareScene(parsed.file, parsed.path.c_str(), report);
    if (!report.HasErrors()) {
      // After an error the scene is what was read before it, and the error says why the file is not whole.
      ValidateScene(parsed.parser, *parsed.file, report);
    }
  }
  report.Finish();
  return std::move(report);
}

LoadReport LoadXFile(Device* device, stXFile* file, const char* path, ReadOptions options) {
  return PrepareXFile(ParseXFile(device, file, path, options));
}

LoadReport LoadXFromMemory(Device* device, stXFile* file, const char* path, std::string_view bytes,
                           ReadOptions options) {
  ParsedXFile parsed;
  parsed.file = file;
  parsed.path = path;
  if (bytes.size() > static_cast<size_t>(kMaxTextBytes)) {
    parsed.report.Add(
        Severity::Error, kWholeFile,
        fmt::format("the text is too large: {} bytes, at most {} are read", bytes.size(), kMaxTextBytes));
  } else {
    auto text = std::make_unique_for_overwrite<char[]>(bytes.size() + 1);
    std::memcpy(text.get(), bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    ParseText(device, file, path, text.get(), static_cast<int32_t>(bytes.size()), parsed, options);
  }
  return PrepareXFile(std::move(parsed));
}

std::string TextureDirectoryOf(const char* path) {
  const std::string whole(path);
  const size_t separator = whole.find_last_of("/\\");
  if (separator == std::string::npos) {
    return "";
  }
  return whole.substr(0, separator + 1);
}

}  // namespace quelvar
