#include "scene/stx_base.h"

#include <charconv>
#include <cstring>

namespace quelvar {

void SetName(char* name, size_t capacity, const char* text) {
  std::memset(name, 0, capacity);
  std::size_t length = std::strlen(text);
  if (length >= capacity) {
    length = capacity - 1;
  }
  std::memcpy(name, text, length);
}

void SetNumberedName(char* name, size_t capacity, const char* prefix, int32_t number) {
  // What snprintf with "%s%06d" writes, without its cost (every record of a file takes a default name): the
  // number in at least six characters, zeros after the sign, cut to fit with its NUL.
  std::memset(name, 0, capacity);
  size_t length = 0;
  const auto put = [&](char c) {
    if (length + 1 < capacity) {
      name[length++] = c;
    }
  };
  for (const char* c = prefix; *c != '\0'; ++c) {
    put(*c);
  }
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const char* first = digits;
  if (number < 0) {
    put('-');
    ++first;
  }
  for (auto width = end - digits; width < 6; ++width) {
    put('0');
  }
  for (const char* c = first; c < end; ++c) {
    put(*c);
  }
}

}  // namespace quelvar
