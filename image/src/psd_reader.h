// The PSD reader behind DecodeImage: the merged picture that Photoshop stores after the layers, in RGB colour
// mode, 8 or 16 bits a channel, raw or run-length encoded. Layers are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace quelvar {

// True when the data starts with the PSD signature "8BPS"; such data is decoded by DecodePsd and nothing
// else.
bool IsPsd(const uint8_t* bytes, size_t size);

// Decodes a PSD file with the contract of DecodeImage.
bool DecodePsd(const uint8_t* bytes, size_t size, Image& out, std::string& problem);

}  // namespace quelvar
