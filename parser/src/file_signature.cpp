/*
 * Recognises the magic word of an .x file and, for a file without it, words a refusal that says
 * what the file seems to be. NotAnXFileMessage goes from firm evidence to weak: known signatures,
 * byte-order marks, control bytes, and last a guess from the opening text. The order matters,
 * because later tests assume the earlier ones did not match. The guesses look only at the leading
 * bytes, so a large file costs little.
 */
#include "file_signature.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace quelvar {
namespace {

constexpr const char* kHeaderAdvice = "; an .x file starts with a header such as 'xof 0303txt 0032'";

// substr shortens to what is there, so input shorter than the prefix compares unequal and nothing
// is read past its end.
bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Formats known by the bytes they start with.
struct Signature {
  std::string_view bytes;
  const char* format;
};
constexpr Signature kSignatures[] = {
    {std::string_view("\x89PNG\r\n\x1A\n", 8), "a PNG image"},
    {std::string_view("\xFF\xD8\xFF", 3), "a JPEG image"},
    {"GIF87a", "a GIF image"},
    {"GIF89a", "a GIF image"},
    {std::string_view("PK\x03\x04", 4), "a ZIP archive"},
    {std::string_view("PK\x05\x06", 4), "a ZIP archive"},
    {std::string_view("\x1F\x8B", 2), "a gzip-compressed file"},
    {"glTF", "a binary glTF model (.glb)"},
    {"Kaydara FBX Binary", "a binary FBX model"},
    {"%PDF-", "a PDF document"},
};

// The first bytes in hexadecimal, "89 50 4E 47".
std::string HexBytes(std::string_view bytes, size_t count) {
  std::string hex;
  // Input shorter than `count` gives only the bytes it has.
  for (size_t i = 0; i < std::min(count, bytes.size()); ++i) {
    hex += fmt::format("{}{:02X}", i == 0 ? "" : " ", static_cast<unsigned char>(bytes[i]));
  }
  return hex;
}

// Text as people write it: no control bytes but white space among the first bytes.
bool LooksLikeText(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 512);
  return std::none_of(head.begin(), head.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so accented or UTF-8 text still counts as text.
    return (u < 0x20 && !IsSpace(c)) || u == 0x7F;
  });
}

// The lines of the first kilobytes that are neither blank nor comments ('#').
std::string_view FirstContentLine(std::string_view bytes) {
  std::string_view rest = bytes.substr(0, 4096);
  while (!rest.empty()) {
    // With no line break left, npos is cut to the remaining size and the rest is the last line.
    const size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
    std::string_view line = rest.substr(0, end);
    // Only one break character is skipped; CR LF leaves an empty line between them, which is
    // passed over as blank.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (!line.empty() && IsSpace(line.front())) {
      line.remove_prefix(1);
    }
    if (!line.empty() && line.front() != '#') {
      return line;
    }
  }
  return {};
}

bool LooksLikeObj(std::string_view bytes) {
  const std::string_view line = FirstContentLine(bytes);
  for (const std::string_view keyword :
       {"v", "vt", "vn", "vp", "f", "l", "o", "g", "s", "mtllib", "usemtl"}) {
    // The size check makes the character after the keyword readable. Requiring white space there
    // keeps "v" from matching "version", and makes the order of the keywords irrelevant.
    if (line.size() > keyword.size() && StartsWith(line, keyword) && IsSpace(line[keyword.size()])) {
      return true;
    }
  }
  return false;
}

// The first line of a text, cut to a length that fits a message, with what a message cannot hold replaced.
std::string QuotedFirstLine(std::string_view bytes) {
  std::string_view line = bytes.substr(0, std::min(bytes.find_first_of("\r\n"), bytes.size()));
  constexpr size_t kShown = 40;
  std::string shown;
  // At most 40 bytes are shown; a longer line ends in "...'".
  for (size_t i = 0; i < std::min(line.size(), kShown); ++i) {
    shown += line[i] == '\t' ? ' ' : line[i];
  }
  return "'" + shown + (line.size() > kShown ? "...'" : "'");
}

}  // namespace

bool StartsWithXMagic(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && IsSpace(bytes[i])) {
    ++i;
  }
  // The word must end after "xof": "xof 0303" passes, "xofa" does not. StartsWith comes first
  // because it proves three bytes are present, so bytes[i + 3] is read only when it exists.
  return StartsWith(bytes.substr(i), "xof") && (bytes.size() == i + 3 || IsSpace(bytes[i + 3]));
}

std::string NotAnXFileMessage(std::string_view bytes) {
  for (const Signature& signature : kSignatures) {
    if (StartsWith(bytes, signature.bytes)) {
      // At least four bytes are shown, so a two-byte signature appears with the two that follow
      // it.
      return fmt::format("not an .x file: it starts with {}, the signature of {}{}",
                         HexBytes(bytes, std::max<size_t>(signature.bytes.size(), 4)), signature.format,
                         kHeaderAdvice);
    }
  }
  // These bytes would pass LooksLikeText, so the mark has to be caught before that test.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    return fmt::format("not an .x file: it starts with EF BB BF, a UTF-8 byte-order mark, before {}{}",
                       QuotedFirstLine(bytes.substr(3)), kHeaderAdvice);
  }
  // Tested before LooksLikeText, since UTF-16 text usually holds zero bytes and would be reported
  // as mere bytes.
  if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
    return fmt::format("not an .x file: it starts with {}, the byte-order mark of UTF-16 text{}",
                       HexBytes(bytes, 2), kHeaderAdvice);
  }
  if (!LooksLikeText(bytes)) {
    return fmt::format("not an .x file: it starts with the bytes {}{}", HexBytes(bytes, 8), kHeaderAdvice);
  }
  const char* kind = "";
  std::string_view start = bytes;
  while (!start.empty() && IsSpace(start.front())) {
    start.remove_prefix(1);
  }
  // LooksLikeObj skips blank and comment lines itself, while the message quotes the first line
  // that is not blank, perhaps a comment. The glTF test stands before plain JSON because both open
  // with a brace. With no match `kind` stays empty and only the text is quoted.
  if (LooksLikeObj(bytes)) {
    kind = ", which looks like a Wavefront OBJ model";
  } else if (StartsWith(start, "{") && bytes.substr(0, 4096).find("\"asset\"") != std::string_view::npos) {
    kind = ", which looks like a glTF model (JSON)";
  } else if (StartsWith(start, "{") || StartsWith(start, "[")) {
    kind = ", which looks like JSON";
  } else if (StartsWith(start, "<")) {
    kind = ", which looks like XML or HTML";
  }
  return fmt::format("not an .x file: it starts with the text {}{}{}", QuotedFirstLine(start), kind,
                     kHeaderAdvice);
}

}  // namespace quelvar
