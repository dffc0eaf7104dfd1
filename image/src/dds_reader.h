// The DDS reader behind DecodeImage: block-compressed DXT1, DXT3 and DXT5, uncompressed pixels described by
// channel bit masks, and pixels of 16-bit and float channels (A16B16G16R16, R16F, G16R16F, A16B16G16R16F,
// R32F, G32R32F, A32B32G32R32F) brought to 8 bits; the largest mip level only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace quelvar {

// True when the data starts with the DDS magic "DDS "; such data is decoded by DecodeDds and nothing else.
bool IsDds(const uint8_t* bytes, size_t size);

// Decodes a DDS file with the contract of DecodeImage.
bool DecodeDds(const uint8_t* bytes, size_t size, Image& out, std::string& problem);

}  // namespace quelvar
