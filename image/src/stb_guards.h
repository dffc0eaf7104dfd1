// Checks made before stb_image is given data. The stb_image release we build with mishandles a few faults of
// the formats it still decodes for us (HDR and PNM) badly instead of refusing them: it loops forever,
// computes past the range of an int or reads past its buffers. Each check here refuses data with one such
// fault, with a plain-words problem text, and lets everything else pass for stb to accept or refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelvar {

// After the header has given `width` and `height`: refuses a Radiance HDR image whose data ends inside a
// run-length-encoded scanline, where stb loops forever.
bool CheckHdrScanlines(const uint8_t* bytes, size_t size, int width, int height, std::string& problem);

// Refuses a binary PNM (P5 or P6) whose header holds a number of more than nine digits, which stb's header
// reader multiplies past the range of an int. Called before anything of stb reads the header.
bool CheckPnmHeaderNumbers(const uint8_t* bytes, size_t size, std::string& problem);

// Refuses PNM images of 16 bits per sample, which stb reads past its buffer when it converts them to RGBA.
bool CheckPnmDepth(const uint8_t* bytes, size_t size, std::string& problem);

}  // namespace quelvar
