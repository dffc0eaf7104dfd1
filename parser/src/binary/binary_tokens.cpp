#include "binary/binary_tokens.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "lists/list_scan.h"
#include "parse_context.h"
#include "parser/binary_stream.h"
#include "readers/reader_support.h"

namespace quelvar {
namespace {

constexpr CharacterSet kFileSet(kFileCharacters);

int32_t IntegerFromValue(bool isFloat, uint32_t integer, float decimal) {
  if (!isFloat) {
    return integer > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(integer);
  }
  // As a decimal text read for an integer: its whole part, saturated at the 32-bit range.
  if (std::isnan(decimal)) {
    return 0;
  }
  if (!(decimal < 2147483648.0f)) {
    return std::numeric_limits<int32_t>::max();
  }
  if (!(decimal > -2147483649.0f)) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(decimal);
}

float DecimalFromValue(bool isFloat, uint32_t integer, float decimal) {
  return isFloat ? decimal : static_cast<float>(integer);
}

}  // namespace

const stXToken* BinaryTokens::SetToken(stXParser& parser, TokenKind kind, const BinaryValue& value,
                                       int32_t length) {
  wordBuffer_[length] = '\0';
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = kind == TOKEN_NAME || kind == TOKEN_NUMBER ? wordBuffer_ : nullptr;
  token.length = length;
  token.quoted = value.kind == BinaryValueKind::String;
  token.position = BinaryPosition(value.offset);
  token.exponentForm = false;
  token.held = kind != TOKEN_NUMBER                   ? HeldValue::None
               : value.kind == BinaryValueKind::Float ? HeldValue::Float
                                                      : HeldValue::Integer;
  token.heldInteger = value.integer;
  token.heldDecimal = value.decimal;
  token.streamToken = value.token;
  return &token;
}

// A NAME or a STRING: it must hold no control byte but TAB, CR and LF, which is what a name or a quoted
// string of the extended text reading may hold; a NAME must fit the word buffer, a STRING of any length is
// kept whole, as in the text.
const stXToken* BinaryTokens::TextValue(stXParser& parser, const BinaryValue& value) {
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
    if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') {
      FailAt(parser, BinaryPosition(value.offset),
             Phrase("{} holds byte 0x{:02X} at its byte {}; a name or string may not hold control bytes",
                    what, static_cast<unsigned>(byte), i));
    }
    wide = wide || !kFileSet.Contains(c);
  }
  if (wide) {
    NoteExtension(parser, Extension::WideText, BinaryPosition(value.offset));
  }
  if (value.text.size() > static_cast<size_t>(kMaxTokenLength)) {
    NoteExtension(parser, Extension::LiftedLimits, BinaryPosition(value.offset));
    longText_.assign(value.text.data(), value.text.size());
    const stXToken* token = SetToken(parser, TOKEN_NAME, value, 0);
    parser.token.text = longText_.c_str();
    parser.token.length = static_cast<int32_t>(value.text.size());
    return token;
  }
  std::memcpy(wordBuffer_, value.text.data(), value.text.size());
  return SetToken(parser, TOKEN_NAME, value, static_cast<int32_t>(value.text.size()));
}

const stXToken* BinaryTokens::NumberValue(stXParser& parser, const BinaryValue& value) {
  char* begin = wordBuffer_;
  char* end = begin + kMaxTokenLength;
  const auto written = value.kind == BinaryValueKind::Float ? std::to_chars(begin, end, value.decimal)
                                                            : std::to_chars(begin, end, value.integer);
  return SetToken(parser, TOKEN_NUMBER, value, static_cast<int32_t>(written.ptr - begin));
}

// A GUID as text writes it, in angle brackets.
const stXToken* BinaryTokens::GuidValue(stXParser& parser, const BinaryValue& value) {
  const auto* b = reinterpret_cast<const unsigned char*>(value.guid);
  const int length =
      std::snprintf(wordBuffer_, sizeof wordBuffer_,
                    "<%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X>", b[3], b[2],
                    b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return SetToken(parser, TOKEN_NAME, value, length);
}

// A mark. The braces and separators are the text's marks; `template` and the type keywords are the words
// text writes for them, and the other marks words of their one character, which only template definitions
// hold and which the dispatch skips there.
const stXToken* BinaryTokens::MarkValue(stXParser& parser, const BinaryValue& value) {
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
  if (word.size() == 3 && word.front() == '\'') {
    word = word.substr(1, 1);
  } else if (value.token == BinaryTokenKind::Array) {
    word = "array";
  }
  std::memcpy(wordBuffer_, word.data(), word.size());
  return SetToken(parser, TOKEN_NAME, value, static_cast<int32_t>(word.size()));
}

const stXToken* BinaryTokens::Next(stXParser& parser) {
  const BinaryValue value = cursor_.Take();
  switch (value.kind) {
    case BinaryValueKind::End:
      parser.atEnd = true;
      parser.endPosition = BinaryPosition(value.offset);
      return nullptr;
    case BinaryValueKind::Invalid:
      FailAt(parser, BinaryPosition(cursor_.error().offset), cursor_.error().message);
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

char BinaryTokens::PeekMark(const stXParser& /*parser*/) const {
  const BinaryValue& next = cursor_.Peek();
  switch (next.kind) {
    case BinaryValueKind::End:
    case BinaryValueKind::Invalid:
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
          return 'a';
      }
    default:
      return 'a';
  }
}

const stXToken& BinaryTokens::Separator(stXParser& parser, TokenKind kind) {
  const char next = PeekMark(parser);
  if (next == ';' || next == ',') {
    return *Next(parser);
  }
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = nullptr;
  token.length = 0;
  token.quoted = false;
  token.position = BinaryPosition(cursor_.Peek().offset);
  token.exponentForm = false;
  token.held = HeldValue::None;
  token.streamToken = BinaryTokenKind::None;
  return token;
}

bool BinaryTokens::PeekValue(int32_t& integer, float& decimal) const {
  const BinaryValue& next = cursor_.Peek();
  if (next.kind != BinaryValueKind::Integer && next.kind != BinaryValueKind::Float) {
    return false;
  }
  const bool isFloat = next.kind == BinaryValueKind::Float;
  integer = IntegerFromValue(isFloat, next.integer, next.decimal);
  decimal = DecimalFromValue(isFloat, next.integer, next.decimal);
  return true;
}

int32_t HeldIntegerOf(const stXToken& token) {
  return IntegerFromValue(token.held == HeldValue::Float, token.heldInteger, token.heldDecimal);
}

float HeldDecimalOf(const stXToken& token) {
  return DecimalFromValue(token.held == HeldValue::Float, token.heldInteger, token.heldDecimal);
}

std::string DescribeStreamToken(const stXToken& token) {
  switch (token.streamToken) {
    case BinaryTokenKind::Name:
      return std::string("NAME '") + token.text + "'";
    case BinaryTokenKind::String: {
      stXToken quoted = token;  // described as a quoted string of text, its line breaks written out
      quoted.streamToken = BinaryTokenKind::None;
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
      const char* name = BinaryTokenName(token.streamToken);
      return name != nullptr ? name : "nothing";
    }
  }
}

int64_t BinaryTokens::BytesAhead(const stXParser& /*parser*/) const {
  // The cursor counts the bytes after its next value; a number takes at most 8 bytes of its own.
  const BinaryValue& next = cursor_.Peek();
  const bool number = next.kind == BinaryValueKind::Integer || next.kind == BinaryValueKind::Float;
  return static_cast<int64_t>(cursor_.bytesLeft()) + (number ? cursor_.floatSize() : 0);
}

bool BinaryTokens::TakeDecimal(stXParser& parser, TokenKind mark, const ListField& form, float& value) {
  int32_t integer;
  float decimal;
  if (!PeekValue(integer, decimal) || !form.Accepts(decimal)) {
    return false;
  }
  Next(parser);
  Separator(parser, mark);
  value = decimal;
  return true;
}

bool BinaryTokens::TakeInteger(stXParser& parser, TokenKind mark, const ListField& form, int32_t& value,
                               SourcePosition* numberPosition) {
  int32_t integer;
  float decimal;
  if (!PeekValue(integer, decimal) || !form.Accepts(integer)) {
    return false;
  }
  const SourcePosition position = Next(parser)->position;
  Separator(parser, mark);
  value = integer;
  if (numberPosition != nullptr) {
    *numberPosition = position;
  }
  return true;
}

bool BinaryTokens::TakeWrittenNumber(stXParser& /*parser*/, char /*mark*/, NumberAndMark& /*ahead*/) {
  return false;  // the stream holds values, not their text: the caller reads the number's token
}

bool BinaryTokens::ReadSeparator(stXParser& parser, TokenKind mark, bool /*between*/,
                                 const stXToken*& found) {
  found = &Separator(parser, mark);
  return true;
}

void BinaryTokens::TakeDoubledSeparator(stXParser& /*parser*/) {}

bool BinaryTokens::SeparatorLeftOut(stXParser& parser) {
  const char next = PeekMark(parser);
  return next != ';' && next != ',';  // none is written: not a departure
}

const stXToken* BinaryTokens::OmittedSeparator(stXParser& parser) {
  // The current token is the separator read or made for the mark of the value before.
  return &parser.token;
}

bool BinaryTokens::ColonAgainstWord(const stXParser& /*parser*/, const stXToken& /*colon*/) const {
  return false;  // a ':' is a value of its own
}

void BinaryTokens::SkipNumberRun(stXParser& /*parser*/) {
  cursor_.SkipNumbers();  // a list is passed whole, not made into a token for each value
}

int32_t BinaryTokens::ReadListAhead(stXParser& /*parser*/, const ListForm& /*form*/, int32_t /*count*/,
                                    int32_t /*most*/, std::vector<ListPiece>& pieces) {
  pieces.clear();
  return 0;
}

bool BinaryTokens::TakeMatrixAhead(stXParser& /*parser*/, float (&/*values*/)[16]) {
  return false;
}

}  // namespace quelvar
