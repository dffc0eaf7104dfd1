// Helpers every template reader uses: reading a token of an expected kind, converting counts and values, and
// recording diagnostics.
//
// A failed check records an error in the load's report and throws ParseAbort, which only the loader catches:
// an error ends the load. Records that are not yet linked when it unwinds are held by unique_ptr, so nothing
// leaks; what was linked before stays in the scene. Warnings are recorded and the parse goes on.
#pragma once

#include <cstdio>
#include <string>

#include "binary_tokens.h"
#include "parser/number_conversion.h"
#include "parser/tokenizer.h"

namespace quelvar {

class stXBase;

// Records an error at `position` and ends the load.
[[noreturn]] void FailAt(stXParser& parser, SourcePosition position, std::string message);

// Records an error at the current token, or at the end of the input when the tokenizer has reached it.
[[noreturn]] void FailHere(stXParser& parser, std::string message);

void WarnAt(stXParser& parser, SourcePosition position, std::string message);

// The position of the current token, or of the end of the input once it has been reached.
SourcePosition CurrentPosition(const stXParser& parser);

// How a token reads in a message: '{', 'Frame', "tex.bmp", or "the end of the file" for none. Line breaks
// and TABs inside a quoted string are written as \n, \r and \t, so that a message stays on one line.
std::string DescribeToken(const stXToken* token);

// A count or an index in a message, as the file writes it, with the value it was read as when the two differ:
// "100000", "4294967299 (read as 2147483647)", "2.5 (read as 2)".
std::string NumberAsRead(const stXToken& token, int32_t value);

// Names a parent record in messages: "a 'Frame'", "the top level of the file".
std::string DescribeRecord(const stXBase* record);

// Formats a printf-style phrase of a message; only called when a check has failed.
template <typename... Args>
std::string Phrase(const char* format, Args... args) {
  if constexpr (sizeof...(Args) == 0) {
    return format;
  } else {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
  }
}

// Records a use of an extension of the extended reading, for its note.
void NoteExtension(stXParser& parser, Extension kind, SourcePosition position, int64_t count = 1,
                   int64_t extra = 0, int32_t size = 0);

// Adds one note for each kind of extension used, in the order of their first use.
void ReportExtensions(stXParser& parser);

// How a refused character is named in its error, the same in both readings.
std::string DescribeRefusedCharacter(unsigned char c);

// Extended reading: whether `token`, read where the mark `expected` belongs, is taken for it. A ';' stands
// for a ',' and the other way round, and between two items of a list (`between`) a second ';' or ',' after
// the first is read too ("u;v;;," or "3;0;1;2;;,"). The lists are counted, so this cannot change which
// numbers are read. Each departure counts for the note.
bool AcceptSeparator(stXParser& parser, const stXToken& token, TokenKind expected, bool between);

// Extended reading: true when the mark between two items of a list is left out, the next item's number
// following at once ("u;v;" pairs without a ','), counted for the note; the parser is left as it is.
bool SeparatorLeftOut(stXParser& parser);

// Reads the mark `mark` with Expect's message, or in the extended reading what AcceptSeparator takes.
template <typename... Args>
void ExpectMark(stXParser& parser, TokenKind mark, bool between, const char* what, Args... args);

// Whether the current token is a name: in the extended reading a number stands for a name too where the
// grammar has a name and no number ("Frame 294 {"); its text is the name.
bool IsNameHere(stXParser& parser, const stXToken* token);

// Reads the '{' that opens a template which takes no name, with Expect's message "'{' after '<keyword>' (the
// template takes no name)". The extended reading reads a name written there and drops it.
void ExpectNamelessOpen(stXParser& parser, const char* keyword);

// Extended reading: ends the load unless `count` items of at least `minimumBytes` characters each fit in
// the rest of the text, so that no count allocates more than the file could fill. `what` names the count.
void RequireCountFits(stXParser& parser, int64_t count, int32_t minimumBytes, const char* what);

// For a count or an index past the exact reading's fixed limit: true in the extended reading when it is at
// least `lowest` and `count` items of `minimumBytes` characters fit in the rest of the text (a count that
// does not fit ends the load there), counted for the note; false in the exact reading, whose caller then
// refuses the count with its own message.
bool LiftLimit(stXParser& parser, int32_t count, int32_t lowest, int32_t minimumBytes, const char* what);

// Ends the load with "expected <what>, found <token>".
[[noreturn]] void FailExpected(stXParser& parser, const stXToken* found, const std::string& what);

// Reads the next token, which must be of `kind`; `what` names it in the message, as in
// Expect(parser, TOKEN_SEMICOLON, "';' after the x coordinate of vertex %d", i).
template <typename... Args>
const stXToken& Expect(stXParser& parser, TokenKind kind, const char* what, Args... args) {
  if (parser.binary != nullptr && (kind == TOKEN_SEMICOLON || kind == TOKEN_COMMA)) {
    return BinarySeparator(parser, kind);  // a binary stream writes no separators
  }
  const stXToken* token = NextToken(parser);
  if (token == nullptr || token->kind != kind) {
    FailExpected(parser, token, Phrase(what, args...));
  }
  return *token;
}

// The value of a number token as an integer (counts, indices) or a decimal (coordinates, weights). A number
// in exponent form (extended reading only) is converted by its value: "1e+003" gives 1000 and "+2" gives 2.
int32_t IntegerOf(const stXToken& token);
float DecimalOf(const stXToken& token);

// Reads a number token and gives its integer value (counts and indices).
template <typename... Args>
int32_t ExpectInteger(stXParser& parser, const char* what, Args... args);

// Reads a number token and gives its decimal value as a float (coordinates, colours, weights, matrices).
template <typename... Args>
float ExpectDecimal(stXParser& parser, const char* what, Args... args);

// Ends the load unless `parent` is of type `typeId`. Called at the keyword, so the error points at it:
// "'MeshNormals' cannot stand inside a 'Frame'; it belongs inside a 'Mesh'".
void RequireParent(stXParser& parser, const stXBase* parent, int32_t typeId, const char* keyword,
                   const char* where);

// Ends the load unless the scene being filled has its drawing device (the loader stores it before parsing).
void RequireFileWithDevice(stXParser& parser, const char* keyword);

// Reads `count` numbers separated by ',' and ended by ';', giving each number token and its position in the
// list to `onNumber`. `item` names one number in messages, with %d for its position: "control index %d of
// 'Patch'".
// The number of list item `i` ("a number for vertex index 3 of the skin weights"), and the mark after it: ','
// before the next item, ';' after the last of `count`.
const stXToken& ExpectListNumber(stXParser& parser, const char* item, int32_t i);
void ExpectListMark(stXParser& parser, const char* item, int32_t i, int32_t count);

template <typename OnNumber>
void ReadNumberList(stXParser& parser, int32_t count, const char* item, OnNumber onNumber) {
  for (int32_t i = 0; i < count; ++i) {
    onNumber(i, ExpectListNumber(parser, item, i));
    ExpectListMark(parser, item, i, count);
  }
}

// Fast paths for the commonest pair of tokens, a number and the punctuation mark after it (`mark` a kind of
// punctuation): each reads both and returns true when the text holds them (see PeekNumberAndMark) and the
// value passes `accept`; otherwise it reads nothing and returns false, and the caller reads the two tokens
// with ExpectDecimal or ExpectInteger and Expect, which check them and report exactly as they always do.
// `numberPosition`, when given, receives where the number stands.
char MarkOf(TokenKind mark);

template <typename Accept>
bool TakeDecimalThen(stXParser& parser, TokenKind mark, float& value, Accept accept) {
  if (parser.binary != nullptr) {
    int32_t integer;
    float decimal;
    if (!PeekBinaryNumber(parser, integer, decimal) || !accept(decimal)) {
      return false;
    }
    NextToken(parser);
    BinarySeparator(parser, mark);
    value = decimal;
    return true;
  }
  NumberAndMark ahead;
  if (!PeekNumberAndMark(parser, MarkOf(mark), ahead)) {
    return false;
  }
  const float number = ParseDecimal(ahead.number, static_cast<size_t>(ahead.length));
  if (!accept(number)) {
    return false;
  }
  TakeNumberAndMark(parser, ahead);
  value = number;
  return true;
}

inline bool TakeDecimalThen(stXParser& parser, TokenKind mark, float& value) {
  return TakeDecimalThen(parser, mark, value, [](float) { return true; });
}

template <typename Accept>
bool TakeIntegerThen(stXParser& parser, TokenKind mark, int32_t& value, Accept accept,
                     SourcePosition* numberPosition = nullptr) {
  if (parser.binary != nullptr) {
    int32_t integer;
    float decimal;
    if (!PeekBinaryNumber(parser, integer, decimal) || !accept(integer)) {
      return false;
    }
    const SourcePosition position = NextToken(parser)->position;
    BinarySeparator(parser, mark);
    value = integer;
    if (numberPosition != nullptr) {
      *numberPosition = position;
    }
    return true;
  }
  NumberAndMark ahead;
  if (!PeekNumberAndMark(parser, MarkOf(mark), ahead)) {
    return false;
  }
  const int32_t number = ParseInteger(ahead.number, static_cast<size_t>(ahead.length));
  if (!accept(number)) {
    return false;
  }
  TakeNumberAndMark(parser, ahead);
  value = number;
  if (numberPosition != nullptr) {
    *numberPosition = ahead.numberPosition;
  }
  return true;
}

// A number that is not converted, and the mark after it.
bool TakeNumberThen(stXParser& parser, TokenKind mark);

// Reads `count` decimals separated by ',' and ended by ';', giving each to `store(i, value)`; `item` names
// one in messages, with %d for its position, as for ReadNumberList.
template <typename Store>
void ReadDecimalList(stXParser& parser, int32_t count, const char* item, Store store) {
  for (int32_t i = 0; i < count; ++i) {
    const TokenKind mark = i + 1 < count ? TOKEN_COMMA : TOKEN_SEMICOLON;
    float value;
    if (TakeDecimalThen(parser, mark, value)) {
      store(i, value);
      continue;
    }
    // Stored before the mark is checked, so a list that fails at a mark keeps the numbers before it.
    store(i, DecimalOf(ExpectListNumber(parser, item, i)));
    ExpectListMark(parser, item, i, count);
  }
}

// Reads `count` integers separated by ',' and ended by ';'. A value that fails `accept` is given to
// `refuse(i, value)`, which ends the load with the number as the current token; the others go to
// `store(i, value, position)` with the number's position.
template <typename Accept, typename Refuse, typename Store>
void ReadIntegerList(stXParser& parser, int32_t count, const char* item, Accept accept, Refuse refuse,
                     Store store) {
  for (int32_t i = 0; i < count; ++i) {
    const TokenKind mark = i + 1 < count ? TOKEN_COMMA : TOKEN_SEMICOLON;
    int32_t value;
    SourcePosition position;
    if (TakeIntegerThen(parser, mark, value, accept, &position)) {
      store(i, value, position);
      continue;
    }
    const stXToken& token = ExpectListNumber(parser, item, i);
    value = IntegerOf(token);
    if (!accept(value)) {
      refuse(i, value);
    }
    store(i, value, token.position);
    ExpectListMark(parser, item, i, count);
  }
}

// Copies the current token's text into a name array of `capacity` chars. The text must be shorter than
// `limit` characters; `what` names it in the message ("frame name").
void CopyName(stXParser& parser, char* name, size_t capacity, size_t limit, const char* what);

}  // namespace quelvar

namespace quelvar {

template <typename... Args>
int32_t ExpectInteger(stXParser& parser, const char* what, Args... args) {
  return IntegerOf(Expect(parser, TOKEN_NUMBER, what, args...));
}

template <typename... Args>
float ExpectDecimal(stXParser& parser, const char* what, Args... args) {
  return DecimalOf(Expect(parser, TOKEN_NUMBER, what, args...));
}

template <typename... Args>
void ExpectMark(stXParser& parser, TokenKind mark, bool between, const char* what, Args... args) {
  if (parser.binary != nullptr) {
    BinarySeparator(parser, mark);
    return;
  }
  if (!parser.options.extended) {
    Expect(parser, mark, what, args...);
    return;
  }
  if (between && SeparatorLeftOut(parser)) {
    return;
  }
  const stXToken* token = NextToken(parser);
  if (token == nullptr || !AcceptSeparator(parser, *token, mark, between)) {
    FailExpected(parser, token, Phrase(what, args...));
  }
}

}  // namespace quelvar
