// Image decoding: turns the bytes of an image file into RGBA8 pixels on the CPU, with no GPU involved. PNG is
// read by libpng, JPEG by libjpeg-turbo, BMP, TGA, GIF, HDR and PNM by stb_image, and DDS and PSD by readers
// of our own.
//
// Any input is safe: sizes are checked before anything is read or allocated, so a truncated, corrupt or
// hostile file gives a false return with a plain-words problem text, never a crash, a hang or an over-read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelvar {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes: R, G, B, A per pixel, rows from top to bottom
};

// The largest image accepted: no side above kMaxImageSide pixels, and no more than kMaxImageBytes of RGBA.
// The same bound is applied to the size of an image file.
inline constexpr int kMaxImageSide = 16384;
inline constexpr size_t kMaxImageBytes = size_t{256} << 20;

// Decodes `size` bytes at `bytes` (which may be null when `size` is 0). The format is found from the data,
// not from a file name. On success fills `out` and returns true. On failure returns false, leaves `out` empty
// (0 x 0, no pixels) and sets `problem` to what was wrong, e.g. "DDS data ends after 12 of 64 blocks".
//
// Colour images come out as they are, grey ones as R = G = B, images without alpha with A = 255. A GIF gives
// its first frame, an HDR image its colours mapped to 8 bits, a DDS file its largest mip level; DDS cube maps
// and volume textures and PNM images of 16 bits per sample are refused.
bool DecodeImage(const uint8_t* bytes, size_t size, Image& out, std::string& problem);

// Reads the whole file at `path` and decodes it as DecodeImage does. Refuses anything but a regular file (a
// directory, a FIFO, a device) and files larger than kMaxImageBytes, before reading them.
bool LoadImageFile(const std::string& path, Image& out, std::string& problem);

}  // namespace quelvar
