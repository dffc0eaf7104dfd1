// Writing a rendered picture as a PNG file, so a person can look at what a pixel test saw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelvar::testing {

// Writes width x height RGBA8 pixels (rows from the top) to `path`; false when the file cannot be written.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace quelvar::testing
