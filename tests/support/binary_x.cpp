/*
 * Makes binary .x data for tests and turns token streams back into readable lines. The writer
 * appends little-endian tokens to one string, and its calls chain, so the order of calls is the
 * order of bytes. The compressing functions cut such a string, or a generated one, into deflated
 * blocks behind a header, using the same writer for the size fields. The text converter runs a
 * small lexer with one token of lookahead and feeds the writer, gathering numbers into runs before
 * it writes them. The dump goes the other way, through the parser's own token reader.
 */
#include "support/binary_x.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "parser/number_conversion.h"

namespace quelvar::testing {

// The low byte goes first: 0x1234 is stored as 34 12. Shifting instead of copying memory gives the
// same bytes on any host.
BinaryXWriter& BinaryXWriter::U16(uint16_t value) {
  tokens_ += static_cast<char>(value & 0xff);
  tokens_ += static_cast<char>(value >> 8);
  return *this;
}

BinaryXWriter& BinaryXWriter::U32(uint32_t value) {
  U16(static_cast<uint16_t>(value & 0xffff));
  return U16(static_cast<uint16_t>(value >> 16));
}

BinaryXWriter& BinaryXWriter::Raw(std::string_view bytes) {
  tokens_ += bytes;
  return *this;
}

// The length counts bytes and no terminating zero follows the text, so a reader has to rely on the
// count.
BinaryXWriter& BinaryXWriter::Name(std::string_view text) {
  Token(BinaryTokenKind::Name).U32(static_cast<uint32_t>(text.size()));
  return Raw(text);
}

// The terminator is a token of its own after the text: "ab" takes 2 bytes of token, 4 of length, 2
// of text and 2 of terminator, 10 in all.
BinaryXWriter& BinaryXWriter::String(std::string_view text, BinaryTokenKind terminator) {
  Token(BinaryTokenKind::String).U32(static_cast<uint32_t>(text.size())).Raw(text);
  return Token(terminator);
}

BinaryXWriter& BinaryXWriter::Integer(uint32_t value) {
  return Token(BinaryTokenKind::Integer).U32(value);
}

// Seventeen characters let a string literal of 16 bytes be passed with its closing zero. The view
// is given its length so that zero bytes within the GUID are kept and the closing one is left out.
BinaryXWriter& BinaryXWriter::Guid(const char (&bytes)[17]) {
  return Token(BinaryTokenKind::Guid).Raw(std::string_view(bytes, 16));
}

// One token and one count cover the run; the values follow bare. An empty vector still writes the
// token, with count 0.
BinaryXWriter& BinaryXWriter::Integers(const std::vector<uint32_t>& values) {
  Token(BinaryTokenKind::IntegerList).U32(static_cast<uint32_t>(values.size()));
  for (const uint32_t value : values) {
    U32(value);
  }
  return *this;
}

BinaryXWriter& BinaryXWriter::Floats(const std::vector<double>& values) {
  Token(BinaryTokenKind::FloatList).U32(static_cast<uint32_t>(values.size()));
  for (const double value : values) {
    // Must agree with the float size in the header, which File takes from the same field. A size
    // other than 8 is written as 4 bytes, narrowing the value to float.
    if (floatSize_ == 8) {
      const uint64_t bits = std::bit_cast<uint64_t>(value);
      U32(static_cast<uint32_t>(bits));
      U32(static_cast<uint32_t>(bits >> 32));
    } else {
      U32(std::bit_cast<uint32_t>(static_cast<float>(value)));
    }
  }
  return *this;
}

// Always 16 characters when the format has four: 8 for the magic and version, 4 for the format, 4
// for the float size.
std::string BinaryHeader(const char* format, int floatSize) {
  return std::string("xof 0303") + format + (floatSize == 8 ? "0064" : "0032");
}

std::string BinaryXWriter::File() const {
  return BinaryHeader("bin ", floatSize_) + tokens_;
}

// Both sizes in the block's head have 16 bits, so the data must be shorter than 65536 bytes and
// deflate to fewer than 65534.
std::string MsZipBlock(std::string_view data, std::string_view dictionary) {
  z_stream z = {};
  // Negative window bits make zlib write raw deflate data, without its own header and checksum.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  if (!dictionary.empty()) {
    // Deflate can refer back 32 KB at most, so only the dictionary's tail matters: of 100000
    // bytes, those from 67232 on are used.
    const size_t size = std::min<size_t>(dictionary.size(), 32768);
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data() + dictionary.size() - size),
                         static_cast<uInt>(size));
  }
  // The bound is the most that deflate can need, so a single call with Z_FINISH can complete the
  // stream.
  std::string deflated(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  // zlib only reads the input, but its field is declared without const by default.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(deflated.data());
  z.avail_out = static_cast<uInt>(deflated.size());
  const int status = deflate(&z, Z_FINISH);
  deflated.resize(deflated.size() - z.avail_out);
  // Called before the status is checked, so that zlib's state is freed on the throwing path too.
  deflateEnd(&z);
  if (status != Z_STREAM_END) {
    throw std::runtime_error("deflate did not finish");
  }
  BinaryXWriter block;
  // The second size includes the two bytes of "CK": 100 bytes of deflate data are stored as 102.
  block.U16(static_cast<uint16_t>(data.size())).U16(static_cast<uint16_t>(deflated.size() + 2));
  return block.Raw("CK").Raw(deflated).tokens();
}

std::string CompressedFile(std::string_view tokens, int floatSize, size_t blockSize) {
  BinaryXWriter file;
  file.Raw(BinaryHeader("bzip", floatSize)).U32(static_cast<uint32_t>(tokens.size() + kBinaryHeaderSize));
  for (size_t start = 0; start < tokens.size(); start += blockSize) {
    // The dictionary is all the output so far, empty for the first block; MsZipBlock trims it.
    // With 70000 bytes of tokens and the default size, blocks start at 0, 32768 and 65536, the
    // last one 4464 bytes long.
    file.Raw(MsZipBlock(tokens.substr(start, blockSize), tokens.substr(0, start)));
  }
  return file.tokens();
}

std::string CompressedZeros(std::string_view head, uint64_t zeros, std::string_view tail, int floatSize) {
  constexpr uint64_t kBlock = 32768;
  const uint64_t total = head.size() + zeros + tail.size();
  // The stream's bytes [from, to), made from its three parts.
  const auto bytes = [&](uint64_t from, uint64_t to) {
    std::string out;
    out.reserve(static_cast<size_t>(to - from));
    // Each pass copies from the part that holds the current position, up to the part's end or the
    // range's, so a block that spans head, zeros and tail takes three passes.
    for (uint64_t at = from; at < to;) {
      if (at < head.size()) {
        const uint64_t end = std::min<uint64_t>(to, head.size());
        out.append(head.substr(static_cast<size_t>(at), static_cast<size_t>(end - at)));
        at = end;
      } else if (at < head.size() + zeros) {
        const uint64_t end = std::min<uint64_t>(to, head.size() + zeros);
        out.append(static_cast<size_t>(end - at), '\0');
        at = end;
      } else {
        const uint64_t end = std::min<uint64_t>(to, total);
        out.append(tail.substr(static_cast<size_t>(at - head.size() - zeros), static_cast<size_t>(end - at)));
        at = end;
      }
    }
    return out;
  };
  BinaryXWriter file;
  file.Raw(BinaryHeader("bzip", floatSize)).U32(static_cast<uint32_t>(total + kBinaryHeaderSize));
  std::string zeroBlock;  // a block of zeros after zeros
  for (uint64_t start = 0; start < total; start += kBlock) {
    const uint64_t end = std::min(total, start + kBlock);
    // Taking the smaller of the two keeps the unsigned subtraction from wrapping: block 0 has an
    // empty dictionary, the block at 65536 starts its dictionary at 32768.
    const uint64_t dictionaryStart = start - std::min(start, kBlock);
    // The dictionary has to lie in the zeros as well as the block, because it shapes the deflated
    // bytes. With a head of 16 bytes the block at 32768 still sees the head in its dictionary, so
    // the first that can qualify is the one at 65536.
    const bool allZeros =
        dictionaryStart >= head.size() && end <= head.size() + zeros && end - start == kBlock;
    // The second condition shuts out the first block, whose dictionary is empty even when there is
    // no head.
    if (allZeros && start - dictionaryStart == kBlock) {
      // Equal data with an equal dictionary deflates to equal bytes, so the first such block
      // serves for all later ones.
      if (zeroBlock.empty()) {
        zeroBlock = MsZipBlock(bytes(start, end), bytes(dictionaryStart, start));
      }
      file.Raw(zeroBlock);
    } else {
      file.Raw(MsZipBlock(bytes(start, end), bytes(dictionaryStart, start)));
    }
  }
  return file.tokens();
}

std::string DumpBinaryTokens(BinaryStream& stream, size_t maxListValues) {
  std::ostringstream out;
  BinaryTokenReader reader(stream);
  BinaryToken token;
  // Next returns false both at the end and on an error; the check after the loop tells them apart.
  // Tokens read before an error are still listed.
  while (reader.Next(token)) {
    out << token.offset << ' ' << BinaryTokenName(token.kind);
    switch (token.kind) {
      case BinaryTokenKind::Name:
      case BinaryTokenKind::String:
        out << ' ' << token.text;
        break;
      case BinaryTokenKind::Integer:
        out << ' ' << token.integer;
        break;
      case BinaryTokenKind::IntegerList:
      case BinaryTokenKind::FloatList: {
        out << ' ' << token.count << " [";
        // Integers take 4 bytes whatever the stream's float size is.
        const size_t size =
            token.kind == BinaryTokenKind::IntegerList ? 4 : static_cast<size_t>(stream.floatSize);
        for (size_t i = 0; i < token.count && i < maxListValues; ++i) {
          const char* at = reader.ListValue(token, static_cast<uint32_t>(i));
          // No value to be had: the listing stops here and the bracket is still closed.
          if (at == nullptr) {
            break;
          }
          uint64_t bits = 0;
          for (size_t b = 0; b < size; ++b) {
            // The cast to unsigned char comes first, since a negative char would be sign-extended
            // and set all the higher bits.
            bits |= static_cast<uint64_t>(static_cast<unsigned char>(at[b])) << (8 * b);
          }
          out << (i > 0 ? " " : "");
          if (token.kind == BinaryTokenKind::IntegerList) {
            out << bits;
          } else if (size == 4) {
            out << std::bit_cast<float>(static_cast<uint32_t>(bits));
          } else {
            out << std::bit_cast<double>(bits);
          }
        }
        // The dots tell that values were left out by the limit: 16 values with a limit of 8 show
        // eight and then the dots.
        out << (token.count > maxListValues ? " ...]" : "]");
        break;
      }
      default:
        break;
    }
    out << '\n';
  }
  if (reader.failed()) {
    out << reader.error().offset << " error: " << reader.error().message << '\n';
  }
  return out.str();
}

}  // namespace quelvar::testing

namespace quelvar::testing {
namespace {

// '#' is not in this set, so the lexer tests for it separately. Quotes and slashes are not either:
// "//" starts a comment only where a token could begin, and a//b is one word.
bool IsDelimiter(char c) {
  return c == '{' || c == '}' || c == ',' || c == ';' || c == ':' || c == ' ' || c == '\t' || c == '\r' ||
         c == '\n' || c == '\0';
}

// The kind defaults to End, so an empty token marks the end of the text. Quoted text is held
// without its quotes.
struct TextToken {
  enum Kind { Word, Quoted, Mark, End } kind = End;
  std::string text;
};

// The tokens of text as the text tokenizer cuts them, comments dropped.
class TextLexer {
 public:
  explicit TextLexer(std::string_view text) : text_(text) {}

  TextToken Next() {
    // Blanks and comments can alternate, so both are skipped over and over until a real token
    // begins or the text ends. A zero byte counts as the end.
    for (;;) {
      while (pos_ < text_.size() &&
             (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n')) {
        ++pos_;
      }
      if (pos_ >= text_.size() || text_[pos_] == '\0') {
        return {};
      }
      const bool comment = text_[pos_] == '#' || text_.substr(pos_, 2) == "//";
      if (!comment) {
        break;
      }
      while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') {
        ++pos_;
      }
    }
    const char c = text_[pos_];
    if (c == '{' || c == '}' || c == ',' || c == ';' || c == ':') {
      ++pos_;
      return {TextToken::Mark, std::string(1, c)};
    }
    if (c == '"') {
      // Without a closing quote the string runs to the end of the text. The position may then lie
      // one past the end, which the check at the top of Next accepts.
      const size_t end = std::min(text_.find('"', pos_ + 1), text_.size());
      TextToken token{TextToken::Quoted, std::string(text_.substr(pos_ + 1, end - pos_ - 1))};
      pos_ = end + 1;
      return token;
    }
    const size_t start = pos_;
    // Takes at least one character, as blanks, marks, quotes and '#' were handled above, so the
    // lexer moves forward with each token.
    while (pos_ < text_.size() && !IsDelimiter(text_[pos_]) && text_[pos_] != '#') {
      ++pos_;
    }
    return {TextToken::Word, std::string(text_.substr(start, pos_ - start))};
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool IsNumberWord(const std::string& word) {
  if (word.find_first_not_of("-0123456789.") == std::string::npos) {
    return true;
  }
  // The extended reading's exponent forms and leading '+'.
  const char* begin = word.c_str() + (word[0] == '+' ? 1 : 0);
  double value;
  // from_chars takes no leading '+', hence the adjusted start. A value out of range, such as
  // 1e999, still counts as a number; only an invalid form does not.
  const auto [end, error] = std::from_chars(begin, word.c_str() + word.size(), value);
  // Asking for a digit keeps out "inf" and "nan", which from_chars would accept, so they stay
  // names.
  return end == word.c_str() + word.size() && error != std::errc::invalid_argument &&
         word.find_first_of("0123456789") != std::string::npos;
}

// The match is exact and tells upper from lower case; None means that the word is no keyword.
// LPSTR and STRING share one token.
BinaryTokenKind TypeKeyword(const std::string& word) {
  static const std::pair<const char*, BinaryTokenKind> kKeywords[] = {
      {"WORD", BinaryTokenKind::Word},       {"DWORD", BinaryTokenKind::Dword},
      {"FLOAT", BinaryTokenKind::Float},     {"DOUBLE", BinaryTokenKind::Double},
      {"CHAR", BinaryTokenKind::Char},       {"UCHAR", BinaryTokenKind::Uchar},
      {"SWORD", BinaryTokenKind::Sword},     {"SDWORD", BinaryTokenKind::Sdword},
      {"VOID", BinaryTokenKind::Void},       {"LPSTR", BinaryTokenKind::Lpstr},
      {"STRING", BinaryTokenKind::Lpstr},    {"UNICODE", BinaryTokenKind::Unicode},
      {"CSTRING", BinaryTokenKind::Cstring}, {"array", BinaryTokenKind::Array},
  };
  for (const auto& [name, kind] : kKeywords) {
    if (word == name) {
      return kind;
    }
  }
  return BinaryTokenKind::None;
}

// A word of a template definition: a GUID, a type keyword, or a name with array brackets around its size.
void WriteDefinitionWord(BinaryXWriter& out, const std::string& word) {
  if (word.front() == '<') {
    char guid[17] = {};
    out.Guid(guid);
    return;
  }
  // Tested on the whole word before it is split, so a keyword with a bracket attached is not found
  // here.
  if (const BinaryTokenKind keyword = TypeKeyword(word); keyword != BinaryTokenKind::None) {
    out.Token(keyword);
    return;
  }
  size_t at = 0;
  while (at < word.size()) {
    // Cuts the word at its brackets: matrix[4][4] gives a name, then twice an open bracket, the
    // integer 4 and a close bracket. The pieces between "][" are empty and write nothing.
    const size_t bracket = word.find_first_of("[]", at);
    const std::string piece = word.substr(at, bracket - at);
    if (piece == "...") {
      out.Token(BinaryTokenKind::Dot).Token(BinaryTokenKind::Dot).Token(BinaryTokenKind::Dot);
    } else if (!piece.empty() && piece.find_first_not_of("0123456789") == std::string::npos) {
      out.Integer(static_cast<uint32_t>(std::stoul(piece)));
    } else if (!piece.empty()) {
      out.Name(piece);
    }
    if (bracket == std::string::npos) {
      break;
    }
    out.Token(word[bracket] == '[' ? BinaryTokenKind::OpenBracket : BinaryTokenKind::CloseBracket);
    at = bracket + 1;
  }
}

}  // namespace

std::string BinaryTokensOfText(std::string_view text, int floatSize) {
  BinaryXWriter out(floatSize);
  TextLexer lexer(text);
  for (int i = 0; i < 3; ++i) {
    lexer.Next();  // xof 0303txt 0032
  }
  std::vector<uint32_t> integers;
  std::vector<double> floats;
  // At most one of the two runs holds values, because a number of the other kind flushes first.
  // The order of the text is therefore kept.
  const auto flush = [&] {
    if (!integers.empty()) {
      out.Integers(integers);
      integers.clear();
    }
    if (!floats.empty()) {
      out.Floats(floats);
      floats.clear();
    }
  };
  int definitionDepth = 0;  // braces open inside a template definition
  // Set by "template" and held over the template's name until the next '{', which then opens a
  // definition instead of data.
  bool definitionNext = false;
  TextToken token = lexer.Next();
  while (token.kind != TextToken::End) {
    TextToken next = lexer.Next();
    if (token.kind == TextToken::Word && definitionDepth == 0 && IsNumberWord(token.text)) {
      // The length is checked before the conversion, so stoull cannot overflow. 4294967295 is
      // still an integer, while 4294967296 and -1 go to the floats.
      const bool whole = token.text.find_first_not_of("0123456789") == std::string::npos &&
                         token.text.size() <= 10 && std::stoull(token.text) <= 0xffffffffull;
      if (whole) {
        if (!floats.empty()) {
          flush();
        }
        integers.push_back(static_cast<uint32_t>(std::stoull(token.text)));
      } else {
        if (!integers.empty()) {
          flush();
        }
        // The view points into the token's text, so it has to be used before the token is replaced
        // below.
        const std::string_view number = std::string_view(token.text).substr(token.text[0] == '+' ? 1 : 0);
        floats.push_back(ParseDecimal(number.data(), number.size()));
      }
      token = std::move(next);
      continue;
    }
    const bool separator = token.kind == TextToken::Mark && token.text != "{" && token.text != "}";
    // Skipped before the flush, so separators do not break a run: "1;2;0.5;" gives an integer list
    // of 1 and 2, then a float list of 0.5.
    if (separator && definitionDepth == 0) {
      token = std::move(next);  // data carry no separators
      continue;
    }
    // Anything else ends the run, which has to be written before the token that follows it.
    flush();
    switch (token.kind) {
      case TextToken::Quoted:
        if (next.kind == TextToken::Mark && (next.text == ";" || next.text == ",")) {
          out.String(token.text, next.text == ";" ? BinaryTokenKind::Semicolon : BinaryTokenKind::Comma);
          // The separator went out as the string's terminator, so the lookahead moves past it;
          // inside a definition it would otherwise be written twice.
          next = lexer.Next();
        } else {
          out.String(token.text);
        }
        break;
      case TextToken::Mark:
        if (token.text == "{") {
          out.Token(BinaryTokenKind::OpenBrace);
          // Braces nested in a definition deepen it, while a brace of ordinary data leaves the
          // depth at 0.
          if (definitionNext || definitionDepth > 0) {
            ++definitionDepth;
          }
          definitionNext = false;
        } else if (token.text == "}") {
          out.Token(BinaryTokenKind::CloseBrace);
          // The closing brace of ordinary data must leave 0, not -1: numbers and separators are
          // treated as data only at depth 0.
          definitionDepth = std::max(0, definitionDepth - 1);
        } else {
          out.Token(token.text == ";" ? BinaryTokenKind::Semicolon : BinaryTokenKind::Comma);
        }
        break;
      case TextToken::Word:
        if (definitionDepth > 0) {
          WriteDefinitionWord(out, token.text);
        } else if (token.text == "template") {
          out.Token(BinaryTokenKind::Template);
          definitionNext = true;
        } else {
          out.Name(token.text);
        }
        break;
      case TextToken::End:
        break;
    }
    token = std::move(next);
  }
  // A text that ends in a number still has its last run waiting.
  flush();
  return out.tokens();
}

}  // namespace quelvar::testing
