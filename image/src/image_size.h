// The size check every decoder makes before it allocates pixels, so that the limits of image.h hold for each
// format alike.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace quelvar
