/*
 * Turns floats into the shortest text that reads back as the same value, with fixed spellings for
 * NaN and the infinities.
 */
#include "platform/float_text.h"

#include <charconv>
#include <cmath>

namespace quelvar {

void AppendShortestFloat(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminator; result.ptr marks the end.
  out.append(buffer, result.ptr);
}

std::string ShortestFloat(float value) {
  std::string text;
  AppendShortestFloat(text, value);
  return text;
}

}  // namespace quelvar
