// libpng reports a failure by calling an error function that must not return; ours records the message and
// jumps back to the setjmp in ReadPngHeader or ReadPngRows. Those two functions, and everything libpng calls
// back into, hold no object with a destructor, so the jump skips no clean-up; the vectors that own the pixels
// live in DecodePng, outside the jumps.
#include "png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "byte_reading.h"
#include "image_size.h"

namespace quelvar {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// Chunks other than the image data are read whole into memory; none that a texture needs is large.
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;

// The data libpng reads from, and the first message of a failure.
struct PngSource {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t at = 0;
  char message[256] = {};
};

PngSource& SourceOf(png_structp png, bool forErrors) {
  return *static_cast<PngSource*>(forErrors ? png_get_error_ptr(png) : png_get_io_ptr(png));
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  PngSource& source = SourceOf(png, true);
  if (source.message[0] == '\0') {
    std::snprintf(source.message, sizeof source.message, "%s", message);
  }
  png_longjmp(png, 1);
}

// Warnings (a bad checksum of an ancillary chunk, a chunk in the wrong place) leave a picture that can be
// used.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromData(png_structp png, png_bytep into, size_t length) {
  PngSource& source = SourceOf(png, false);
  if (length > source.size - source.at) {
    std::snprintf(source.message, sizeof source.message, "the data ends at byte %zu, inside a chunk",
                  source.size);
    png_longjmp(png, 1);
  }
  std::memcpy(into, source.bytes + source.at, length);
  source.at += length;
}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  size_t rowBytes = 0;
};

// Reads the chunks up to the image data and sets the conversions to RGBA8. False when libpng failed.
bool ReadPngHeader(png_structp png, png_infop info, PngHeader& header) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // Checksums are not verified, as no decoder of textures before did: a picture whose checksums are wrong is
  // still shown. Errors that libpng can step over count as warnings.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_benign_errors(png, 1);
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_tRNS_to_alpha(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if (bitDepth == 16) {
    png_set_strip_16(png);  // the high byte of each sample
  }
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  header.rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Decodes every row into `rows`, then the rest of the image data. False when libpng failed.
bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_read_image(png, rows);
  return true;
}

// Owns libpng's read and info structures.
class PngReader {
 public:
  explicit PngReader(PngSource& source)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning)) {
    if (png_ != nullptr) {
      info_ = png_create_info_struct(png_);
      png_set_read_fn(png_, &source, ReadFromData);
    }
  }
  ~PngReader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

}  // namespace

bool IsPng(const uint8_t* bytes, size_t size) {
  return StartsWith(bytes, size, kPngSignature);
}

bool DecodePng(const uint8_t* bytes, size_t size, Image& out, std::string& problem) {
  // The size of the IHDR chunk, which must come first, is checked before libpng reads anything, so that the
  // refusal names the size: the signature, the chunk's length and type, then width and height.
  if (size >= 24 && StartsWith(bytes + 12, size - 12, "IHDR") &&
      !CheckImageSize(ReadBigEndian32(bytes + 16), ReadBigEndian32(bytes + 20), problem)) {
    return false;
  }
  PngSource source;
  source.bytes = bytes;
  source.size = size;
  PngReader reader(source);
  if (reader.Png() == nullptr || reader.Info() == nullptr) {
    problem = "the PNG decoder could not be set up";
    return false;
  }
  PngHeader header;
  if (!ReadPngHeader(reader.Png(), reader.Info(), header)) {
    problem = std::string("the PNG header is not valid: ") + source.message;
    return false;
  }
  if (!CheckImageSize(header.width, header.height, problem) ||
      !CheckPixelsPerByte("PNG", header.width, header.height, size, problem)) {
    return false;
  }
  if (header.rowBytes != size_t{header.width} * 4) {
    problem = "the PNG rows are " + std::to_string(header.rowBytes) + " bytes after conversion, not " +
              std::to_string(size_t{header.width} * 4);
    return false;
  }
  std::vector<uint8_t> rgba(header.rowBytes * header.height);
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) {
    rows[y] = rgba.data() + header.rowBytes * y;
  }
  if (!ReadPngRows(reader.Png(), rows.data())) {
    problem = std::string("the PNG data could not be decoded: ") + source.message;
    return false;
  }
  out.width = static_cast<int>(header.width);
  out.height = static_cast<int>(header.height);
  out.rgba = std::move(rgba);
  return true;
}

}  // namespace quelvar
