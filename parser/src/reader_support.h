// Helpers every template reader uses: reading a token of an expected kind, converting counts and values, and
// recording diagnostics.
//
// A failed check records an error in the load's report and throws ParseAbort, which only the loader catches:
// an error ends the load. Records that are not yet linked when it unwinds are held by unique_ptr, so nothing
// leaks; what was linked before stays in the scene. Warnings are recorded and the parse goes on.
#pragma once

#include <cstdio>
#include <string>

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

// Ends the load with "expected <what>, found <token>".
[[noreturn]] void FailExpected(stXParser& parser, const stXToken* found, const std::string& what);

// Reads the next token, which must be of `kind`; `what` names it in the message, as in
// Expect(parser, TOKEN_SEMICOLON, "';' after the x coordinate of vertex %d", i).
template <typename... Args>
const stXToken& Expect(stXParser& parser, TokenKind kind, const char* what, Args... args) {
  const stXToken* token = NextToken(parser);
  if (token == nullptr || token->kind != kind) {
    FailExpected(parser, token, Phrase(what, args...));
  }
  return *token;
}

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
template <typename OnNumber>
void ReadNumberList(stXParser& parser, int32_t count, const char* item, OnNumber onNumber) {
  for (int32_t i = 0; i < count; ++i) {
    const stXToken* token = NextToken(parser);
    if (token == nullptr || token->kind != TOKEN_NUMBER) {
      FailExpected(parser, token, "a number for " + Phrase(item, i));
    }
    onNumber(i, *token);
    const stXToken* separator = NextToken(parser);
    const TokenKind expected = i + 1 < count ? TOKEN_COMMA : TOKEN_SEMICOLON;
    if (separator == nullptr || separator->kind != expected) {
      FailExpected(parser, separator,
                   expected == TOKEN_COMMA
                       ? "',' after " + Phrase(item, i) + Phrase(" (the list holds %d)", count)
                       : "';' after " + Phrase(item, i) + Phrase(", the last of the %d", count));
    }
  }
}

// Copies the current token's text into a name array of `capacity` chars. The text must be shorter than
// `limit` characters; `what` names it in the message ("frame name").
void CopyName(stXParser& parser, char* name, size_t capacity, size_t limit, const char* what);

}  // namespace quelvar

#include "parser/number_conversion.h"

namespace quelvar {

template <typename... Args>
int32_t ExpectInteger(stXParser& parser, const char* what, Args... args) {
  return ParseInteger(Expect(parser, TOKEN_NUMBER, what, args...).text);
}

template <typename... Args>
float ExpectDecimal(stXParser& parser, const char* what, Args... args) {
  return ParseDecimal(Expect(parser, TOKEN_NUMBER, what, args...).text);
}

}  // namespace quelvar
