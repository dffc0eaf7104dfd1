// The vertex records of the scene drawing: DrawVertex, the layout of the vertex stream handed to the device,
// and SkinVertex, the compact record a mesh's vertices are skinned in before the stream is filled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/matrix.h"
#include "pose/skinning.h"

namespace quelvar {

// One vertex of the stream the device draws: it reads the first 32 bytes (position, normal, uv) and steps 148
// bytes from one vertex to the next. The drawing writes only those 32 bytes; the influence slots keep the
// stream's layout and are written only by the slot-based skinning the tests compare the drawing with.
struct DrawVertex {
  Vector3 position;
  Vector3 normal;
  Vector2 uv;
  Vector3 influencePositions[kMaxInfluences];
  float influenceWeights[kMaxInfluences];
  int32_t influenceCount;
};

static_assert(sizeof(DrawVertex) == 148, "the vertex stream steps 148 bytes");
static_assert(offsetof(DrawVertex, normal) == 12 && offsetof(DrawVertex, uv) == 24 &&
                  offsetof(DrawVertex, influencePositions) == 32 &&
                  offsetof(DrawVertex, influenceWeights) == 116 &&
                  offsetof(DrawVertex, influenceCount) == 144,
              "the fields stand where the vertex stream expects them");

// A vertex being skinned (AccumulateSkinWeights): 64 bytes, one cache line, less than half the memory the
// skinning would touch in the stream's records.
struct SkinVertex {
  Vector3 position;           // the mesh's own position
  int32_t influenceCount;     // the influences added so far
  Vector3 weightedSum;        // the weighted influence positions added so far, in the order they came
  float weightedBasis[3][3];  // the weighted upper 3 x 3 of the influences' matrices: turns the normal
};

static_assert(sizeof(SkinVertex) == 64, "a skin vertex fills one cache line");

}  // namespace quelvar
