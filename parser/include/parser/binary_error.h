// How the binary token source reports a failed check: a byte offset and a message in the words of the
// format. Shared by the token stream (binary_stream.h) and the compressed form's inflation (mszip_stream.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelvar {

// The bytes of the header, and the size of the uncompressed header that offsets count.
inline constexpr size_t kBinaryHeaderSize = 16;

struct BinaryError {
  uint64_t offset = 0;
  std::string message;
};

}  // namespace quelvar
