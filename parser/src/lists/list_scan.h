// The reading of a long list's first items on several threads (see parser/list_reading.h). A list item is
// described as its fields, each a number and the mark after it (or a mark alone), in the strict form the
// readers' fast paths take: white space, a word of number characters, white space and the mark, with no
// comment. The pieces are read from the points where a line ends after a ',' (the end of an item in a list
// written one item to a line), and kept only where they chain: each piece ends its last item at the point
// where the next piece began. The first piece starts where the parser stands, so the items kept are those
// the parser would read, converted by the same functions.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "parser/tokenizer.h"

namespace quelvar {
class TextTokens;
struct stXParser;
}  // namespace quelvar

namespace quelvar {

struct ListField {
  enum Kind : uint8_t {
    kDecimal,    // converted by ParseDecimal
    kInteger,    // converted by ParseInteger
    kWholeTime,  // an animation key's time, read ahead when it is whole (KeyTimeOfText)
    kMark,       // the mark alone
  };
  Kind kind = kDecimal;
  char mark = ';';
  bool stored = true;  // the value goes to the item's words
  bool ranged = false;
  float above = 0.0f;  // a decimal must lie strictly between these when ranged
  float below = 0.0f;
  int32_t least = 0;  // an integer must be at least `least` and below `bound` when ranged
  int32_t bound = 0;

  // Whether a value is in the field's range, on every path that reads the field in its strict form.
  constexpr bool Accepts(float value) const { return !ranged || (value > above && value < below); }
  constexpr bool Accepts(int32_t value) const { return !ranged || (value >= least && value < bound); }
};

constexpr ListField DecimalField(char mark) {
  return ListField{ListField::kDecimal, mark, true, false, 0.0f, 0.0f, 0, 0};
}
constexpr ListField DecimalField(char mark, float above, float below) {
  return ListField{ListField::kDecimal, mark, true, true, above, below, 0, 0};
}
constexpr ListField IntegerField(char mark, int32_t least, int32_t bound, bool stored = true) {
  return ListField{ListField::kInteger, mark, stored, true, 0.0f, 0.0f, least, bound};
}

struct ListForm {
  const ListField* fields = nullptr;
  int32_t fieldCount = 0;
  // A ',' follows the item's fields before the next item (x;y;z;, and the like); otherwise the last field's
  // mark is the ',' between items (the numbers of a list such as 1,2,3;).
  bool separated = true;
  int32_t Words() const {
    int32_t words = 0;
    for (int32_t f = 0; f < fieldCount; ++f) {
      words += fields[f].stored ? 1 : 0;
    }
    return words;
  }
};

// The items of one piece: each item's stored values as 32-bit words (a float's bits or an integer).
struct ListPiece {
  std::vector<uint32_t> words;
  int32_t items = 0;
  bool chained = false;  // its last item (with the ',' after it) ended exactly where the next piece starts
  // Where the fields of the last item end, and the line ends counted up to there and the start of the line
  // there (-1 when no line ended in the piece before it).
  int32_t fieldsEnd = -1;
  int32_t fieldsLineEnds = 0;
  int32_t fieldsLineStart = -1;
  // The same at the end of the piece (after the ',' of its last item), for the pieces after it.
  int32_t end = -1;
  int32_t lineEnds = 0;
  int32_t lineStart = -1;
};

// Reads up to `most` items of a list in `form` ahead on several threads, when the list is long enough and
// the settings ask for more than one thread; returns how many it read (0 for none) with their words in
// `pieces`, in order. The parser then stands after the fields of the last item read: for a separated form
// the ',' after it is left to be read, otherwise the item's mark is the current token.
int32_t ReadTextListAhead(TextTokens& tokens, stXParser& parser, const ListForm& form, int32_t count,
                          int32_t most, std::vector<ListPiece>& pieces);

// Gives each item read ahead to `store(i, words)`, in order.
template <typename Store>
void StoreListAhead(const std::vector<ListPiece>& pieces, int32_t words, Store store) {
  int32_t i = 0;
  for (const ListPiece& piece : pieces) {
    for (int32_t k = 0; k < piece.items; ++k, ++i) {
      store(i, piece.words.data() + static_cast<size_t>(k) * static_cast<size_t>(words));
    }
  }
}

inline float WordAsDecimal(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

inline int32_t WordAsInteger(uint32_t word) {
  return static_cast<int32_t>(word);
}

// Frame matrices read ahead: the sixteen values of a 'FrameTransformMatrix' in the strict form
// ("v,v,...,v;;"), taken when the parser stands where the reading began, just after the template's '{'.
struct MatrixAhead {
  int32_t from = 0;  // just after the '{'
  int32_t end = 0;   // just after the second ';'
  int32_t lineEnds = 0;
  int32_t lineStart = -1;  // of the line the second ';' stands on, -1 when no line ends before it
  float values[16] = {};
};

struct MatrixTable {
  std::vector<MatrixAhead> matrices;  // in the order of `from`
  size_t next = 0;                    // the first that may still be taken
};

// Gives the matrix read ahead from where the parser stands, after the '{' of a 'FrameTransformMatrix', and
// leaves the parser after its closing ';;' as the reading of its tokens would; false when there is none. The
// first call reads ahead every matrix of the rest of a large text on several threads.
bool TakeTextMatrixAhead(TextTokens& tokens, stXParser& parser, float (&values)[16]);

// An animation key's time, read by the one rule every path of a key list follows (read ahead, looked ahead
// and token by token, text and binary). The format declares the time a DWORD; it is kept as the signed
// 32-bit number of its bits, so -1 written in text and the DWORD 0xFFFFFFFF of a binary stream are the same
// time, -1, and a text time from 2147483648 to 4294967295 reads as that DWORD does. Another number is
// rounded to the nearest tick (halves away from zero) and held within the 32-bit range.
struct KeyTime {
  int32_t ticks = 0;
  bool whole = false;    // a whole number in the 32-bit signed range: the times the exact reading keeps
  bool rounded = false;  // it had a fraction, which was rounded away
};
KeyTime KeyTimeOfText(const char* text, int32_t length);
KeyTime KeyTimeOfToken(const stXToken& token);

}  // namespace quelvar
