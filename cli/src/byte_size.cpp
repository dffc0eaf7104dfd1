/*
 * Converts between a byte count and its text, in binary units where K, M and G stand for powers of
 * 1024. Parsing sets its result only on success, and the text made from a count between 1 and 2^62
 * parses back to the same count.
 */
#include "cli/byte_size.h"

#include <cctype>
#include <charconv>

namespace quelvar {

bool ParseByteSize(const std::string& text, uint64_t& bytes) {
  uint64_t number = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, number);
  if (result.ec != std::errc() || result.ptr == text.data()) {
    return false;
  }
  std::string unit(result.ptr, end);
  if (!unit.empty() && unit.front() == ' ') {
    unit.erase(0, 1);  // "1 GiB", as FormatByteSize writes it
  }
  for (char& c : unit) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  int shift = 0;
  if (!unit.empty() && unit != "B" && unit != "BYTE" && unit != "BYTES") {
    const char letter = unit[0];
    shift = letter == 'K' ? 10 : letter == 'M' ? 20 : letter == 'G' ? 30 : -1;
    const std::string rest = unit.substr(1);
    if (shift < 0 || !(rest.empty() || rest == "B" || rest == "IB")) {
      return false;
    }
  }
  constexpr uint64_t kMost = uint64_t{1} << 62;
  // Comparing with the shifted limit keeps the shift below from overflowing: for G the number may
  // be at most 2^62 >> 30 = 4294967296.
  if (number == 0 || number > (kMost >> shift)) {
    return false;
  }
  bytes = number << shift;
  return true;
}

std::string FormatByteSize(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB"};
  int unit = 0;
  while (unit < 3 && bytes != 0 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + (unit == 0 && bytes == 1 ? "byte" : kUnits[unit]);
}

}  // namespace quelvar
