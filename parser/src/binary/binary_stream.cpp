/*
 * Turns a binary .x file into a flat sequence of values in three layers. OpenBinaryStream checks
 * the 16-byte header and sets up either a view of the plain bytes or an inflater.
 * BinaryTokenReader then cuts the bytes into tokens, and BinaryCursor flattens integer and float
 * lists into single numbers, keeping one value read ahead. Compressed bytes pass through a moving
 * window, so the reader tracks the position from which bytes must be held, and the cursor renews
 * pointers when the window has moved. The first failure is kept and ends the reading.
 */
#include "parser/binary_stream.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>

#include "parser/mszip_stream.h"
#include "parser/number_conversion.h"

namespace quelvar {
namespace {

constexpr size_t kTokenNumberSize = 2;
constexpr size_t kCountSize = 4;
constexpr size_t kIntegerSize = 4;
constexpr size_t kGuidSize = 16;
// A name or string is quoted in messages up to this many bytes.
constexpr size_t kQuotedLength = 40;

// Low byte first, whatever the machine's own order: 0x34 0x12 gives 0x1234. The casts to unsigned
// char keep bytes from 0x80 up from being extended with sign bits.
uint16_t LoadU16(const char* bytes) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1])
                                                                          << 8);
}

// The upper half is widened before the shift, because a 16-bit value is promoted to a signed int,
// which 0xffff << 16 would overflow.
uint32_t LoadU32(const char* bytes) {
  return static_cast<uint32_t>(LoadU16(bytes)) | static_cast<uint32_t>(LoadU16(bytes + 2)) << 16;
}

// The upper half must be 64 bits wide before the shift: shifting a 32-bit value by 32 is
// undefined.
uint64_t LoadU64(const char* bytes) {
  return static_cast<uint64_t>(LoadU32(bytes)) | static_cast<uint64_t>(LoadU32(bytes + 4)) << 32;
}

// Bytes of a name, a string or a header field in a message: printable ASCII as it is, other bytes as \xNN,
// cut after kQuotedLength bytes.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < kQuotedLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped too, as \x5c, so that a "\x" in a message can be told from one in
    // the file.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  // The limit counts source bytes, not printed characters: 41 bytes show the first 40 and then
  // "...".
  if (bytes.size() > kQuotedLength) {
    text += "...";
  }
  return text;
}

std::string Plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// The null result is also the test for a known token number: BinaryTokenReader::Next refuses a
// number that has no name here, so a new kind needs its case in this switch.
const char* BinaryTokenName(BinaryTokenKind kind) {
  switch (kind) {
    case BinaryTokenKind::None:
      return nullptr;
    case BinaryTokenKind::Name:
      return "NAME";
    case BinaryTokenKind::String:
      return "STRING";
    case BinaryTokenKind::Integer:
      return "INTEGER";
    case BinaryTokenKind::Guid:
      return "GUID";
    case BinaryTokenKind::IntegerList:
      return "INTEGER_LIST";
    case BinaryTokenKind::FloatList:
      return "FLOAT_LIST";
    case BinaryTokenKind::OpenBrace:
      return "'{'";
    case BinaryTokenKind::CloseBrace:
      return "'}'";
    case BinaryTokenKind::OpenParenthesis:
      return "'('";
    case BinaryTokenKind::CloseParenthesis:
      return "')'";
    case BinaryTokenKind::OpenBracket:
      return "'['";
    case BinaryTokenKind::CloseBracket:
      return "']'";
    case BinaryTokenKind::OpenAngle:
      return "'<'";
    case BinaryTokenKind::CloseAngle:
      return "'>'";
    case BinaryTokenKind::Dot:
      return "'.'";
    case BinaryTokenKind::Comma:
      return "','";
    case BinaryTokenKind::Semicolon:
      return "';'";
    case BinaryTokenKind::Template:
      return "template";
    case BinaryTokenKind::Word:
      return "WORD";
    case BinaryTokenKind::Dword:
      return "DWORD";
    case BinaryTokenKind::Float:
      return "FLOAT";
    case BinaryTokenKind::Double:
      return "DOUBLE";
    case BinaryTokenKind::Char:
      return "CHAR";
    case BinaryTokenKind::Uchar:
      return "UCHAR";
    case BinaryTokenKind::Sword:
      return "SWORD";
    case BinaryTokenKind::Sdword:
      return "SDWORD";
    case BinaryTokenKind::Void:
      return "VOID";
    case BinaryTokenKind::Lpstr:
      return "LPSTR";
    case BinaryTokenKind::Unicode:
      return "UNICODE";
    case BinaryTokenKind::Cstring:
      return "CSTRING";
    case BinaryTokenKind::Array:
      return "ARRAY";
  }
  return nullptr;
}

// Looks at the format field alone, in bytes 8 to 11. The "xof " mark and the float size are left
// to OpenBinaryStream, so a true result does not mean that the stream will open.
bool IsBinaryHeader(std::string_view file) {
  if (file.size() < 12) {
    return false;
  }
  const std::string_view format = file.substr(8, 4);
  return format == "bin " || format == "bzip";
}

BinaryStream::BinaryStream() = default;
BinaryStream::~BinaryStream() = default;

// For an uncompressed file the stream keeps a view and no copy, so the file's bytes must outlive
// it. On failure the error holds a byte offset and a message.
bool OpenBinaryStream(std::string_view file, BinaryStream& stream, BinaryError& error, uint64_t maxInflated) {
  // Cleared first, so a stream that was open before does not keep its old contents when this call
  // fails.
  stream.tokens = {};
  stream.inflated.reset();
  stream.size = 0;
  const auto fail = [&error](uint64_t offset, std::string message) {
    error.offset = offset;
    error.message = std::move(message);
    return false;
  };
  // Tested before the fields are cut out, so the substr calls below stay inside the file.
  if (file.size() < kBinaryHeaderSize) {
    return fail(file.size(),
                "the file ends inside its 16-byte header, after " + Plural(file.size(), "byte", "bytes"));
  }
  if (file.substr(0, 4) != "xof ") {
    return fail(0, "the file starts with '" + Printable(file.substr(0, 4)) + "', not with 'xof '");
  }
  const std::string_view format = file.substr(8, 4);
  if (format != "bin " && format != "bzip") {
    return fail(8, "the header's format is '" + Printable(format) + "', not 'bin ' or 'bzip'");
  }
  const std::string_view floatSize = file.substr(12, 4);
  // The field gives the size in bits as four digits, while floatSize is in bytes: "0064" becomes
  // 8.
  if (floatSize == "0032") {
    stream.floatSize = 4;
  } else if (floatSize == "0064") {
    stream.floatSize = 8;
  } else {
    return fail(12, "the header's float size is '" + Printable(floatSize) + "', not '0032' or '0064'");
  }
  stream.compressed = format == "bzip";
  if (!stream.compressed) {
    stream.tokens = file.substr(kBinaryHeaderSize);
    stream.size = stream.tokens.size();
    return true;
  }
  // Held locally until Open succeeds, so a failure leaves stream.inflated null; Open fills in the
  // error itself. The stream's tokens view stays empty for a compressed file.
  auto inflated = std::make_unique<MsZipStream>();
  if (!inflated->Open(file.substr(kBinaryHeaderSize), maxInflated, error)) {
    return false;
  }
  // The size is read before the move below, which leaves the local pointer null.
  stream.size = inflated->size();
  stream.inflated = std::move(inflated);
  return true;
}

// The reader copies raw pointers out of the stream, so the stream must outlive it and must not be
// reopened meanwhile. For a compressed stream data_ is null and the bytes come through inflated_.
BinaryTokenReader::BinaryTokenReader(BinaryStream& stream)
    : data_(stream.tokens.data()),
      inflated_(stream.inflated.get()),
      size_(stream.size),
      floatSize_(stream.floatSize) {}

// Sets the lasting failed_ state, which makes later calls of Next return false at once. The result
// is false so that callers can return it directly.
bool BinaryTokenReader::Fail(uint64_t offset, std::string message) {
  failed_ = true;
  error_.offset = offset;
  error_.message = std::move(message);
  return false;
}

// Takes over the inflater's error as the reader's own; inflated_ must not be null here.
void BinaryTokenReader::FailFetch() {
  Fail(inflated_->error().offset, inflated_->error().message);
}

// Returns the address of element `index`, or null if the fetch fails. `available` goes in as the
// number wanted and comes out as the number readable at that address. The index must be below the
// list's count, or the subtraction would wrap. An uncompressed list can be given whole; a
// compressed one of 20000 comes as 8192, 8192 and 3616.
const char* BinaryTokenReader::ListValues(const BinaryToken& list, uint32_t index, uint32_t& available) {
  const uint64_t size =
      list.kind == BinaryTokenKind::IntegerList ? kIntegerSize : static_cast<uint64_t>(floatSize_);
  const uint64_t at = list.dataPos + index * size;
  available = std::min(available, list.count - index);
  if (inflated_ == nullptr) {
    return data_ + at;
  }
  // Elements before `index` have been given out and may go. At index 0 nothing is released,
  // because the value before the list may be a name whose bytes the cursor has still to hand over.
  if (index > 0) {
    inflated_->Release(at);
  }
  // A compressed list is fetched a block's worth at a time, so that the window holds no more of it.
  constexpr uint32_t kValuesAtOnce = 8192;
  available = std::min(available, kValuesAtOnce);
  return Bytes(at, static_cast<size_t>(available * size));
}

// The 32-bit length, count or value after a token number; `what` names the token and `field` the value in
// the message.
bool BinaryTokenReader::ReadU32(uint64_t tokenOffset, const char* what, const char* field, uint32_t& value) {
  // Position moves on only after a successful read. The error carries the offset of the token's
  // start, not the place where the bytes ran out.
  if (bytesLeft() < kCountSize) {
    return Fail(tokenOffset,
                std::string("the file ends before the ") + field + " of this " + what + " token");
  }
  const char* bytes = Bytes(pos_, kCountSize);
  if (bytes == nullptr) {
    return false;
  }
  value = LoadU32(bytes);
  pos_ += kCountSize;
  return true;
}

// Reads the token at pos_ and leaves pos_ at the next one. A false result means either the end or
// a failure, and failed() tells which. Bytes that the token points to are held until the following
// call.
bool BinaryTokenReader::Next(BinaryToken& token) {
  if (failed_) {
    return false;
  }
  if (inflated_ != nullptr) {
    // What the token before may still need stays; the window may drop everything before it.
    inflated_->Release(holdFrom_);
  }
  // The input may end only between tokens. A compressed stream must also pass the inflater's
  // Finish, so a fault found there is reported instead of a normal end.
  if (pos_ == size_) {
    if (inflated_ != nullptr && !inflated_->Finish()) {
      return Fail(inflated_->error().offset, inflated_->error().message);
    }
    return false;
  }
  token = BinaryToken();
  token.offset = offset();
  // By default the bytes are held from the token's start, which names, strings and GUIDs need
  // because they point into the window. The other kinds move this position forward below.
  holdFrom_ = pos_;
  if (bytesLeft() < kTokenNumberSize) {
    return Fail(token.offset, "the file ends inside a token number: 1 byte remains, a token number takes 2");
  }
  const char* numberBytes = Bytes(pos_, kTokenNumberSize);
  if (numberBytes == nullptr) {
    return false;
  }
  const uint16_t number = LoadU16(numberBytes);
  pos_ += kTokenNumberSize;
  token.kind = static_cast<BinaryTokenKind>(number);
  const char* name = BinaryTokenName(token.kind);
  // Number 0 is refused here as well, since None has no name. The kind is reset so that the caller
  // does not see a value outside the enumeration's names.
  if (name == nullptr) {
    token.kind = BinaryTokenKind::None;
    return Fail(token.offset, "unknown token number " + std::to_string(number) +
                                  "; a binary .x file knows 1 to 3, 5 to 7, 10 to 20, 31 and 40 to 52");
  }
  switch (token.kind) {
    case BinaryTokenKind::Name:
    case BinaryTokenKind::String: {
      uint32_t length;
      if (!ReadU32(token.offset, name, "length", length)) {
        return false;
      }
      // Compared before fetching, so a length larger than the rest of the file is not requested
      // from the window.
      if (length > bytesLeft()) {
        return Fail(token.offset, std::string(name) + " of " + Plural(length, "byte", "bytes") +
                                      ", but only " + Plural(bytesLeft(), "byte remains", "bytes remain") +
                                      " in the file");
      }
      const bool isString = token.kind == BinaryTokenKind::String;
      // A string's terminator is fetched with its text, so that one fetch holds both.
      const size_t fetched =
          length + (isString && bytesLeft() - length >= kTokenNumberSize ? kTokenNumberSize : 0);
      const char* bytes = Bytes(pos_, fetched);
      if (bytes == nullptr) {
        return false;
      }
      token.dataPos = pos_;
      token.text = std::string_view(bytes, length);
      pos_ += length;
      if (isString) {
        const std::string quoted = "STRING \"" + Printable(token.text) + "\"";
        // Equal sizes mean that fewer than two bytes follow the text. A 5-byte string with 7 bytes
        // left fetches 7; with 6 left it fetches 5 and fails here. Since pos_ has passed the text,
        // the offset reported is where the terminator should stand.
        if (fetched == length) {
          return Fail(offset(), "the file ends after " + quoted + ", before the ';' or ',' that ends it");
        }
        const uint16_t terminator = LoadU16(bytes + length);
        token.terminator = static_cast<BinaryTokenKind>(terminator);
        if (token.terminator != BinaryTokenKind::Semicolon && token.terminator != BinaryTokenKind::Comma) {
          const char* found = BinaryTokenName(token.terminator);
          return Fail(offset(), quoted + " is not ended by ';' or ',' but by " +
                                    (found != nullptr ? std::string(found)
                                                      : "token number " + std::to_string(terminator)));
        }
        // The terminator is part of the string token: it is stepped over and kept in
        // token.terminator, so it does not come again as a mark.
        pos_ += kTokenNumberSize;
      }
      return true;
    }
    case BinaryTokenKind::Integer:
      // The value is copied into the token, so nothing needs holding. This is set before ReadU32
      // moves pos_, hence the added 4 bytes.
      holdFrom_ = pos_ + kCountSize;
      return ReadU32(token.offset, name, "value", token.integer);
    case BinaryTokenKind::Guid: {
      if (bytesLeft() < kGuidSize) {
        return Fail(token.offset, "the file ends inside this GUID token: it takes 16 bytes, " +
                                      Plural(bytesLeft(), "byte remains", "bytes remain"));
      }
      const char* bytes = Bytes(pos_, kGuidSize);
      if (bytes == nullptr) {
        return false;
      }
      token.dataPos = pos_;
      token.data = bytes;
      pos_ += kGuidSize;
      return true;
    }
    case BinaryTokenKind::IntegerList:
    case BinaryTokenKind::FloatList: {
      if (!ReadU32(token.offset, name, "count", token.count)) {
        return false;
      }
      const bool integers = token.kind == BinaryTokenKind::IntegerList;
      const uint64_t size = integers ? kIntegerSize : static_cast<uint64_t>(floatSize_);
      // The product is computed in 64 bits, so even the largest 32-bit count times 8 cannot wrap
      // and slip past the test.
      if (token.count * size > bytesLeft()) {
        return Fail(token.offset, std::string(name) + " of " +
                                      Plural(token.count, integers ? "integer" : "float",
                                             integers ? "integers" : "floats") +
                                      " needs " + std::to_string(token.count * size) + " bytes, but only " +
                                      Plural(bytesLeft(), "byte remains", "bytes remain") + " in the file");
      }
      // The values are fetched one by one as they are read; the next token needs none of them.
      token.dataPos = pos_;
      // Steps over the values although none has been read; ListValues finds them later through
      // dataPos. From here on, the reader's bytesLeft no longer includes them.
      pos_ += token.count * size;
      holdFrom_ = pos_;
      return true;
    }
    default:
      holdFrom_ = pos_;
      return true;  // a mark or a keyword: the token number is all of it
  }
}

// Fills next_ at once, so the first value can be inspected before Take. It may already be End or
// Invalid.
BinaryCursor::BinaryCursor(BinaryStream& stream) : reader_(stream) {
  Advance();
}

// Hands out next_ and reads its successor. For a list of 3, the first element is loaded by Advance
// with listIndex_ at 1; two calls take the quick path and raise it to 3, and the third goes
// through Advance to the next token.
BinaryValue BinaryCursor::Take() {
  BinaryValue value = next_;
  // The commonest case first: the next value is the next element of the list being given, already fetched.
  if (valuesLeft_ > 0 && listIndex_ < list_.count) {
    const char* element = values_;
    const bool integers = list_.kind == BinaryTokenKind::IntegerList;
    const size_t size = integers ? kIntegerSize : static_cast<size_t>(floatSize());
    values_ += size;
    --valuesLeft_;
    // Kind and token stay as they are, since the next element belongs to the same list; just the
    // offset and the number change.
    next_.offset += size;
    if (integers) {
      next_.integer = LoadU32(element);
    } else {
      next_.decimal = size == 4 ? std::bit_cast<float>(LoadU32(element))
                                : RoundToFloat(std::bit_cast<double>(LoadU64(element)));
    }
    ++listIndex_;
    return value;
  }
  // End and Invalid stay in next_, so further calls return the same value without touching the
  // reader.
  if (value.kind != BinaryValueKind::End && value.kind != BinaryValueKind::Invalid) {
    // Saved first, because Advance overwrites nextDataPos_ with the position of the following
    // value.
    const uint64_t dataPos = nextDataPos_;
    const uint64_t moves = reader_.WindowMoves();
    Advance();
    // Reading the next value may have moved the window: the bytes of this one are still in it, elsewhere.
    if (reader_.WindowMoves() != moves) {
      if (value.kind == BinaryValueKind::Name || value.kind == BinaryValueKind::String) {
        value.text = std::string_view(reader_.Held(dataPos), value.text.size());
      } else if (value.kind == BinaryValueKind::Guid) {
        value.guid = reader_.Held(dataPos);
      }
    }
  }
  return value;
}

// Passes over a run of numbers, across neighbouring lists and single integers, and stops at the
// first value of another kind, including End and Invalid.
void BinaryCursor::SkipNumbers() {
  while (next_.kind == BinaryValueKind::Integer || next_.kind == BinaryValueKind::Float) {
    if (list_.kind != BinaryTokenKind::None) {
      listIndex_ = list_.count;  // the rest of the list is read past, not value by value
      valuesLeft_ = 0;
    }
    Advance();
  }
}

// The reader already stands behind the current list, so the elements not yet loaded are added
// back. The value in next_ counts as read: a list of 10 four-byte floats whose first element is in
// next_ adds 36.
size_t BinaryCursor::bytesLeft() const {
  size_t left = reader_.bytesLeft();
  if (list_.kind != BinaryTokenKind::None) {
    const size_t size =
        list_.kind == BinaryTokenKind::IntegerList ? kIntegerSize : static_cast<size_t>(floatSize());
    left += static_cast<size_t>(list_.count - listIndex_) * size;
  }
  return left;
}

// Loads next_ with the next value. While a list is open its elements are given one by one, and
// listIndex_ is the index after the element in next_.
void BinaryCursor::Advance() {
  next_ = BinaryValue();
  if (list_.kind != BinaryTokenKind::None && listIndex_ == list_.count) {
    list_ = BinaryToken();
  }
  while (list_.kind == BinaryTokenKind::None) {
    BinaryToken token;
    if (!reader_.Next(token)) {
      if (reader_.failed()) {
        next_.kind = BinaryValueKind::Invalid;
        next_.offset = reader_.error().offset;
      } else {
        next_.kind = BinaryValueKind::End;
        next_.offset = reader_.offset();
      }
      return;
    }
    next_.token = token.kind;
    next_.offset = token.offset;
    nextDataPos_ = token.dataPos;
    switch (token.kind) {
      case BinaryTokenKind::Name:
        next_.kind = BinaryValueKind::Name;
        next_.text = token.text;
        return;
      case BinaryTokenKind::String:
        next_.kind = BinaryValueKind::String;
        next_.text = token.text;
        return;
      case BinaryTokenKind::Integer:
        next_.kind = BinaryValueKind::Integer;
        next_.integer = token.integer;
        return;
      case BinaryTokenKind::Guid:
        next_.kind = BinaryValueKind::Guid;
        next_.guid = token.data;
        return;
      case BinaryTokenKind::IntegerList:
      case BinaryTokenKind::FloatList:
        // With list_ left closed, the loop simply reads the following token.
        if (token.count > 0) {  // an empty list holds no value to give
          list_ = token;
          listIndex_ = 0;
          valuesLeft_ = 0;
        }
        break;
      default:
        next_.kind = BinaryValueKind::Mark;
        return;
    }
  }

  // The next element of the list being flattened.
  const bool integers = list_.kind == BinaryTokenKind::IntegerList;
  const size_t size = integers ? kIntegerSize : static_cast<size_t>(floatSize());
  if (valuesLeft_ == 0) {
    // Asks for as many values as possible; ListValues lowers this to what can be read at the
    // returned address.
    valuesLeft_ = UINT32_MAX;
    values_ = reader_.ListValues(list_, listIndex_, valuesLeft_);
    if (values_ == nullptr) {
      // Closing the list keeps bytesLeft from counting values that could not be fetched.
      list_ = BinaryToken();
      valuesLeft_ = 0;
      next_.kind = BinaryValueKind::Invalid;
      next_.offset = reader_.error().offset;
      return;
    }
  }
  const char* element = values_;
  values_ += size;
  --valuesLeft_;
  next_.token = list_.kind;
  // The position is worked out from the start of the list token, past its 2-byte number and 4-byte
  // count. In a list at offset 16, four-byte element 2 is at 16 + 6 + 8 = 30.
  next_.offset = list_.offset + kTokenNumberSize + kCountSize + static_cast<uint64_t>(listIndex_) * size;
  if (integers) {
    next_.kind = BinaryValueKind::Integer;
    next_.integer = LoadU32(element);
  } else {
    next_.kind = BinaryValueKind::Float;
    next_.decimal = size == 4 ? std::bit_cast<float>(LoadU32(element))
                              : RoundToFloat(std::bit_cast<double>(LoadU64(element)));
  }
  ++listIndex_;
}

}  // namespace quelvar
