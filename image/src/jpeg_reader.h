// JPEG decoding with libjpeg-turbo, called by DecodeImage for data that starts with the SOI marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace quelvar {

// True when the data starts with 0xFF bytes and then the SOI code (0xD8).
bool IsJpeg(const uint8_t* bytes, size_t size);

// Decodes a baseline, extended or progressive JPEG of one, three or four components to RGBA8 (A = 255): grey
// as R = G = B, YCbCr and RGB as RGB, CMYK and YCCK (as Adobe writes them, inverted) multiplied out to RGB.
// Corrupt entropy-coded data (a code no table defines) is refused; data that ends early decodes, with the
// missing part grey. On failure returns false with `problem` set; `out` is then left for the caller to clear.
bool DecodeJpeg(const uint8_t* bytes, size_t size, Image& out, std::string& problem);

}  // namespace quelvar
