#include "scene/stx_base.h"

#include <cstdio>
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
  std::memset(name, 0, capacity);
  std::snprintf(name, capacity, "%s%06d", prefix, static_cast<int>(number));
}

int32_t NextCounterValue(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

}  // namespace quelvar
