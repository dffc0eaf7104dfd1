// Writes RGBA8 pixels (rows top to bottom) to a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelvar {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& problem);

}  // namespace quelvar
