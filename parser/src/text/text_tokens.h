// The token source of a text file: the tokenizer, which cuts the text into words, quoted strings and the
// five punctuation marks, and the look-ahead of the readers' fast paths (a number and the mark after it, a
// list or a frame matrix read ahead in the strict form, list_scan.h).
//
// In the extended reading the tokenizer also checks the characters (the exact reading checks the whole file
// before the first token): comments and quoted strings may hold any byte from 0x20 up and TAB, CR and LF,
// words may hold bytes from 0x80 up, a '#' starts a comment to the end of its line, and a word written as a
// number in exponent notation or with a leading '+' is a number.
//
// No token costs an allocation, but for a quoted string of the extended reading longer than the word
// buffer. A word longer than 126 characters, a string that long in the exact reading, or a lone '/', is a
// format error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "token_source.h"

namespace quelvar {

struct MatrixTable;

class TextTokens final : public TokenSource {
 public:
  // Reads the `size` bytes at `text`, which are followed by a NUL; the text stays the caller's. `lookAhead`
  // off reads every number and mark by Next, the plain way the tests compare the fast ones with.
  // `encodingHint` ends the extended reading's messages about bytes it refuses.
  TextTokens(const char* text, int32_t size, bool lookAhead = true, std::string encodingHint = {});
  ~TextTokens() override;

  const stXToken* Next(stXParser& parser) override;
  char PeekMark(const stXParser& parser) const override;
  bool TakeDecimal(stXParser& parser, TokenKind mark, const ListField& form, float& value) override;
  bool TakeInteger(stXParser& parser, TokenKind mark, const ListField& form, int32_t& value,
                   SourcePosition* numberPosition) override;
  bool TakeWrittenNumber(stXParser& parser, char mark, NumberAndMark& ahead) override;
  bool ReadSeparator(stXParser& parser, TokenKind mark, bool between, const stXToken*& found) override;
  void TakeDoubledSeparator(stXParser& parser) override;
  bool SeparatorLeftOut(stXParser& parser) override;
  const stXToken* OmittedSeparator(stXParser& parser) override;
  bool WritesSeparators() const override { return true; }
  bool BoundsEveryCount() const override { return false; }
  int64_t BytesAhead(const stXParser& parser) const override;
  bool ColonAgainstWord(const stXParser& parser, const stXToken& colon) const override;
  void SkipNumberRun(stXParser& parser) override;
  int32_t ReadListAhead(stXParser& parser, const ListForm& form, int32_t count, int32_t most,
                        std::vector<ListPiece>& pieces) override;
  bool TakeMatrixAhead(stXParser& parser, float (&values)[16]) override;

  // Looks at what follows for white space, a word of number characters, white space and the punctuation
  // mark `mark` (any of the five when `mark` is NUL), without a comment, and returns true with what it found
  // in `ahead`; false for anything else, or with the look-ahead off. Nothing is read.
  bool PeekNumberAndMark(const stXParser& parser, char mark, NumberAndMark& ahead) const;

  // Leaves the tokenizer as the two calls of Next that read `ahead` would: the mark is the current token.
  void TakeNumberAndMark(stXParser& parser, const NumberAndMark& ahead);

  const char* text;  // the file's bytes up to its first NUL, followed by a NUL
  int32_t size;      // bytes in text before that NUL
  int32_t pos = 0;   // next character the tokenizer looks at
  // Where the tokenizer stands, for diagnostics: the line of `pos` and the index at which that line starts.
  int32_t line = 1;
  int32_t lineStart = 0;
  bool lookAhead;
  std::string encodingHint;
  // The frame matrices of the rest of the text, read ahead on several threads at the first one (see
  // list_scan.h); null before it.
  std::shared_ptr<MatrixTable> matrixTable;
  char wordBuffer[kMaxTokenLength + 2] = {};
  // Extended reading: a quoted string longer than the word buffer holds is kept whole here, and its token's
  // text points into it.
  std::string longText;
};

}  // namespace quelvar
