/*
 * Turns values from the parser's binary cursor into the token form the readers use.
 * NextBinaryToken takes one value and hands it by kind to a builder, which writes the spelling
 * into storage the parser owns and fills the single current token through SetToken. Each new token
 * therefore overwrites the text of the one before. The peeking functions look at the cursor's next
 * value without taking it, and peeked and taken numbers go through the same two conversions, so
 * both routes give equal results.
 */
#include "binary_tokens.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "parser/binary_stream.h"
#include "reader_support.h"

namespace quelvar {
namespace {

constexpr CharacterSet kFileSet(kFileCharacters);

// Unsigned values are compared before the cast, so 4294967295 becomes 2147483647 and not -1.
int32_t IntegerFromValue(bool isFloat, uint32_t integer, float decimal) {
  if (!isFloat) {
    return integer > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(integer);
  }
  // As a decimal text read for an integer: its whole part, saturated at the 32-bit range.
  if (std::isnan(decimal)) {
    // NaN must be handled first: it fails every comparison, so the negated test below would turn
    // it into the largest integer.
    return 0;
  }
  // The bound is 2^31, which a float holds exactly, while 2147483647 has no float of its own. The
  // largest float that passes is 2147483520.
  if (!(decimal < 2147483648.0f)) {
    return std::numeric_limits<int32_t>::max();
  }
  // As a float this bound rounds to -2147483648, so that value returns here too, with the result
  // the cast would give.
  if (!(decimal > -2147483649.0f)) {
    return std::numeric_limits<int32_t>::min();
  }
  // The cast drops the fraction towards zero, -2.7 giving -2. The two range checks keep it
  // defined, since casting a float outside the range is not.
  return static_cast<int32_t>(decimal);
}

// An integer above 2^24 may round: 16777217 becomes 16777216.
float DecimalFromValue(bool isFloat, uint32_t integer, float decimal) {
  return isFloat ? decimal : static_cast<float>(integer);
}

// Fills every field of the current token, so nothing of the previous one remains. The caller
// writes the word first, and `length` must index into wordBuffer, because the terminator goes
// there. Marks carry no text, only a null pointer.
const stXToken* SetToken(stXParser& parser, TokenKind kind, const BinaryValue& value, int32_t length) {
  parser.wordBuffer[length] = '\0';
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = kind == TOKEN_NAME || kind == TOKEN_NUMBER ? parser.wordBuffer : nullptr;
  token.length = length;
  // NAME and STRING both become TOKEN_NAME; this flag tells them apart.
  token.quoted = value.kind == BinaryValueKind::String;
  token.position = BinaryPosition(value.offset);
  token.exponentForm = false;
  token.binaryToken = value.token;
  token.binaryFloat = value.kind == BinaryValueKind::Float;
  // The raw number is kept beside its spelling, so BinaryIntegerOf and BinaryDecimalOf convert the
  // value itself without parsing text.
  token.binaryInteger = value.integer;
  token.binaryDecimal = value.decimal;
  return &token;
}

// A NAME or a STRING: it must hold no control byte but TAB, CR and LF, which is what a name or a quoted
// string of the extended text reading may hold; a NAME must fit the word buffer, a STRING of any length is
// kept whole, as in the text.
const stXToken* TextValue(stXParser& parser, const BinaryValue& value) {
  const bool isString = value.kind == BinaryValueKind::String;
  const char* what = isString ? "STRING" : "NAME";
  if (!isString && value.text.size() > static_cast<size_t>(kMaxTokenLength)) {
    FailAt(parser, BinaryPosition(value.offset),
           Phrase("{} of {} bytes; a name may hold at most {} characters", what, value.text.size(),
                  kMaxTokenLength));
  }
  bool wide = false;
  for (size_t i = 0; i < value.text.size(); ++i) {
    const char c = value.text[i];
    const auto byte = static_cast<unsigned char>(c);
    // The test uses the unsigned byte because char may be signed: 0xE9 would then be negative and
    // pass for a control byte.
    if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') {
      FailAt(parser, BinaryPosition(value.offset),
             Phrase("{} holds byte 0x{:02X} at its byte {}; a name or string may not hold control bytes",
                    what, static_cast<unsigned>(byte), i));
    }
    // Characters outside the set are remembered, not refused, so a value with many of them leads
    // to one note after the loop.
    wide = wide || !kFileSet.Contains(c);
  }
  if (wide) {
    NoteExtension(parser, Extension::WideText, BinaryPosition(value.offset));
  }
  // Only a STRING gets here, as a NAME this long has already failed above.
  if (value.text.size() > static_cast<size_t>(kMaxTokenLength)) {
    NoteExtension(parser, Extension::LiftedLimits, BinaryPosition(value.offset));
    parser.longText.assign(value.text.data(), value.text.size());
    // Length 0 keeps SetToken's terminator inside wordBuffer; the true text and length, which
    // belong to longText, are put in afterwards.
    const stXToken* token = SetToken(parser, TOKEN_NAME, value, 0);
    parser.token.text = parser.longText.c_str();
    parser.token.length = static_cast<int32_t>(value.text.size());
    return token;
  }
  std::memcpy(parser.wordBuffer, value.text.data(), value.text.size());
  return SetToken(parser, TOKEN_NAME, value, static_cast<int32_t>(value.text.size()));
}

const stXToken* NumberValue(stXParser& parser, const BinaryValue& value) {
  char* begin = parser.wordBuffer;
  char* end = begin + kMaxTokenLength;
  // Without a format or precision, to_chars writes the shortest decimal that reads back as the
  // same float, such as 0.1. It adds no terminator; SetToken does.
  const auto written = value.kind == BinaryValueKind::Float ? std::to_chars(begin, end, value.decimal)
                                                            : std::to_chars(begin, end, value.integer);
  return SetToken(parser, TOKEN_NUMBER, value, static_cast<int32_t>(written.ptr - begin));
}

// A GUID as text writes it, in angle brackets.
const stXToken* GuidValue(stXParser& parser, const BinaryValue& value) {
  const auto* b = reinterpret_cast<const unsigned char*>(value.guid);
  // The first three groups are stored low byte first and so printed reversed, the last eight bytes
  // in order. Bytes 00 to 0F give <03020100-0504-0706-0809-0A0B0C0D0E0F>, 38 characters.
  const int length =
      std::snprintf(parser.wordBuffer, sizeof parser.wordBuffer,
                    "<%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X>", b[3], b[2],
                    b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return SetToken(parser, TOKEN_NAME, value, length);
}

// A mark. The braces and separators are the text's marks; `template` and the type keywords are the words
// text writes for them, and the other marks words of their one character, which only template definitions
// hold and which the dispatch skips there.
const stXToken* MarkValue(stXParser& parser, const BinaryValue& value) {
  switch (value.token) {
    case BinaryTokenKind::OpenBrace:
      return SetToken(parser, TOKEN_OPEN_BRACE, value, 0);
    case BinaryTokenKind::CloseBrace:
      return SetToken(parser, TOKEN_CLOSE_BRACE, value, 0);
    case BinaryTokenKind::Comma:
      return SetToken(parser, TOKEN_COMMA, value, 0);
    case BinaryTokenKind::Semicolon:
      return SetToken(parser, TOKEN_SEMICOLON, value, 0);
    default:
      break;
  }
  std::string word = BinaryTokenName(value.token);
  // A name of one character between quotes, such as '(' with its quotes, is cut to that character.
  if (word.size() == 3 && word.front() == '\'') {
    word = word.substr(1, 1);
  } else if (value.token == BinaryTokenKind::Array) {
    word = "array";
  }
  std::memcpy(parser.wordBuffer, word.data(), word.size());
  return SetToken(parser, TOKEN_NAME, value, static_cast<int32_t>(word.size()));
}

}  // namespace

const stXToken* NextBinaryToken(stXParser& parser) {
  const BinaryValue value = parser.binary->Take();
  switch (value.kind) {
    case BinaryValueKind::End:
      // The token is left alone here, so the last one stays current for messages.
      parser.atEnd = true;
      parser.endPosition = BinaryPosition(value.offset);
      return nullptr;
    case BinaryValueKind::Invalid:
      // FailAt ends the load, so control does not run on into the next case.
      FailAt(parser, BinaryPosition(parser.binary->error().offset), parser.binary->error().message);
    case BinaryValueKind::Name:
    case BinaryValueKind::String:
      return TextValue(parser, value);
    case BinaryValueKind::Integer:
    case BinaryValueKind::Float:
      return NumberValue(parser, value);
    case BinaryValueKind::Guid:
      return GuidValue(parser, value);
    case BinaryValueKind::Mark:
      return MarkValue(parser, value);
  }
  return nullptr;
}

char PeekBinaryMark(const stXParser& parser) {
  const BinaryValue& next = parser.binary->Peek();
  switch (next.kind) {
    case BinaryValueKind::End:
    case BinaryValueKind::Invalid:
      // A broken value is not reported while peeking; the error comes when NextBinaryToken takes
      // it.
      return '\0';
    case BinaryValueKind::Integer:
    case BinaryValueKind::Float:
      return '0';
    case BinaryValueKind::Mark:
      switch (next.token) {
        case BinaryTokenKind::OpenBrace:
          return '{';
        case BinaryTokenKind::CloseBrace:
          return '}';
        case BinaryTokenKind::Comma:
          return ',';
        case BinaryTokenKind::Semicolon:
          return ';';
        default:
          // The remaining marks count as words, matching MarkValue, which makes names of them.
          return 'a';
      }
    default:
      return 'a';
  }
}

const stXToken& BinarySeparator(stXParser& parser, TokenKind kind) {
  const char next = PeekBinaryMark(parser);
  if (next == ';' || next == ',') {
    // The peek has shown a ';' or ',', so the result cannot be null. The token keeps the kind that
    // was written, which may differ from `kind`.
    return *NextBinaryToken(parser);
  }
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = nullptr;
  token.length = 0;
  token.quoted = false;
  // The cursor does not move: the made-up separator only borrows the offset of the next value,
  // which is still to be read.
  token.position = BinaryPosition(parser.binary->Peek().offset);
  token.exponentForm = false;
  // None marks a separator that does not stand in the stream.
  token.binaryToken = BinaryTokenKind::None;
  token.binaryFloat = false;
  return token;
}

// When the next value is no number, both outputs keep what they held. A float 2.75 gives integer 2
// and decimal 2.75.
bool PeekBinaryNumber(const stXParser& parser, int32_t& integer, float& decimal) {
  const BinaryValue& next = parser.binary->Peek();
  if (next.kind != BinaryValueKind::Integer && next.kind != BinaryValueKind::Float) {
    return false;
  }
  const bool isFloat = next.kind == BinaryValueKind::Float;
  integer = IntegerFromValue(isFloat, next.integer, next.decimal);
  decimal = DecimalFromValue(isFloat, next.integer, next.decimal);
  return true;
}

int32_t BinaryIntegerOf(const stXToken& token) {
  return IntegerFromValue(token.binaryFloat, token.binaryInteger, token.binaryDecimal);
}

float BinaryDecimalOf(const stXToken& token) {
  return DecimalFromValue(token.binaryFloat, token.binaryInteger, token.binaryDecimal);
}

std::string DescribeBinaryToken(const stXToken& token) {
  switch (token.binaryToken) {
    case BinaryTokenKind::Name:
      return std::string("NAME '") + token.text + "'";
    case BinaryTokenKind::String: {
      // The change is made on a copy, so the token passed in still counts as binary.
      stXToken quoted = token;  // described as a quoted string of text, its line breaks written out
      quoted.binaryToken = BinaryTokenKind::None;
      return "STRING " + DescribeToken(&quoted);
    }
    case BinaryTokenKind::Integer:
      return std::string("INTEGER ") + token.text;
    case BinaryTokenKind::IntegerList:
      return std::string("the integer ") + token.text + " of an INTEGER_LIST";
    case BinaryTokenKind::FloatList:
      return std::string("the float ") + token.text + " of a FLOAT_LIST";
    case BinaryTokenKind::Guid:
      return std::string("GUID ") + token.text;
    default: {
      const char* name = BinaryTokenName(token.binaryToken);
      return name != nullptr ? name : "nothing";
    }
  }
}

int64_t BinaryBytesAhead(const stXParser& parser) {
  // The cursor counts the bytes after its next value; a number takes at most 8 bytes of its own.
  const BinaryValue& next = parser.binary->Peek();
  const bool number = next.kind == BinaryValueKind::Integer || next.kind == BinaryValueKind::Float;
  // The peeked number is no longer part of bytesLeft, so its size is added back: 100 bytes after
  // it and a float size of 4 give 104. Other values add nothing.
  return static_cast<int64_t>(parser.binary->bytesLeft()) + (number ? parser.binary->floatSize() : 0);
}

}  // namespace quelvar
