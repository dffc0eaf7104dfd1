// Writes RGBA8 pixels (rows top to bottom) to a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelvar {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& problem);

// Encodes RGBA8 pixels (rows top to bottom) as the bytes of a PNG file, with libpng. False, with `problem`
// set, for an empty picture or a failure of the encoder.
bool EncodePng(int width, int height, const std::vector<uint8_t>& rgba, std::string& out,
               std::string& problem);

}  // namespace quelvar
