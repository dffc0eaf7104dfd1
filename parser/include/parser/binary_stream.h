// The token source of binary .x files: the header's `bin ` and `bzip` formats, the second inflated from its
// MSZip blocks as it is read. OpenBinaryStream checks the header and gives the token stream;
// BinaryTokenReader walks it one token at a time as the file writes it; BinaryCursor, on top of it, gives one
// value at a time, with the integer and float lists flattened into single numbers, which is what a template
// reader pulls.
//
// The stream holds tokens, each a little-endian 16-bit number, some followed by data:
//   1 NAME          a 32-bit length, then that many bytes
//   2 STRING        a 32-bit length, the bytes, then the token ';' (20) or ',' (19) that ends it
//   3 INTEGER       one 32-bit value
//   5 GUID          16 bytes
//   6 INTEGER_LIST  a 32-bit count, then that many 32-bit values
//   7 FLOAT_LIST    a 32-bit count, then that many floats of the header's size (4 or 8 bytes)
//   10 '{'  11 '}'  12 '('  13 ')'  14 '['  15 ']'  16 '<'  17 '>'  18 '.'  19 ','  20 ';'  31 template
//   40 WORD  41 DWORD  42 FLOAT  43 DOUBLE  44 CHAR  45 UCHAR  46 SWORD  47 SDWORD  48 VOID  49 LPSTR
//   50 UNICODE  51 CSTRING  52 ARRAY  (the type keywords of template definitions)
// A template instance is its keyword as a NAME, an optional object name as a NAME, '{', its data, its nested
// templates and '}'; a reference is '{' NAME '}'. The data carry no separators.
//
// How the real files write their templates in this form, and how the readers take its values, is told in
// docs/architecture.md ("The binary encoding").
//
// Failures: every check of the stream gives one BinaryError, a byte offset and a message in the words of the
// format. Offsets count bytes of the uncompressed file (the 16 header bytes, then the tokens), so a token
// of a compressed file has the offset it would have in the same file written uncompressed; an error of the
// compressed form itself (a block that does not inflate) gives the offset of its block in the compressed
// file. Nothing is allocated from a count before the count is checked against the bytes that remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/binary_error.h"
#include "parser/mszip_stream.h"
#include "parser/read_options.h"

namespace quelvar {

enum class BinaryTokenKind : uint16_t {
  None = 0,  // no token: the end of the stream, or a stream that failed its checks
  Name = 1,
  String = 2,
  Integer = 3,
  Guid = 5,
  IntegerList = 6,
  FloatList = 7,
  OpenBrace = 10,
  CloseBrace = 11,
  OpenParenthesis = 12,
  CloseParenthesis = 13,
  OpenBracket = 14,
  CloseBracket = 15,
  OpenAngle = 16,
  CloseAngle = 17,
  Dot = 18,
  Comma = 19,
  Semicolon = 20,
  Template = 31,
  Word = 40,
  Dword = 41,
  Float = 42,
  Double = 43,
  Char = 44,
  Uchar = 45,
  Sword = 46,
  Sdword = 47,
  Void = 48,
  Lpstr = 49,
  Unicode = 50,
  Cstring = 51,
  Array = 52,
};

// How a token is named in messages: "NAME", "FLOAT_LIST", "'{'", "template", "DWORD"; null for a number
// outside the table.
const char* BinaryTokenName(BinaryTokenKind kind);

// True when the header's bytes 8 to 11 name the binary or the compressed binary format, whatever else it
// holds; OpenBinaryStream then checks the rest.
bool IsBinaryHeader(std::string_view file);

// The token stream of one binary file: the bytes after the header of an uncompressed file, or the inflated
// blocks of a compressed one, which are inflated as they are read (mszip_stream.h), so a compressed stream
// is read once, by one reader or cursor. Not copyable.
struct BinaryStream {
  BinaryStream();
  ~BinaryStream();
  BinaryStream(const BinaryStream&) = delete;
  BinaryStream& operator=(const BinaryStream&) = delete;

  std::string_view tokens;                // an uncompressed file's token stream, in the file's bytes
  std::unique_ptr<MsZipStream> inflated;  // a compressed file's blocks; null otherwise
  uint64_t size = 0;                      // bytes of the token stream
  int floatSize = 4;                      // bytes of each float of a FLOAT_LIST: 4 (`0032`) or 8 (`0064`)
  bool compressed = false;
};

// Checks the header of `file` (`xof `, a version, `bin ` or `bzip`, `0032` or `0064`) and gives its token
// stream. The stream points into `file`, which must outlive it. A compressed file's framing is checked here
// (its declared size, which may not pass `maxInflated`, and its blocks' headers) and its deflate data as
// the stream is read. Returns false with `error` filled when the header or the framing fail their checks;
// the tokens themselves are checked as they are read.
bool OpenBinaryStream(std::string_view file, BinaryStream& stream, BinaryError& error,
                      uint64_t maxInflated = kDefaultMaxInflatedBytes);

// Inflates the MSZip data of a compressed file whole: `compressed` is what follows its 16-byte header, the
// declared size and then the blocks. Appends the token stream to `out`, which it empties first. The output
// is bounded by the declared size, and the declared size by what deflate can make of the compressed bytes.
// Offsets in `error` count bytes of the whole file. The loads read through MsZipStream instead, which holds
// a window of the stream; this is the plain way the tests and the fuzz target check it against.
bool InflateMsZip(std::string_view compressed, std::vector<char>& out, BinaryError& error);

// One token as the stream writes it.
struct BinaryToken {
  BinaryTokenKind kind = BinaryTokenKind::None;
  uint64_t offset = 0;    // of its token number, counted as BinaryError offsets are
  std::string_view text;  // NAME and STRING: the bytes, without terminator
  BinaryTokenKind terminator = BinaryTokenKind::None;  // STRING: ';' or ','
  uint32_t integer = 0;                                // INTEGER
  uint32_t count = 0;                                  // INTEGER_LIST and FLOAT_LIST: the number of values
  const char* data = nullptr;                          // GUID: its 16 bytes
  // Where in the token stream the bytes of the NAME, STRING or GUID begin, or the list's first value; a
  // list's values are fetched one at a time through the reader (ListValue).
  uint64_t dataPos = 0;
};

// Walks a stream token by token with every bound checked. After an error, Next gives false for good and
// error() says what failed. The text and GUID bytes of a token stay valid until the next token is read;
// a list's values are fetched afterwards with ListValue, in order.
class BinaryTokenReader {
 public:
  explicit BinaryTokenReader(BinaryStream& stream);

  // Reads the next token; false at the end of the stream or at an error (then failed() is true). At the end
  // of a compressed stream every block not yet inflated is checked.
  bool Next(BinaryToken& token);

  // The bytes of value `index` of a list token, or null when the block that holds them fails (then failed()
  // is true). Values are fetched in order; fetching one lets the window drop the values before it.
  const char* ListValue(const BinaryToken& list, uint32_t index) {
    uint32_t available = 1;
    return ListValues(list, index, available);
  }
  // The same for the values from `index` on, as many as lie together in what the stream holds now (all the
  // rest of an uncompressed file's list, a few thousand of a compressed one's), at most `available`, which
  // is set to how many were given. They stay valid until the next fetch.
  const char* ListValues(const BinaryToken& list, uint32_t index, uint32_t& available);
  // Bytes the stream holds at `pos` that the reader has not released: the text of the last token read.
  const char* Held(uint64_t pos) { return inflated_ == nullptr ? data_ + pos : inflated_->Fetch(pos, 0); }
  // Changes when the bytes held move in memory (a compressed stream's window is compacted or grown): the
  // pointers given before then must be asked for again with Held.
  uint64_t WindowMoves() const { return inflated_ == nullptr ? 0 : inflated_->moves(); }

  bool failed() const { return failed_; }
  const BinaryError& error() const { return error_; }
  // The offset of the next token, or of the end of the stream.
  uint64_t offset() const { return kBinaryHeaderSize + pos_; }
  // Bytes of the stream after the last token read: a count of values must fit in them.
  size_t bytesLeft() const { return static_cast<size_t>(size_ - pos_); }
  int floatSize() const { return floatSize_; }

 private:
  bool Fail(uint64_t offset, std::string message);
  bool ReadU32(uint64_t tokenOffset, const char* what, const char* field, uint32_t& value);
  // Bytes [pos, pos + count) of the stream, which the caller has checked lie inside it; null when a block on
  // the way fails to inflate.
  const char* Bytes(uint64_t pos, size_t count) {
    if (inflated_ == nullptr) {
      return data_ + pos;
    }
    const char* bytes = inflated_->Fetch(pos, count);
    if (bytes == nullptr) {
      FailFetch();
    }
    return bytes;
  }
  void FailFetch();

  const char* data_ = nullptr;       // an uncompressed stream's bytes
  MsZipStream* inflated_ = nullptr;  // or a compressed one's blocks
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  uint64_t holdFrom_ = 0;  // the first byte the last token read may still need
  int floatSize_ = 4;
  bool failed_ = false;
  BinaryError error_;
};

// What a reader pulls from a cursor: one value or mark at a time.
enum class BinaryValueKind {
  End,      // the stream has ended
  Invalid,  // the stream failed a check: the cursor's error() says where and why
  Name,     // a NAME: text
  String,   // a STRING: text, with its terminator checked
  Integer,  // one value of an INTEGER_LIST, or an INTEGER token: integer
  Float,    // one value of a FLOAT_LIST, rounded to float: decimal
  Guid,     // 16 bytes at guid
  Mark,     // a punctuation mark, `template` or a type keyword: token says which
};

struct BinaryValue {
  BinaryValueKind kind = BinaryValueKind::End;
  BinaryTokenKind token = BinaryTokenKind::None;  // the token the value comes from (the list, for an element)
  uint64_t offset = 0;                            // of the value itself: a list element's own offset
  std::string_view text;
  uint32_t integer = 0;
  float decimal = 0.0f;
  const char* guid = nullptr;
};

// Gives a stream one value at a time: the elements of a list one by one, each with its own offset, so a
// reader never sees where the exporter split its lists. Peek looks at the next value without taking it.
class BinaryCursor {
 public:
  explicit BinaryCursor(BinaryStream& stream);

  const BinaryValue& Peek() const { return next_; }
  // Takes the next value and gives it; at the end or after an error the same End or Invalid value each time.
  // The text or GUID of the value given stays valid until the next Take or SkipNumbers; that of Peek until
  // the next Take.
  BinaryValue Take();
  // Takes every number up to the next value that is not one (the rest of the list being read, and the lists
  // that follow it) without giving them: how a skipped template passes its data.
  void SkipNumbers();

  bool NextIsInteger() const { return next_.kind == BinaryValueKind::Integer; }
  bool NextIsFloat() const { return next_.kind == BinaryValueKind::Float; }
  bool NextIsMark(BinaryTokenKind mark) const {
    return next_.kind == BinaryValueKind::Mark && next_.token == mark;
  }

  const BinaryError& error() const { return reader_.error(); }
  // Bytes after the next value: what a count read from the stream is checked against before anything is
  // sized from it (a count of n floats needs at least n times the float size in what is left).
  size_t bytesLeft() const;
  int floatSize() const { return reader_.floatSize(); }

 private:
  void Advance();

  BinaryTokenReader reader_;
  BinaryToken list_;              // the list being flattened
  uint32_t listIndex_ = 0;        // its next element
  const char* values_ = nullptr;  // the elements fetched and not yet given, from listIndex_ on
  uint32_t valuesLeft_ = 0;
  BinaryValue next_;
  uint64_t nextDataPos_ = 0;  // where the text or GUID of next_ lies in the stream
};

}  // namespace quelvar
