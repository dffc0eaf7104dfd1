#include "parser/number_conversion.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace quelvar {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Rounds to float as a store into a float does, without the undefined conversion of an out-of-range double:
// magnitudes from the midpoint between the largest float and 2^128 upwards round to infinity.
float RoundToFloat(double value) {
  constexpr double kOverflowThreshold = 0x1.ffffffp127;
  if (value >= kOverflowThreshold) {
    return std::numeric_limits<float>::infinity();
  }
  if (value <= -kOverflowThreshold) {
    return -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

// For a text that from_chars found out of range: true when its magnitude is too large (the first significant
// digit stands before the decimal point), false when it is too small.
bool IsTooLarge(const char* text) {
  const char* c = text;
  if (*c == '-' || *c == '+') {
    ++c;
  }
  while (*c == '0') {
    ++c;
  }
  return IsDigit(*c);
}

}  // namespace

int32_t ParseInteger(const char* text) {
  const char* c = text;
  bool negative = false;
  if (*c == '-') {
    negative = true;
    ++c;
  }
  int64_t magnitude = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (IsDigit(*c)) {
    magnitude = magnitude * 10 + (*c - '0');
    if (magnitude > kLimit) {
      magnitude = kLimit;
    }
    ++c;
  }
  if (negative) {
    return static_cast<int32_t>(-magnitude);
  }
  return magnitude >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

float ParseDecimal(const char* text) {
  const char* end = text + std::strlen(text);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text, end, value, std::chars_format::general);
  (void)stop;
  if (error == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    if (IsTooLarge(text)) {
      return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return negative ? -0.0f : 0.0f;
  }
  if (error != std::errc()) {
    return 0.0f;
  }
  return RoundToFloat(value);
}

}  // namespace quelvar
