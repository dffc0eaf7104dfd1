// The limits the drawing and the skinning hold a scene to. A mesh past one of them is not drawn; the check at
// the end of every load names each such mesh beforehand. Both use these constants, so they never disagree.
#pragma once

#include <cstdint>

namespace quelvar {

// Face material numbers from 0 to kMaxDrawnMaterialNumber are drawn; a mesh whose faces name a higher one is
// not. The numbers are file-wide material indexes, so a file of more materials can name one past it.
inline constexpr int32_t kMaxDrawnMaterialNumber = 999;

// The highest face material number drawn for a file: kMaxDrawnMaterialNumber, or, for a file read with the
// extended reading (whose material numbers are bounded by the file's own materials, not by the fixed limit),
// the number of its last material when that is higher.
inline int32_t MaxDrawnMaterialNumber(bool extendedReading, int32_t materialCount) {
  return extendedReading && materialCount - 1 > kMaxDrawnMaterialNumber ? materialCount - 1
                                                                        : kMaxDrawnMaterialNumber;
}

// The alpha the T toggle draws every material with.
inline constexpr float kTranslucentAlpha = 0.2f;

// The bones that may move one vertex; a mesh with a vertex named by more records whose bones exist is not
// drawn.
inline constexpr int kMaxInfluences = 7;

}  // namespace quelvar
