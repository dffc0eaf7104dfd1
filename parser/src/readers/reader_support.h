// Helpers every template reader uses: reading a token of an expected kind, converting counts and values, and
// recording diagnostics.
//
// A failed check records an error in the load's report and throws ParseAbort, which only the loader catches:
// an error ends the load. Records that are not yet linked when it unwinds are held by unique_ptr, so nothing
// leaks; what was linked before stays in the scene. Warnings are recorded and the parse goes on.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/list_scan.h"
#include "parse_context.h"
#include "parser/number_conversion.h"
#include "parser/tokenizer.h"
#include "platform/matrix.h"

namespace quelvar {

class stXBase;

// What an error refuses: in the exact reading, a form outside the strict format that the extended reading
// reads (a polygon, a rotation key, a ';' for a ',', ...), which the diagnostic then says (`extendedReads`)
// so that the tools can point to the extended reading; or anything else.
enum class Refusal { Plain, ExtendedReads };

// Records an error at `position` and ends the load.
[[noreturn]] void FailAt(stXParser& parser, SourcePosition position, std::string message,
                         Refusal refusal = Refusal::Plain);

// Records an error at the current token, or at the end of the input when the tokenizer has reached it.
[[noreturn]] void FailHere(stXParser& parser, std::string message, Refusal refusal = Refusal::Plain);

// Exact reading: whether `found`, read where a ',' or ';' belongs, is what the extended reading takes there:
// the other of the two, or (`between` two items of a list) the next item's number with the mark left out.
Refusal RefusalOfMark(const stXParser& parser, const stXToken* found, bool between);

// Exact reading: whether `found`, read where a token of kind `expected` belongs, is a number in exponent form
// where a number belongs, which the extended reading reads; or, whatever `expected`, a ':' written against
// the word before it, which the extended reading reads as part of that word ("sdef:arm").
Refusal RefusalOfNumber(const stXParser& parser, TokenKind expected, const stXToken* found);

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

// Formats a phrase of a message with {fmt}: the format string is checked against its arguments when the call
// compiles, and the text is never cut. Only called when a check has failed.
template <typename... Args>
std::string Phrase(fmt::format_string<Args...> format, Args&&... args) {
  return fmt::format(format, std::forward<Args>(args)...);
}

// Records a use of an extension of the extended reading, for its note; `detail` is kept from the first use,
// for the notes that name it.
void NoteExtension(stXParser& parser, Extension kind, SourcePosition position, int64_t count = 1,
                   int64_t extra = 0, int32_t size = 0, std::string_view detail = {});

// Adds one note for each kind of extension used, in the order of their first use.
void ReportExtensions(stXParser& parser);

// How a refused character is named in its error, the same in both readings.
std::string DescribeRefusedCharacter(unsigned char c);

// Extended reading: whether `token`, read where the mark `expected` belongs, is taken for it. A ';' stands
// for a ',' and the other way round, and between two items of a list (`between`) a second ';' or ',' after
// the first is read too ("u;v;;," or "3;0;1;2;;,"). The lists are counted, so this cannot change which
// numbers are read. Each departure counts for the note.
bool AcceptSeparator(stXParser& parser, const stXToken& token, TokenKind expected, bool between);

// Extended reading: a second ';' or ',' right after the one read between two items of a list is read too,
// as AcceptSeparator reads it; the fast paths that take an item with its mark call it between items.
inline void TakeDoubledSeparator(stXParser& parser) {
  if (parser.options.extended) {  // the exact reading takes one mark alone: no call between its items
    parser.tokens->TakeDoubledSeparator(parser);
  }
}

// Extended reading: true when the mark between two items of a list is left out, the next item's number
// following at once ("u;v;" pairs without a ','), counted for the note; the parser is left as it is.
inline bool SeparatorLeftOut(stXParser& parser) {
  return parser.tokens->SeparatorLeftOut(parser);
}

// The one rule of the separators ';' and ',', which every reader follows wherever its grammar has one: reads
// the mark `mark`, `between` two items of a list or not. The exact reading takes that mark alone; the
// extended reading also what AcceptSeparator takes and, between items, a mark left out (SeparatorLeftOut); a
// source that writes no separators stands one in for each. Returns whether the mark was there; `found` is the
// token read (null when none was: a mark left out, or the end of the input).
inline bool ReadSeparator(stXParser& parser, TokenKind mark, bool between, const stXToken*& found) {
  return parser.tokens->ReadSeparator(parser, mark, between, found);
}

// The rule of ReadSeparator, TakeDoubledSeparator and SeparatorLeftOut for a source that writes its
// separators (a text).
bool ReadWrittenSeparator(stXParser& parser, TokenKind mark, bool between, const stXToken*& found);
void TakeDoubledWrittenSeparator(stXParser& parser);
bool WrittenSeparatorLeftOut(stXParser& parser);

// The same rule for a token of a text already read where the mark `mark` belongs (after the check of a mark
// left out): whether it is taken for that mark.
bool SeparatorTaken(stXParser& parser, const stXToken* token, TokenKind mark, bool between);

// Reads the mark `mark` by ReadSeparator's rule; when it is not there, ends the load with "expected <what>,
// found <token>".
void ExpectMark(stXParser& parser, TokenKind mark, bool between, const char* what);
template <typename Arg, typename... Args>
void ExpectMark(stXParser& parser, TokenKind mark, bool between, fmt::format_string<Arg, Args...> what,
                Arg&& arg, Args&&... args);

// Whether the current token is a name: in the extended reading a number stands for a name too where the
// grammar has a name and no number ("Frame 294 {"); its text is the name.
bool IsNameHere(stXParser& parser, const stXToken* token);

// Exact reading: whether `token`, read where a name belongs and refused, is a number, which the extended
// reading takes for a name there.
Refusal RefusalOfName(const stXParser& parser, const stXToken* token);

// Reads the '{' that opens a template which takes no name, with Expect's message "'{' after '<keyword>' (the
// template takes no name)". The extended reading reads a name written there and drops it.
void ExpectNamelessOpen(stXParser& parser, const char* keyword);

// Whether `count` items of at least `minimumBytes` characters each fit in the rest of the text.
bool CountFits(stXParser& parser, int64_t count, int32_t minimumBytes);

// Extended reading: ends the load unless `count` items of at least `minimumBytes` characters each fit in
// the rest of the text, so that no count allocates more than the file could fill. `what` names the count.
void RequireCountFits(stXParser& parser, int64_t count, int32_t minimumBytes, const char* what);

// For a count or an index past the exact reading's fixed limit: true in the extended reading when it is at
// least `lowest` and `count` items of `minimumBytes` characters fit in the rest of the text (a count that
// does not fit ends the load there), counted for the note; false in the exact reading, whose caller then
// refuses the count with its own message.
bool LiftLimit(stXParser& parser, int32_t count, int32_t lowest, int32_t minimumBytes, const char* what);

// The range a count of the exact reading must lie in, and how its refusal names it: "<what> <count> is out of
// range; <holder> <lowest> to <highest> <items>", as in "vertex count 100000 is out of range; a mesh holds 0
// to 99999 vertices".
struct CountRange {
  const char* what;  // "vertex count"
  int32_t lowest;
  int32_t highest;
  const char* holder;  // "a mesh holds"
  const char* items;   // "vertices"
};

// Checks the count just read, the current token, against `range`, and ends the load with the range's message
// when it lies outside.
void CheckCount(stXParser& parser, int32_t count, const CountRange& range, Refusal refusal = Refusal::Plain);

// The same for a count whose limit the extended reading lifts: there a count outside the range is taken when
// LiftLimit(parser, count, liftLowest, minimumBytes, range.what) takes it.
void CheckCount(stXParser& parser, int32_t count, const CountRange& range, int32_t liftLowest,
                int32_t minimumBytes);

// Ends the load with "expected <what>, found <token>".
[[noreturn]] void FailExpected(stXParser& parser, const stXToken* found, const std::string& what,
                               Refusal refusal = Refusal::Plain);

// Reads the next token, which must be of `kind`; `what` names it in the message, a plain text or a format
// string with its arguments, as in Expect(parser, TOKEN_OPEN_BRACE, "'{{' after the frame name '{}'", name).
// A ';' or ',' is read by the separators' rule (ExpectMark).
const stXToken& Expect(stXParser& parser, TokenKind kind, const char* what);

template <typename Arg, typename... Args>
const stXToken& Expect(stXParser& parser, TokenKind kind, fmt::format_string<Arg, Args...> what, Arg&& arg,
                       Args&&... args) {
  if (kind == TOKEN_SEMICOLON || kind == TOKEN_COMMA) {
    ExpectMark(parser, kind, false, what, std::forward<Arg>(arg), std::forward<Args>(args)...);
    return parser.token;
  }
  const stXToken* token = NextToken(parser);
  if (token == nullptr || token->kind != kind) {
    FailExpected(parser, token, Phrase(what, std::forward<Arg>(arg), std::forward<Args>(args)...),
                 RefusalOfNumber(parser, kind, token));
  }
  return *token;
}

// The value of a number token as an integer (counts, indices) or a decimal (coordinates, weights). A number
// in exponent form (extended reading only) is converted by its value: "1e+003" gives 1000 and "+2" gives 2.
int32_t IntegerOf(const stXToken& token);
float DecimalOf(const stXToken& token);

// Reads a number token and gives its integer value (counts and indices); `what` as for Expect.
inline int32_t ExpectInteger(stXParser& parser, const char* what) {
  return IntegerOf(Expect(parser, TOKEN_NUMBER, what));
}

template <typename Arg, typename... Args>
int32_t ExpectInteger(stXParser& parser, fmt::format_string<Arg, Args...> what, Arg&& arg, Args&&... args) {
  return IntegerOf(Expect(parser, TOKEN_NUMBER, what, std::forward<Arg>(arg), std::forward<Args>(args)...));
}

// Reads a number token and gives its decimal value as a float (coordinates, colours, weights, matrices).
inline float ExpectDecimal(stXParser& parser, const char* what) {
  return DecimalOf(Expect(parser, TOKEN_NUMBER, what));
}

template <typename Arg, typename... Args>
float ExpectDecimal(stXParser& parser, fmt::format_string<Arg, Args...> what, Arg&& arg, Args&&... args) {
  return DecimalOf(Expect(parser, TOKEN_NUMBER, what, std::forward<Arg>(arg), std::forward<Args>(args)...));
}

// Ends the load unless `parent` is of type `typeId`. Called at the keyword, so the error points at it:
// "'MeshNormals' cannot stand inside a 'Frame'; it belongs inside a 'Mesh'".
void RequireParent(stXParser& parser, const stXBase* parent, int32_t typeId, const char* keyword,
                   const char* where);

// Ends the load unless the scene being filled has its drawing device (the loader stores it before parsing).
void RequireFileWithDevice(stXParser& parser, const char* keyword);

// The number of list item `i` ("a number for vertex index 3 of the skin weights"), and the mark after it: ','
// before the next item, ';' after the last of `count`. `item` names one item in messages, with {} for its
// position: "vertex index {} of the skin weights".
const stXToken& ExpectListNumber(stXParser& parser, fmt::format_string<int32_t> item, int32_t i);
void ExpectListMark(stXParser& parser, fmt::format_string<int32_t> item, int32_t i, int32_t count);

// Reads `count` numbers separated by ',' and ended by ';', giving each number token and its position in the
// list to `onNumber`. `item` names one number as for ExpectListNumber: "control index {} of 'Patch'".

template <typename OnNumber>
void ReadNumberList(stXParser& parser, int32_t count, fmt::format_string<int32_t> item, OnNumber onNumber) {
  for (int32_t i = 0; i < count; ++i) {
    onNumber(i, ExpectListNumber(parser, item, i));
    ExpectListMark(parser, item, i, count);
  }
}

// Fast paths for the commonest pair of tokens, a number and the punctuation mark after it (`mark` a kind of
// punctuation, TOKEN_NONE for any): each reads both and returns true when the source holds them in the
// strict form and the value lies in the range of `form` (see TokenSource::TakeDecimal); otherwise it reads
// nothing and returns false, and the caller reads the two tokens with ExpectDecimal or ExpectInteger and
// Expect, which check them and report exactly as they always do. `numberPosition`, when given, receives
// where the number stands.
inline bool TakeDecimalThen(stXParser& parser, TokenKind mark, float& value, const ListField& form) {
  return parser.tokens->TakeDecimal(parser, mark, form, value);
}

inline bool TakeDecimalThen(stXParser& parser, TokenKind mark, float& value) {
  static constexpr ListField kAnyDecimal = DecimalField(',');
  return parser.tokens->TakeDecimal(parser, mark, kAnyDecimal, value);
}

inline bool TakeIntegerThen(stXParser& parser, TokenKind mark, int32_t& value, const ListField& form,
                            SourcePosition* numberPosition = nullptr) {
  return parser.tokens->TakeInteger(parser, mark, form, value, numberPosition);
}

// A number with the mark `mark` after it, taken as it is written for a reader that converts it by a rule of
// its own; false where the source holds no text or the look-ahead does not apply, and nothing is read.
inline bool TakeWrittenNumber(stXParser& parser, char mark, NumberAndMark& ahead) {
  return parser.tokens->TakeWrittenNumber(parser, mark, ahead);
}

// The first items of a long list read ahead in `form` (list_scan.h), up to `most`: how many were read, with
// their words in `pieces`; 0 where the source reads none ahead.
inline int32_t ReadListAhead(stXParser& parser, const ListForm& form, int32_t count, int32_t most,
                             std::vector<ListPiece>& pieces) {
  return parser.tokens->ReadListAhead(parser, form, count, most, pieces);
}

// A frame matrix read ahead from just after its '{', taken with its closing ';;'; false where there is none.
inline bool TakeMatrixAhead(stXParser& parser, float (&values)[16]) {
  return parser.tokens->TakeMatrixAhead(parser, values);
}

// Copies the current token's text into a name array of `capacity` chars. The text must be shorter than
// `limit` characters; `what` names it in the message ("frame name").
void CopyName(stXParser& parser, char* name, size_t capacity, size_t limit, const char* what);

}  // namespace quelvar

namespace quelvar {

template <typename Arg, typename... Args>
void ExpectMark(stXParser& parser, TokenKind mark, bool between, fmt::format_string<Arg, Args...> what,
                Arg&& arg, Args&&... args) {
  const stXToken* found = nullptr;
  if (!ReadSeparator(parser, mark, between, found)) {
    FailExpected(parser, found, Phrase(what, std::forward<Arg>(arg), std::forward<Args>(args)...),
                 RefusalOfMark(parser, found, between));
  }
}

}  // namespace quelvar
