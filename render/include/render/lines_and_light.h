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

// Studio's lights, given in world space: a key light at the camera shining along `viewDirection` (grey 0.65,
// with a specular grey 0.35), a fill light of grey 0.25 from `up` (from above the view, a little from its
// front), and a global ambient of grey 0.1 (0xFF1A1A1A); lighting on. Together they light a white
// material at diffuse 1 to at most about 0.9 of white wherever its face turns, so shades stay apart.
void SetupStudioLight(Device* device, const Vector3& viewDirection, const Vector3& up);

// Switches off what Studio switched on and Classic never sets (the fill light, the specular term, two-sided
// lighting), for the first frame drawn in Classic after one in Studio.
void LeaveStudioLight(Device* device);

}  // namespace quelvar
