#include "parser/number_conversion.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quelvar {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// For a text that from_chars found out of range: true when its magnitude is too large (the first significant
// digit stands before the decimal point), false when it is too small.
bool IsTooLarge(const char* text, const char* end) {
  const char* c = text;
  if (c < end && (*c == '-' || *c == '+')) {
    ++c;
  }
  while (c < end && *c == '0') {
    ++c;
  }
  return c < end && IsDigit(*c);
}

// The decimal value of a number written as an optional '-', digits, and optionally a '.' and more digits,
// with at least one digit and nothing else, when its digits form an integer below 2^53 and there are at most
// 22 after the point: the integer and the power of ten are then exact doubles, so their quotient is the
// correctly rounded double of the decimal, the value from_chars gives. False for every other text.
bool ExactQuotient(const char* text, const char* end, double& value) {
  constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExactLimit = uint64_t{1} << 53;
  const char* c = text;
  const bool negative = c < end && *c == '-';
  if (negative) {
    ++c;
  }
  uint64_t digits = 0;
  int digitCount = 0;
  for (; c < end && IsDigit(*c); ++c, ++digitCount) {
    digits = digits * 10 + static_cast<uint64_t>(*c - '0');
    if (digits >= kExactLimit) {
      return false;
    }
  }
  int fractionDigits = 0;
  if (c < end && *c == '.') {
    for (++c; c < end && IsDigit(*c); ++c, ++fractionDigits) {
      digits = digits * 10 + static_cast<uint64_t>(*c - '0');
      if (digits >= kExactLimit || fractionDigits == 22) {
        return false;
      }
    }
  }
  if (c != end || digitCount + fractionDigits == 0) {
    return false;
  }
  const double magnitude = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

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

int32_t ParseInteger(const char* text) {
  return ParseInteger(text, std::strlen(text));
}

int32_t ParseInteger(const char* text, size_t length) {
  const char* c = text;
  const char* const end = text + length;
  bool negative = false;
  if (c < end && *c == '-') {
    negative = true;
    ++c;
  }
  int64_t magnitude = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (c < end && IsDigit(*c)) {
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
  return ParseDecimal(text, std::strlen(text));
}

float ParseDecimal(const char* text, size_t length) {
  const char* const end = text + length;
  double value = 0.0;
  if (ExactQuotient(text, end, value)) {
    return RoundToFloat(value);
  }
  const auto [stop, error] = std::from_chars(text, end, value, std::chars_format::general);
  (void)stop;
  if (error == std::errc::result_out_of_range) {
    const bool negative = length > 0 && text[0] == '-';
    if (IsTooLarge(text, end)) {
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
