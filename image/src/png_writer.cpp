#include "image/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace quelvar {
namespace {

// Where stb's encoder sends its bytes: the open file, and the system's error of the first write that failed.
struct PngSink {
  std::FILE* file = nullptr;
  int error = 0;
};

void WriteToSink(void* context, void* data, int size) {
  PngSink& sink = *static_cast<PngSink*>(context);
  if (sink.error == 0 &&
      std::fwrite(data, 1, static_cast<size_t>(size), sink.file) != static_cast<size_t>(size)) {
    sink.error = errno != 0 ? errno : EIO;
  }
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& problem) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    problem = "no picture to write";
    return false;
  }
  // The file is written here rather than by stb, which checks neither its writes nor the close, so a full
  // disk would pass for success; every failure says why in the system's words.
  PngSink sink;
  sink.file = std::fopen(path.c_str(), "wb");
  if (sink.file == nullptr) {
    problem = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  errno = 0;
  const int encoded = stbi_write_png_to_func(WriteToSink, &sink, width, height, 4, rgba.data(), width * 4);
  if (std::fclose(sink.file) != 0 && sink.error == 0) {
    sink.error = errno;
  }
  if (sink.error != 0 || encoded == 0) {
    problem =
        "cannot write " + path + ": " + (sink.error != 0 ? std::strerror(sink.error) : "the encoder failed");
    return false;
  }
  return true;
}

}  // namespace quelvar
