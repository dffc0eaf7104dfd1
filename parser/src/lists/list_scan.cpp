#include "lists/list_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "parse_context.h"
#include "parser/list_reading.h"
#include "parser/number_conversion.h"
#include "platform/task_pool.h"
#include "text/text_tokens.h"

namespace quelvar {
namespace {

constexpr CharacterSet kNumberSet(kNumberCharacters);
constexpr int32_t kNoStop = std::numeric_limits<int32_t>::max();
constexpr int32_t kMostWords = 32;

// Reads the strict form from `pos`, counting line ends as the tokenizer does.
struct Scanner {
  const char* text;
  int32_t pos;
  int32_t lineEnds = 0;
  int32_t lineStart = -1;

  void SkipWhiteSpace() { pos = quelvar::SkipWhiteSpace(text, pos, lineEnds, lineStart); }

  bool Mark(char mark) {
    if (text[pos] != mark) {
      SkipWhiteSpace();
      if (text[pos] != mark) {
        return false;
      }
    }
    ++pos;
    return true;
  }

  // A number followed by `mark`, as PeekNumberAndMark finds it: its characters are [start, end).
  bool Number(char mark, int32_t& start, int32_t& end) {
    if (!kNumberSet.Contains(text[pos])) {
      SkipWhiteSpace();
      if (!kNumberSet.Contains(text[pos])) {
        return false;
      }
    }
    start = pos;
    end = pos + 1;
    while (kNumberSet.Contains(text[end])) {
      ++end;
    }
    if (end - start > kMaxTokenLength) {
      return false;
    }
    pos = end;
    return Mark(mark);
  }
};

// Reads items of `form` from `from` until `most` are read, the text leaves the form, or an item's ',' ends
// at or past `stopAt`. An item counts only with the ',' after it: the list's last item is left to the parser.
void ReadItems(const char* text, const ListForm& form, int32_t from, int32_t stopAt, int32_t most,
               int32_t expectedItems, ListPiece& piece) {
  const int32_t words = form.Words();
  piece.words.reserve(static_cast<size_t>(std::min(expectedItems, most)) * static_cast<size_t>(words));
  Scanner scanner{text, from};
  uint32_t item[kMostWords];
  while (piece.items < most) {
    int32_t w = 0;
    for (int32_t f = 0; f < form.fieldCount; ++f) {
      const ListField& field = form.fields[f];
      if (field.kind == ListField::kMark) {
        if (!scanner.Mark(field.mark)) {
          return;
        }
        continue;
      }
      int32_t start;
      int32_t end;
      if (!scanner.Number(field.mark, start, end)) {
        return;
      }
      const char* number = text + start;
      const auto length = static_cast<size_t>(end - start);
      uint32_t word = 0;
      if (field.kind == ListField::kDecimal) {
        const float value = ParseDecimal(number, length);
        if (!field.Accepts(value)) {
          return;
        }
        std::memcpy(&word, &value, sizeof word);
      } else {
        int32_t value;
        if (field.kind == ListField::kWholeTime) {
          // Only whole times are read ahead; the parser reads the others by the same rule, and notes them.
          const KeyTime time = KeyTimeOfText(number, end - start);
          if (!time.whole) {
            return;
          }
          value = time.ticks;
        } else {
          value = ParseInteger(number, length);
          if (!field.Accepts(value)) {
            return;
          }
        }
        word = static_cast<uint32_t>(value);
      }
      if (field.stored) {
        item[w++] = word;
      }
    }
    const int32_t fieldsEnd = scanner.pos;
    const int32_t fieldsLineEnds = scanner.lineEnds;
    const int32_t fieldsLineStart = scanner.lineStart;
    if (form.separated && !scanner.Mark(',')) {
      return;
    }
    piece.words.insert(piece.words.end(), item, item + words);
    ++piece.items;
    piece.fieldsEnd = fieldsEnd;
    piece.fieldsLineEnds = fieldsLineEnds;
    piece.fieldsLineStart = fieldsLineStart;
    piece.lineEnds = scanner.lineEnds;
    piece.lineStart = scanner.lineStart;
    piece.end = scanner.pos;
    if (scanner.pos >= stopAt) {
      piece.chained = scanner.pos == stopAt;
      return;
    }
  }
  piece.chained = true;  // `most` read: the caller knows where the next item starts
}

// ReadItems into a piece of this thread's own, moved to `piece` once it is done: the pieces of the threads
// lie side by side, and one written item by item would share its cache lines with its neighbours.
void ReadPiece(const char* text, const ListForm& form, int32_t from, int32_t stopAt, int32_t most,
               int32_t expectedItems, ListPiece& piece) {
  ListPiece own;
  ReadItems(text, form, from, stopAt, most, expectedItems, own);
  piece = std::move(own);
}

// The first point from `at` on where a line ends after a ',' (white space between them), just after the ',';
// -1 when there is none before `size`.
int32_t ItemBoundaryFrom(const char* text, int32_t at, int32_t size) {
  while (at < size) {
    const void* found = std::memchr(text + at, '\n', static_cast<size_t>(size - at));
    if (found == nullptr) {
      return -1;
    }
    const auto lineEnd = static_cast<int32_t>(static_cast<const char*>(found) - text);
    int32_t back = lineEnd - 1;
    while (back >= at && (text[back] == ' ' || text[back] == '\t' || text[back] == '\r')) {
      --back;
    }
    if (back >= at && text[back] == ',') {
      return back + 1;
    }
    at = lineEnd + 1;
  }
  return -1;
}

// Leaves the parser after the fields of the last item of `pieces` and returns the items they hold.
int32_t FinishListAhead(TextTokens& t, stXParser& parser, std::vector<ListPiece>& pieces) {
  int32_t taken = 0;
  for (const ListPiece& piece : pieces) {
    taken += piece.items;
  }
  if (taken == 0) {
    pieces.clear();
    return 0;
  }
  const char* text = t.text;
  int32_t line = t.line;
  int32_t lineStart = t.lineStart;
  for (size_t k = 0; k + 1 < pieces.size(); ++k) {
    line += pieces[k].lineEnds;
    lineStart = pieces[k].lineStart >= 0 ? pieces[k].lineStart : lineStart;
  }
  const ListPiece& last = pieces.back();
  line += last.fieldsLineEnds;
  lineStart = last.fieldsLineStart >= 0 ? last.fieldsLineStart : lineStart;
  NumberAndMark ahead;
  ahead.mark = text[last.fieldsEnd - 1];
  ahead.markPosition = SourcePosition{line, last.fieldsEnd - 1 - lineStart + 1};
  ahead.pos = last.fieldsEnd;
  ahead.line = line;
  ahead.lineStart = lineStart;
  t.TakeNumberAndMark(parser, ahead);
  return taken;
}

// Reads the matrix whose '{' ends at `from` in the strict form into `matrix`; false when it is not in it.
bool ReadMatrix(const char* text, int32_t from, MatrixAhead& matrix) {
  Scanner scanner{text, from};
  for (int k = 0; k < 16; ++k) {
    int32_t start;
    int32_t end;
    if (!scanner.Number(k < 15 ? ',' : ';', start, end)) {
      return false;
    }
    matrix.values[k] = ParseDecimal(text + start, static_cast<size_t>(end - start));
  }
  if (!scanner.Mark(';')) {
    return false;
  }
  matrix.from = from;
  matrix.end = scanner.pos;
  matrix.lineEnds = scanner.lineEnds;
  matrix.lineStart = scanner.lineStart;
  return true;
}

constexpr char kMatrixKeyword[] = "FrameTransformMatrix";
constexpr int32_t kMatrixKeywordLength = sizeof kMatrixKeyword - 1;

// The matrices whose keyword starts in [begin, end), each followed by white space and its '{'.
void FindMatrices(const char* text, int32_t size, int32_t begin, int32_t end,
                  std::vector<MatrixAhead>& found) {
  const int32_t searchEnd = std::min(size, end + kMatrixKeywordLength - 1);
  int32_t at = begin;
  while (at < searchEnd) {
    const void* hit = memmem(text + at, static_cast<size_t>(searchEnd - at), kMatrixKeyword,
                             static_cast<size_t>(kMatrixKeywordLength));
    if (hit == nullptr) {
      return;
    }
    const auto keyword = static_cast<int32_t>(static_cast<const char*>(hit) - text);
    at = keyword + kMatrixKeywordLength;
    int32_t open = at;
    while (text[open] == ' ' || text[open] == '\t' || text[open] == '\r' || text[open] == '\n') {
      ++open;
    }
    MatrixAhead matrix;
    if (text[open] == '{' && ReadMatrix(text, open + 1, matrix)) {
      found.push_back(matrix);
    }
  }
}

std::shared_ptr<MatrixTable> ReadMatrices(const TextTokens& t, const stXParser& parser) {
  auto table = std::make_shared<MatrixTable>();
  const ListReading& settings = parser.options.lists;
  const int32_t from = t.pos;
  const int32_t rest = t.size - from;
  if (settings.threads <= 1 || rest < settings.leastMatrixBytes) {
    return table;
  }
  const auto cuts = static_cast<int32_t>(
      std::clamp<int64_t>(rest / std::max(settings.leastPieceBytes, 1), 1, settings.threads));
  std::vector<std::vector<MatrixAhead>> found(static_cast<size_t>(cuts));
  RunTasks(cuts, settings.threads, [&](int32_t k) {
    const auto begin = static_cast<int32_t>(from + int64_t{rest} * k / cuts);
    const auto end = static_cast<int32_t>(from + int64_t{rest} * (k + 1) / cuts);
    std::vector<MatrixAhead> own;
    try {
      FindMatrices(t.text, t.size, begin, end, own);
    } catch (...) {
      own.clear();  // no memory: the parser reads those matrices
    }
    found[static_cast<size_t>(k)] = std::move(own);
  });
  size_t total = 0;
  for (const auto& piece : found) {
    total += piece.size();
  }
  try {
    table->matrices.reserve(total);
    for (const auto& piece : found) {
      table->matrices.insert(table->matrices.end(), piece.begin(), piece.end());
    }
  } catch (...) {
    table->matrices.clear();
  }
  return table;
}

}  // namespace

bool TakeTextMatrixAhead(TextTokens& t, stXParser& parser, float (&values)[16]) {
  if (!t.lookAhead) {
    return false;
  }
  if (t.matrixTable == nullptr) {
    t.matrixTable = ReadMatrices(t, parser);
  }
  MatrixTable& table = *t.matrixTable;
  while (table.next < table.matrices.size() && table.matrices[table.next].from < t.pos) {
    ++table.next;
  }
  if (table.next == table.matrices.size() || table.matrices[table.next].from != t.pos) {
    return false;
  }
  const MatrixAhead& matrix = table.matrices[table.next++];
  std::copy(matrix.values, matrix.values + 16, values);
  NumberAndMark ahead;
  ahead.mark = ';';
  ahead.line = t.line + matrix.lineEnds;
  ahead.lineStart = matrix.lineStart >= 0 ? matrix.lineStart : t.lineStart;
  ahead.markPosition = SourcePosition{ahead.line, matrix.end - 1 - ahead.lineStart + 1};
  ahead.pos = matrix.end;
  t.TakeNumberAndMark(parser, ahead);
  return true;
}

int32_t DefaultListThreads() {
  return static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

namespace {

// A key time written as a whole number within the 32-bit range.
bool WholeTime(const char* text, int32_t length, int32_t& time) {
  int32_t i = text[0] == '-' ? 1 : 0;
  if (i == length || length - i > 10) {
    return false;
  }
  int64_t value = 0;
  for (; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    value = value * 10 + (text[i] - '0');
  }
  value = text[0] == '-' ? -value : value;
  if (value < INT32_MIN || value > INT32_MAX) {
    return false;
  }
  time = static_cast<int32_t>(value);
  return true;
}

KeyTime KeyTimeOfValue(double value) {
  KeyTime time;
  if (std::isnan(value)) {
    return time;
  }
  constexpr double kDwordEnd = 4294967296.0;
  constexpr double kSignedEnd = 2147483648.0;
  const double whole = std::round(value);
  time.rounded = whole != value;
  if (whole >= kSignedEnd && whole < kDwordEnd) {
    time.ticks = static_cast<int32_t>(static_cast<uint32_t>(whole));  // the DWORD's bits
  } else {
    time.ticks = static_cast<int32_t>(std::clamp(whole, -kSignedEnd, kSignedEnd - 1.0));
  }
  return time;
}

}  // namespace

KeyTime KeyTimeOfText(const char* text, int32_t length) {
  KeyTime time;
  if (WholeTime(text, length, time.ticks)) {
    time.whole = true;
    return time;
  }
  // The number's value as a decimal text reads (an exponent and a leading '+' in the extended reading).
  const char* begin = text + (length > 0 && text[0] == '+' ? 1 : 0);
  const char* end = text + length;
  double value = 0.0;
  const auto result = std::from_chars(begin, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    value = ParseDecimal(begin, static_cast<size_t>(end - begin));  // an infinity, or a zero
  } else if (result.ec != std::errc{}) {
    value = 0.0;
  }
  return KeyTimeOfValue(value);
}

KeyTime KeyTimeOfToken(const stXToken& token) {
  switch (token.held) {
    case HeldValue::None:
      return KeyTimeOfText(token.text, token.length);
    case HeldValue::Integer: {
      // A DWORD held as its value: its bits, as for the text's whole times.
      KeyTime time;
      time.ticks = static_cast<int32_t>(token.heldInteger);
      time.whole = true;
      return time;
    }
    case HeldValue::Float:
      break;
  }
  return KeyTimeOfValue(token.heldDecimal);
}

int32_t ReadTextListAhead(TextTokens& t, stXParser& parser, const ListForm& form, int32_t count, int32_t most,
                          std::vector<ListPiece>& pieces) {
  pieces.clear();
  if (most <= 0 || form.Words() > kMostWords) {
    return 0;
  }
  const ListReading& settings = parser.options.lists;
  if (settings.threads < 1 || count < settings.leastItemsAhead) {
    return 0;
  }
  const char* text = t.text;
  const int32_t start = t.pos;
  if (settings.threads == 1 || count < settings.leastItems) {
    // On this thread alone, in one piece. Room is made for the items the rest of the text can hold (each
    // field takes two characters at the least), however many the count claims.
    const int64_t fit = (t.size - start) / (2 * int64_t{form.fieldCount});
    pieces.emplace_back();
    ReadPiece(text, form, start, kNoStop, most, static_cast<int32_t>(std::min<int64_t>(most, fit)),
              pieces.front());
    return FinishListAhead(t, parser, pieces);
  }

  // The first items, on this thread, give the bytes an item takes.
  const int32_t probeItems = std::clamp(settings.probeItems, 1, most);
  pieces.emplace_back();
  ReadPiece(text, form, start, kNoStop, probeItems, probeItems, pieces.front());
  int32_t taken = pieces.front().items;
  if (taken == probeItems && taken < most) {
    const int32_t from = pieces.front().end;
    const double bytesPerItem = static_cast<double>(from - start) / taken;
    const int32_t left = most - taken;
    const auto rest = static_cast<int64_t>(std::min(bytesPerItem * left, static_cast<double>(t.size - from)));
    const auto cuts = static_cast<int32_t>(
        std::clamp<int64_t>(rest / std::max(settings.leastPieceBytes, 1), 1, settings.threads));
    std::vector<int32_t> starts{from};
    for (int32_t k = 1; k < cuts; ++k) {
      const int32_t boundary = ItemBoundaryFrom(text, from + static_cast<int32_t>(rest * k / cuts), t.size);
      if (boundary > starts.back()) {
        starts.push_back(boundary);
      }
    }
    const auto pieceCount = static_cast<int32_t>(starts.size());
    pieces.resize(static_cast<size_t>(pieceCount) + 1);
    RunTasks(pieceCount, settings.threads, [&](int32_t k) {
      const int32_t begin = starts[static_cast<size_t>(k)];
      const int32_t stopAt = k + 1 < pieceCount ? starts[static_cast<size_t>(k) + 1] : kNoStop;
      // Room for the items its bytes should hold, as many again as the first items suggest and a quarter.
      const int64_t bytes = (k + 1 < pieceCount ? stopAt : from + rest) - begin;
      const auto expected =
          static_cast<int32_t>(std::min<double>(left, static_cast<double>(bytes) / bytesPerItem * 1.25 + 16));
      ListPiece& piece = pieces[static_cast<size_t>(k) + 1];
      try {
        ReadPiece(text, form, begin, stopAt, left, expected, piece);
      } catch (...) {
        piece = ListPiece{};  // no memory for its words: the parser reads them
      }
    });
    // Kept in order while each piece ended where the next began.
    size_t used = 1;
    for (; used < pieces.size(); ++used) {
      const ListPiece& piece = pieces[used];
      if (piece.items == 0 || taken + piece.items > most) {
        break;
      }
      taken += piece.items;
      if (!piece.chained) {
        ++used;
        break;
      }
    }
    pieces.resize(used);
  }
  return FinishListAhead(t, parser, pieces);
}

}  // namespace quelvar
