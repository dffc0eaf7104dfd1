// libjpeg reports a failure by calling an error function that must not return; ours records the message and
// jumps back to the setjmp in ReadJpegHeader or ReadJpegRows. Those two functions, and everything libjpeg
// calls back into, hold no object with a destructor, so the jump skips no clean-up; the vectors that own the
// pixels live in DecodeJpeg, outside the jumps.
//
// The settings are those closest to how textures were decoded before: the accurate integer inverse DCT and
// fancy (triangle-filter) upsampling of chroma, no smoothing between blocks of a progressive image.
#include "jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared before it, and jerror.h the configuration jpeglib.h brings.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <vector>

#include "image_size.h"

namespace quelvar {
namespace {

constexpr uint8_t kMarkerStart = 0xFF;
constexpr uint8_t kSoi = 0xD8;

// The working memory libjpeg may take besides the picture itself: a progressive image keeps all its
// coefficients, two bytes for each sample of each component.
constexpr long kMaxWorkingBytes = static_cast<long>(kMaxImageBytes);

struct JpegState {
  jpeg_error_mgr errors{};
  jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

JpegState& StateOf(j_common_ptr jpeg) {
  // `errors` is the first member, so the error manager's address is the state's.
  return *reinterpret_cast<JpegState*>(jpeg->err);
}

[[noreturn]] void OnJpegError(j_common_ptr jpeg) {
  JpegState& state = StateOf(jpeg);
  if (state.message[0] == '\0') {
    jpeg->err->format_message(jpeg, state.message);
  }
  std::longjmp(state.jump, 1);
}

// Warnings are silent, except a bad entropy code, which leaves the rest of the picture garbage: it is
// refused.
void OnJpegMessage(j_common_ptr jpeg, int level) {
  if (level < 0 &&
      (jpeg->err->msg_code == JWRN_HUFF_BAD_CODE || jpeg->err->msg_code == JWRN_ARITH_BAD_CODE)) {
    OnJpegError(jpeg);
  }
}

struct JpegHeader {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  bool isCmyk = false;  // four components per output pixel, to be multiplied out
};

// Reads the markers up to the first scan and chooses the output colours. False when libjpeg failed.
bool ReadJpegHeader(jpeg_decompress_struct& jpeg, JpegState& state, JpegHeader& header) {
  if (setjmp(state.jump) != 0) {
    return false;
  }
  jpeg_read_header(&jpeg, TRUE);
  header.isCmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
  jpeg.out_color_space = header.isCmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg.dct_method = JDCT_ISLOW;
  jpeg.do_fancy_upsampling = TRUE;
  jpeg.do_block_smoothing = FALSE;
  header.width = jpeg.image_width;
  header.height = jpeg.image_height;
  return true;
}

// Decodes every row into `rows`, which has one pointer for each of the header's rows. False when libjpeg
// failed.
bool ReadJpegRows(jpeg_decompress_struct& jpeg, JpegState& state, JSAMPROW* rows) {
  if (setjmp(state.jump) != 0) {
    return false;
  }
  jpeg_start_decompress(&jpeg);
  while (jpeg.output_scanline < jpeg.output_height) {
    jpeg_read_scanlines(&jpeg, rows + jpeg.output_scanline, jpeg.output_height - jpeg.output_scanline);
  }
  jpeg_finish_decompress(&jpeg);
  return true;
}

// Sets the decompressor up to read the data. False when libjpeg failed (it ran out of memory).
bool CreateJpeg(jpeg_decompress_struct& jpeg, JpegState& state, const uint8_t* bytes, size_t size) {
  if (setjmp(state.jump) != 0) {
    return false;
  }
  jpeg_create_decompress(&jpeg);
  jpeg.mem->max_memory_to_use = kMaxWorkingBytes;
  jpeg_mem_src(&jpeg, bytes, static_cast<unsigned long>(size));
  return true;
}

// Owns libjpeg's decompressor. Destroying it is safe however far its creation went: the structure starts
// zeroed, and libjpeg frees only what it made.
class JpegReader {
 public:
  JpegReader(const uint8_t* bytes, size_t size) {
    jpeg_.err = jpeg_std_error(&state_.errors);
    state_.errors.error_exit = OnJpegError;
    state_.errors.emit_message = OnJpegMessage;
    created_ = CreateJpeg(jpeg_, state_, bytes, size);
  }
  ~JpegReader() { jpeg_destroy_decompress(&jpeg_); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  bool Created() const { return created_; }
  jpeg_decompress_struct& Jpeg() { return jpeg_; }
  JpegState& State() { return state_; }

 private:
  JpegState state_;
  jpeg_decompress_struct jpeg_{};
  bool created_ = false;
};

// x * y / 255, rounded, for 8-bit x and y.
uint8_t MultiplyBytes(unsigned x, unsigned y) {
  const unsigned t = x * y + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace

bool IsJpeg(const uint8_t* bytes, size_t size) {
  size_t at = 0;
  while (at < size && bytes[at] == kMarkerStart) {
    ++at;
  }
  return at > 0 && at < size && bytes[at] == kSoi;
}

bool DecodeJpeg(const uint8_t* bytes, size_t size, Image& out, std::string& problem) {
  // Fill bytes before SOI are allowed; libjpeg wants the marker at the start.
  while (size > 2 && bytes[1] == kMarkerStart) {
    ++bytes;
    --size;
  }
  JpegReader reader(bytes, size);
  if (!reader.Created()) {
    problem = "the JPEG decoder could not be set up";
    return false;
  }
  JpegHeader header;
  if (!ReadJpegHeader(reader.Jpeg(), reader.State(), header)) {
    problem = std::string("the JPEG header is not valid: ") + reader.State().message;
    return false;
  }
  if (!CheckImageSize(header.width, header.height, problem) ||
      !CheckPixelsPerByte("JPEG", header.width, header.height, size, problem)) {
    return false;
  }
  // Both output forms have four bytes a pixel: RGBA, or CMYK to be multiplied out in place.
  const size_t rowBytes = size_t{header.width} * 4;
  std::vector<uint8_t> pixels(rowBytes * header.height);
  std::vector<JSAMPROW> rows(header.height);
  for (JDIMENSION y = 0; y < header.height; ++y) {
    rows[y] = pixels.data() + rowBytes * y;
  }
  if (!ReadJpegRows(reader.Jpeg(), reader.State(), rows.data())) {
    // libjpeg asks for a backing store on disk when the working memory would pass its limit.
    problem = reader.Jpeg().err->msg_code == JERR_NO_BACKING_STORE
                  ? "the JPEG needs more than " + std::to_string(kMaxWorkingBytes >> 20) +
                        " MB of working memory to be decoded"
                  : std::string("the JPEG data could not be decoded: ") + reader.State().message;
    return false;
  }
  if (header.isCmyk) {
    for (size_t i = 0; i < pixels.size(); i += 4) {
      const uint8_t k = pixels[i + 3];
      pixels[i] = MultiplyBytes(pixels[i], k);
      pixels[i + 1] = MultiplyBytes(pixels[i + 1], k);
      pixels[i + 2] = MultiplyBytes(pixels[i + 2], k);
      pixels[i + 3] = 255;
    }
  }
  out.width = static_cast<int>(header.width);
  out.height = static_cast<int>(header.height);
  out.rgba = std::move(pixels);
  return true;
}

}  // namespace quelvar
