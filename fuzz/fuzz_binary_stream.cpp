// Reads the fuzzer's bytes as a binary or compressed .x file through the token source: whatever they hold,
// the header, the inflation and the token walk end with the stream read to its end or with one error whose
// offset lies inside the input or at its end, and every value the cursor gives lies inside the stream. An
// input that is not a whole file gets a header, whose format and float size its first byte chooses, so that
// the mutations reach the tokens and the blocks rather than only the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parser/binary_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  // An input that starts with "xof " is taken as a whole file; any other has a header put before it.
  if (file.compare(0, 4, "xof ") != 0) {
    if (size < 1) {
      return 0;
    }
    const char choice = file[0];
    file = std::string("xof 0303") + ((choice & 1) != 0 ? "bzip" : "bin ") +
           ((choice & 2) != 0 ? "0064" : "0032") + file.substr(1);
  }
  quelvar::BinaryStream stream;
  quelvar::BinaryError error;
  if (!quelvar::OpenBinaryStream(file, stream, error)) {
    if (error.message.empty() || error.offset > file.size()) {
      std::abort();
    }
    return 0;
  }
  const uint64_t end = quelvar::kBinaryHeaderSize + stream.size;
  quelvar::BinaryCursor cursor(stream);
  for (;;) {
    const quelvar::BinaryValue value = cursor.Take();
    if (value.offset > end) {
      std::abort();
    }
    if (value.kind == quelvar::BinaryValueKind::End) {
      break;
    }
    if (value.kind == quelvar::BinaryValueKind::Invalid) {
      if (cursor.error().message.empty() || cursor.error().offset > end) {
        std::abort();
      }
      break;
    }
    if (value.text.size() > stream.size ||
        (!stream.compressed && !value.text.empty() &&
         (value.text.data() < stream.tokens.data() ||
          value.text.data() + value.text.size() > stream.tokens.data() + stream.tokens.size()))) {
      std::abort();
    }
    // The bytes of a name or string are read, so that the sanitizers see a view into freed memory.
    volatile char sink = 0;
    for (const char c : value.text) {
      sink = static_cast<char>(sink ^ c);
    }
  }
  return 0;
}
