#include "support/binary_x.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace quelvar::testing {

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

BinaryXWriter& BinaryXWriter::Name(std::string_view text) {
  Token(BinaryTokenKind::Name).U32(static_cast<uint32_t>(text.size()));
  return Raw(text);
}

BinaryXWriter& BinaryXWriter::String(std::string_view text, BinaryTokenKind terminator) {
  Token(BinaryTokenKind::String).U32(static_cast<uint32_t>(text.size())).Raw(text);
  return Token(terminator);
}

BinaryXWriter& BinaryXWriter::Integer(uint32_t value) {
  return Token(BinaryTokenKind::Integer).U32(value);
}

BinaryXWriter& BinaryXWriter::Guid(const char (&bytes)[17]) {
  return Token(BinaryTokenKind::Guid).Raw(std::string_view(bytes, 16));
}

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

std::string BinaryHeader(const char* format, int floatSize) {
  return std::string("xof 0303") + format + (floatSize == 8 ? "0064" : "0032");
}

std::string BinaryXWriter::File() const {
  return BinaryHeader("bin ", floatSize_) + tokens_;
}

std::string MsZipBlock(std::string_view data, std::string_view dictionary) {
  z_stream z = {};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  if (!dictionary.empty()) {
    const size_t size = std::min<size_t>(dictionary.size(), 32768);
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data() + dictionary.size() - size),
                         static_cast<uInt>(size));
  }
  std::string deflated(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(deflated.data());
  z.avail_out = static_cast<uInt>(deflated.size());
  const int status = deflate(&z, Z_FINISH);
  deflated.resize(deflated.size() - z.avail_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) {
    throw std::runtime_error("deflate did not finish");
  }
  BinaryXWriter block;
  block.U16(static_cast<uint16_t>(data.size())).U16(static_cast<uint16_t>(deflated.size() + 2));
  return block.Raw("CK").Raw(deflated).tokens();
}

std::string CompressedFile(std::string_view tokens, int floatSize, size_t blockSize) {
  BinaryXWriter file;
  file.Raw(BinaryHeader("bzip", floatSize)).U32(static_cast<uint32_t>(tokens.size() + kBinaryHeaderSize));
  for (size_t start = 0; start < tokens.size(); start += blockSize) {
    file.Raw(MsZipBlock(tokens.substr(start, blockSize), tokens.substr(0, start)));
  }
  return file.tokens();
}

std::string DumpBinaryTokens(const BinaryStream& stream, size_t maxListValues) {
  std::ostringstream out;
  BinaryTokenReader reader(stream);
  BinaryToken token;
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
        const size_t size =
            token.kind == BinaryTokenKind::IntegerList ? 4 : static_cast<size_t>(stream.floatSize);
        for (size_t i = 0; i < token.count && i < maxListValues; ++i) {
          const char* at = token.data + i * size;
          uint64_t bits = 0;
          for (size_t b = 0; b < size; ++b) {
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
