// The tokens of a .x file, whichever encoding it is read from: their kinds, the characters of the text
// encoding, and the token the parse reads, one at a time. The text is cut into words, quoted strings and five
// punctuation marks; white space and "//" comments separate tokens and are dropped; a NUL byte ends the
// input. A binary stream's values become tokens of the same kinds (a NAME or a STRING a name, each element of
// an integer or float list a number, the braces and separators the same marks), and its positions are byte
// offsets.
//
// A token's text stays valid only until the next token is read: readers copy what they keep. Format errors
// of the tokens are recorded in the load's report and abandon the load by throwing ParseAbort.
#pragma once

#include <cstdint>

#include "parser/binary_stream.h"
#include "parser/diagnostic.h"

namespace quelvar {

// Thrown after an error has been recorded in the load's report; only the loader catches it.
struct ParseAbort {};

enum TokenKind : int32_t {
  TOKEN_NONE = -1,
  TOKEN_NAME = 0,
  TOKEN_NUMBER = 1,
  TOKEN_OPEN_BRACE = 2,
  TOKEN_CLOSE_BRACE = 3,
  TOKEN_COMMA = 4,
  TOKEN_SEMICOLON = 5,
  TOKEN_COLON = 6,
};

// The characters a file may hold, the characters that end a word, the characters of a number.
inline constexpr const char kFileCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890\\,.:;{} \t\r\n<>-\"[]_/";
inline constexpr const char kDelimiters[] = "{},;: \r\n\t";
inline constexpr const char kNumberCharacters[] = "-0123456789.";

// The punctuation marks, in the order of their kinds from TOKEN_OPEN_BRACE to TOKEN_COLON.
inline constexpr const char kMarks[] = "{},;:";

// The kind of a punctuation mark (one of kMarks), and the mark of a punctuation kind (NUL for another kind).
constexpr TokenKind KindOfMark(char mark) {
  int32_t i = 0;
  while (kMarks[i] != mark && kMarks[i + 1] != '\0') {
    ++i;
  }
  return static_cast<TokenKind>(TOKEN_OPEN_BRACE + i);
}
constexpr char MarkOf(TokenKind kind) {
  return kind >= TOKEN_OPEN_BRACE && kind <= TOKEN_COLON ? kMarks[kind - TOKEN_OPEN_BRACE] : '\0';
}

// Whether text[at] ends a line: a LF, or a CR not followed by a LF (CR LF is one line end, counted at its
// LF). The character after `at` must be readable (the text ends with a NUL).
constexpr bool EndsLine(const char* text, int32_t at) {
  return text[at] == '\n' || (text[at] == '\r' && text[at + 1] != '\n');
}

// Skips spaces, TABs and line ends from `pos`, adding one to `line` and moving `lineStart` after each line
// end (as EndsLine counts them); returns where the next other character stands.
constexpr int32_t SkipWhiteSpace(const char* text, int32_t pos, int32_t& line, int32_t& lineStart) {
  for (;; ++pos) {
    const char c = text[pos];
    if (c == ' ' || c == '\t') {
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (EndsLine(text, pos)) {
        ++line;
        lineStart = pos + 1;
      }
      continue;
    }
    return pos;
  }
}

// The longest word or quoted string, in characters.
inline constexpr int kMaxTokenLength = 126;

// Membership in a set of characters given as a NUL-terminated string, looked up in a table. NUL is in no set.
class CharacterSet {
 public:
  explicit constexpr CharacterSet(const char* members) {
    for (const char* c = members; *c != '\0'; ++c) {
      contains_[static_cast<unsigned char>(*c)] = true;
    }
  }
  constexpr bool Contains(char c) const { return contains_[static_cast<unsigned char>(c)]; }

 private:
  bool contains_[256] = {};
};

// The form of a value a token holds beside its text.
enum class HeldValue : uint8_t { None, Integer, Float };

struct stXToken {
  TokenKind kind = TOKEN_NONE;
  const char* text = nullptr;  // NUL-terminated; null for punctuation and before the first token
  int32_t length = 0;          // characters of text
  bool quoted = false;         // the text came from a quoted string
  SourcePosition position;     // where the token starts
  // Extended reading only: a number with an exponent or a leading '+', which the exact number rules (digits,
  // '-' and '.') do not read.
  bool exponentForm = false;
  // A number whose source holds its value (a binary stream's): the value's form and the value, which
  // IntegerOf and DecimalOf read; its text is then only for messages. Text numbers hold none.
  HeldValue held = HeldValue::None;
  uint32_t heldInteger = 0;
  float heldDecimal = 0.0f;
  // The stream's token the value came from, for messages (None for a token of text).
  BinaryTokenKind streamToken = BinaryTokenKind::None;
};

// Whether `text` is a number as exporters write it, which the extended reading reads: an optional sign,
// digits with an optional fraction (or a fraction alone), an optional exponent ("1.5e-005", "+2", "2E+03").
bool IsExponentFormNumber(const char* text, int32_t length);

}  // namespace quelvar
