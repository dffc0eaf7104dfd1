// PNG decoding with libpng, called by DecodeImage for data that starts with the PNG signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace quelvar {

// True when the data starts with the eight bytes of the PNG signature.
bool IsPng(const uint8_t* bytes, size_t size);

// Decodes a PNG of any colour type and bit depth to RGBA8: palettes and grey expanded, a tRNS chunk turned
// into alpha, 16-bit samples cut to their high byte, interlaced images put together. On failure returns false
// with `problem` set; `out` is then left for the caller to clear.
bool DecodePng(const uint8_t* bytes, size_t size, Image& out, std::string& problem);

}  // namespace quelvar
