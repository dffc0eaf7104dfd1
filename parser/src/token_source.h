// The token source of one load: where the dispatch and the readers take their tokens from, the same way
// whichever encoding the file is in. The loader chooses the implementation once, before the first token: the
// text tokenizer (text_tokens.h) or the values of a binary stream (binary_tokens.h). A reader calls these
// through the parser (NextToken, PeekMark and the helpers of reader_support.h) and never asks which source
// it reads.
//
// A source reads into the parser's current token (`stXParser::token`), records its format errors in the
// load's report and abandons the load by throwing ParseAbort, as every check of the parse does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parser/tokenizer.h"

namespace quelvar {

struct ListField;
struct ListForm;
struct ListPiece;
struct stXParser;

// The commonest pair of tokens in a file's data, a number and the punctuation mark after it, found ahead in a
// text.
struct NumberAndMark {
  const char* number = nullptr;  // the number's characters in the text, not NUL-terminated
  int32_t length = 0;
  SourcePosition numberPosition;
  char mark = '\0';
  SourcePosition markPosition;
  // Where the tokenizer stands after the mark.
  int32_t pos = 0;
  int32_t line = 0;
  int32_t lineStart = 0;
};

// The value a number token holds (HeldValue), converted as its text would be: integers past the 32-bit
// signed range saturated, floats cut to their whole part for an integer.
int32_t HeldIntegerOf(const stXToken& token);
float HeldDecimalOf(const stXToken& token);

// How a token of a stream (one whose `streamToken` is set) reads in a message: "NAME 'Frame'",
// "STRING \"tex.bmp\"", "'}'", "the integer 3 of an INTEGER_LIST".
std::string DescribeStreamToken(const stXToken& token);

class TokenSource {
 public:
  virtual ~TokenSource() = default;

  // Reads the next token into parser.token and returns it, or returns null at the end of the input (setting
  // parser.atEnd and parser.endPosition) and leaves the last token current.
  virtual const stXToken* Next(stXParser& parser) = 0;

  // The first character the next token would have in a text: '{', '}', ',', ';' or ':' for the marks, a
  // digit, '-' or '.' for a number, another character for a name, NUL at the end. Nothing is read.
  virtual char PeekMark(const stXParser& parser) const = 0;

  // Takes the next two tokens at once when they are a number in its strict form, whose value lies in the
  // range of `form`, and the mark `mark` after it (any mark for TOKEN_NONE): the value as a decimal
  // (DecimalOf's rule) or an integer (IntegerOf's) goes to `value`, and `numberPosition`, when given,
  // receives where the number stands. Otherwise nothing is read and the result is false: the caller then
  // reads the tokens one by one with their checks, as it also does where the source offers no look-ahead.
  virtual bool TakeDecimal(stXParser& parser, TokenKind mark, const ListField& form, float& value) = 0;
  virtual bool TakeInteger(stXParser& parser, TokenKind mark, const ListField& form, int32_t& value,
                           SourcePosition* numberPosition) = 0;

  // The same look-ahead for a number kept as it is written, for the readers that convert it by a rule of
  // their own (key times, DWORDs): the number is taken with its mark. False where the source holds no text.
  virtual bool TakeWrittenNumber(stXParser& parser, char mark, NumberAndMark& ahead) = 0;

  // The separator rule of the source at a ';' or ',' (see ReadSeparator in reader_support.h).
  virtual bool ReadSeparator(stXParser& parser, TokenKind mark, bool between, const stXToken*& found) = 0;

  // Extended reading: a second ';' or ',' right after the one read between two items of a list, taken.
  virtual void TakeDoubledSeparator(stXParser& parser) = 0;

  // Extended reading: whether the mark between two items of a list is left out here; nothing is read.
  virtual bool SeparatorLeftOut(stXParser& parser) = 0;

  // Where a source writes no separators: the token that stands for the one expected before what comes next;
  // null for a source that writes them.
  virtual const stXToken* OmittedSeparator(stXParser& parser) = 0;

  // Whether the source writes the separators between values (a note about them is then meaningful).
  virtual bool WritesSeparators() const = 0;

  // Whether every count is checked against the bytes left, within the fixed limits too.
  virtual bool BoundsEveryCount() const = 0;

  // Bytes of input from the next token on: what counts are checked against.
  virtual int64_t BytesAhead(const stXParser& parser) const = 0;

  // Whether the ':' token `colon` stands right after a character that would have gone on a word.
  virtual bool ColonAgainstWord(const stXParser& parser, const stXToken& colon) const = 0;

  // Passes at once a run of numbers that the source holds as one value, inside a skipped template.
  virtual void SkipNumberRun(stXParser& parser) = 0;

  // The list read ahead on several threads (list_scan.h): returns the items read ahead, 0 where the source
  // reads none ahead.
  virtual int32_t ReadListAhead(stXParser& parser, const ListForm& form, int32_t count, int32_t most,
                                std::vector<ListPiece>& pieces) = 0;

  // The sixteen values of a frame matrix read ahead, taken with its closing ';;'; false where there is none.
  virtual bool TakeMatrixAhead(stXParser& parser, float (&values)[16]) = 0;
};

}  // namespace quelvar
