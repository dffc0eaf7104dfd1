// Image decoding: PNG by libpng, JPEG by libjpeg-turbo, DDS and PSD by our own readers, every other format by
// stb_image, each behind the same size limits.
#include "image/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#define STBI_NO_STDIO
#include <stb_image.h>

#include "byte_reading.h"
#include "dds_reader.h"
#include "image_size.h"
#include "jpeg_reader.h"
#include "png_reader.h"
#include "psd_reader.h"
#include "stb_guards.h"

namespace quelvar {
namespace {

std::string StbReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "unknown reason";
}

// The format that the leading bytes announce, for problem texts only: stb finds the format by itself. TGA has
// no signature.
const char* AnnouncedFormat(const uint8_t* bytes, size_t size) {
  const struct {
    std::string_view signature;
    const char* name;
  } formats[] = {{"GIF8", "GIF"}, {"BM", "BMP"}, {"#?", "HDR"}, {"P5", "PNM"}, {"P6", "PNM"}};
  for (const auto& format : formats) {
    if (StartsWith(bytes, size, format.signature)) {
      return format.name;
    }
  }
  return nullptr;
}

// BMP, TGA, GIF, HDR and PNM.
bool DecodeWithStb(const uint8_t* bytes, size_t size, Image& out, std::string& problem) {
  if (size > static_cast<size_t>(INT_MAX)) {
    problem = "the image data is " + std::to_string(size) + " bytes, more than can be decoded";
    return false;
  }
  const char* format = AnnouncedFormat(bytes, size);
  if (!CheckPnmHeaderNumbers(bytes, size, problem)) {
    return false;
  }
  const int length = static_cast<int>(size);
  // Rows must come out top to bottom whatever another caller in this process asked of stb.
  stbi_set_flip_vertically_on_load_thread(0);
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header alone first, so that a declared size beyond the limits is refused before anything is
  // allocated. When it fails, stb's reason only says that no format matched.
  if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0) {
    problem = format != nullptr
                  ? std::string("the ") + format + " header is not valid"
                  : "not an image format that can be read: neither DDS nor BMP, PNG, JPEG, TGA, "
                    "GIF, PSD, HDR or PNM";
    return false;
  }
  // A BMP stored top row first gives a negative height, which stb's header reader passes on as it stands.
  const int64_t rows = StartsWith(bytes, size, "BM") && height < 0 ? -int64_t{height} : int64_t{height};
  if (!CheckImageSize(width, rows, problem) || !CheckHdrScanlines(bytes, size, width, height, problem) ||
      !CheckPnmDepth(bytes, size, problem) ||
      !CheckPixelsPerByte(format != nullptr ? format : "TGA", width, rows, size, problem)) {
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
  if (pixels == nullptr) {
    problem = std::string("the ") + (format != nullptr ? format : "image") +
              " data could not be decoded: " + StbReason();
    return false;
  }
  // The header was checked, but a format may declare one size in its header and decode another.
  if (!CheckImageSize(width, height, problem)) {
    stbi_image_free(pixels);
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(pixels);
  return true;
}

// Closes the descriptor however the read ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

bool DecodeImage(const uint8_t* bytes, size_t size, Image& out, std::string& problem) {
  out = Image{};
  if (bytes == nullptr || size == 0) {
    problem = "the image data is empty";
    return false;
  }
  const bool decoded = IsPng(bytes, size)    ? DecodePng(bytes, size, out, problem)
                       : IsJpeg(bytes, size) ? DecodeJpeg(bytes, size, out, problem)
                       : IsDds(bytes, size)  ? DecodeDds(bytes, size, out, problem)
                       : IsPsd(bytes, size)  ? DecodePsd(bytes, size, out, problem)
                                             : DecodeWithStb(bytes, size, out, problem);
  if (!decoded) {
    out = Image{};
  }
  return decoded;
}

bool LoadImageFile(const std::string& path, Image& out, std::string& problem) {
  out = Image{};
  // Non-blocking, so that opening a FIFO does not wait for a writer; the type check below then refuses it.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) {
    problem = "cannot open the image file: " + std::string(std::strerror(errno));
    return false;
  }
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) {
    problem = "cannot examine the image file: " + std::string(std::strerror(errno));
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = "the image path is not a regular file";
    return false;
  }
  if (static_cast<uint64_t>(status.st_size) > kMaxImageBytes) {
    problem = "the image file is " + std::to_string(status.st_size) + " bytes, more than the " +
              std::to_string(kMaxImageBytes >> 20) + " MB accepted";
    return false;
  }
  // The file is regular: reads may block again as they do for any file, rather than stop short.
  const int flags = fcntl(file.Get(), F_GETFL);
  if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem = "cannot read the image file: " + std::string(std::strerror(errno));
    return false;
  }
  // A file that shrinks meanwhile gives fewer bytes, which the decoder then refuses as truncated.
  std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = read(file.Get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      problem = "cannot read the image file: " + std::string(std::strerror(errno));
      return false;
    }
    if (count == 0) {
      break;
    }
    filled += static_cast<size_t>(count);
  }
  return DecodeImage(bytes.data(), filled, out, problem);
}

}  // namespace quelvar
