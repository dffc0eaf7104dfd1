// Lines, axis markers and the scene's one light. Each line is its own draw with every state it needs, so it
// can be drawn between any two other draws: the overlays (camera target, normals, bones) rely on that.
#pragma once

#include <cstdint>

#include "platform/device.h"

namespace quelvar {

// The vertex of a line: a position and an ARGB colour, 16 bytes.
struct LineVertex {
  Vector3 position;
  uint32_t color;
};

static_assert(sizeof(LineVertex) == 16, "line vertices are 16 bytes apart");

inline constexpr uint32_t kTargetMarkerColor = 0xFF00FF00;  // opaque green
inline constexpr uint32_t kBoneColor = 0xFFFF00FF;          // opaque magenta
inline constexpr uint32_t kNormalColor = 0xFFFFFF00;        // opaque yellow

// An unlit line in `color`, leaving lighting off, no texture and an identity world transform behind it.
void DrawLine(Device* device, const Vector3& from, const Vector3& to, uint32_t color);

// Three lines of length 2 * halfLength through `center`, along X, Y and Z in that order.
void DrawAxisMarker(Device* device, const Vector3& center, float halfLength, uint32_t color);

// The directional light (white, towards (0, 0.2, 1), ambient grey 0.5), lighting on, global ambient
// 0xFF646464.
void SetupLight(Device* device);

}  // namespace quelvar
