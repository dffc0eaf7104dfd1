// The binary branch of the tokenizer's interface: a binary file's values as the tokens the readers read, and
// the separators its stream does not write. Called by NextToken, PeekMark and the readers' helpers
// (reader_support.h) when the parser's `binary` cursor is set; nothing else calls them.
//
// A failed check of the stream (a truncated token, an unknown token number, a string without its
// terminator) and a name the readers cannot hold end the load with an error at the byte offset at fault, as
// every tokenizer error does (FailAt and ParseAbort).
#pragma once

#include <cstdint>
#include <string>

#include "parser/tokenizer.h"

namespace quelvar {

// Reads the stream's next value into parser.token and returns it; null at the end of the stream, with the
// last token left current, as NextToken.
const stXToken* NextBinaryToken(stXParser& parser);

// The first character the next token would have in text: '{', '}', ',' or ';' for those marks, '0' for a
// number, 'a' for anything else, NUL at the end of the stream or where it fails.
char PeekBinaryMark(const stXParser& parser);

// The ';' or ',' a reader expects after a value. A binary stream writes none: one written all the same is
// read, and otherwise the current token becomes a separator of `kind` at the next value's offset and nothing
// is read. Either way it is accepted.
const stXToken& BinarySeparator(stXParser& parser, TokenKind kind);

// Whether the next value is a number, with the integer and decimal IntegerOf and DecimalOf give for it; the
// parser is left as it is. The readers' fast paths take it with NextBinaryToken and BinarySeparator.
bool PeekBinaryNumber(const stXParser& parser, int32_t& integer, float& decimal);

// The value of a binary number token, converted as its text would be: integers past the 32-bit signed
// range saturated, floats cut to their whole part for an integer.
int32_t BinaryIntegerOf(const stXToken& token);
float BinaryDecimalOf(const stXToken& token);

// How a binary token reads in a message: "NAME 'Frame'", "STRING \"tex.bmp\"", "'}'", "the integer 3 of an
// INTEGER_LIST".
std::string DescribeBinaryToken(const stXToken& token);

// Bytes of the stream from the next value on: what a count read from it is checked against.
int64_t BinaryBytesAhead(const stXParser& parser);

// A position at byte `offset` of a binary file.
inline SourcePosition BinaryPosition(uint64_t offset) {
  return SourcePosition{0, 0, static_cast<int64_t>(offset)};
}

}  // namespace quelvar
