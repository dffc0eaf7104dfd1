#include "parser/tokenizer.h"

#include <cstring>

#include "binary_tokens.h"
#include "reader_support.h"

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

[[noreturn]] void RefuseByte(stXParser& parser, int32_t at) {
  FailAt(parser, SourcePosition{parser.line, at - parser.lineStart + 1},
         DescribeRefusedCharacter(static_cast<unsigned char>(parser.text[at])) + parser.encodingHint);
}

// Extended reading: a comment's or string's bytes from `pos` to `end` must be text bytes; returns whether any
// lies outside the format's character set.
bool CheckTextBytes(stXParser& parser, int32_t pos, int32_t end) {
  bool wide = false;
  for (int32_t at = pos; at < end; ++at) {
    const char c = parser.text[at];
    if (!IsTextByte(c)) {
      RefuseByte(parser, at);
    }
    wide = wide || !kFileSet.Contains(c);
  }
  return wide;
}

const stXToken* EndOfInput(stXParser& parser, int32_t pos) {
  parser.pos = pos;
  parser.atEnd = true;
  parser.endPosition = SourcePosition{parser.line, pos - parser.lineStart + 1};
  return nullptr;
}

// Counts a line end at text[at]: LF, CR LF (as one) or a lone CR. `at` is the index of the character.
void CountLineEnd(stXParser& parser, int32_t at) {
  if (EndsLine(parser.text, at)) {
    ++parser.line;
    parser.lineStart = at + 1;
  }
}

const stXToken* Punctuation(stXParser& parser, TokenKind kind, SourcePosition position, int32_t pos) {
  parser.pos = pos;
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = nullptr;
  token.length = 0;
  token.quoted = false;
  token.position = position;
  token.exponentForm = false;
  return &token;
}

const stXToken* Text(stXParser& parser, TokenKind kind, SourcePosition position, int32_t pos, int32_t length,
                     bool quoted) {
  parser.pos = pos;
  parser.wordBuffer[length] = '\0';
  stXToken& token = parser.token;
  token.kind = kind;
  token.text = parser.wordBuffer;
  token.length = length;
  token.quoted = quoted;
  token.position = position;
  token.exponentForm = false;
  return &token;
}

// A word of the extended reading from `at`: it may hold every printable byte but the delimiters (a ':'
// included) and bytes from 0x80 up, and a '+' in a number. A '+' elsewhere in a word that starts as a number
// does is refused, as the slip it most likely is.
const stXToken* ExtendedWord(stXParser& parser, SourcePosition start, int32_t at) {
  const char* text = parser.text;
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
        RefuseByte(parser, pos);
      }
      wide = true;
    }
    if (length == kMaxTokenLength) {
      FailAt(parser, start,
             Phrase("a word may hold at most {} characters; this one is longer", kMaxTokenLength));
    }
    isNumber = isNumber && kNumberSet.Contains(c);
    parser.wordBuffer[length++] = c;
    ++pos;
  }
  bool exponentForm = false;
  if (!isNumber && IsExponentFormNumber(parser.wordBuffer, length)) {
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
  const stXToken* token = Text(parser, isNumber ? TOKEN_NUMBER : TOKEN_NAME, start, pos, length, false);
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

bool PeekNumberAndMark(const stXParser& parser, char mark, NumberAndMark& ahead) {
  if (parser.binary != nullptr || !parser.lookAhead) {
    // A binary stream has no text to look ahead in (its fast paths are in reader_support.h); without the
    // look-ahead the caller reads the two tokens one by one.
    return false;
  }
  // The text ends with a NUL (at `size`), which is neither white space nor a number character nor a mark, so
  // every scan below stops at it. In well-formed data the number follows its mark at once or after a line end
  // and an indent, and the next mark follows the number at once: those are looked at first.
  const char* text = parser.text;
  int32_t line = parser.line;
  int32_t lineStart = parser.lineStart;
  int32_t start = parser.pos;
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

namespace {

// Where the comment that reaches `pos` ends: at the line end or the NUL after the text.
int32_t CommentEnd(const char* text, int32_t pos) {
  while (text[pos] != '\r' && text[pos] != '\n' && text[pos] != '\0') {
    ++pos;
  }
  return pos;
}

// Skips a comment from `pos`, just after its '/' or '#' at `start`, to the end of its line. The extended
// reading checks its bytes and notes those outside the format's characters, and notes a '#' comment.
int32_t SkipComment(stXParser& parser, SourcePosition start, int32_t pos, bool hash) {
  const int32_t from = pos;
  pos = CommentEnd(parser.text, pos);
  if (parser.options.extended && CheckTextBytes(parser, from, pos)) {
    NoteExtension(parser, Extension::WideText, start);
  }
  if (hash) {
    NoteExtension(parser, Extension::HashComments, start);
  }
  return pos;
}

}  // namespace

char PeekMark(const stXParser& parser) {
  if (parser.binary != nullptr) {
    return PeekBinaryMark(parser);
  }
  const char* text = parser.text;
  int32_t line = parser.line;
  int32_t lineStart = parser.lineStart;
  int32_t at = parser.pos;
  for (;;) {
    at = SkipWhiteSpace(text, at, line, lineStart);
    const bool comment =
        (text[at] == '/' && text[at + 1] == '/') || (text[at] == '#' && parser.options.extended);
    if (!comment) {
      break;
    }
    at = CommentEnd(text, at);
  }
  return at < parser.size ? text[at] : '\0';
}

void TakeNumberAndMark(stXParser& parser, const NumberAndMark& ahead) {
  parser.line = ahead.line;
  parser.lineStart = ahead.lineStart;
  Punctuation(parser, KindOfMark(ahead.mark), ahead.markPosition, ahead.pos);
}

const stXToken* NextToken(stXParser& parser) {
  if (parser.binary != nullptr) {
    return NextBinaryToken(parser);
  }
  const char* text = parser.text;
  const int32_t size = parser.size;
  int32_t pos = parser.pos;
  while (pos < size) {
    const char c = text[pos];
    if (c == '\0') {
      break;
    }
    const SourcePosition start{parser.line, pos - parser.lineStart + 1};
    ++pos;
    switch (c) {
      case ' ':
      case '\t':
        continue;
      case '\n':
      case '\r':
        CountLineEnd(parser, pos - 1);
        continue;
      case '{':
        return Punctuation(parser, TOKEN_OPEN_BRACE, start, pos);
      case '}':
        return Punctuation(parser, TOKEN_CLOSE_BRACE, start, pos);
      case ',':
        return Punctuation(parser, TOKEN_COMMA, start, pos);
      case ';':
        return Punctuation(parser, TOKEN_SEMICOLON, start, pos);
      case ':':
        return Punctuation(parser, TOKEN_COLON, start, pos);
      case '"': {
        // No escapes: the string ends at the next double quote, or runs to the end of the input.
        int32_t length = 0;
        bool wide = false;
        bool isLong = false;
        while (text[pos] != '"' && text[pos] != '\0') {
          if (parser.options.extended) {
            if (!IsTextByte(text[pos])) {
              RefuseByte(parser, pos);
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
            parser.longText.assign(parser.wordBuffer, static_cast<size_t>(length));
            isLong = true;
            NoteExtension(parser, Extension::LiftedLimits, start);
          }
          if (isLong) {
            parser.longText += text[pos];
          } else {
            parser.wordBuffer[length] = text[pos];
          }
          ++length;
          CountLineEnd(parser, pos);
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
          const stXToken* token = Text(parser, TOKEN_NAME, start, pos, 0, true);
          parser.token.text = parser.longText.c_str();
          parser.token.length = length;
          return token;
        }
        return Text(parser, TOKEN_NAME, start, pos, length, true);
      }
      case '/':
        if (text[pos] != '/') {
          FailAt(parser, start, "expected '//' to start a comment, found a single '/'");
        }
        pos = SkipComment(parser, start, pos, false);
        continue;
      case '#':
        if (!parser.options.extended) {
          RefuseByte(parser, pos - 1);  // the exact reading checked every character before: not reached
        }
        pos = SkipComment(parser, start, pos, true);
        continue;
      default: {
        if (parser.options.extended) {
          return ExtendedWord(parser, start, pos - 1);
        }
        // A word: a name, or a number when it is made only of number characters. The delimiter that ends it
        // is left for the next call.
        int32_t length = 0;
        bool isNumber = kNumberSet.Contains(c);
        parser.wordBuffer[length++] = c;
        while (!kDelimiterSet.Contains(text[pos]) && text[pos] != '\0') {
          if (length == kMaxTokenLength) {
            FailAt(parser, start,
                   Phrase("a word may hold at most {} characters; this one is longer", kMaxTokenLength));
          }
          isNumber = isNumber && kNumberSet.Contains(text[pos]);
          parser.wordBuffer[length++] = text[pos];
          ++pos;
        }
        return Text(parser, isNumber ? TOKEN_NUMBER : TOKEN_NAME, start, pos, length, false);
      }
    }
  }
  return EndOfInput(parser, pos);
}

}  // namespace quelvar
