// The token source of a binary or compressed binary file (extended reading only), which the loader chooses
// for such a file.
//
// A failed check of the stream (a truncated token, an unknown token number, a string without its
// terminator) and a name the readers cannot hold end the load with an error at the byte offset at fault, as
// every tokenizer error does (FailAt and ParseAbort).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parser/binary_stream.h"
#include "token_source.h"

namespace quelvar {

class BinaryCursor;

// The token source of a binary stream: each value of the stream becomes one token (the readers read both
// encodings alike). A binary number keeps the value the stream holds beside a text written for messages. The
// stream writes no separators: where a reader expects one, the one written is read, or else a token of that
// mark stands at the next value's offset and nothing is read. Nothing is read ahead.
class BinaryTokens final : public TokenSource {
 public:
  explicit BinaryTokens(BinaryCursor& cursor) : cursor_(cursor) {}

  const stXToken* Next(stXParser& parser) override;
  // '{', '}', ',' or ';' for those marks, '0' for a number, 'a' for anything else, NUL at the end of the
  // stream or where it fails.
  char PeekMark(const stXParser& parser) const override;
  bool TakeDecimal(stXParser& parser, TokenKind mark, const ListField& form, float& value) override;
  bool TakeInteger(stXParser& parser, TokenKind mark, const ListField& form, int32_t& value,
                   SourcePosition* numberPosition) override;
  bool TakeWrittenNumber(stXParser& parser, char mark, NumberAndMark& ahead) override;
  bool ReadSeparator(stXParser& parser, TokenKind mark, bool between, const stXToken*& found) override;
  void TakeDoubledSeparator(stXParser& parser) override;
  bool SeparatorLeftOut(stXParser& parser) override;
  const stXToken* OmittedSeparator(stXParser& parser) override;
  bool WritesSeparators() const override { return false; }
  // A few bytes could otherwise ask for arrays of the largest counts the fixed limits allow.
  bool BoundsEveryCount() const override { return true; }
  int64_t BytesAhead(const stXParser& parser) const override;
  bool ColonAgainstWord(const stXParser& parser, const stXToken& colon) const override;
  void SkipNumberRun(stXParser& parser) override;
  int32_t ReadListAhead(stXParser& parser, const ListForm& form, int32_t count, int32_t most,
                        std::vector<ListPiece>& pieces) override;
  bool TakeMatrixAhead(stXParser& parser, float (&values)[16]) override;

 private:
  // The ';' or ',' a reader expects after a value: the one written, or a token of `kind` made current.
  const stXToken& Separator(stXParser& parser, TokenKind kind);
  bool PeekValue(int32_t& integer, float& decimal) const;
  const stXToken* SetToken(stXParser& parser, TokenKind kind, const BinaryValue& value, int32_t length);
  const stXToken* TextValue(stXParser& parser, const BinaryValue& value);
  const stXToken* NumberValue(stXParser& parser, const BinaryValue& value);
  const stXToken* GuidValue(stXParser& parser, const BinaryValue& value);
  const stXToken* MarkValue(stXParser& parser, const BinaryValue& value);

  BinaryCursor& cursor_;
  char wordBuffer_[kMaxTokenLength + 2] = {};
  std::string longText_;  // a STRING longer than the word buffer
};

// A position at byte `offset` of a binary file.
inline SourcePosition BinaryPosition(uint64_t offset) {
  return SourcePosition{0, 0, static_cast<int64_t>(offset)};
}

}  // namespace quelvar
