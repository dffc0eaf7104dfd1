// Decodes the fuzzer's bytes as a texture image (every format the decoder knows, told apart by the bytes):
// whatever they hold, the decoder must return, the sanitizers must find nothing wrong, and the picture it
// gives must be exactly as large as it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quelvar::Image image;
  std::string problem;
  if (quelvar::DecodeImage(data, size, image, problem)) {
    if (image.width <= 0 || image.height <= 0 || image.width > quelvar::kMaxImageSide ||
        image.height > quelvar::kMaxImageSide ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
      std::abort();
    }
  } else if (problem.empty() || image.width != 0 || !image.rgba.empty()) {
    std::abort();  // a refusal says why and leaves no picture behind
  }
  return 0;
}
