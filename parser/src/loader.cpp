#include "parser/loader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "binary/binary_tokens.h"
#include "file_signature.h"
#include "parse_context.h"
#include "parser/binary_stream.h"
#include "parser/list_reading.h"
#include "parser/template_dispatch.h"
#include "parser/tokenizer.h"
#include "platform/allocation_failure.h"
#include "platform/task_pool.h"
#include "prepare/face_ordering.h"
#include "prepare/texture_loading.h"
#include "readers/reader_support.h"
#include "scene/default_names.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "text/text_tokens.h"
#include "validation/scene_validation.h"

namespace quelvar {
namespace {

constexpr SourcePosition kWholeFile{0, 0};

// The most bytes a load reads: positions and sizes are 32-bit, and the text is followed by a NUL.
constexpr int64_t kMaxTextBytes = std::numeric_limits<int32_t>::max() - 1;

// The text buffer of one load: the file's bytes followed by a NUL, and the index of the first byte that is
// not in kFileCharacters (a NUL counts as one), `size` when there is none. The index is found while the bytes
// arrive, a block at a time while the block is still in the cache, so the exact reading's character check
// costs no pass of its own.
struct TextBuffer {
  std::unique_ptr<char[]> bytes;
  int32_t size = 0;
  int32_t firstOutsideSet = 0;
};

// The bytes are read and checked in blocks of this size, which fits the cache beside the parse's data.
constexpr size_t kReadBlock = size_t{256} << 10;

// Membership in kFileCharacters written as ranges of byte values, so that sixteen bytes are tested at once:
// ',' to '<' (, - . / the digits : ; <), 'A' to ']' (the capitals [ \ ]), 'a' to '{' (the small letters {),
// and > _ } space " TAB LF CR one by one.
constexpr bool InFileRanges(unsigned char c) {
  return static_cast<unsigned char>(c - 0x2C) <= 0x10 || static_cast<unsigned char>(c - 0x41) <= 0x1C ||
         static_cast<unsigned char>(c - 0x61) <= 0x1A || c == '>' || c == '_' || c == '}' || c == ' ' ||
         c == '"' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool RangesMatchTheSet() {
  constexpr CharacterSet kAllowed(kFileCharacters);
  for (int c = 0; c < 256; ++c) {
    if (InFileRanges(static_cast<unsigned char>(c)) != kAllowed.Contains(static_cast<char>(c))) {
      return false;
    }
  }
  return true;
}
static_assert(RangesMatchTheSet());

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Lanes of 0xFF where the byte is not in kFileCharacters.
[[gnu::always_inline]] inline Bytes16 OutsideSet(Bytes16 v) {
  const auto inside = (static_cast<Bytes16>(v - 0x2C) <= 0x10) | (static_cast<Bytes16>(v - 0x41) <= 0x1C) |
                      (static_cast<Bytes16>(v - 0x61) <= 0x1A) | (v == '>') | (v == '_') | (v == '}') |
                      (v == ' ') | (v == '"') | (v == '\t') | (v == '\n') | (v == '\r');
  return ~reinterpret_cast<const Bytes16&>(inside);
}

[[gnu::always_inline]] inline bool AnyLane(Bytes16 v) {
  uint64_t halves[2];
  std::memcpy(halves, &v, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The index of the first byte of text[0, size) that is not in kFileCharacters (a NUL is not), or `size`.
// Blocks of 64 bytes are tested without a branch for each byte; only a block that holds such a byte is looked
// at one byte at a time.
size_t FirstOutsideSet(const char* text, size_t size) {
  constexpr size_t kBlock = 64;
  size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    Bytes16 v[4];
    std::memcpy(v, text + i, sizeof v);
    if (AnyLane(OutsideSet(v[0]) | OutsideSet(v[1]) | OutsideSet(v[2]) | OutsideSet(v[3]))) {
      break;
    }
  }
  for (; i < size; ++i) {
    if (!InFileRanges(static_cast<unsigned char>(text[i]))) {
      return i;
    }
  }
  return size;
}

// Allocates room for `size` bytes and a NUL, not zero-filled: every byte is written before it is read. The
// buffer is left in the system's ordinary pages. Asked for huge pages, the system hands out whole 2 MiB
// blocks, and a block that lay free for a while (which a virtual machine may have given back to its host)
// costs far more to fill than the same bytes in small pages: such loads took two to three times as long.
std::unique_ptr<char[]> AllocateText(size_t size) {
  return std::make_unique_for_overwrite<char[]>(size + 1);
}

// A large text is filled in parts, each on a thread of the task pool, since filling fresh memory (a page
// fault for each page) costs as much as copying the bytes into it: the parts map their pages side by side.
// Each part is a whole number of pages, at least this long.
constexpr size_t kLeastPartBytes = size_t{1} << 20;
constexpr size_t kPageBytes = 4096;

// Maps the pages of [begin, begin + length) for writing before the bytes are put there, in one call, which
// costs less than a fault for each page as the bytes arrive. Where the system does not do so, the bytes
// fault their pages in as before.
void MapPages(char* begin, size_t length) {
#ifdef MADV_POPULATE_WRITE
  const auto first = (reinterpret_cast<uintptr_t>(begin) + kPageBytes - 1) & ~uintptr_t{kPageBytes - 1};
  const auto last = (reinterpret_cast<uintptr_t>(begin) + length) & ~uintptr_t{kPageBytes - 1};
  if (last > first) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
#else
  static_cast<void>(begin);
  static_cast<void>(length);
#endif
}

// How `size` bytes are cut into parts filled side by side on up to `threads` threads: `count` parts of
// `bytes` each (the last one shorter), every one of them holding at least one byte of the text.
struct PartPlan {
  int32_t count = 1;
  size_t bytes = 0;
};

PartPlan PlanParts(size_t size, int32_t threads) {
  const size_t wanted =
      std::clamp<size_t>(size / kLeastPartBytes, 1, static_cast<size_t>(std::max(threads, 1)));
  PartPlan plan;
  const size_t share = (size + wanted - 1) / wanted;
  plan.bytes = std::max<size_t>(kPageBytes, (share + kPageBytes - 1) / kPageBytes * kPageBytes);
  plan.count = static_cast<int32_t>(std::max<size_t>(1, (size + plan.bytes - 1) / plan.bytes));
  return plan;
}

// What one part of a fill got: of the `length` bytes from `from` asked for, those up to `received` (fewer
// when the file shrank while it was read), the first of them outside kFileCharacters (`received` when none
// is), or the error of its read.
struct FilledPart {
  size_t from = 0;
  size_t length = 0;
  size_t received = 0;
  size_t firstOutside = 0;
  int error = 0;
};

std::vector<FilledPart> CutParts(size_t size, const PartPlan& plan) {
  std::vector<FilledPart> parts(static_cast<size_t>(plan.count));
  for (size_t k = 0; k < parts.size(); ++k) {
    parts[k].from = k * plan.bytes;
    parts[k].length = std::min(plan.bytes, size - std::min(size, parts[k].from));
  }
  return parts;
}

// Finds the first byte outside the set of `block` (at `done` bytes into a part), unless one was found before.
void CheckBlock(const char* block, size_t size, size_t done, FilledPart& part) {
  if (part.firstOutside == done) {
    part.firstOutside = done + FirstOutsideSet(block, size);
  }
}

// Joins the parts of a fill of `buffer`, in order: the text is the bytes up to the first part that came
// short, followed by a NUL. False, with the error, when a part's read failed before that.
bool JoinParts(const std::vector<FilledPart>& parts, TextBuffer& buffer, int& error) {
  size_t received = 0;
  size_t firstOutside = SIZE_MAX;
  for (const FilledPart& part : parts) {
    if (part.error != 0) {
      error = part.error;
      return false;
    }
    if (firstOutside == SIZE_MAX && part.firstOutside < part.received) {
      firstOutside = part.from + part.firstOutside;
    }
    received = part.from + part.received;
    if (part.received < part.length) {
      break;  // the file shrank while it was read: use what arrived
    }
  }
  buffer.bytes[received] = '\0';
  buffer.size = static_cast<int32_t>(received);
  buffer.firstOutsideSet = static_cast<int32_t>(std::min(firstOutside, received));
  return true;
}

// Copies `size` bytes into `buffer` (which has room for them and a NUL after them), a block at a time, and
// finds the first byte outside the set while each block is in the cache.
void CopyChecked(const char* bytes, size_t size, int32_t threads, TextBuffer& buffer) {
  const PartPlan plan = PlanParts(size, threads);
  std::vector<FilledPart> parts = CutParts(size, plan);
  RunTasks(plan.count, plan.count, [&](int32_t k) {
    FilledPart& part = parts[static_cast<size_t>(k)];
    char* const to = buffer.bytes.get() + part.from;
    MapPages(to, part.length);
    for (size_t done = 0; done < part.length; done += kReadBlock) {
      const size_t block = std::min(kReadBlock, part.length - done);
      std::memcpy(to + done, bytes + part.from + done, block);
      CheckBlock(to + done, block, done, part);
    }
    part.received = part.length;
  });
  int error = 0;
  JoinParts(parts, buffer, error);
}

// Reads the file's `size` bytes (as fstat gave them) into `buffer`, in parts side by side, checking each
// block while it is in the cache.
bool ReadChecked(int descriptor, size_t size, int32_t threads, TextBuffer& buffer, std::string& problem) {
  const PartPlan plan = PlanParts(size, threads);
  std::vector<FilledPart> parts = CutParts(size, plan);
  RunTasks(plan.count, plan.count, [&](int32_t k) {
    FilledPart& part = parts[static_cast<size_t>(k)];
    MapPages(buffer.bytes.get() + part.from, part.length);
    size_t done = 0;
    while (done < part.length) {
      char* const block = buffer.bytes.get() + part.from + done;
      const ssize_t got = ::pread(descriptor, block, std::min(kReadBlock, part.length - done),
                                  static_cast<off_t>(part.from + done));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        part.error = errno;
        break;
      }
      if (got == 0) {
        break;
      }
      CheckBlock(block, static_cast<size_t>(got), done, part);
      done += static_cast<size_t>(got);
    }
    part.received = done;
  });
  int error = 0;
  if (!JoinParts(parts, buffer, error)) {
    problem = std::string("cannot read the file: ") + std::strerror(error);
    return false;
  }
  return true;
}

bool ReadWholeFile(const char* path, int32_t threads, TextBuffer& buffer, std::string& problem) {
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
    // Every byte up to the NUL written after the last one read is read into.
    buffer.bytes = AllocateText(size);
    ok = ReadChecked(descriptor, size, threads, buffer, problem);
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

// Whether the exact reading's file header (a name, a name, a number) is whole in the first `end` bytes of
// `text`, which are all in kFileCharacters.
bool HeaderReadBefore(const char* text, int32_t end) {
  LoadReport scratch;
  TextTokens tokens(text, end);
  stXParser parser;
  parser.tokens = &tokens;
  parser.report = &scratch;
  try {
    const TokenKind kinds[] = {TOKEN_NAME, TOKEN_NAME, TOKEN_NUMBER};
    for (const TokenKind kind : kinds) {
      const stXToken* token = NextToken(parser);
      if (token == nullptr || token->kind != kind) {
        return false;
      }
    }
  } catch (const ParseAbort&) {
    return false;
  }
  return tokens.pos <= end;
}

// Whether a file refused before its header was read whole is no .x file at all, so that the message says what
// it looks like instead of naming a byte or a token: it does not start with the magic word. A file of nothing
// but white space and comments before its first NUL is an empty one, and is refused as such.
bool IsImpostor(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
      ++i;
    } else if (text.substr(i, 2) == "//") {
      i = std::min(text.find_first_of("\r\n", i), text.size());
    } else {
      return !StartsWithXMagic(text);
    }
  }
  return false;
}

// Whether the extended reading's tokenizer reads the text of `size` bytes past the byte at `at` (a byte the
// exact reading refuses): where it stands in a comment, a string, a name or a number that the extended
// reading takes.
bool ExtendedReadingReadsByte(const char* text, int32_t size, int32_t at) {
  LoadReport scratch;
  TextTokens tokens(text, size);
  stXParser parser;
  parser.options.extended = true;
  parser.tokens = &tokens;
  parser.report = &scratch;
  try {
    while (tokens.pos <= at && NextToken(parser) != nullptr) {
    }
  } catch (const ParseAbort&) {
    return false;
  }
  return true;
}

// The exact reading's check: every character up to the first NUL must belong to kFileCharacters.
// `firstOutsideSet` is the index of the first byte that does not, which is that NUL when the check passes.
bool CheckCharacters(const char* text, int32_t size, int32_t firstOutsideSet, LoadReport& report) {
  if (firstOutsideSet == size || text[firstOutsideSet] == '\0') {
    return true;
  }
  const std::string_view bytes(text, static_cast<size_t>(size));
  const SourcePosition position = PositionOfOffset(text, firstOutsideSet);
  if (IsImpostor(bytes) && !HeaderReadBefore(text, firstOutsideSet)) {
    report.Add(Severity::Error, position, NotAnXFileMessage(bytes));
    return false;
  }
  const auto textSize = static_cast<int32_t>(strnlen(text, static_cast<size_t>(size)));
  report.Add(Severity::Error, position,
             DescribeRefusedCharacter(static_cast<unsigned char>(text[firstOutsideSet])) +
                 EncodingHint(text, textSize));
  report.diagnostics.back().extendedReads = ExtendedReadingReadsByte(text, textSize, firstOutsideSet);
  return false;
}

// An allocation failed while the load was `doing` something: the load ends there with an error, which names
// the size asked for when the allocator saw it.
void ReportOutOfMemory(LoadReport& report, SourcePosition position, const char* doing) {
  const size_t asked = TakeFailedAllocationSize();
  report.outOfMemory = true;
  report.Add(Severity::Error, position,
             asked > 0 ? fmt::format("out of memory while {}: {} bytes asked for", doing, asked)
                       : fmt::format("out of memory while {}", doing));
}

// Once the file is read: every material's texture, from the model's directory, then the faces of every mesh
// in the order of their materials. The check of what the drawing will show follows.
void PrepareScene(stXFile* file, const char* path, LoadReport& report) {
  TextureDirectory directory(TextureDirectoryOf(path), !file->extendedReading);
  const std::vector<TextureOutcome> outcomes =
      LoadMaterialTextures(file->firstMaterial, file->device, directory);
  size_t i = 0;
  for (stXMaterial* material = file->firstMaterial; material != nullptr; material = material->next) {
    const TextureOutcome& outcome = outcomes[i++];
    if (outcome.attempted && !outcome.loaded) {
      const size_t listed = report.diagnostics.size();
      report.Add(Severity::Warning, kWholeFile,
                 "material '" + std::string(material->name) + "': " + outcome.problem + "; drawn untextured",
                 DiagnosticTopic::Texture);
      if (report.diagnostics.size() > listed) {
        // Many materials often name one texture: they are one cause.
        report.diagnostics.back().cause = outcome.problem;
        report.diagnostics.back().countedAs = "materials";
      }
    }
  }
  SortFacesByMaterial(&file->rootFrame);
}

// A binary or compressed binary file, in the extended reading: the stream's tokens go through the same
// dispatch and readers as the text's, from the first template on (the header holds no tokens).
void ParseBinary(stXParser& parser, std::string_view bytes) {
  BinaryStream stream;
  BinaryError error;
  if (!OpenBinaryStream(bytes, stream, error, parser.options.maxInflatedBytes)) {
    FailAt(parser, BinaryPosition(error.offset), error.message);
  }
  BinaryCursor cursor(stream);
  BinaryTokens tokens(cursor);
  parser.tokens = &tokens;
  try {
    while (NextToken(parser) != nullptr) {
      ParseTemplates(parser, parser.file);
      if (!parser.atEnd) {
        WarnAt(parser, parser.token.position, "'}' closes no template; ignored");
      }
    }
  } catch (...) {
    parser.tokens = nullptr;
    throw;
  }
  parser.tokens = nullptr;
}

// The parse is over, whole or ended by an error: the notes of the extended reading, then `parsed` is left to
// be prepared with the records' sources, all the preparation needs of the parse.
void FinishParse(stXParser& parser, ParsedXFile& parsed) {
  ReportExtensions(parser);
  parsed.recordSources = std::move(parser.recordSources);
  parsed.toPrepare = true;
}

// Reads the text into the scene; when something was read, `parsed` is left to be prepared.
void ParseText(Device* device, stXFile* file, const char* path, const TextBuffer& buffer, ParsedXFile& parsed,
               ReadOptions options, DefaultNames& names) {
  LoadReport& report = parsed.report;
  const char* text = buffer.bytes.get();
  const int32_t size = buffer.size;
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
    stXParser parser;
    parser.options = options;
    parser.names = &names;
    parser.file = file;
    parser.report = &report;
    try {
      ParseBinary(parser, std::string_view(text, static_cast<size_t>(size)));
    } catch (const ParseAbort&) {
      // As for text: the error is in the report, and what was read is prepared.
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory(report, parser.token.position, "reading the file");
    }
    FinishParse(parser, parsed);
    return;
  }

  // The extended reading checks characters as it reads them: what is allowed depends on where they stand.
  if (!options.extended && !CheckCharacters(text, size, buffer.firstOutsideSet, report)) {
    return;
  }
  // What follows a NUL byte is neither checked nor read. No NUL stands before the first byte outside the set.
  const int32_t from = buffer.firstOutsideSet;
  const auto effectiveSize =
      from + static_cast<int32_t>(strnlen(text + from, static_cast<size_t>(size - from)));
  if (const std::string hint = EncodingHint(text, size);
      !options.extended && !hint.empty() &&
      IsBinaryHeader(std::string_view(text, static_cast<size_t>(size)))) {
    // The bytes before the stream's first NUL happened to pass the character check; the header says enough.
    // It points at the format, or at the NUL when one comes before it.
    report.Add(Severity::Error, PositionOfOffset(text, std::min<int32_t>(8, effectiveSize)),
               "the header's format is not the text encoding" + hint);
    return;
  }

  TextTokens tokens(text, effectiveSize, options.lists.lookAhead, EncodingHint(text, effectiveSize));
  stXParser parser;
  parser.tokens = &tokens;
  parser.options = options;
  parser.names = &names;
  parser.file = file;
  parser.report = &report;
  try {
    try {
      NextToken(parser);
      ParseFileHeader(parser);
    } catch (const ParseAbort&) {
      // Refused at its header (or at a byte inside it, in the extended reading): say what the file is.
      if (const std::string_view bytes(text, static_cast<size_t>(size)); IsImpostor(bytes)) {
        report.diagnostics.back().message = NotAnXFileMessage(bytes);
      }
      throw;
    }
    // One run reads the whole top level; another starts only after a '}' that closes nothing.
    while (NextToken(parser) != nullptr) {
      ParseTemplates(parser, file);
      if (!parser.atEnd) {
        WarnAt(parser, parser.token.position, "'}' closes no template; ignored");
      }
    }
  } catch (const ParseAbort&) {
    // The error is in the report; the scene keeps what was read, and that is prepared like a whole file.
  } catch (const std::bad_alloc&) {
    // As an error at the token reached; what was read before it is kept and prepared.
    ReportOutOfMemory(report, parser.token.position, "reading the file");
  }
  parser.tokens = nullptr;
  FinishParse(parser, parsed);
}

}  // namespace

ParsedXFile ParseXFile(Device* device, stXFile* file, const char* path, ReadOptions options,
                       DefaultNames* names) {
  DefaultNames ownNames;
  DefaultNames& numbering = names != nullptr ? *names : ownNames;
  numbering.NameFrame(file->rootFrame);
  ParsedXFile parsed;
  parsed.file = file;
  parsed.path = path;
  TextBuffer buffer;
  std::string problem;
  try {
    if (!ReadWholeFile(path, options.lists.threads, buffer, problem)) {
      parsed.report.fileOpened = false;
      parsed.report.Add(Severity::Error, kWholeFile, problem);
    } else {
      ParseText(device, file, path, buffer, parsed, options, numbering);
    }
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(parsed.report, kWholeFile, "reading the file");  // the file's bytes did not fit
  }
  return parsed;
}

LoadReport PrepareXFile(ParsedXFile parsed) {
  LoadReport& report = parsed.report;
  if (parsed.toPrepare) {
    try {
      PrepareScene(parsed.file, parsed.path.c_str(), report);
      if (!report.HasErrors()) {
        // After an error the scene is what was read before it, and the error says why the file is not whole.
        ValidateScene(parsed.recordSources, *parsed.file, report);
      }
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory(report, kWholeFile, "preparing the scene (its textures and faces)");
    }
  }
  report.Finish();
  return std::move(report);
}

LoadReport LoadXFile(Device* device, stXFile* file, const char* path, ReadOptions options,
                     DefaultNames* names) {
  return PrepareXFile(ParseXFile(device, file, path, options, names));
}

LoadReport LoadXFromMemory(Device* device, stXFile* file, const char* path, std::string_view bytes,
                           ReadOptions options, DefaultNames* names) {
  DefaultNames ownNames;
  DefaultNames& numbering = names != nullptr ? *names : ownNames;
  numbering.NameFrame(file->rootFrame);
  ParsedXFile parsed;
  parsed.file = file;
  parsed.path = path;
  if (bytes.size() > static_cast<size_t>(kMaxTextBytes)) {
    parsed.report.Add(
        Severity::Error, kWholeFile,
        fmt::format("the text is too large: {} bytes, at most {} are read", bytes.size(), kMaxTextBytes));
  } else {
    try {
      TextBuffer buffer;
      buffer.bytes = AllocateText(bytes.size());
      CopyChecked(bytes.data(), bytes.size(), options.lists.threads, buffer);
      ParseText(device, file, path, buffer, parsed, options, numbering);
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory(parsed.report, kWholeFile, "reading the file");
    }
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
