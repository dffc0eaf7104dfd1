// DDS layout: the magic "DDS ", a 124-byte header (with a 32-byte pixel format inside it) and then the pixel
// data, largest mip level first. All fields are little-endian 32-bit words. Block-compressed data is a grid
// of 4x4 pixel blocks, row by row; uncompressed data is rows of whole pixels, top row first, each row exactly
// width pixels long: pixels described by bit masks, or of 16-bit or float channels named by the number of
// their format in the FourCC field.
#include "dds_reader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "image_size.h"

namespace quelvar {
namespace {

constexpr size_t kMagicSize = 4;
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr size_t kDataOffset = kMagicSize + kHeaderSize;

// Header flag: the depth field is meaningful.
constexpr uint32_t kHeaderDepth = 0x800000;

// Pixel format flags.
constexpr uint32_t kPixelAlphaPixels = 0x1;  // the alpha mask is meaningful
constexpr uint32_t kPixelAlphaOnly = 0x2;
constexpr uint32_t kPixelFourCc = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;

// Second capability word.
constexpr uint32_t kCapsCubeMap = 0x200;
constexpr uint32_t kCapsVolume = 0x200000;

constexpr int kBlockSide = 4;

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint32_t FourCc(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

std::string FourCcText(uint32_t code) {
  std::string text;
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    printable = printable && c >= 0x20 && c < 0x7F;
    text += c;
  }
  if (printable) {
    return "'" + text + "'";
  }
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", code);
  return number;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

struct Header {
  uint32_t flags = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t depth = 0;
  uint32_t caps2 = 0;
  uint32_t pixelFlags = 0;
  uint32_t fourCc = 0;
  uint32_t bitCount = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
};

// Offsets are from the start of the file, magic included.
Header ReadHeader(const uint8_t* bytes) {
  Header header;
  header.flags = ReadU32(bytes + 8);
  header.height = ReadU32(bytes + 12);
  header.width = ReadU32(bytes + 16);
  header.depth = ReadU32(bytes + 24);
  header.pixelFlags = ReadU32(bytes + 80);
  header.fourCc = ReadU32(bytes + 84);
  header.bitCount = ReadU32(bytes + 88);
  header.redMask = ReadU32(bytes + 92);
  header.greenMask = ReadU32(bytes + 96);
  header.blueMask = ReadU32(bytes + 100);
  header.alphaMask = ReadU32(bytes + 104);
  header.caps2 = ReadU32(bytes + 112);
  return header;
}

// ---- Block compression ----

enum class BlockFormat { kDxt1, kDxt3, kDxt5 };

struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
};

// 5:6:5 to 8:8:8, repeating the top bits in the low ones so that 0 stays 0 and full stays 255.
Rgba Expand565(uint16_t colour) {
  const int r = (colour >> 11) & 0x1F;
  const int g = (colour >> 5) & 0x3F;
  const int b = colour & 0x1F;
  return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
          static_cast<uint8_t>(b << 3 | b >> 2), 255};
}

// weightA * a + weightB * b over their sum, rounded to nearest.
uint8_t Mix(int a, int weightA, int b, int weightB) {
  const int sum = weightA + weightB;
  return static_cast<uint8_t>((a * weightA + b * weightB + sum / 2) / sum);
}

Rgba MixColour(Rgba a, int weightA, Rgba b, int weightB) {
  return {Mix(a.r, weightA, b.r, weightB), Mix(a.g, weightA, b.g, weightB), Mix(a.b, weightA, b.b, weightB),
          255};
}

// The 8-byte colour block shared by all three formats: two 5:6:5 end colours, then sixteen 2-bit indices,
// pixel 0 (top left) in the lowest bits, row by row. Only DXT1 has the three-colour mode with transparent
// black, chosen by the first end colour being not greater than the second; DXT3 and DXT5 always interpolate
// four.
void DecodeColourBlock(const uint8_t* block, bool allowsTransparent, Rgba pixels[16]) {
  const uint16_t colour0 = ReadU16(block);
  const uint16_t colour1 = ReadU16(block + 2);
  Rgba palette[4];
  palette[0] = Expand565(colour0);
  palette[1] = Expand565(colour1);
  if (colour0 > colour1 || !allowsTransparent) {
    palette[2] = MixColour(palette[0], 2, palette[1], 1);
    palette[3] = MixColour(palette[0], 1, palette[1], 2);
  } else {
    palette[2] = MixColour(palette[0], 1, palette[1], 1);
    palette[3] = Rgba{0, 0, 0, 0};
  }
  const uint32_t indices = ReadU32(block + 4);
  for (int i = 0; i < 16; ++i) {
    pixels[i] = palette[(indices >> (2 * i)) & 3];
  }
}

uint64_t ReadU48(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 5; i >= 0; --i) {
    value = value << 8 | p[i];
  }
  return value;
}

// DXT3: sixteen explicit 4-bit alphas, pixel 0 in the low nibble of the first byte.
void DecodeExplicitAlpha(const uint8_t* block, Rgba pixels[16]) {
  for (int i = 0; i < 16; ++i) {
    const int nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
    pixels[i].a = static_cast<uint8_t>(nibble * 17);
  }
}

// DXT5: two end alphas and sixteen 3-bit indices. With the first end greater, six alphas lie evenly between
// them; otherwise four do, and the last two indices mean 0 and 255.
void DecodeInterpolatedAlpha(const uint8_t* block, Rgba pixels[16]) {
  const int alpha0 = block[0];
  const int alpha1 = block[1];
  uint8_t palette[8];
  palette[0] = static_cast<uint8_t>(alpha0);
  palette[1] = static_cast<uint8_t>(alpha1);
  if (alpha0 > alpha1) {
    for (int k = 1; k <= 6; ++k) {
      palette[k + 1] = Mix(alpha0, 7 - k, alpha1, k);
    }
  } else {
    for (int k = 1; k <= 4; ++k) {
      palette[k + 1] = Mix(alpha0, 5 - k, alpha1, k);
    }
    palette[6] = 0;
    palette[7] = 255;
  }
  const uint64_t indices = ReadU48(block + 2);
  for (int i = 0; i < 16; ++i) {
    pixels[i].a = palette[(indices >> (3 * i)) & 7];
  }
}

bool DecodeBlocks(BlockFormat format, int width, int height, const uint8_t* data, size_t dataSize, Image& out,
                  std::string& problem) {
  const size_t blockBytes = format == BlockFormat::kDxt1 ? 8 : 16;
  const size_t blocksAcross = (static_cast<size_t>(width) + kBlockSide - 1) / kBlockSide;
  const size_t blocksDown = (static_cast<size_t>(height) + kBlockSide - 1) / kBlockSide;
  const size_t blockCount = blocksAcross * blocksDown;
  if (dataSize / blockBytes < blockCount) {
    problem = "DDS data ends after " + std::to_string(dataSize / blockBytes) + " of " +
              std::to_string(blockCount) + " blocks";
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  Rgba pixels[16];
  for (size_t blockY = 0; blockY < blocksDown; ++blockY) {
    for (size_t blockX = 0; blockX < blocksAcross; ++blockX) {
      const uint8_t* block = data + (blockY * blocksAcross + blockX) * blockBytes;
      switch (format) {
        case BlockFormat::kDxt1:
          DecodeColourBlock(block, true, pixels);
          break;
        case BlockFormat::kDxt3:
          DecodeColourBlock(block + 8, false, pixels);
          DecodeExplicitAlpha(block, pixels);
          break;
        case BlockFormat::kDxt5:
          DecodeColourBlock(block + 8, false, pixels);
          DecodeInterpolatedAlpha(block, pixels);
          break;
      }
      // Blocks on the right and bottom edges may stick out of an image whose sides are not multiples of 4.
      const size_t rows = std::min<size_t>(kBlockSide, height - blockY * kBlockSide);
      const size_t columns = std::min<size_t>(kBlockSide, width - blockX * kBlockSide);
      for (size_t row = 0; row < rows; ++row) {
        for (size_t column = 0; column < columns; ++column) {
          const Rgba& pixel = pixels[row * kBlockSide + column];
          uint8_t* target =
              &out.rgba[((blockY * kBlockSide + row) * width + blockX * kBlockSide + column) * 4];
          target[0] = pixel.r;
          target[1] = pixel.g;
          target[2] = pixel.b;
          target[3] = pixel.a;
        }
      }
    }
  }
  return true;
}

// ---- Uncompressed pixels ----

// One channel of an uncompressed pixel, given by its bit mask; its value is scaled from the mask's range to
// 0..255. A zero mask means the channel is absent.
class Channel {
 public:
  explicit Channel(uint32_t mask)
      : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), range_(mask >> shift_) {}

  uint8_t From(uint32_t pixel, uint8_t absent) const {
    if (range_ == 0) {
      return absent;
    }
    const uint64_t value = (pixel & mask_) >> shift_;
    return static_cast<uint8_t>((value * 255 + range_ / 2) / range_);
  }

 private:
  uint32_t mask_;
  int shift_;
  uint32_t range_;
};

enum class PixelKind { kRgb, kLuminance, kAlphaOnly };

bool DecodeUncompressed(const Header& header, PixelKind kind, int width, int height, const uint8_t* data,
                        size_t dataSize, Image& out, std::string& problem) {
  const uint32_t bits = header.bitCount;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    problem = "unsupported DDS pixel size of " + std::to_string(bits) + " bits";
    return false;
  }
  const bool hasAlpha = kind == PixelKind::kAlphaOnly || (header.pixelFlags & kPixelAlphaPixels) != 0;
  const uint32_t alphaMask = hasAlpha ? header.alphaMask : 0;
  const uint32_t redMask = kind == PixelKind::kAlphaOnly ? 0 : header.redMask;
  const uint32_t greenMask = kind == PixelKind::kRgb ? header.greenMask : 0;
  const uint32_t blueMask = kind == PixelKind::kRgb ? header.blueMask : 0;
  const uint32_t allMasks = redMask | greenMask | blueMask | alphaMask;
  if (allMasks == 0) {
    problem = "the DDS pixel format has no channel bit masks";
    return false;
  }
  if (bits < 32 && (allMasks >> bits) != 0) {
    problem =
        "the DDS channel bit masks " + Hex(allMasks) + " do not fit a " + std::to_string(bits) + "-bit pixel";
    return false;
  }

  const size_t pixelBytes = bits / 8;
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  if (dataSize / rowBytes < static_cast<size_t>(height)) {
    problem = "DDS data ends after " + std::to_string(dataSize / rowBytes) + " of " + std::to_string(height) +
              " rows";
    return false;
  }

  const Channel red(redMask);
  const Channel green(greenMask);
  const Channel blue(blueMask);
  const Channel alpha(alphaMask);
  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.width = width;
  out.height = height;
  out.rgba.resize(pixelCount * 4);
  for (size_t i = 0; i < pixelCount; ++i) {
    const uint8_t* source = data + i * pixelBytes;
    uint32_t pixel = 0;
    for (size_t k = 0; k < pixelBytes; ++k) {
      pixel |= uint32_t{source[k]} << (8 * k);
    }
    uint8_t* target = &out.rgba[i * 4];
    target[0] = red.From(pixel, 0);
    target[1] = kind == PixelKind::kLuminance ? target[0] : green.From(pixel, 0);
    target[2] = kind == PixelKind::kLuminance ? target[0] : blue.From(pixel, 0);
    target[3] = alpha.From(pixel, 255);
  }
  return true;
}

// ---- Pixels of 16-bit and float channels ----

// The formats whose number a DDS writes in place of a FourCC: 16-bit unsigned normalised channels, and
// 16-bit and 32-bit float channels. Each is decoded to 8 bits a channel, its values clamped to 0 to 1 (a
// NaN to 0); a channel the format lacks reads as 1, as Direct3D 9 samples such a texture.
struct WideFormat {
  uint32_t code;
  int channels;      // R, then G, B, A, in that order in each pixel
  int channelBytes;  // 2 or 4
  bool isFloat;
};

constexpr WideFormat kWideFormats[] = {
    {36, 4, 2, false},  // A16B16G16R16
    {111, 1, 2, true},  // R16F
    {112, 2, 2, true},  // G16R16F
    {113, 4, 2, true},  // A16B16G16R16F
    {114, 1, 4, true},  // R32F
    {115, 2, 4, true},  // G32R32F
    {116, 4, 4, true},  // A32B32G32R32F
};

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
  const uint32_t exponent = (half >> 10) & 0x1F;
  const uint32_t mantissa = half & 0x3FF;
  if (exponent == 0) {
    const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;  // zero or subnormal
    return sign != 0 ? -magnitude : magnitude;
  }
  if (exponent == 31) {
    return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));  // an infinity or a NaN
  }
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

uint8_t ToByte(float value) {
  if (!(value > 0.0f)) {
    return 0;  // zero, below, or NaN
  }
  if (value >= 1.0f) {
    return 255;
  }
  return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

bool DecodeWide(const WideFormat& format, int width, int height, const uint8_t* data, size_t dataSize,
                Image& out, std::string& problem) {
  const size_t pixelBytes = static_cast<size_t>(format.channels) * static_cast<size_t>(format.channelBytes);
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  if (dataSize / rowBytes < static_cast<size_t>(height)) {
    problem = "DDS data ends after " + std::to_string(dataSize / rowBytes) + " of " + std::to_string(height) +
              " rows";
    return false;
  }
  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.width = width;
  out.height = height;
  out.rgba.resize(pixelCount * 4);
  for (size_t i = 0; i < pixelCount; ++i) {
    const uint8_t* source = data + i * pixelBytes;
    uint8_t* target = &out.rgba[i * 4];
    for (int c = 0; c < 4; ++c) {
      if (c >= format.channels) {
        target[c] = 255;
        continue;
      }
      const uint8_t* at = source + static_cast<size_t>(c) * static_cast<size_t>(format.channelBytes);
      if (format.channelBytes == 4) {
        target[c] = ToByte(std::bit_cast<float>(ReadU32(at)));
      } else if (format.isFloat) {
        target[c] = ToByte(HalfToFloat(ReadU16(at)));
      } else {
        target[c] = static_cast<uint8_t>((uint32_t{ReadU16(at)} * 255 + 32767) / 65535);
      }
    }
  }
  return true;
}

}  // namespace

bool IsDds(const uint8_t* bytes, size_t size) {
  return size >= kMagicSize && std::memcmp(bytes, "DDS ", kMagicSize) == 0;
}

bool DecodeDds(const uint8_t* bytes, size_t size, Image& out, std::string& problem) {
  out = Image{};
  if (!IsDds(bytes, size)) {
    problem = "not a DDS file: it does not start with \"DDS \"";
    return false;
  }
  if (size < kDataOffset) {
    problem =
        "the DDS header ends after " + std::to_string(size) + " of " + std::to_string(kDataOffset) + " bytes";
    return false;
  }
  const uint32_t headerSize = ReadU32(bytes + 4);
  const uint32_t pixelFormatSize = ReadU32(bytes + 76);
  if (headerSize != kHeaderSize || pixelFormatSize != kPixelFormatSize) {
    problem = "the DDS header gives sizes " + std::to_string(headerSize) + " and " +
              std::to_string(pixelFormatSize) + "; expected " + std::to_string(kHeaderSize) + " and " +
              std::to_string(kPixelFormatSize);
    return false;
  }
  const Header header = ReadHeader(bytes);
  if ((header.caps2 & kCapsCubeMap) != 0) {
    problem = "DDS cube maps are not supported";
    return false;
  }
  if ((header.caps2 & kCapsVolume) != 0 || ((header.flags & kHeaderDepth) != 0 && header.depth > 1)) {
    problem = "DDS volume textures are not supported";
    return false;
  }
  if (!CheckImageSize(header.width, header.height, problem)) {
    problem = "DDS: " + problem;
    return false;
  }
  const int width = static_cast<int>(header.width);
  const int height = static_cast<int>(header.height);
  const uint8_t* data = bytes + kDataOffset;
  const size_t dataSize = size - kDataOffset;

  if ((header.pixelFlags & kPixelFourCc) != 0) {
    if (header.fourCc == FourCc("DXT1")) {
      return DecodeBlocks(BlockFormat::kDxt1, width, height, data, dataSize, out, problem);
    }
    if (header.fourCc == FourCc("DXT3")) {
      return DecodeBlocks(BlockFormat::kDxt3, width, height, data, dataSize, out, problem);
    }
    if (header.fourCc == FourCc("DXT5")) {
      return DecodeBlocks(BlockFormat::kDxt5, width, height, data, dataSize, out, problem);
    }
    for (const WideFormat& format : kWideFormats) {
      if (header.fourCc == format.code) {
        return DecodeWide(format, width, height, data, dataSize, out, problem);
      }
    }
    if (header.fourCc == FourCc("DX10")) {
      problem = "DDS files with the DX10 extended header are not supported";
      return false;
    }
    problem = "unsupported DDS pixel format FourCC " + FourCcText(header.fourCc);
    return false;
  }
  bool decoded = false;
  if ((header.pixelFlags & kPixelRgb) != 0) {
    decoded = DecodeUncompressed(header, PixelKind::kRgb, width, height, data, dataSize, out, problem);
  } else if ((header.pixelFlags & kPixelLuminance) != 0) {
    decoded = DecodeUncompressed(header, PixelKind::kLuminance, width, height, data, dataSize, out, problem);
  } else if ((header.pixelFlags & kPixelAlphaOnly) != 0) {
    decoded = DecodeUncompressed(header, PixelKind::kAlphaOnly, width, height, data, dataSize, out, problem);
  } else {
    problem = "unsupported DDS pixel format with flags " + Hex(header.pixelFlags);
  }
  if (!decoded) {
    out = Image{};
  }
  return decoded;
}

}  // namespace quelvar
