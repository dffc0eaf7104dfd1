// The scene records of one loaded .x file share this base: a heap record that answers its type id through one
// virtual operation and is always deleted through its virtual destructor.
//
// A record's type id is the template keyword number it is read from (Frame 21, Mesh 19, Material 11,
// AnimationSet 27, AnimationKey 24); the whole file is 252 and a bare base 253, outside the keyword numbers,
// so the parser can tell from a parent's id where a nested template may hang.
//
// Names are fixed NUL-terminated arrays of 128 chars (a bone name 64). Default names carry a number of a
// counter of their kind that the caller of the load owns (scene/default_names.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelvar {

inline constexpr int32_t kTypeIdMaterial = 11;
inline constexpr int32_t kTypeIdMesh = 19;
inline constexpr int32_t kTypeIdFrame = 21;
inline constexpr int32_t kTypeIdAnimationKey = 24;
inline constexpr int32_t kTypeIdAnimSet = 27;
inline constexpr int32_t kTypeIdFile = 252;
inline constexpr int32_t kTypeIdBase = 253;

inline constexpr size_t kNameLength = 128;     // a record's name array, NUL included
inline constexpr size_t kBoneNameLength = 64;  // a skin-weight record's bone name array, NUL included

class stXBase {
 public:
  stXBase() = default;
  stXBase(const stXBase&) = delete;
  stXBase& operator=(const stXBase&) = delete;
  virtual ~stXBase() = default;

  virtual int32_t GetTypeId() const { return kTypeIdBase; }
};

// Clears all of `name` and writes `text` into it, cut to fit with its NUL.
void SetName(char* name, size_t capacity, const char* text);

template <size_t N>
void SetName(char (&name)[N], const char* text) {
  SetName(name, N, text);
}

// Clears all of `name` and writes `format` with the counter's value ("%06d"), as default names are written.
void SetNumberedName(char* name, size_t capacity, const char* prefix, int32_t number);

template <size_t N>
void SetNumberedName(char (&name)[N], const char* prefix, int32_t number) {
  SetNumberedName(name, N, prefix, number);
}

}  // namespace quelvar
