/*
 * Turns an RGBA8 picture into a PNG, written to a file with stb or kept in a string with libpng.
 * Both encoders hand their bytes to a callback: WriteToSink passes them to the open file and
 * remembers the first error, AppendToString adds them to the caller's string. WritePng looks at
 * that error after closing the file, while EncodePng learns of a failure through a jump back to
 * its setjmp.
 */
#include "image/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace quelvar {
namespace {

// Where stb's encoder sends its bytes: the open file, and the system's error of the first write that failed.
struct PngSink {
  std::FILE* file = nullptr;
  int error = 0;
};

void WriteToSink(void* context, void* data, int size) {
  PngSink& sink = *static_cast<PngSink*>(context);
  if (sink.error == 0 &&
      std::fwrite(data, 1, static_cast<size_t>(size), sink.file) != static_cast<size_t>(size)) {
    // EIO stands in when errno is still 0, since a zero error would read as success.
    sink.error = errno != 0 ? errno : EIO;
  }
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& problem) {
  // The casts come before the product, so it is not computed in int; a 2 by 3 picture must hold
  // exactly 24 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    problem = "no picture to write";
    return false;
  }
  // The file is written here rather than by stb, which checks neither its writes nor the close, so a full
  // disk would pass for success; every failure says why in the system's words.
  PngSink sink;
  sink.file = std::fopen(path.c_str(), "wb");
  if (sink.file == nullptr) {
    problem = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // Cleared so that WriteToSink cannot take an older error for that of its own write.
  errno = 0;
  const int encoded = stbi_write_png_to_func(WriteToSink, &sink, width, height, 4, rgba.data(), width * 4);
  // Closing flushes what is still buffered, so a full disk may show only here; an earlier write
  // error is kept as the cause.
  if (std::fclose(sink.file) != 0 && sink.error == 0) {
    sink.error = errno;
  }
  if (sink.error != 0 || encoded == 0) {
    problem =
        "cannot write " + path + ": " + (sink.error != 0 ? std::strerror(sink.error) : "the encoder failed");
    return false;
  }
  return true;
}

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void NoFlush(png_structp) {}

[[noreturn]] void EncoderError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void EncoderWarning(png_structp, png_const_charp) {}

}  // namespace

bool EncodePng(int width, int height, const std::vector<uint8_t>& rgba, std::string& out,
               std::string& problem) {
  out.clear();
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    problem = "no picture to write";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, EncoderError, EncoderWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Also true when png itself is null.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    problem = "the PNG encoder could not start";
    return false;
  }
  // Built before the setjmp, so that a jump back skips no destructor and the row pointers are
  // freed on return.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<size_t>(y)] =
        const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    // Part of the PNG may already have been appended when the error came.
    out.clear();
    problem = "the PNG encoder failed";
    return false;
  }
  png_set_write_fn(png, &out, AppendToString, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace quelvar
