// Sizes in bytes as the programs take and show them: --max-inflated SIZE on every command line and the
// viewer's setting of the same limit. A size is a whole number of bytes, or one followed by K, M or G (KiB,
// MiB, GiB, in either case, with an optional "iB" or "B" after the letter): "1073741824", "512M", "2GiB".
#pragma once

#include <cstdint>
#include <string>

namespace quelvar {

// False for anything that is not a size of at least 1 byte, or that passes 2^62 bytes.
bool ParseByteSize(const std::string& text, uint64_t& bytes);

// A size in the largest unit that writes it whole: "1 GiB", "512 MiB", "1000 bytes".
std::string FormatByteSize(uint64_t bytes);

}  // namespace quelvar
