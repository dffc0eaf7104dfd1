// Writing binary .x files in tests: a token stream built token by token, the file around it, and its
// compressed form in MSZip blocks (deflated with zlib, each block with the output before it as its
// dictionary, as the format's readers expect).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "parser/binary_stream.h"

namespace quelvar::testing {

class BinaryXWriter {
 public:
  explicit BinaryXWriter(int floatSize = 4) : floatSize_(floatSize) {}

  // A mark, `template` or a type keyword: the token number alone. Also writes any number, in or outside
  // the table, for the tests of unknown tokens.
  BinaryXWriter& Token(BinaryTokenKind kind) { return U16(static_cast<uint16_t>(kind)); }
  BinaryXWriter& Name(std::string_view text);
  BinaryXWriter& String(std::string_view text, BinaryTokenKind terminator = BinaryTokenKind::Semicolon);
  BinaryXWriter& Integer(uint32_t value);
  BinaryXWriter& Guid(const char (&bytes)[17]);
  BinaryXWriter& Integers(const std::vector<uint32_t>& values);
  BinaryXWriter& Floats(const std::vector<double>& values);  // of the writer's float size
  // Bytes as they are, for streams that break the rules.
  BinaryXWriter& U16(uint16_t value);
  BinaryXWriter& U32(uint32_t value);
  BinaryXWriter& Raw(std::string_view bytes);

  const std::string& tokens() const { return tokens_; }
  int floatSize() const { return floatSize_; }
  // The whole file: "xof 0303bin 0032" (or 0064) and the tokens.
  std::string File() const;

 private:
  int floatSize_;
  std::string tokens_;
};

// The header of a file of `format` ("bin " or "bzip") and float size 4 or 8.
std::string BinaryHeader(const char* format, int floatSize = 4);

// One MSZip block as a file stores it: the inflated size, the compressed size with the signature, "CK" and
// the deflate data, which `dictionary` (the output of the blocks before, or empty) lets refer back.
std::string MsZipBlock(std::string_view data, std::string_view dictionary);

// A compressed file of the token stream `tokens`: the header, the declared size (the tokens plus 16) and
// blocks of `blockSize` bytes (the last shorter).
std::string CompressedFile(std::string_view tokens, int floatSize = 4, size_t blockSize = 32768);

// A compressed file whose token stream is `head`, then `zeros` zero bytes, then `tail`, in blocks of 32 KB.
// A block of zeros after 32 KB of zeros is deflated once and repeated, so that a stream of gigabytes takes
// a few megabytes and a moment to make: the bombs of the resource tests.
std::string CompressedZeros(std::string_view head, uint64_t zeros, std::string_view tail, int floatSize = 4);

// The token stream of a text .x file written in the binary encoding, as exporters write it: the text's
// header (its first three words) dropped; names as NAMEs; quoted strings as STRINGs, ended by the ';' or ','
// that follows them; runs of numbers as INTEGER_LISTs (whole numbers that fit 32 bits) and FLOAT_LISTs of
// the float size, a run split only where the kind changes; the separators between data dropped; template
// definitions with `template`, the type keywords, GUIDs, brackets, array sizes and their ';' as tokens.
// Comments ("//" and "#") are dropped. Reading it gives the scene the text gives in the extended reading,
// unless the text writes a name as a number ("Frame 007"), which the binary form reads as "7".
std::string BinaryTokensOfText(std::string_view text, int floatSize = 4);

// Every token of a stream, one per line, with its offset: "16 NAME Frame", "40 FLOAT_LIST 16 [1 0 0 ...]".
// For failure messages and for looking at real files.
std::string DumpBinaryTokens(BinaryStream& stream, size_t maxListValues = 8);

}  // namespace quelvar::testing
