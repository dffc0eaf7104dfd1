// The vertex records of the scene drawing: DrawVertex, the layout of the vertex stream handed to the device,
// and ColoredVertex, Studio's stream with vertex colours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/matrix.h"
#include "scene/drawing_limits.h"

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

// One vertex of the stream Studio draws a mesh with vertex colours from: the position, normal and texture
// coordinate of its DrawVertex with the colour (0xAARRGGBB) between them, where the vertex format puts it.
struct ColoredVertex {
  Vector3 position;
  Vector3 normal;
  uint32_t color;
  Vector2 uv;
};

static_assert(sizeof(ColoredVertex) == 36 && offsetof(ColoredVertex, color) == 24 &&
                  offsetof(ColoredVertex, uv) == 28,
              "the colour stands between the normal and the texture coordinate");

}  // namespace quelvar
