// The image loader the glTF tests give tinygltf: every embedded or referenced image is decoded by our own
// decoders, as the viewer decodes textures, so an image the converter wrote that the viewer could not read
// fails the read-back.
#pragma once

#include <tiny_gltf.h>

#include <string>
#include <utility>

#include "image/image.h"

namespace quelvar::testing {

// tinygltf's image loader callback: decodes `bytes` into `image` (width, height and RGBA pixels), or adds
// the decoder's reason to `err` and returns false.
inline bool DecodeGltfImage(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
                            const unsigned char* bytes, int size, void*) {
  Image decoded;
  std::string problem;
  if (!DecodeImage(bytes, static_cast<size_t>(size), decoded, problem)) {
    *err += problem;
    return false;
  }
  image->width = decoded.width;
  image->height = decoded.height;
  image->image = std::move(decoded.rgba);
  return true;
}

}  // namespace quelvar::testing
