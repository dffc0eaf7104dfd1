// Comparisons that ignore the case of ASCII letters only, whatever the process locale: keywords, material
// names and texture file names of .x files are matched so.
#pragma once

#include <string>

namespace quelvar {

constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) {
      return false;
    }
  }
  return *a == *b;
}

inline std::string LowerCaseAscii(std::string text) {
  for (char& c : text) {
    c = LowerAscii(c);
  }
  return text;
}

}  // namespace quelvar
