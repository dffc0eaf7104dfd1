// The size check every decoder makes before it allocates pixels, so that the limits of image.h hold for each
// format alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/image.h"

namespace quelvar {

// True when an image of `width` x `height` pixels is within kMaxImageSide and kMaxImageBytes; otherwise sets
// `problem`. Takes 64-bit sides so that any header field can be passed before it is trusted.
inline bool CheckImageSize(int64_t width, int64_t height, std::string& problem) {
  if (width < 1 || height < 1) {
    problem = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels; both sides must be at least 1";
    return false;
  }
  if (width > kMaxImageSide || height > kMaxImageSide) {
    problem = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels; the largest side accepted is " + std::to_string(kMaxImageSide);
    return false;
  }
  // Both sides are at most 2^14 here, so the product cannot overflow.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  if (bytes > kMaxImageBytes) {
    problem = "the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, " +
              std::to_string(bytes >> 20) + " MB as RGBA; the most accepted is " +
              std::to_string(kMaxImageBytes >> 20) + " MB";
    return false;
  }
  return true;
}

// The most pixels one byte of data can stand for in `format` at its best compression, or 0 for no bound. A
// JPEG codes each 8 x 8 block of a component in at least one bit; a TGA run-length packet of two or more
// bytes covers at most 128 pixels; deflate shrinks at most 1032 times, and a PNG pixel may be one bit; a BMP
// pixel is at least one bit; an HDR run of two bytes covers at most 127 pixels of one of four components; a
// binary PNM sample is a byte. A GIF may draw a small picture on a large screen, so it has no bound.
inline uint64_t MostPixelsPerByte(std::string_view format) {
  return format == "JPEG"  ? 512
         : format == "TGA" ? 64
         : format == "PNG" ? 8256
         : format == "BMP" ? 8
         : format == "HDR" ? 32
         : format == "PNM" ? 1
                           : 0;
}

// True unless `size` bytes of `format` are too few for a picture of `width` x `height` pixels. Decoders read
// missing data as zeros or grey, so without this a few bytes declaring a large picture would make them fill
// hundreds of megabytes, for seconds.
inline bool CheckPixelsPerByte(std::string_view format, int64_t width, int64_t height, size_t size,
                               std::string& problem) {
  const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t bound = MostPixelsPerByte(format);
  if (bound != 0 && pixelCount > bound * size) {
    problem = "the " + std::string(format) + " data of " + std::to_string(size) +
              " bytes is too short for an image of " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels";
    return false;
  }
  return true;
}

}  // namespace quelvar
