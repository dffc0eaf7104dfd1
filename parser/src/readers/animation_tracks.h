// The keys of one animation as the extended reading collects them (rotation, scale, position and matrix
// keys, several AnimationKeys to an animation), and their conversion into the one track of matrix keys that
// the pose update plays.
#pragma once

#include <cstdint>
#include <vector>

namespace quelvar {

class stXAnimationKey;

inline constexpr int32_t kRotationKeyType = 0;
inline constexpr int32_t kScaleKeyType = 1;
inline constexpr int32_t kPositionKeyType = 2;
inline constexpr int32_t kMatrixKeyType = 4;

// The values a key of `type` carries (4 for a rotation's w, x, y, z; 3 for a scale or a position; 16 for a
// matrix), or 0 for a type that is not read.
int32_t ValuesOfKeyType(int32_t type);

struct KeyTrack {
  int32_t type = kMatrixKeyType;
  std::vector<int32_t> times;  // one per key, in the order written
  std::vector<float> values;   // ValuesOfKeyType(type) per key
};

// Fills `key` with one matrix key at each time at which any track has a key (the union of their times, in
// increasing order), each the product scale x rotation x translation (row vectors: the scale applies first)
// of the tracks' values at that time. A component between two keys of its own track is interpolated, linearly
// for scale and position and spherically along the shorter arc for rotation; before its first key or after
// its last it keeps that key's value; with no track of its type it is the identity. A matrix track, when
// there is one, gives the matrices itself at its own times and the other tracks are not used. Returns the
// number of keys made.
int32_t CombineTracks(const std::vector<KeyTrack>& tracks, stXAnimationKey* key);

}  // namespace quelvar
