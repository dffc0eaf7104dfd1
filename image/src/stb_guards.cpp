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
