// Reads the fuzzer's bytes as a compressed .x file through the window of the inflated stream, in fetches of
// sizes and at releases that a generator seeded by the input chooses (so they fall across block boundaries
// anywhere), and checks it against the whole inflation: where that succeeds, the window opens, gives the
// same size and the same bytes at every fetch, ends without an error and never holds much more than the
// largest fetch; where it fails, the window fails too, at its opening, at a fetch or at its end. Every
// error's offset lies inside the file. An input that is not a whole compressed file gets a header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parser/binary_stream.h"
#include "parser/mszip_stream.h"

namespace {

// The next number of a 64-bit linear congruential generator.
uint64_t Next(uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return state >> 17;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (file.size() < 16 || file.compare(0, 4, "xof ") != 0 || file.compare(8, 4, "bzip") != 0) {
    file = "xof 0303bzip0032" + file;
  }
  const std::string_view compressed = std::string_view(file).substr(quelvar::kBinaryHeaderSize);
  uint64_t state = 1469598103934665603u;
  for (const char c : file) {
    state = (state ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }

  std::vector<char> whole;
  quelvar::BinaryError wholeError;
  const bool wholeOk = quelvar::InflateMsZip(compressed, whole, wholeError);
  if (!wholeOk && (wholeError.message.empty() || wholeError.offset > file.size())) {
    std::abort();
  }

  quelvar::MsZipStream window;
  quelvar::BinaryError error;
  if (!window.Open(compressed, uint64_t{1} << 32, error)) {
    if (wholeOk || error.message.empty() || error.offset > file.size()) {
      std::abort();
    }
    return 0;
  }
  if (wholeOk && window.size() != whole.size()) {
    std::abort();
  }
  uint64_t pos = 0;
  size_t largestFetch = 0;
  bool failed = false;
  while (pos < window.size()) {
    // Mostly small fetches, as tokens are; now and then a long one (a name or string held whole) or a jump
    // (a list read past).
    const uint64_t choice = Next(state) % 16;
    const uint64_t left = window.size() - pos;
    const uint64_t count = std::min<uint64_t>(left, choice < 12 ? Next(state) % 20 : Next(state) % 100000);
    if (choice == 15) {
      pos += std::min<uint64_t>(left, Next(state) % 200000);
      window.Release(pos);
      continue;
    }
    const char* bytes = window.Fetch(pos, static_cast<size_t>(count));
    if (bytes == nullptr) {
      if (wholeOk || window.error().message.empty() || window.error().offset > file.size()) {
        std::abort();
      }
      failed = true;
      break;
    }
    if (wholeOk && std::memcmp(bytes, whole.data() + pos, static_cast<size_t>(count)) != 0) {
      std::abort();
    }
    largestFetch = std::max<size_t>(largestFetch, static_cast<size_t>(count));
    // What a reader keeps: sometimes the bytes just fetched, mostly nothing before the next fetch.
    if (Next(state) % 4 != 0) {
      pos += count;
    }
    window.Release(pos);
    if (window.windowBytes() > 2 * (largestFetch + 2 * 65536)) {
      std::abort();
    }
  }
  if (!failed) {
    const bool finished = window.Finish();
    if (finished != wholeOk) {
      std::abort();
    }
    if (!finished && (window.error().message.empty() || window.error().offset > file.size())) {
      std::abort();
    }
  }
  return 0;
}
