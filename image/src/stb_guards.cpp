// Each check follows the reading of the decoder step by step where that matters, so that it sees the same
// bytes as the decoder does: where the decoder reads past the end of the data it gets zeros, and so do the
// checks.
#include "stb_guards.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#define STBI_NO_STDIO
#include <stb_image.h>

#include "byte_reading.h"

namespace quelvar {

namespace {

// The byte at `at`, or 0 past the end of the data.
uint8_t ByteAt(const uint8_t* bytes, size_t size, size_t at) {
  return at < size ? bytes[at] : 0;
}

// ---- JPEG ----
//
// JPEG data is a sequence of markers, each 0xFF followed by a code byte (further 0xFF bytes before the code
// are fill). Most markers open a segment whose 16-bit big-endian length counts itself and the payload; SOI,
// EOI, TEM and the restart markers RST0 to RST7 stand alone. A scan header (SOS) is followed by entropy-coded
// data, in which a data byte 0xFF is written as 0xFF 0x00 and restart markers may appear; it ends at the next
// other marker. A Huffman table segment (DHT) holds tables one after the other, each a class-and-destination
// byte, sixteen counts of the codes of each length from 1 to 16 bits, and the codes.

constexpr uint8_t kMarkerStart = 0xFF;
constexpr uint8_t kTem = 0x01;
constexpr uint8_t kDht = 0xC4;
constexpr uint8_t kRst0 = 0xD0;
constexpr uint8_t kRst7 = 0xD7;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;

constexpr size_t kHuffmanCounts = 16;
constexpr int kMaxHuffmanCodes = 256;

bool StandsAlone(uint8_t code) {
  return code == kTem || code == kSoi || code == kEoi || (code >= kRst0 && code <= kRst7);
}

constexpr uint8_t kSofBaseline = 0xC0;
constexpr uint8_t kSofExtended = 0xC1;
constexpr uint8_t kSofProgressive = 0xC2;

constexpr int kDcClass = 0;
constexpr int kAcClass = 1;
constexpr int kTableIds = 4;

// Which Huffman tables the segments so far have defined, by class (DC, AC) and identifier. The decoder does
// not clear its tables before it reads a file, so a scan that uses a table no segment defined decodes with
// whatever the memory held, and reads outside the table.
using DefinedTables = bool[2][kTableIds];

// The tables of a DHT segment whose payload of `payloadLength` bytes starts at `at`. The decoder reads tables
// while its count of the payload is above zero, without stopping at the end of the segment, so neither does
// this.
bool CheckHuffmanTables(const uint8_t* bytes, size_t size, size_t at, size_t payloadLength,
                        DefinedTables& defined, std::string& problem) {
  long long remaining = static_cast<long long>(payloadLength);
  while (remaining > 0) {
    const uint8_t classAndId = ByteAt(bytes, size, at);
    int codes = 0;
    for (size_t i = 0; i < kHuffmanCounts; ++i) {
      codes += ByteAt(bytes, size, at + 1 + i);
    }
    if (codes > kMaxHuffmanCodes) {
      problem = "a JPEG Huffman table declares " + std::to_string(codes) + " codes; at most " +
                std::to_string(kMaxHuffmanCodes) + " are possible";
      return false;
    }
    if ((classAndId >> 4) <= kAcClass && (classAndId & 15) < kTableIds) {
      defined[classAndId >> 4][classAndId & 15] = true;  // other values make the decoder refuse the segment
    }
    at += 1 + kHuffmanCounts + static_cast<size_t>(codes);
    remaining -= static_cast<long long>(1 + kHuffmanCounts) + codes;
  }
  return true;
}

// The scan header (SOS) whose length field is at `at`: each of its components names a DC and an AC table. A
// sequential scan decodes with both; a progressive scan of the DC coefficients with the DC table only on its
// first pass and with none on the refining passes; one of the AC coefficients with the AC table only.
bool CheckScanTables(const uint8_t* bytes, size_t size, size_t at, bool progressive,
                     const DefinedTables& defined, std::string& problem) {
  const int components = ByteAt(bytes, size, at + 2);
  const size_t selectionAt = at + 3 + 2 * static_cast<size_t>(components);
  const int spectralStart = ByteAt(bytes, size, selectionAt);
  const int approximationHigh = ByteAt(bytes, size, selectionAt + 2) >> 4;
  const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
  const bool usesAc = !progressive || spectralStart != 0;
  for (int i = 0; i < components; ++i) {
    const uint8_t tables = ByteAt(bytes, size, at + 4 + 2 * static_cast<size_t>(i));
    const int dc = tables >> 4;
    const int ac = tables & 15;
    const char* missing = nullptr;
    int id = 0;
    if (usesDc && dc < kTableIds && !defined[kDcClass][dc]) {
      missing = "DC";
      id = dc;
    } else if (usesAc && ac < kTableIds && !defined[kAcClass][ac]) {
      missing = "AC";
      id = ac;
    }
    if (missing != nullptr) {
      problem = "the JPEG scan at byte " + std::to_string(at - 2) + " uses " + missing + " Huffman table " +
                std::to_string(id) + ", which no table segment before it defines";
      return false;
    }
  }
  return true;  // identifiers above 3 make the decoder refuse the scan
}

// The position of the first marker after entropy-coded data starting at `at`, or `size` when there is none.
size_t SkipEntropyCodedData(const uint8_t* bytes, size_t size, size_t at) {
  while (at + 1 < size) {
    if (bytes[at] != kMarkerStart) {
      ++at;
      continue;
    }
    const uint8_t next = bytes[at + 1];
    if (next == 0x00 || (next >= kRst0 && next <= kRst7)) {
      at += 2;
    } else if (next == kMarkerStart) {
      ++at;  // fill before a marker
    } else {
      return at;
    }
  }
  return size;
}

// ---- PNG ----
//
// After the 8-byte signature a PNG is a sequence of chunks: a 32-bit big-endian length, a four-letter type,
// that many bytes of data and a 32-bit checksum. The decoder reads them in order until IEND.

constexpr size_t kPngSignatureSize = 8;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kChunkChecksumSize = 4;

// ---- Radiance HDR ----
//
// A Radiance HDR file starts with text lines: the signature, variables, an empty line, then the resolution
// line. Scanlines of a width from 8 to 32767 may be run-length encoded: the bytes 2, 2 and the width in 16
// bits big-endian, then each of the four RGBE components of the row in runs. A count above 128 repeats the
// next byte count - 128 times; a count from 1 to 128 is followed by that many literal bytes. A scanline that
// does not start that way makes the decoder read the rest of the image as flat RGBE pixels.

constexpr int kMinEncodedWidth = 8;
constexpr int kMaxEncodedWidth = 32767;
constexpr int kRepeatCount = 128;

constexpr size_t kHdrTokenLength = 1023;

// One header line as the decoder reads it, from `at`: bytes up to a '\n', keeping at most 1023 of them and
// passing over the rest of a longer line. Like the decoder it stops without keeping a byte once that byte is
// the last of the data. `token` receives the bytes kept up to the first NUL, which ends the decoder's string.
// Returns the position after the line.
size_t ReadHdrToken(const uint8_t* bytes, size_t size, size_t at, std::string& token) {
  token.clear();
  bool nulSeen = false;
  size_t kept = 0;
  uint8_t c = ByteAt(bytes, size, at++);
  while (at < size && c != '\n') {
    nulSeen = nulSeen || c == 0;
    if (!nulSeen) {
      token += static_cast<char>(c);
    }
    if (++kept == kHdrTokenLength) {
      while (at < size && bytes[at++] != '\n') {
      }
      break;
    }
    c = ByteAt(bytes, size, at++);
  }
  return std::min(at, size);
}

}  // namespace

bool CheckJpegHuffmanTables(const uint8_t* bytes, size_t size, std::string& problem) {
  // Decoders take fill bytes before the SOI marker too.
  size_t at = 0;
  if (size == 0 || bytes[0] != kMarkerStart) {
    return true;
  }
  while (at < size && bytes[at] == kMarkerStart) {
    ++at;
  }
  if (at == size || bytes[at] != kSoi) {
    return true;  // not JPEG data
  }
  ++at;
  DefinedTables defined = {};
  bool progressive = false;
  while (at + 1 < size) {
    // Between segments a decoder passes over stray bytes and fill until it finds a marker.
    if (bytes[at] != kMarkerStart || bytes[at + 1] == kMarkerStart) {
      ++at;
      continue;
    }
    const uint8_t code = bytes[at + 1];
    at += 2;
    if (code == kEoi) {
      return true;
    }
    if (StandsAlone(code)) {
      continue;
    }
    const size_t length = size_t{ByteAt(bytes, size, at)} << 8 | ByteAt(bytes, size, at + 1);
    if (length < 2) {
      return true;  // the decoder refuses the segment
    }
    if (code == kSofBaseline || code == kSofExtended || code == kSofProgressive) {
      progressive = code == kSofProgressive;
    }
    if (code == kDht && !CheckHuffmanTables(bytes, size, at + 2, length - 2, defined, problem)) {
      return false;
    }
    if (code == kSos && !CheckScanTables(bytes, size, at, progressive, defined, problem)) {
      return false;
    }
    if (length >= size - at) {
      return true;  // the segment reaches the end of the data
    }
    at += length;
    if (code == kSos) {
      at = SkipEntropyCodedData(bytes, size, at);
    }
  }
  return true;
}

bool CheckPngDataChunks(const uint8_t* bytes, size_t size, std::string& problem) {
  if (!StartsWith(bytes, size, "\x89PNG\r\n\x1a\n")) {
    return true;
  }
  size_t at = kPngSignatureSize;
  while (size - at >= kChunkHeaderSize) {
    const uint32_t length = ReadBigEndian32(bytes + at);
    const std::string_view type(reinterpret_cast<const char*>(bytes + at + 4), 4);
    const size_t chunkStart = at;
    at += kChunkHeaderSize;
    if (type == "IEND") {
      return true;
    }
    if (length > size - at) {
      if (type == "IDAT") {
        problem = "the PNG image data chunk at byte " + std::to_string(chunkStart) + " declares " +
                  std::to_string(length) + " bytes, but the data ends " + std::to_string(size - at) +
                  " bytes later";
        return false;
      }
      return true;  // the decoder refuses the cut chunk by itself
    }
    at += length;
    at += std::min(kChunkChecksumSize, size - at);
  }
  return true;
}

bool CheckHdrScanlines(const uint8_t* bytes, size_t size, int width, int height, std::string& problem) {
  // The signature line, the variable lines up to an empty one (or one starting with a NUL), and the
  // resolution line; the pixel data follows.
  std::string token;
  size_t at = ReadHdrToken(bytes, size, 0, token);
  if (token != "#?RADIANCE" && token != "#?RGBE") {
    return true;
  }
  if (width < kMinEncodedWidth || width > kMaxEncodedWidth) {
    return true;  // flat pixels only
  }
  do {
    at = ReadHdrToken(bytes, size, at, token);
  } while (!token.empty());
  at = ReadHdrToken(bytes, size, at, token);
  auto next = [&] { return ByteAt(bytes, size, at++); };
  for (int row = 0; row < height; ++row) {
    const int first = next();
    const int second = next();
    const int lengthHigh = next();
    if (first != 2 || second != 2 || (lengthHigh & 0x80) != 0) {
      return true;  // flat pixels from here on
    }
    if ((lengthHigh << 8 | next()) != width) {
      return true;  // the decoder refuses the scanline
    }
    for (int component = 0; component < 4; ++component) {
      for (int filled = 0; filled < width;) {
        int count = next();
        // A zero count inside the data is passed over, but at the end of the data the decoder reads zero
        // counts forever.
        if (count == 0 && at > size) {
          problem = "the HDR data ends inside scanline " + std::to_string(row + 1) + " of " +
                    std::to_string(height);
          return false;
        }
        const bool repeats = count > kRepeatCount;
        count -= repeats ? kRepeatCount : 0;
        if (count > width - filled) {
          return true;  // the decoder refuses the run
        }
        at += repeats ? 1 : static_cast<size_t>(count);
        filled += count;
      }
    }
  }
  return true;
}

bool CheckPnmHeaderNumbers(const uint8_t* bytes, size_t size, std::string& problem) {
  if (!StartsWith(bytes, size, "P5") && !StartsWith(bytes, size, "P6")) {
    return true;
  }
  // The header reader's grammar: white space and '#' comments, then a run of digits, three times (width,
  // height, largest sample value).
  constexpr int kMaxDigits = 9;
  size_t at = 2;
  for (int field = 0; field < 3; ++field) {
    for (;;) {
      while (at < size && (bytes[at] == ' ' || (bytes[at] >= '\t' && bytes[at] <= '\r'))) {
        ++at;
      }
      if (at < size && bytes[at] == '#') {
        while (at < size && bytes[at] != '\n' && bytes[at] != '\r') {
          ++at;
        }
        continue;
      }
      break;
    }
    int digits = 0;
    while (at < size && bytes[at] >= '0' && bytes[at] <= '9') {
      ++digits;
      ++at;
    }
    if (digits > kMaxDigits) {
      problem = "a number in the PNM header has " + std::to_string(digits) + " digits; at most 9 are read";
      return false;
    }
    if (digits == 0) {
      return true;  // not a header stb reads further
    }
  }
  return true;
}

bool CheckPnmDepth(const uint8_t* bytes, size_t size, std::string& problem) {
  if (!StartsWith(bytes, size, "P5") && !StartsWith(bytes, size, "P6")) {
    return true;
  }
  if (stbi_is_16_bit_from_memory(bytes, static_cast<int>(size)) != 0) {
    problem = "PNM images of 16 bits per sample are not supported";
    return false;
  }
  return true;
}

}  // namespace quelvar
