#include "text/text_tokens.h"

#include <cstring>

#include "lists/list_scan.h"
#include "parse_context.h"
#include "readers/reader_support.h"

namespace quelvar {
namespace {

constexpr CharacterSet kDelimiterSet(kDelimiters);
constexpr CharacterSet kNumberSet(kNumberCharacters);
constexpr CharacterSet kMarkSet(kMarks);
constexpr CharacterSet kFileSet(kFileCharacters);
// The extended reading ends words at a '#' too, which starts a comment, and not at a ':', which names hold
// ("sdef:arm", as Japanese exporters write them).
constexpr CharacterSet kExtendedDelimiterSet("{},; \r\n\t#");

// Bytes the extended reading takes inside comments and quoted strings.
bool IsTextByte(char c) {
  return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n';
}

bool IsWideByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

[[noreturn]] void RefuseByte(TextTokens& t, stXParser& parser, int32_t at) {
  FailAt(parser, SourcePosition{t.line, at - t.lineStart + 1},
         DescribeRefusedCharacter(static_cast<unsigned char>(t.text[at])) + t.encodingHint);
}

// Extended reading: a comment's or string's bytes from `pos` to `end` must be text bytes; returns whether any
// lies outside the format's character set.
bool CheckTextBytes(TextTokens& t, stXParser& parser, int32_t pos, int32_t end) {
  bool wide = false;
  for (int32_t at = pos; at < end; ++at) {
    const char c = t.text[at];
    if (!IsTextByte(c)) {
      RefuseByte(t, parser, at);
    }
    wide = wide || !kFileSet.Contains(c);
  }
  return wide;
}

const stXToken* EndOfInput(TextTokens& t, stXParser& parser, int32_t pos) {
  t.pos = pos;
  parser.atEnd = true;
  parser.endPosition = SourcePosition{t.line, pos - t.lineStart + 1};
  return nullptr;
}

// Counts a line end at text[at]: LF, CR LF (as one) or a lone CR. `at` is the index of the character.
void CountLineEnd(TextTokens& t, int32_t at) {
  if (EndsLine(t.text, at)) {
    ++t.line;
    t.lineStart = at + 1;
  }
}

const stXToken* Punctuation(TextTokens& t, stXParser& parser, TokenKind kind, SourcePosition position,
                            int32_t pos) {
  t.pos = pos;
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = nullptr;
  token.length = 0;
  token.quoted = false;
  token.position = position;
  token.exponentForm = false;
  return &token;
}

const stXToken* Text(TextTokens& t, stXParser& parser, TokenKind kind, SourcePosition position, int32_t pos,
                     int32_t length, bool quoted) {
  t.pos = pos;
  t.wordBuffer[length] = '\0';
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = t.wordBuffer;
  token.length = length;
  token.quoted = quoted;
  token.position = position;
  token.exponentForm = false;
  return &token;
}

// A word of the extended reading from `at`: it may hold every printable byte but the delimiters (a ':'
// included) and bytes from 0x80 up, and a '+' in a number. A '+' elsewhere in a word that starts as a number
// does is refused, as the slip it most likely is.
const stXToken* ExtendedWord(TextTokens& t, stXParser& parser, SourcePosition start, int32_t at) {
  const char* text = t.text;
  int32_t pos = at;
  int32_t length = 0;
  bool isNumber = true;
  bool wide = false;
  int32_t plusAt = -1;
  bool colon = false;
  while (!kExtendedDelimiterSet.Contains(text[pos]) && text[pos] != '\0') {
    const char c = text[pos];
    if (c == '+') {
      plusAt = plusAt < 0 ? pos : plusAt;
    }
    colon = colon || c == ':';
    if (IsWideByte(c) || (c != '+' && !kFileSet.Contains(c))) {
      if (!IsTextByte(c) || c == '\x7F') {
        RefuseByte(t, parser, pos);
      }
      wide = true;
    }
    if (length == kMaxTokenLength) {
      FailAt(parser, start,
             Phrase("a word may hold at most {} characters; this one is longer", kMaxTokenLength));
    }
    isNumber = isNumber && kNumberSet.Contains(c);
    t.wordBuffer[length++] = c;
    ++pos;
  }
  bool exponentForm = false;
  if (!isNumber && IsExponentFormNumber(t.wordBuffer, length)) {
    isNumber = true;
    exponentForm = true;
    NoteExtension(parser, Extension::NumberForms, start);
  } else if (plusAt >= 0 && (kNumberSet.Contains(text[at]) || text[at] == '+')) {
    FailAt(parser, SourcePosition{start.line, start.column + (plusAt - at)},
           "character '+' (0x2B) may stand only at the start of a number or of its exponent");
  }
  if (wide) {
    NoteExtension(parser, Extension::WideText, start);
  }
  if (colon) {
    NoteExtension(parser, Extension::ColonsInNames, start);
  }
  const stXToken* token = Text(t, parser, isNumber ? TOKEN_NUMBER : TOKEN_NAME, start, pos, length, false);
  parser.token.exponentForm = exponentForm;
  return token;
}

}  // namespace

// A number as exporters write it: an optional sign, digits with an optional fraction (or a fraction alone),
// and an optional exponent of 'e' or 'E', an optional sign and digits.
bool IsExponentFormNumber(const char* text, int32_t length) {
  int32_t i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  int32_t digits = 0;
  for (; i < length && IsDigit(text[i]); ++i) {
    ++digits;
  }
  if (i < length && text[i] == '.') {
    for (++i; i < length && IsDigit(text[i]); ++i) {
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    int32_t exponentDigits = 0;
    for (; i < length && IsDigit(text[i]); ++i) {
      ++exponentDigits;
    }
    if (exponentDigits == 0) {
      return false;
    }
  }
  return i == length;
}

namespace {

bool PeekTextNumberAndMark(const TextTokens& t, const stXParser& parser, char mark, NumberAndMark& ahead) {
  if (!t.lookAhead) {
    return false;  // the caller reads the two tokens one by one
  }
  // The text ends with a NUL (at `size`), which is neither white space nor a number character nor a mark, so
  // every scan below stops at it. In well-formed data the number follows its mark at once or after a line end
  // and an indent, and the next mark follows the number at once: those are looked at first.
  const char* text = t.text;
  int32_t line = t.line;
  int32_t lineStart = t.lineStart;
  int32_t start = t.pos;
  if (!kNumberSet.Contains(text[start])) {
    start = SkipWhiteSpace(text, start, line, lineStart);
    if (!kNumberSet.Contains(text[start])) {
      return false;
    }
  }
  int32_t end = start + 1;
  while (kNumberSet.Contains(text[end])) {
    ++end;
  }
  // A word goes on up to a delimiter: any other character would make it a name. In the extended reading a
  // ':' does not end a word either.
  if ((!kDelimiterSet.Contains(text[end]) && text[end] != '\0') || end - start > kMaxTokenLength ||
      (text[end] == ':' && parser.options.extended)) {
    return false;
  }
  ahead.number = text + start;
  ahead.length = end - start;
  ahead.numberPosition = SourcePosition{line, start - lineStart + 1};
  const int32_t at = kMarkSet.Contains(text[end]) ? end : SkipWhiteSpace(text, end, line, lineStart);
  const char found = text[at];
  if (mark != '\0' ? found != mark : !kMarkSet.Contains(found)) {
    return false;
  }
  ahead.mark = found;
  ahead.markPosition = SourcePosition{line, at - lineStart + 1};
  ahead.pos = at + 1;
  ahead.line = line;
  ahead.lineStart = lineStart;
  return true;
}

// Where the comment that reaches `pos` ends: at the line end or the NUL after the text.
int32_t CommentEnd(const char* text, int32_t pos) {
  while (text[pos] != '\r' && text[pos] != '\n' && text[pos] != '\0') {
    ++pos;
  }
  return pos;
}

// Skips a comment from `pos`, just after its '/' or '#' at `start`, to the end of its line. The extended
// reading checks its bytes and notes those outside the format's characters, and notes a '#' comment.
int32_t SkipComment(TextTokens& t, stXParser& parser, SourcePosition start, int32_t pos, bool hash) {
  const int32_t from = pos;
  pos = CommentEnd(t.text, pos);
  if (parser.options.extended && CheckTextBytes(t, parser, from, pos)) {
    NoteExtension(parser, Extension::WideText, start);
  }
  if (hash) {
    NoteExtension(parser, Extension::HashComments, start);
  }
  return pos;
}

char PeekTextMark(const TextTokens& t, const stXParser& parser) {
  const char* text = t.text;
  int32_t line = t.line;
  int32_t lineStart = t.lineStart;
  int32_t at = t.pos;
  for (;;) {
    at = SkipWhiteSpace(text, at, line, lineStart);
    const bool comment =
        (text[at] == '/' && text[at + 1] == '/') || (text[at] == '#' && parser.options.extended);
    if (!comment) {
      break;
    }
    at = CommentEnd(text, at);
  }
  return at < t.size ? text[at] : '\0';
}

void TakeTextNumberAndMark(TextTokens& t, stXParser& parser, const NumberAndMark& ahead) {
  t.line = ahead.line;
  t.lineStart = ahead.lineStart;
  Punctuation(t, parser, KindOfMark(ahead.mark), ahead.markPosition, ahead.pos);
}

const stXToken* NextTextToken(TextTokens& t, stXParser& parser) {
  const char* text = t.text;
  const int32_t size = t.size;
  int32_t pos = t.pos;
  while (pos < size) {
    const char c = text[pos];
    if (c == '\0') {
      break;
    }
    const SourcePosition start{t.line, pos - t.lineStart + 1};
    ++pos;
    switch (c) {
      case ' ':
      case '\t':
        continue;
      case '\n':
      case '\r':
        CountLineEnd(t, pos - 1);
        continue;
      case '{':
        return Punctuation(t, parser, TOKEN_OPEN_BRACE, start, pos);
      case '}':
        return Punctuation(t, parser, TOKEN_CLOSE_BRACE, start, pos);
      case ',':
        return Punctuation(t, parser, TOKEN_COMMA, start, pos);
      case ';':
        return Punctuation(t, parser, TOKEN_SEMICOLON, start, pos);
      case ':':
        return Punctuation(t, parser, TOKEN_COLON, start, pos);
      case '"': {
        // No escapes: the string ends at the next double quote, or runs to the end of the input.
        int32_t length = 0;
        bool wide = false;
        bool isLong = false;
        while (text[pos] != '"' && text[pos] != '\0') {
          if (parser.options.extended) {
            if (!IsTextByte(text[pos])) {
              RefuseByte(t, parser, pos);
            }
            wide = wide || !kFileSet.Contains(text[pos]);
          }
          if (length == kMaxTokenLength && !isLong) {
            if (!parser.options.extended) {
              // The extended reading reads a long string whole, unless it runs to the end of the text.
              const bool closed = std::memchr(text + pos, '"', static_cast<size_t>(size - pos)) != nullptr;
              FailAt(parser, start,
                     Phrase("a quoted string may hold at most {} characters; this one is longer (is its "
                            "closing '\"' missing?)",
                            kMaxTokenLength),
                     closed ? Refusal::ExtendedReads : Refusal::Plain);
            }
            // The extended reading keeps a string whole, however long (a texture's absolute path).
            t.longText.assign(t.wordBuffer, static_cast<size_t>(length));
            isLong = true;
            NoteExtension(parser, Extension::LiftedLimits, start);
          }
          if (isLong) {
            t.longText += text[pos];
          } else {
            t.wordBuffer[length] = text[pos];
          }
          ++length;
          CountLineEnd(t, pos);
          ++pos;
        }
        if (text[pos] == '"') {
          ++pos;
        }
        if (wide) {
          NoteExtension(parser, Extension::WideText, start);
        }
        if (isLong) {
          if (text[pos - 1] != '"') {
            // As the exact reading's limit would have: a long string that runs to the end is most likely one
            // whose closing quote is missing.
            FailAt(parser, start,
                   "this quoted string runs to the end of the file (is its closing '\"' missing?)");
          }
          const stXToken* token = Text(t, parser, TOKEN_NAME, start, pos, 0, true);
          parser.token.text = t.longText.c_str();
          parser.token.length = length;
          return token;
        }
        return Text(t, parser, TOKEN_NAME, start, pos, length, true);
      }
      case '/':
        if (text[pos] != '/') {
          FailAt(parser, start, "expected '//' to start a comment, found a single '/'");
        }
        pos = SkipComment(t, parser, start, pos, false);
        continue;
      case '#':
        if (!parser.options.extended) {
          RefuseByte(t, parser, pos - 1);  // the exact reading checked every character before: not reached
        }
        pos = SkipComment(t, parser, start, pos, true);
        continue;
      default: {
        if (parser.options.extended) {
          return ExtendedWord(t, parser, start, pos - 1);
        }
        // A word: a name, or a number when it is made only of number characters. The delimiter that ends it
        // is left for the next call.
        int32_t length = 0;
        bool isNumber = kNumberSet.Contains(c);
        t.wordBuffer[length++] = c;
        while (!kDelimiterSet.Contains(text[pos]) && text[pos] != '\0') {
          if (length == kMaxTokenLength) {
            FailAt(parser, start,
                   Phrase("a word may hold at most {} characters; this one is longer", kMaxTokenLength));
          }
          isNumber = isNumber && kNumberSet.Contains(text[pos]);
          t.wordBuffer[length++] = text[pos];
          ++pos;
        }
        return Text(t, parser, isNumber ? TOKEN_NUMBER : TOKEN_NAME, start, pos, length, false);
      }
    }
  }
  return EndOfInput(t, parser, pos);
}

}  // namespace

const stXToken* TextTokens::Next(stXParser& parser) {
  return NextTextToken(*this, parser);
}

char TextTokens::PeekMark(const stXParser& parser) const {
  return PeekTextMark(*this, parser);
}

bool TextTokens::PeekNumberAndMark(const stXParser& parser, char mark, NumberAndMark& ahead) const {
  return PeekTextNumberAndMark(*this, parser, mark, ahead);
}

void TextTokens::TakeNumberAndMark(stXParser& parser, const NumberAndMark& ahead) {
  TakeTextNumberAndMark(*this, parser, ahead);
}

TextTokens::TextTokens(const char* text_, int32_t size_, bool lookAhead_, std::string encodingHint_)
    : text(text_), size(size_), lookAhead(lookAhead_), encodingHint(std::move(encodingHint_)) {}

TextTokens::~TextTokens() = default;

bool TextTokens::TakeDecimal(stXParser& parser, TokenKind mark, const ListField& form, float& value) {
  NumberAndMark ahead;
  if (!PeekTextNumberAndMark(*this, parser, MarkOf(mark), ahead)) {
    return false;
  }
  const float number = ParseDecimal(ahead.number, static_cast<size_t>(ahead.length));
  if (!form.Accepts(number)) {
    return false;
  }
  TakeTextNumberAndMark(*this, parser, ahead);
  value = number;
  return true;
}

bool TextTokens::TakeInteger(stXParser& parser, TokenKind mark, const ListField& form, int32_t& value,
                             SourcePosition* numberPosition) {
  NumberAndMark ahead;
  if (!PeekTextNumberAndMark(*this, parser, MarkOf(mark), ahead)) {
    return false;
  }
  const int32_t number = ParseInteger(ahead.number, static_cast<size_t>(ahead.length));
  if (!form.Accepts(number)) {
    return false;
  }
  TakeTextNumberAndMark(*this, parser, ahead);
  value = number;
  if (numberPosition != nullptr) {
    *numberPosition = ahead.numberPosition;
  }
  return true;
}

bool TextTokens::TakeWrittenNumber(stXParser& parser, char mark, NumberAndMark& ahead) {
  if (!PeekNumberAndMark(parser, mark, ahead)) {
    return false;
  }
  TakeNumberAndMark(parser, ahead);
  return true;
}

bool TextTokens::ReadSeparator(stXParser& parser, TokenKind mark, bool between, const stXToken*& found) {
  return ReadWrittenSeparator(parser, mark, between, found);
}

void TextTokens::TakeDoubledSeparator(stXParser& parser) {
  TakeDoubledWrittenSeparator(parser);
}

bool TextTokens::SeparatorLeftOut(stXParser& parser) {
  return WrittenSeparatorLeftOut(parser);
}

const stXToken* TextTokens::OmittedSeparator(stXParser& /*parser*/) {
  return nullptr;  // a text writes its separators
}

int64_t TextTokens::BytesAhead(const stXParser& /*parser*/) const {
  return static_cast<int64_t>(size) - pos;
}

bool TextTokens::ColonAgainstWord(const stXParser& /*parser*/, const stXToken& colon) const {
  if (colon.position.line != line) {
    return false;
  }
  // The column counts from 1: the byte before the ':' is at column - 2 of the line.
  const int32_t before = lineStart + colon.position.column - 2;
  return before >= lineStart && !kDelimiterSet.Contains(text[before]);
}

void TextTokens::SkipNumberRun(stXParser& /*parser*/) {}  // a text's numbers are tokens of their own

int32_t TextTokens::ReadListAhead(stXParser& parser, const ListForm& form, int32_t count, int32_t most,
                                  std::vector<ListPiece>& pieces) {
  return ReadTextListAhead(*this, parser, form, count, most, pieces);
}

bool TextTokens::TakeMatrixAhead(stXParser& parser, float (&values)[16]) {
  return TakeTextMatrixAhead(*this, parser, values);
}

}  // namespace quelvar
