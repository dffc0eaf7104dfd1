// PSD layout, all numbers big-endian: a 26-byte header (the signature "8BPS", the version, six reserved
// bytes, the channel count, the height, the width, the bits per channel and the colour mode), then three
// sections each led by its 32-bit length (colour mode data, image resources, layer and mask information),
// then the merged picture: a 16-bit compression method and the channels one after the other, each a plane of
// height rows of width samples. Run-length encoded planes are PackBits and are preceded by a table of the
// byte count of every row of every channel.
#include "psd_reader.h"

#include <algorithm>

#include "byte_reading.h"
#include "image_size.h"

namespace quelvar {
namespace {

constexpr size_t kHeaderSize = 26;
constexpr uint16_t kVersion = 1;
constexpr int kMaxChannels = 56;
constexpr uint16_t kRgbMode = 3;
constexpr uint16_t kRaw = 0;
constexpr uint16_t kPackBits = 1;

// The channels read: red, green, blue and alpha. Further channels (spot colours, masks) are not pictures.
constexpr int kChannelsRead = 4;
constexpr int kAlpha = 3;

std::string ModeName(uint16_t mode) {
  switch (mode) {
    case 0:
      return "bitmap";
    case 1:
      return "greyscale";
    case 2:
      return "indexed";
    case 4:
      return "CMYK";
    case 7:
      return "multichannel";
    case 8:
      return "duotone";
    case 9:
      return "Lab";
    default:
      return std::to_string(mode);
  }
}

// The bytes of the file from a position onwards, read front to back.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size, size_t at) : bytes_(bytes), size_(size), at_(at) {}
  size_t Remaining() const { return size_ - at_; }
  size_t Position() const { return at_; }
  uint8_t Byte() { return bytes_[at_++]; }
  uint16_t Word() {
    const uint16_t value = ReadBigEndian16(bytes_ + at_);
    at_ += 2;
    return value;
  }
  uint32_t Long() {
    const uint32_t value = ReadBigEndian32(bytes_ + at_);
    at_ += 4;
    return value;
  }
  void Skip(size_t count) { at_ += count; }
  const uint8_t* Here() const { return bytes_ + at_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_;
};

// Stores the `sample`-th byte of a channel's plane: with 16 bits a channel only the high byte of each sample
// is kept.
void StoreSample(Image& out, int channel, size_t sample, int bytesPerSample, uint8_t value) {
  if (bytesPerSample == 2 && sample % 2 != 0) {
    return;
  }
  out.rgba[sample / static_cast<size_t>(bytesPerSample) * 4 + static_cast<size_t>(channel)] = value;
}

bool ReadPackBitsPlane(Reader& reader, Image& out, int channel, int channels, size_t planeBytes,
                       int bytesPerSample, std::string& problem) {
  const std::string where = "channel " + std::to_string(channel + 1) + " of " + std::to_string(channels);
  size_t filled = 0;
  while (filled < planeBytes) {
    if (reader.Remaining() == 0) {
      problem = "the PSD data ends inside " + where;
      return false;
    }
    const uint8_t count = reader.Byte();
    if (count == 128) {
      continue;  // no operation
    }
    const bool repeats = count > 128;
    const size_t length = repeats ? 257u - count : count + 1u;
    if (length > planeBytes - filled) {
      problem = "a PSD run of " + std::to_string(length) + " bytes at byte " +
                std::to_string(reader.Position() - 1) + " runs past the end of " + where;
      return false;
    }
    if (reader.Remaining() < (repeats ? 1 : length)) {
      problem = "the PSD data ends inside " + where;
      return false;
    }
    const uint8_t* source = reader.Here();
    for (size_t i = 0; i < length; ++i) {
      StoreSample(out, channel, filled + i, bytesPerSample, repeats ? source[0] : source[i]);
    }
    reader.Skip(repeats ? 1 : length);
    filled += length;
  }
  return true;
}

// The merged picture of a transparent document is blended with white; this takes the white back out, so
// that a colour c stored at alpha a becomes (c - (1 - a)) / a, kept within the range of a byte.
void RemoveWhiteMatte(Image& out) {
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    const int alpha = out.rgba[i + kAlpha];
    if (alpha == 0 || alpha == 255) {
      continue;
    }
    for (size_t c = 0; c < 3; ++c) {
      const int unblended = 255 * (out.rgba[i + c] - 255 + alpha) / alpha;
      out.rgba[i + c] = static_cast<uint8_t>(std::clamp(unblended, 0, 255));
    }
  }
}

}  // namespace

bool IsPsd(const uint8_t* bytes, size_t size) {
  return StartsWith(bytes, size, "8BPS");
}

bool DecodePsd(const uint8_t* bytes, size_t size, Image& out, std::string& problem) {
  out = Image{};
  if (!IsPsd(bytes, size)) {
    problem = "not a PSD file: it does not start with \"8BPS\"";
    return false;
  }
  if (size < kHeaderSize) {
    problem =
        "the PSD header ends after " + std::to_string(size) + " of " + std::to_string(kHeaderSize) + " bytes";
    return false;
  }
  Reader reader(bytes, size, 4);
  const uint16_t version = reader.Word();
  reader.Skip(6);
  const int channels = reader.Word();
  const uint32_t height = reader.Long();
  const uint32_t width = reader.Long();
  const int bits = reader.Word();
  const uint16_t mode = reader.Word();
  if (version != kVersion) {
    problem = "PSD version " + std::to_string(version) + " is not supported; only version 1 is";
    return false;
  }
  if (channels < 1 || channels > kMaxChannels) {
    problem = "the PSD header gives " + std::to_string(channels) + " channels; from 1 to " +
              std::to_string(kMaxChannels) + " are possible";
    return false;
  }
  if (!CheckImageSize(width, height, problem)) {
    problem = "PSD: " + problem;
    return false;
  }
  if (bits != 8 && bits != 16) {
    problem = "PSD images of " + std::to_string(bits) + " bits a channel are not supported; 8 and 16 are";
    return false;
  }
  if (mode != kRgbMode) {
    problem = "PSD images in " + ModeName(mode) + " colour mode are not supported; RGB is";
    return false;
  }
  for (const char* section : {"colour mode data", "image resources", "layer and mask information"}) {
    if (reader.Remaining() < 4) {
      problem = std::string("the PSD data ends before its ") + section + " section";
      return false;
    }
    const size_t start = reader.Position();
    const uint32_t length = reader.Long();
    if (length > reader.Remaining()) {
      problem = std::string("the PSD ") + section + " section at byte " + std::to_string(start) +
                " declares " + std::to_string(length) + " bytes, but only " +
                std::to_string(reader.Remaining()) + " follow";
      return false;
    }
    reader.Skip(length);
  }
  if (reader.Remaining() < 2) {
    problem = "the PSD data ends before its compression method";
    return false;
  }
  const uint16_t compression = reader.Word();
  if (compression != kRaw && compression != kPackBits) {
    problem = "PSD compression method " + std::to_string(compression) +
              " is not supported for the merged picture; 0 (raw) and 1 (run-length encoded) are";
    return false;
  }

  const int bytesPerSample = bits / 8;
  const size_t pixelCount = static_cast<size_t>(width) * height;
  const size_t planeBytes = pixelCount * static_cast<size_t>(bytesPerSample);
  const int channelsRead = std::min(channels, kChannelsRead);
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgba.assign(pixelCount * 4, 0);
  if (channels <= kAlpha) {
    for (size_t i = kAlpha; i < out.rgba.size(); i += 4) {
      out.rgba[i] = 255;
    }
  }

  bool read = true;
  if (compression == kRaw) {
    for (int channel = 0; channel < channelsRead && read; ++channel) {
      if (reader.Remaining() < planeBytes) {
        problem = "the PSD data ends inside channel " + std::to_string(channel + 1) + " of " +
                  std::to_string(channels);
        read = false;
        break;
      }
      const uint8_t* plane = reader.Here();
      for (size_t sample = 0; sample < planeBytes; ++sample) {
        StoreSample(out, channel, sample, bytesPerSample, plane[sample]);
      }
      reader.Skip(planeBytes);
    }
  } else {
    // The row byte counts are not needed to decode: the runs of each plane follow one another.
    const size_t rowCounts = size_t{2} * static_cast<size_t>(channels) * height;
    if (reader.Remaining() < rowCounts) {
      problem = "the PSD data ends inside its table of row lengths";
      read = false;
    } else {
      reader.Skip(rowCounts);
    }
    for (int channel = 0; channel < channelsRead && read; ++channel) {
      read = ReadPackBitsPlane(reader, out, channel, channels, planeBytes, bytesPerSample, problem);
    }
  }
  if (!read) {
    out = Image{};
    return false;
  }
  if (channels > kAlpha) {
    RemoveWhiteMatte(out);
  }
  return true;
}

}  // namespace quelvar
