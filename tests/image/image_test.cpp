// Image decoding: DDS files built byte by byte with pixel values worked out by hand, images written by
// stb_image_write and read back exactly, refusals with their problem texts, every truncated prefix of valid
// data, files on disk, and the texture images of the corpus when it is present.
#include "image/image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <cstddef>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace quelvar {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<int, 4>;

// ---- Building DDS files ----

constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kFourCc = 0x4;
constexpr uint32_t kRgb = 0x40;
constexpr uint32_t kLuminance = 0x20000;

struct DdsFormat {
  uint32_t flags = 0;
  const char* fourCc = "\0\0\0\0";
  uint32_t bitCount = 0;
  uint32_t masks[4] = {};  // red, green, blue, alpha
};

DdsFormat FourCcFormat(const char* fourCc) {
  DdsFormat format;
  format.flags = kFourCc;
  format.fourCc = fourCc;
  return format;
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// The magic, the 124-byte header and then `data`. `caps2` carries the cube map and volume bits.
Bytes Dds(uint32_t width, uint32_t height, const DdsFormat& format, const Bytes& data, uint32_t caps2 = 0) {
  // Sized once for header and data: GCC 12 at -O3 misreads an insert at the end of the 128 header bytes as
  // a write past them (-Warray-bounds).
  Bytes bytes(128 + data.size(), 0);
  std::copy_n("DDS ", 4, bytes.begin());
  PutU32(bytes, 4, 124);
  PutU32(bytes, 8, 0x1007);  // caps, height, width, pixel format
  PutU32(bytes, 12, height);
  PutU32(bytes, 16, width);
  PutU32(bytes, 76, 32);
  PutU32(bytes, 80, format.flags);
  std::copy_n(format.fourCc, 4, bytes.begin() + 84);
  PutU32(bytes, 88, format.bitCount);
  for (int i = 0; i < 4; ++i) {
    PutU32(bytes, 92 + 4 * i, format.masks[i]);
  }
  PutU32(bytes, 108, 0x1000);
  PutU32(bytes, 112, caps2);
  std::copy(data.begin(), data.end(), bytes.begin() + 128);
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// ---- Reading results ----

Pixel At(const Image& image, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

// Decodes in a buffer of exactly the data's size, so the address sanitizer sees any read past its end.
bool DecodeExact(const Bytes& bytes, Image& image, std::string& problem) {
  const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return DecodeImage(copy.get(), bytes.size(), image, problem);
}

Image Decoded(const Bytes& bytes) {
  Image image;
  std::string problem;
  EXPECT_TRUE(DecodeExact(bytes, image, problem)) << problem;
  return image;
}

// Every pixel of a `width` x `height` image, row by row.
void ExpectPixels(const Image& image, int width, int height, const std::vector<Pixel>& expected) {
  ASSERT_EQ(width, image.width);
  ASSERT_EQ(height, image.height);
  ASSERT_EQ(static_cast<size_t>(width) * height * 4, image.rgba.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(expected[y * width + x], At(image, x, y)) << "pixel " << x << ", " << y;
    }
  }
}

// ---- Block-compressed DDS ----

// 2-bit colour indices, one byte per row, leftmost pixel in the lowest bits:
// row 0: 0 1 2 3, row 1: 3 2 1 0, row 2: 0 0 0 0, row 3: 1 1 1 1.
const Bytes kColourIndices = {0xE4, 0x1B, 0x00, 0x55};

std::vector<Pixel> Arranged(const Pixel palette[4]) {
  const int indices[16] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  std::vector<Pixel> pixels;
  for (const int index : indices) {
    pixels.push_back(palette[index]);
  }
  return pixels;
}

// The 4x4 pixels of block `block` of an image that is a row of 4x4 blocks.
std::vector<Pixel> BlockOf(const Image& image, int block) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      pixels.push_back(At(image, 4 * block + x, y));
    }
  }
  return pixels;
}

TEST(DdsBlocks, Dxt1FourColourModeAndOneBitAlphaMode) {
  // Red then blue: the first end colour is greater, so four opaque colours at thirds.
  const Bytes fourColours = Concat({{0x00, 0xF8, 0x1F, 0x00}, kColourIndices});
  // Blue then red: not greater, so three colours (the third halfway) and transparent black.
  const Bytes threeColours = Concat({{0x1F, 0x00, 0x00, 0xF8}, kColourIndices});
  // Equal end colours also choose the three-colour mode.
  const Bytes equalEnds = Concat({{0xE0, 0x07, 0xE0, 0x07}, kColourIndices});
  const Image image =
      Decoded(Dds(12, 4, FourCcFormat("DXT1"), Concat({fourColours, threeColours, equalEnds})));
  ASSERT_EQ(12, image.width);
  ASSERT_EQ(4, image.height);

  const Pixel four[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
  const Pixel three[4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}};
  const Pixel equal[4] = {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}};
  EXPECT_EQ(Arranged(four), BlockOf(image, 0));
  EXPECT_EQ(Arranged(three), BlockOf(image, 1));
  EXPECT_EQ(Arranged(equal), BlockOf(image, 2));
}

TEST(DdsBlocks, Dxt3ExplicitAlphaWithAlwaysFourColours) {
  // Alpha nibbles 0 to 15 for pixels 0 to 15, low nibble first; every colour index 3. Blue before red would
  // be the transparent mode in DXT1, but DXT3 always interpolates: index 3 is a third of the way from red.
  const Bytes block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                       0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
  std::vector<Pixel> expected;
  for (int i = 0; i < 16; ++i) {
    expected.push_back({170, 0, 85, 17 * i});
  }
  ExpectPixels(Decoded(Dds(4, 4, FourCcFormat("DXT3"), block)), 4, 4, expected);
}

TEST(DdsBlocks, Dxt5InterpolatedAlphaInBothModes) {
  // 3-bit alpha indices 0..7 for pixels 0..7 and again for 8..15, packed little-endian; white colour block.
  const Bytes alphaIndices = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
  const Bytes white = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  // 245 > 0: six alphas evenly between. 0 <= 250: four between, then 0 and 255; equal ends are the same mode.
  const Bytes eightAlphas = Concat({{245, 0}, alphaIndices, white});
  const Bytes sixAlphas = Concat({{0, 250}, alphaIndices, white});
  const Bytes equalEnds = Concat({{128, 128}, alphaIndices, white});
  const Image image = Decoded(Dds(12, 4, FourCcFormat("DXT5"), Concat({eightAlphas, sixAlphas, equalEnds})));
  ASSERT_EQ(12, image.width);

  const int expected[3][8] = {{245, 0, 210, 175, 140, 105, 70, 35},
                              {0, 250, 50, 100, 150, 200, 0, 255},
                              {128, 128, 128, 128, 128, 128, 0, 255}};
  for (int block = 0; block < 3; ++block) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ((Pixel{255, 255, 255, expected[block][i % 8]}), At(image, 4 * block + i % 4, i / 4))
          << "block " << block << ", pixel " << i;
    }
  }
}

TEST(DdsBlocks, EdgeBlocksAreCutToTheImage) {
  // 6 x 6 pixels need 2 x 2 blocks; each block is one solid colour.
  auto solid = [](uint8_t low, uint8_t high) { return Bytes{low, high, low, high, 0, 0, 0, 0}; };
  const Bytes blocks = Concat({solid(0x00, 0xF8), solid(0xE0, 0x07), solid(0x1F, 0x00), solid(0xFF, 0xFF)});
  const Image image = Decoded(Dds(6, 6, FourCcFormat("DXT1"), blocks));
  ASSERT_EQ(6, image.width);
  ASSERT_EQ(6, image.height);
  EXPECT_EQ((Pixel{255, 0, 0, 255}), At(image, 3, 3));
  EXPECT_EQ((Pixel{0, 255, 0, 255}), At(image, 4, 0));
  EXPECT_EQ((Pixel{0, 255, 0, 255}), At(image, 5, 3));
  EXPECT_EQ((Pixel{0, 0, 255, 255}), At(image, 0, 4));
  EXPECT_EQ((Pixel{0, 0, 255, 255}), At(image, 3, 5));
  EXPECT_EQ((Pixel{255, 255, 255, 255}), At(image, 4, 4));
  EXPECT_EQ((Pixel{255, 255, 255, 255}), At(image, 5, 5));
}

// ---- Uncompressed DDS ----

TEST(DdsUncompressed, ChannelsComeFromTheBitMasks) {
  const struct {
    const char* name;
    DdsFormat format;
    Bytes pixels;  // 2 x 2, rows top first, no padding
    std::vector<Pixel> expected;
  } cases[] = {
      {"A8R8G8B8",
       {kRgb | kAlphaPixels, "\0\0\0\0", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
       {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00, 0x56, 0x34, 0x12, 0x78},
       {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {0x12, 0x34, 0x56, 0x78}}},
      // No alpha flag: the fourth byte is padding and the pixels are opaque.
      {"X8R8G8B8",
       {kRgb, "\0\0\0\0", 32, {0xFF0000, 0xFF00, 0xFF, 0}},
       {0x00, 0x00, 0xFF, 0x11, 0x00, 0xFF, 0x00, 0x22, 0xFF, 0x00, 0x00, 0x33, 0x56, 0x34, 0x12, 0x44},
       {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0x12, 0x34, 0x56, 255}}},
      {"A8B8G8R8",
       {kRgb | kAlphaPixels, "\0\0\0\0", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
       {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78},
       {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {0x12, 0x34, 0x56, 0x78}}},
      // Rows of 6 bytes: a reader that pads rows to 4 bytes reads the second row wrong.
      {"R8G8B8",
       {kRgb, "\0\0\0\0", 24, {0xFF0000, 0xFF00, 0xFF, 0}},
       {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x56, 0x34, 0x12},
       {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0x12, 0x34, 0x56, 255}}},
      // Channels narrower than 8 bits are scaled to the full range: 16 of 31 is 132, 32 of 63 is 130.
      {"R5G6B5",
       {kRgb, "\0\0\0\0", 16, {0xF800, 0x07E0, 0x001F, 0}},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
       {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {132, 130, 132, 255}}},
      {"A8L8",
       {kLuminance | kAlphaPixels, "\0\0\0\0", 16, {0xFF, 0, 0, 0xFF00}},
       {0x00, 0xFF, 0x40, 0x80, 0xFF, 0x00, 0x12, 0x34},
       {{0, 0, 0, 255}, {0x40, 0x40, 0x40, 0x80}, {255, 255, 255, 0}, {0x12, 0x12, 0x12, 0x34}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPixels(Decoded(Dds(2, 2, c.format, c.pixels)), 2, 2, c.expected);
  }
}

// Pixels of 16-bit and float channels, named by the number of their format in the FourCC field: brought to
// 8 bits, clamped to 0 to 1 (a NaN to 0), a channel the format lacks read as 1.
TEST(DdsUncompressed, SixteenBitAndFloatChannelsComeToEightBits) {
  const auto u16 = [](std::initializer_list<uint16_t> values) {
    Bytes bytes;
    for (const uint16_t v : values) {
      bytes.push_back(static_cast<uint8_t>(v));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
  };
  const auto f32 = [](std::initializer_list<float> values) {
    Bytes bytes;
    for (const float v : values) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
      }
    }
    return bytes;
  };
  const struct {
    const char* name;
    const char* code;
    Bytes pixels;  // 2 x 1
    std::vector<Pixel> expected;
  } cases[] = {
      // 32768 of 65535 is 128, 257 of 65535 is 1.
      {"A16B16G16R16",
       "\x24\0\0\0",
       u16({65535, 0, 32768, 65535, 257, 65535, 0, 0}),
       {{255, 0, 128, 255}, {1, 255, 0, 0}}},
      // Halves 1.0 and 0.5; green, blue and alpha absent.
      {"R16F", "\x6F\0\0\0", u16({0x3C00, 0x3800}), {{255, 255, 255, 255}, {128, 255, 255, 255}}},
      {"G16R16F",
       "\x70\0\0\0",
       u16({0x3800, 0xBC00, 0x0000, 0x3C00}),
       {{128, 0, 255, 255}, {0, 255, 255, 255}}},
      // 2.0 clamped, 0.25, a NaN, 0; then a subnormal (0), infinity, -infinity, 1.
      {"A16B16G16R16F",
       "\x71\0\0\0",
       u16({0x4000, 0x3400, 0x7E00, 0x0000, 0x0001, 0x7C00, 0xFC00, 0x3C00}),
       {{255, 64, 0, 0}, {0, 255, 0, 255}}},
      {"R32F", "\x72\0\0\0", f32({0.25f, 1.0f}), {{64, 255, 255, 255}, {255, 255, 255, 255}}},
      {"G32R32F", "\x73\0\0\0", f32({1.0f, 0.5f, -1.0f, 0.0f}), {{255, 128, 255, 255}, {0, 0, 255, 255}}},
      {"A32B32G32R32F",
       "\x74\0\0\0",
       f32({0.25f, -3.0f, 1e30f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f}),
       {{64, 0, 255, 128}, {0, 0, 0, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPixels(Decoded(Dds(2, 1, FourCcFormat(c.code), c.pixels)), 2, 1, c.expected);
    // Every row must be there.
    Image image;
    std::string problem;
    EXPECT_FALSE(DecodeExact(Dds(2, 2, FourCcFormat(c.code), c.pixels), image, problem));
    EXPECT_EQ("DDS data ends after 1 of 2 rows", problem);
  }
}

// ---- Formats read by stb_image ----

void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<Bytes*>(context);
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

enum class Writer { kPng, kBmp, kTga };

Bytes Write(Writer writer, int width, int height, int channels, const Bytes& pixels) {
  Bytes file;
  switch (writer) {
    case Writer::kPng:
      stbi_write_png_to_func(AppendBytes, &file, width, height, channels, pixels.data(), width * channels);
      break;
    case Writer::kBmp:
      stbi_write_bmp_to_func(AppendBytes, &file, width, height, channels, pixels.data());
      break;
    case Writer::kTga:
      stbi_write_tga_to_func(AppendBytes, &file, width, height, channels, pixels.data());
      break;
  }
  return file;
}

// The BMP of Write(kBmp) for 3 x 2 RGB pixels, stored the other way up: top row first, which a BMP says with
// a negative height.
Bytes TopDownBmp(const Bytes& rgbPixels) {
  Bytes bmp = Write(Writer::kBmp, 3, 2, 3, rgbPixels);
  constexpr size_t kPixelsAt = 54;
  constexpr size_t kRowBytes = 12;  // 9 bytes of pixels padded to a multiple of 4
  PutU32(bmp, 22, static_cast<uint32_t>(-2));
  std::swap_ranges(bmp.begin() + kPixelsAt, bmp.begin() + kPixelsAt + kRowBytes,
                   bmp.begin() + kPixelsAt + kRowBytes);
  return bmp;
}

// 3 x 2 pixels, all different, alpha varying; rows top first.
const Bytes kRgbaPixels = {255, 0,  0,  255, 0,   255, 0, 200, 0,  0,  255, 100,
                           10,  20, 30, 0,   250, 128, 1, 255, 77, 88, 99,  1};

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

constexpr std::string_view kHdrHeader = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

// One run-length-encoded HDR scanline of 8 pixels: each RGBE component is one run of 8 equal bytes.
Bytes HdrScanlineOf8(uint8_t r, uint8_t g, uint8_t b, uint8_t e) {
  return {2, 2, 0, 8, 128 + 8, r, 128 + 8, g, 128 + 8, b, 128 + 8, e};
}

TEST(StbFormats, ImagesReadBackExactly) {
  Bytes rgbPixels;
  Bytes greyPixels;
  std::vector<Pixel> opaque;
  std::vector<Pixel> rgba;
  std::vector<Pixel> grey;
  for (size_t i = 0; i < kRgbaPixels.size(); i += 4) {
    rgbPixels.insert(rgbPixels.end(), kRgbaPixels.begin() + i, kRgbaPixels.begin() + i + 3);
    greyPixels.push_back(kRgbaPixels[i + 1]);
    opaque.push_back({kRgbaPixels[i], kRgbaPixels[i + 1], kRgbaPixels[i + 2], 255});
    rgba.push_back({kRgbaPixels[i], kRgbaPixels[i + 1], kRgbaPixels[i + 2], kRgbaPixels[i + 3]});
    grey.push_back({kRgbaPixels[i + 1], kRgbaPixels[i + 1], kRgbaPixels[i + 1], 255});
  }
  // HDR: mantissa 128 with exponent 129 is 1.0, which maps to 255; exponent 0 is black.
  const std::vector<Pixel> hdrRows(16, {255, 255, 255, 255});
  const struct {
    const char* name;
    Bytes file;
    int width;
    int height;
    std::vector<Pixel> expected;
  } cases[] = {
      {"PNG RGBA", Write(Writer::kPng, 3, 2, 4, kRgbaPixels), 3, 2, rgba},
      {"PNG RGB", Write(Writer::kPng, 3, 2, 3, rgbPixels), 3, 2, opaque},
      {"PNG grey", Write(Writer::kPng, 3, 2, 1, greyPixels), 3, 2, grey},
      {"BMP RGB", Write(Writer::kBmp, 3, 2, 3, rgbPixels), 3, 2, opaque},
      {"BMP RGBA", Write(Writer::kBmp, 3, 2, 4, kRgbaPixels), 3, 2, rgba},
      {"BMP top row first", TopDownBmp(rgbPixels), 3, 2, opaque},
      {"TGA RGBA", Write(Writer::kTga, 3, 2, 4, kRgbaPixels), 3, 2, rgba},
      {"PNM P6", Concat({Text("P6\n3 2\n255\n"), rgbPixels}), 3, 2, opaque},
      {"PNM P5", Concat({Text("P5 3 2 255\n"), greyPixels}), 3, 2, grey},
      {"HDR flat",
       Concat({Text(kHdrHeader), Text("-Y 1 +X 2\n"), {128, 128, 128, 129, 9, 9, 9, 0}}),
       2,
       1,
       {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"HDR run-length encoded",
       Concat({Text(kHdrHeader), Text("-Y 2 +X 8\n"), HdrScanlineOf8(128, 128, 128, 129),
               HdrScanlineOf8(128, 128, 128, 129)}),
       8, 2, hdrRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    ExpectPixels(Decoded(c.file), c.width, c.height, c.expected);
  }
}

// ---- PSD ----

void PutBig(Bytes& bytes, size_t width, uint32_t value) {
  for (size_t i = 0; i < width; ++i) {
    bytes.push_back(static_cast<uint8_t>(value >> (8 * (width - 1 - i))));
  }
}

struct PsdHeader {
  uint16_t version = 1;
  uint16_t channels = 3;
  uint32_t height = 1;
  uint32_t width = 2;
  uint16_t bits = 8;
  uint16_t mode = 3;       // RGB
  uint32_t resources = 0;  // the length of the image resources section, which is filled with zeros
};

// A PSD file: the header, an empty colour mode section, the resources, an empty layer section, the
// compression method and then `data` as it stands.
Bytes Psd(const PsdHeader& header, uint16_t compression, const Bytes& data) {
  Bytes bytes = Text("8BPS");
  PutBig(bytes, 2, header.version);
  PutBig(bytes, 4, 0);  // six reserved bytes
  PutBig(bytes, 2, 0);
  PutBig(bytes, 2, header.channels);
  PutBig(bytes, 4, header.height);
  PutBig(bytes, 4, header.width);
  PutBig(bytes, 2, header.bits);
  PutBig(bytes, 2, header.mode);
  PutBig(bytes, 4, 0);
  PutBig(bytes, 4, header.resources);
  bytes.insert(bytes.end(), header.resources, 0);
  PutBig(bytes, 4, 0);
  PutBig(bytes, 2, compression);
  return Concat({bytes, data});
}

// The first `length` bytes of `bytes`.
Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

TEST(Psd, ChannelsRawAndRunLengthEncoded) {
  // Two pixels; raw planes red, green, blue.
  ExpectPixels(Decoded(Psd({}, 0, {10, 20, 30, 40, 50, 60})), 2, 1, {{10, 30, 50, 255}, {20, 40, 60, 255}});
  // 16 bits a channel: the high byte of each big-endian sample is kept.
  PsdHeader deep;
  deep.bits = 16;
  ExpectPixels(Decoded(Psd(deep, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})), 2, 1,
               {{1, 5, 9, 255}, {3, 7, 11, 255}});
  // Four channels of 2 x 2 pixels in PackBits, after the table of row lengths (ignored): each plane mixes a
  // run, a no-operation byte (128) and literals. The fifth channel is not read.
  PsdHeader rgba;
  rgba.channels = 5;
  rgba.height = 2;
  const Bytes planes = {
      0xFD, 200,                  // red: a run of 200 over all four pixels
      0xFF, 100, 1,   100, 0,     // green: a run of two 100s, then the literal 0
      0x80, 3,   7,   7,   7, 7,  // blue: nothing, then four literals
      3,    255, 128, 0,   1,     // alpha: opaque, half, clear and almost clear
      0xFD, 9,                    // a mask channel
  };
  // Alpha 128 takes the white matte out: 255 * (c - 255 + 128) / 128, at least 0; alpha 0 and 255 are left
  // alone, and alpha 1 leaves only black.
  ExpectPixels(Decoded(Psd(rgba, 1, Concat({Bytes(2 * 5 * 2, 0), planes}))), 2, 2,
               {{200, 100, 7, 255}, {145, 0, 0, 128}, {200, 100, 7, 0}, {0, 0, 0, 1}});
  // A single channel is red; green and blue stay 0.
  PsdHeader one;
  one.channels = 1;
  one.resources = 7;
  ExpectPixels(Decoded(Psd(one, 0, {77, 88})), 2, 1, {{77, 0, 0, 255}, {88, 0, 0, 255}});
}

// ---- Refusals ----

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
  }
  return ~crc;
}

// A valid 1 x 1 PNG whose header then claims `width` x `height`, with the header's checksum made to match.
Bytes PngDeclaring(uint32_t width, uint32_t height) {
  Bytes png = Write(Writer::kPng, 1, 1, 4, {1, 2, 3, 4});
  // Signature (8), IHDR length (4) and type (4), then width and height, big-endian; the checksum follows the
  // 13 bytes of IHDR data and covers the type and the data.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  const uint32_t crc = Crc32(&png[12], 17);
  for (int i = 0; i < 4; ++i) {
    png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  }
  return png;
}

// A valid 1 x 1 BMP whose header then claims `width` x `height` (little-endian, at offsets 18 and 22).
Bytes BmpDeclaring(uint32_t width, uint32_t height) {
  Bytes bmp = Write(Writer::kBmp, 1, 1, 3, {1, 2, 3});
  PutU32(bmp, 18, width);
  PutU32(bmp, 22, height);
  return bmp;
}

// A JPEG Huffman table segment defining DC table 0 and AC table 0, each of one code of one bit.
const Bytes kOneCodeTables =
    Concat({{0xFF, 0xC4, 0x00, 0x26, 0x00, 0x01}, Bytes(15, 0), {0x00, 0x10, 0x01}, Bytes(15, 0), {0x00}});

// A 2 x 2 grey JPEG written by stb, and the position of its first marker of `code` (0xFF, then the code).
struct StbJpeg {
  Bytes bytes;
  size_t marker = 0;
};

StbJpeg StbJpegWithMarker(uint8_t code) {
  StbJpeg jpeg;
  const uint8_t grey[4] = {10, 20, 30, 40};
  stbi_write_jpg_to_func(AppendBytes, &jpeg.bytes, 2, 2, 1, grey, 90);
  for (size_t i = 0; i + 1 < jpeg.bytes.size(); ++i) {
    if (jpeg.bytes[i] == 0xFF && jpeg.bytes[i + 1] == code) {
      jpeg.marker = i;
      return jpeg;
    }
  }
  ADD_FAILURE() << "no marker " << int{code};
  jpeg.bytes.resize(jpeg.bytes.size() + 16);  // so that the caller's writes stay inside
  return jpeg;
}

// The JPEG with the Huffman tables of the first component of its scan header set to `tables` (DC table in
// the high four bits, AC table in the low four).
Bytes JpegScanUsing(uint8_t tables) {
  StbJpeg jpeg = StbJpegWithMarker(0xDA);
  jpeg.bytes[jpeg.marker + 6] = tables;  // after the marker, the length, the component count and identifier
  return jpeg.bytes;
}

// The JPEG with its frame header declaring `width` x `height`.
Bytes JpegDeclaring(uint16_t width, uint16_t height) {
  StbJpeg jpeg = StbJpegWithMarker(0xC0);
  // After the marker, the length and the precision: the height and the width, big-endian.
  jpeg.bytes[jpeg.marker + 5] = static_cast<uint8_t>(height >> 8);
  jpeg.bytes[jpeg.marker + 6] = static_cast<uint8_t>(height);
  jpeg.bytes[jpeg.marker + 7] = static_cast<uint8_t>(width >> 8);
  jpeg.bytes[jpeg.marker + 8] = static_cast<uint8_t>(width);
  return jpeg.bytes;
}

// A JPEG Huffman table segment whose sixteen code counts are all 255: 4080 codes where at most 256 exist.
const Bytes kOverfullHuffmanTable = Concat({{0xFF, 0xC4, 0x00, 0x13, 0x00}, Bytes(16, 0xFF)});

const DdsFormat kArgb = {kRgb | kAlphaPixels, "\0\0\0\0", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};

TEST(ImageRefusals, EachFailureSaysWhatWasWrong) {
  Bytes wrongHeaderSize = Dds(4, 4, FourCcFormat("DXT1"), Bytes(8));
  PutU32(wrongHeaderSize, 4, 100);
  const Bytes png = Write(Writer::kPng, 3, 2, 4, kRgbaPixels);
  const struct {
    const char* name;
    Bytes bytes;
    const char* fragment;
  } cases[] = {
      {"garbage", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'},
       "not an image format that can be read: neither DDS nor BMP, PNG, JPEG, TGA, GIF, PSD, HDR or PNM"},
      {"JPEG signature alone", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, "the JPEG header is not valid"},
      {"DDS magic alone", Bytes{'D', 'D', 'S', ' '}, "the DDS header ends after 4 of 128 bytes"},
      {"DDS header size", wrongHeaderSize, "the DDS header gives sizes 100 and 32; expected 124 and 32"},
      {"DXT1 truncated", Dds(32, 32, FourCcFormat("DXT1"), Bytes(12 * 8 + 3)),
       "DDS data ends after 12 of 64 blocks"},
      {"DXT5 without data", Dds(5, 5, FourCcFormat("DXT5"), {}), "DDS data ends after 0 of 4 blocks"},
      {"A8R8G8B8 truncated", Dds(4, 4, kArgb, Bytes(16 * 2 + 8)), "DDS data ends after 2 of 4 rows"},
      {"DDS huge sides", Dds(100000, 100000, FourCcFormat("DXT1"), Bytes(8)),
       "100000 x 100000 pixels; the largest side accepted is 16384"},
      {"DDS huge area", Dds(16384, 16384, FourCcFormat("DXT1"), Bytes(8)), "1024 MB as RGBA"},
      {"DDS no width", Dds(0, 4, FourCcFormat("DXT1"), Bytes(8)), "both sides must be at least 1"},
      {"DDS FourCC", Dds(4, 4, FourCcFormat("ATI2"), Bytes(16)),
       "unsupported DDS pixel format FourCC 'ATI2'"},
      {"DDS numeric FourCC", Dds(4, 4, FourCcFormat("\x75\0\0\0"), Bytes(64)),
       "unsupported DDS pixel format FourCC 0x00000075"},
      {"DDS cube map", Dds(4, 4, kArgb, Bytes(6 * 64), 0xFE00), "DDS cube maps are not supported"},
      {"DDS volume", Dds(4, 4, kArgb, Bytes(4 * 64), 0x200000), "DDS volume textures are not supported"},
      {"DDS pixel size", Dds(4, 4, {kRgb, "\0\0\0\0", 12, {0xF00, 0xF0, 0xF, 0}}, Bytes(64)),
       "unsupported DDS pixel size of 12 bits"},
      {"DDS masks too wide", Dds(4, 4, {kRgb, "\0\0\0\0", 16, {0xFF0000, 0xFF00, 0xFF, 0}}, Bytes(64)),
       "the DDS channel bit masks 0xFFFFFF do not fit a 16-bit pixel"},
      {"DDS no masks", Dds(4, 4, {kRgb, "\0\0\0\0", 32, {}}, Bytes(64)), "no channel bit masks"},
      {"DDS YUV", Dds(4, 4, {0x200, "\0\0\0\0", 16, {}}, Bytes(64)),
       "unsupported DDS pixel format with flags 0x200"},
      {"PNG declaring 100000 x 100000", PngDeclaring(100000, 100000),
       "100000 x 100000 pixels; the largest side accepted is 16384"},
      {"PNG declaring 10000 x 10000", PngDeclaring(10000, 10000),
       "10000 x 10000 pixels, 381 MB as RGBA; the most accepted is 256 MB"},
      {"BMP declaring 10000 x 10000", BmpDeclaring(10000, 10000), "10000 x 10000 pixels, 381 MB as RGBA"},
      {"BMP declaring 10000 x -10000", BmpDeclaring(10000, static_cast<uint32_t>(-10000)),
       "10000 x 10000 pixels, 381 MB as RGBA"},
      // The most negative height has no positive counterpart in an int.
      {"BMP declaring 1 x -2^31", BmpDeclaring(1, 0x80000000), "1 x 2147483648 pixels; the largest side"},
      {"JPEG overfull Huffman table", Concat({{0xFF, 0xD8}, kOverfullHuffmanTable}),
       "the JPEG header is not valid: Bogus Huffman table definition"},
      // Fill bytes before SOI and before a marker; the table after a scan header and its entropy-coded data,
      // which holds an escaped 0xFF and a restart marker.
      {"JPEG overfull Huffman table after a scan",
       Concat({{0xFF, 0xFF, 0xD8},
               kOneCodeTables,
               {0xFF, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00},
               {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56},
               kOverfullHuffmanTable}),
       "the JPEG header is not valid: Invalid JPEG file structure: SOS before SOF"},
      // The second table of the segment starts inside it but its counts lie past its end, where the decoder
      // still reads them.
      {"JPEG overfull Huffman table past its segment",
       Concat({{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x14}, Bytes(17, 0x00), {0x00}, Bytes(16, 0xFF)}),
       "the JPEG header is not valid: Bogus marker length"},
      // A few bytes declaring a large picture, which stb would decode as zeros at length.
      {"TGA too short for its size",
       Concat({{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x18, 0x10, 0x18, 24, 0}, Bytes(700, 0x18)}),
       "the TGA data of 718 bytes is too short for an image of 6160 x 6160 pixels"},
      {"JPEG too short for its size", JpegDeclaring(4000, 3000),
       "too short for an image of 4000 x 3000 pixels"},
      {"JPEG scan using an undefined DC table", JpegScanUsing(0x20),
       "the JPEG data could not be decoded: Huffman table 0x02 was not defined"},
      {"JPEG scan using an undefined AC table", JpegScanUsing(0x03),
       "the JPEG data could not be decoded: Huffman table 0x03 was not defined"},
      {"HDR ends inside a scanline",
       Concat(
           {Text(kHdrHeader), Text("-Y 2 +X 8\n"), HdrScanlineOf8(128, 128, 128, 129), {2, 2, 0, 8, 136, 1}}),
       "the HDR data ends inside scanline 2 of 2"},
      // The decoder's header lines end at a NUL, so a line starting with one is the empty line that ends
      // the variables.
      {"HDR ends inside a scanline, after a line starting with a NUL",
       Concat({Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"),
               {0, 'x', '\n'},
               Text("-Y 2 +X 8\n"),
               HdrScanlineOf8(128, 128, 128, 129),
               {2, 2, 0, 8, 136, 1}}),
       "the HDR data ends inside scanline 2 of 2"},
      {"PNM of 16 bits per sample", Concat({Text("P6\n1 1\n65535\n"), Bytes(6, 0x12)}),
       "PNM images of 16 bits per sample are not supported"},
      // stb's header reader would multiply these digits past the range of an int.
      {"PNM header number of ten digits", Concat({Text("P5 # a comment\n 2222222222 1 255\n"), Bytes(4, 0)}),
       "a number in the PNM header has 10 digits; at most 9 are read"},
      {"PSD version 2", Psd(PsdHeader{.version = 2}, 0, Bytes(6)), "PSD version 2 is not supported"},
      {"PSD of no channels", Psd(PsdHeader{.channels = 0}, 0, {}), "gives 0 channels; from 1 to 56"},
      {"PSD greyscale", Psd(PsdHeader{.mode = 1}, 0, Bytes(6)),
       "PSD images in greyscale colour mode are not supported; RGB is"},
      {"PSD of 1 bit", Psd(PsdHeader{.bits = 1}, 0, Bytes(6)), "PSD images of 1 bits a channel"},
      {"PSD huge", Psd(PsdHeader{.height = 20000}, 0, {}), "PSD: the image is 2 x 20000 pixels"},
      {"PSD header cut", Bytes{'8', 'B', 'P', 'S', 0, 1}, "the PSD header ends after 6 of 26 bytes"},
      {"PSD resources past the end", Cut(Psd(PsdHeader{.resources = 100}, 0, {}), 60),
       "the PSD image resources section at byte 30 declares 100 bytes, but only 26 follow"},
      {"PSD ZIP", Psd({}, 2, Bytes(6)), "PSD compression method 2 is not supported"},
      {"PSD raw cut", Psd({}, 0, Bytes(5)), "the PSD data ends inside channel 3 of 3"},
      {"PSD row lengths cut", Psd({}, 1, Bytes(5)), "the PSD data ends inside its table of row lengths"},
      {"PSD run past its plane", Psd({}, 1, Concat({Bytes(6), {0xFE, 1}})),
       "a PSD run of 3 bytes at byte 46 runs past the end of channel 1 of 3"},
      {"PSD run-length data cut", Psd({}, 1, Concat({Bytes(6), {0xFF, 1, 1}})),
       "the PSD data ends inside channel 2 of 3"},
      {"PNG cut in half", Bytes(png.begin(), png.begin() + png.size() / 2),
       "the PNG data could not be decoded: the data ends at byte 44, inside a chunk"},
      // A few bytes declaring a large picture are refused before its pixels are allocated.
      {"PNG too short for its size", PngDeclaring(16384, 4096),
       "too short for an image of 16384 x 4096 pixels"},
      // The image data holds one row of four bytes, where 60 rows of 400 bytes are declared.
      {"PNG of too little image data", PngDeclaring(100, 60),
       "the PNG data could not be decoded: Not enough image data"},
      {"PNG header cut", Bytes(png.begin(), png.begin() + 20), "the PNG header is not valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    image.width = 7;
    image.rgba.resize(4);
    std::string problem;
    EXPECT_FALSE(DecodeExact(c.bytes, image, problem));
    EXPECT_NE(std::string::npos, problem.find(c.fragment)) << problem;
    EXPECT_EQ(0, image.width);
    EXPECT_EQ(0, image.height);
    EXPECT_TRUE(image.rgba.empty());
  }
}

TEST(ImageRefusals, EmptyInput) {
  Image image;
  std::string problem;
  EXPECT_FALSE(DecodeImage(nullptr, 0, image, problem));
  EXPECT_EQ("the image data is empty", problem);
}

// Every prefix of a valid file, each in a buffer of exactly its size: a DDS prefix is always refused; stb may
// accept a prefix of some formats (it reads missing bytes as zero), but never reads past the end.
TEST(ImageRefusals, EveryTruncatedPrefixIsSafe) {
  const Bytes ddsFiles[] = {
      Dds(6, 6, FourCcFormat("DXT1"), Bytes(4 * 8, 0x5A)),
      Dds(4, 4, FourCcFormat("DXT3"), Bytes(16, 0xA5)),
      Dds(8, 4, FourCcFormat("DXT5"), Bytes(2 * 16, 0x3C)),
      Dds(3, 2, kArgb, Bytes(6 * 4, 0x77)),
      Dds(3, 3, {kRgb, "\0\0\0\0", 24, {0xFF0000, 0xFF00, 0xFF, 0}}, Bytes(9 * 3, 0x11)),
  };
  for (const Bytes& file : ddsFiles) {
    Image image;
    std::string problem;
    ASSERT_TRUE(DecodeExact(file, image, problem)) << problem;
    for (size_t size = 1; size < file.size(); ++size) {
      EXPECT_FALSE(DecodeExact(Bytes(file.begin(), file.begin() + size), image, problem)) << size;
      EXPECT_FALSE(problem.empty());
    }
  }
  const Bytes stbFiles[] = {Write(Writer::kPng, 3, 2, 4, kRgbaPixels),
                            Write(Writer::kBmp, 3, 2, 4, kRgbaPixels),
                            Write(Writer::kTga, 3, 2, 4, kRgbaPixels)};
  for (const Bytes& file : stbFiles) {
    for (size_t size = 1; size < file.size(); ++size) {
      Image image;
      std::string problem;
      if (DecodeExact(Bytes(file.begin(), file.begin() + size), image, problem)) {
        EXPECT_EQ(static_cast<size_t>(image.width) * image.height * 4, image.rgba.size());
      } else {
        EXPECT_FALSE(problem.empty());
      }
    }
  }
}

// ---- PNG and JPEG ----

uint64_t PixelHash(const Image& image) {
  uint64_t hash = 1469598103934665603ull;  // 64-bit FNV-1a
  for (const uint8_t byte : image.rgba) {
    hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every colour type and bit depth of PNG, interlaced or not, with and without a tRNS chunk: the pixels are
// those the seeds have always decoded to (grey and palette expanded, 16-bit samples cut to their high byte,
// tRNS as alpha).
TEST(PngAndJpeg, PngVariantsDecodeToTheirKnownPixels) {
  const struct {
    const char* name;
    int width;
    int height;
    uint64_t hash;
  } cases[] = {
      {"c0-1.png", 5, 3, 0xafaaccfc16a1c9aaull},
      {"c0-2.png", 5, 3, 0x249ccfb60e9559ccull},
      {"c0-4.png", 5, 3, 0xcf5da59a6f9382d6ull},
      {"c0-8.png", 5, 3, 0x9288c00cbb978e92ull},
      {"c0-8-trns.png", 5, 3, 0x9288c00cbb978e92ull},
      {"c0-16.png", 5, 3, 0x9288c00cbb978e92ull},
      {"c2-8.png", 5, 3, 0x0c6adf304021c222ull},
      {"c2-8-trns.png", 5, 3, 0x0c6adf304021c222ull},
      {"c2-16.png", 5, 3, 0x0c6adf304021c222ull},
      {"c2-8-interlaced.png", 9, 9, 0x078e4880f03b4e3aull},
      {"c3-1.png", 5, 3, 0xeff2181027bc66daull},
      {"c3-2.png", 5, 3, 0xf1467df0c4a41feaull},
      {"c3-2-interlaced.png", 9, 9, 0x0fe578d0a9192f33ull},
      {"c3-4.png", 5, 3, 0x8bb9841025d0ff6aull},
      {"c3-8.png", 5, 3, 0x8bb9841025d0ff6aull},
      {"c3-8-trns.png", 5, 3, 0xa83a18c11e1ef5faull},
      {"c4-8.png", 5, 3, 0x619eb29aae2bb3abull},
      {"c4-16.png", 5, 3, 0x619eb29aae2bb3abull},
      {"c6-8.png", 5, 3, 0xcdbf92ebe037e4f3ull},
      {"c6-16.png", 5, 3, 0xcdbf92ebe037e4f3ull},
      {"c6-16-interlaced.png", 3, 5, 0x3d14490e6f712f8full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = Decoded(ReadFile(fs::path(QUELVAR_IMAGE_SEEDS_DIR) / c.name));
    EXPECT_EQ(c.width, image.width);
    EXPECT_EQ(c.height, image.height);
    EXPECT_EQ(c.hash, PixelHash(image));
  }
}

// Checksums are not verified: a PNG whose header checksum is wrong shows as it would with the right one.
TEST(PngAndJpeg, PngWithAWrongChecksumStillDecodes) {
  Bytes png = Write(Writer::kPng, 3, 2, 4, kRgbaPixels);
  png[29] ^= 0xFF;  // the first byte of the IHDR checksum
  EXPECT_EQ(kRgbaPixels, Decoded(png).rgba);
}

// An 8 x 8 JPEG of one flat colour in `colourSpace` (four components), written by libjpeg at the highest
// quality; libjpeg writes the Adobe marker that says how the components are stored.
Bytes FourComponentJpeg(J_COLOR_SPACE colourSpace, const std::array<uint8_t, 4>& components) {
  jpeg_compress_struct jpeg{};
  jpeg_error_mgr errors{};
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&jpeg, &buffer, &size);
  jpeg.image_width = 8;
  jpeg.image_height = 8;
  jpeg.input_components = 4;
  jpeg.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&jpeg);
  jpeg_set_colorspace(&jpeg, colourSpace);
  jpeg_set_quality(&jpeg, 100, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  Bytes row;
  for (int x = 0; x < 8; ++x) {
    row.insert(row.end(), components.begin(), components.end());
  }
  while (jpeg.next_scanline < jpeg.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  jpeg_finish_compress(&jpeg);
  Bytes file(buffer, buffer + size);
  jpeg_destroy_compress(&jpeg);
  std::free(buffer);
  return file;
}

// CMYK and YCCK JPEGs are stored inverted, as Adobe writes them: each colour is its component times K / 255.
TEST(PngAndJpeg, CmykAndYcckJpegsAreMultipliedOut) {
  for (const J_COLOR_SPACE colourSpace : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(colourSpace == JCS_CMYK ? "CMYK" : "YCCK");
    const Image image = Decoded(FourComponentJpeg(colourSpace, {200, 100, 50, 128}));
    ASSERT_EQ(8, image.width);
    const Pixel pixel = At(image, 3, 5);
    const Pixel expected = {100, 50, 25, 255};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(expected[i], pixel[i], 2) << "component " << i;
    }
  }
}

// Fill bytes before the SOI marker are passed over.
TEST(PngAndJpeg, JpegAfterFillBytes) {
  const StbJpeg jpeg = StbJpegWithMarker(0xD8);
  const Image plain = Decoded(jpeg.bytes);
  const Image filled = Decoded(Concat({{0xFF, 0xFF}, jpeg.bytes}));
  EXPECT_EQ(2, filled.width);
  EXPECT_EQ(plain.rgba, filled.rgba);
}

// ---- Files ----

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quelvar-image-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TemporaryFolder() { fs::remove_all(path_); }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

 private:
  std::string path_;
};

TEST(LoadImageFile, ReadsAWholeFile) {
  TemporaryFolder folder;
  Image image;
  std::string problem;
  ASSERT_TRUE(
      LoadImageFile(folder.Write("texture.png", Write(Writer::kPng, 3, 2, 4, kRgbaPixels)), image, problem))
      << problem;
  EXPECT_EQ(3, image.width);
  EXPECT_EQ(kRgbaPixels, image.rgba);
}

TEST(LoadImageFile, RefusesWhatIsNotAReadableRegularFile) {
  TemporaryFolder folder;
  const std::string fifo = folder.Path("pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // Larger than the limit but sparse, so it costs no disk space; it must be refused before it is read.
  const std::string huge = folder.Path("huge.dds");
  ASSERT_EQ(0, truncate(folder.Write("huge.dds", {}).c_str(), static_cast<off_t>(kMaxImageBytes) + 1));
  const struct {
    const char* name;
    std::string path;
    const char* fragment;
  } cases[] = {
      {"missing", folder.Path("missing.png"), "cannot open the image file: No such file or directory"},
      {"directory", folder.Path(""), "the image path is not a regular file"},
      {"FIFO", fifo, "the image path is not a regular file"},
      {"empty", folder.Write("empty.png", {}), "the image data is empty"},
      {"too large", huge, "the image file is 268435457 bytes, more than the 256 MB accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    std::string problem;
    EXPECT_FALSE(LoadImageFile(c.path, image, problem));
    EXPECT_NE(std::string::npos, problem.find(c.fragment)) << problem;
  }
}

// ---- Corpus ----

bool IsImageFile(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".dds" || extension == ".bmp" || extension == ".jpg" || extension == ".png" ||
         extension == ".tga";
}

// Known refusals: a cube map. Every other image decodes, also the two copies of JPEG files that lost their CR
// bytes to a line-end conversion in the repository they come from (their pictures are damaged from there on).
TEST(ImageCorpus, EveryTextureDecodesOrFailsCleanly) {
  if (!fs::is_directory(QUELVAR_CORPUS_DIR)) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  const std::map<std::string, std::string> refusals = {
      {"dxsdk/skybox02.dds", "DDS cube maps are not supported"},
  };
  int files = 0;
  int decoded = 0;
  for (const auto& entry : fs::recursive_directory_iterator(QUELVAR_CORPUS_DIR)) {
    if (!entry.is_regular_file() || !IsImageFile(entry.path())) {
      continue;
    }
    ++files;
    const std::string name = fs::relative(entry.path(), QUELVAR_CORPUS_DIR).generic_string();
    Image image;
    std::string problem;
    const bool loaded = LoadImageFile(entry.path().string(), image, problem);
    const auto refusal = refusals.find(name);
    if (refusal == refusals.end()) {
      EXPECT_TRUE(loaded) << name << ": " << problem;
    } else {
      EXPECT_FALSE(loaded) << name;
      EXPECT_EQ(refusal->second, problem) << name;
    }
    if (loaded) {
      ++decoded;
      EXPECT_GT(image.width, 0) << name;
      EXPECT_EQ(static_cast<size_t>(image.width) * image.height * 4, image.rgba.size()) << name;
    }
  }
  std::printf("%d of %d corpus images decoded\n", decoded, files);
  RecordProperty("decoded", decoded);
  RecordProperty("files", files);
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace quelvar
