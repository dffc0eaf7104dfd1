// Normals that follow the pose: a mesh's averaged corner normal is turned by the linear part of the motion
// its vertex makes (the owning frame's pose, or the weighted bones of a skinned vertex), so a posed mesh is
// lit as it stands. The scene drawing turns every vertex's normal with these functions as it fills the
// vertex stream.
//
// A normal follows the inverse transpose of the 3 x 3 that moves the positions, which keeps it
// perpendicular to the surface under any scale or shear. It is then given back the length it had in mesh
// space: the device lights with the normal as given and never renormalises it, so a model in a frame scaled
// by 0.003 is lit as the unscaled one, a short (averaged) normal stays as short, and a zero normal stays
// zero.
//
// The arithmetic works on rows of four floats (the fourth lane unused), which the compiler keeps in vector
// registers: the drawing turns a normal for every skinned vertex of every frame.
#pragma once

#include <cmath>

#include "platform/matrix.h"
#include "pose/skinning.h"

namespace quelvar {

// Row r of a matrix's upper 3 x 3, with a zero fourth lane.
inline Float4 LinearRow(const float (&row)[4]) {
  return Float4{row[0], row[1], row[2], 0.0f};
}

// `v` with a zero fourth lane (a shuffle in registers: a store of the lane alone would make the next load
// of the whole row wait).
inline Float4 WithoutFourthLane(Float4 v) {
  return __builtin_shufflevector(v, Float4{}, 0, 1, 2, 4);
}

inline Float4 Cross(Float4 a, Float4 b) {
  const Float4 a1 = __builtin_shufflevector(a, a, 1, 2, 0, 3);
  const Float4 a2 = __builtin_shufflevector(a, a, 2, 0, 1, 3);
  const Float4 b1 = __builtin_shufflevector(b, b, 1, 2, 0, 3);
  const Float4 b2 = __builtin_shufflevector(b, b, 2, 0, 1, 3);
  return a1 * b2 - a2 * b1;
}

inline float Dot3(Float4 a, Float4 b) {
  const Float4 p = a * b;
  return p[0] + p[1] + p[2];
}

// How a normal is turned. `turns` false keeps the normal exactly as it is: for the identity and every
// uniform positive scale (the turn would give the normal back unchanged, so the drawing stays bit for bit
// what it was where nothing turns), and for a 3 x 3 without an inverse (a zero or nearly zero scale, whose
// flattened surface has no turned normal to give), which is lit as in mesh space.
struct NormalTurn {
  bool turns = false;
  Float4 rows[3] = {};  // the cofactors of the 3 x 3 times the sign of its determinant, by rows
};

// A 3 x 3 counts as having no inverse when its determinant is below this share of the product of its rows'
// lengths (the determinant's largest possible size for rows that long): its rows are then nearly linearly
// dependent, whatever their scale. (In float the comparison of squares also finds no inverse for a motion
// that scales every axis below about 1e-6 or above about 1e6, where the squares run out of range.)
inline constexpr float kSingularShare = 1e-6f;

// The turn of the linear part whose rows are `r0`, `r1`, `r2` (row vectors: p' = p x basis; fourth lanes
// zero). Row-vector normals follow the inverse transpose, which is the cofactor matrix over the
// determinant; only the determinant's sign is kept, since the length is given back afterwards.
inline NormalTurn NormalTurnOf(Float4 r0, Float4 r1, Float4 r2) {
  NormalTurn turn;
  if (r0[1] == 0.0f && r0[2] == 0.0f && r1[0] == 0.0f && r1[2] == 0.0f && r2[0] == 0.0f && r2[1] == 0.0f &&
      r0[0] > 0.0f && r0[0] == r1[1] && r1[1] == r2[2]) {
    return turn;  // a uniform scale: the normal keeps its direction and its length
  }
  const Float4 c0 = Cross(r1, r2);
  const Float4 c1 = Cross(r2, r0);
  const Float4 c2 = Cross(r0, r1);
  const float det = Dot3(r0, c0);
  const float rowLengths = Dot3(r0, r0) * Dot3(r1, r1) * Dot3(r2, r2);
  if (!(det * det > kSingularShare * kSingularShare * rowLengths)) {
    return turn;  // no inverse (or not a finite one): the normal stays as in mesh space
  }
  const float sign = det > 0.0f ? 1.0f : -1.0f;
  turn.turns = true;
  turn.rows[0] = sign * c0;
  turn.rows[1] = sign * c1;
  turn.rows[2] = sign * c2;
  return turn;
}

inline NormalTurn NormalTurnOf(const Matrix& pose) {
  return NormalTurnOf(LinearRow(pose.m[0]), LinearRow(pose.m[1]), LinearRow(pose.m[2]));
}

// A normal turned but not yet given back its length, with the squares of its length before and after the
// turn. A turn is taken in two halves so that the square roots of many normals can follow one another.
struct PendingNormal {
  Float4 turned;
  float lengthSquared;  // before the turn
  float turnedSquared;  // after it
};

// The first half: `normal` turned by `turn`. A normal that is not turned (or turns to zero, which only a zero
// normal does) is pending with both squares 1, so the second half gives it back exactly as it was.
inline PendingNormal StartTurn(const NormalTurn& turn, const Vector3& normal) {
  if (turn.turns) {
    const Float4 turned = normal.x * turn.rows[0] + normal.y * turn.rows[1] + normal.z * turn.rows[2];
    const float turnedSquared = Dot3(turned, turned);
    if (turnedSquared > 0.0f) {
      return {turned, normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, turnedSquared};
    }
  }
  return {Float4{normal.x, normal.y, normal.z, 0.0f}, 1.0f, 1.0f};
}

// The factor that gives a pending normal back its length.
inline float LengthFactor(const PendingNormal& pending) {
  return std::sqrt(pending.lengthSquared / pending.turnedSquared);
}

// The second half: the turned normal with the length it had.
inline Vector3 FinishTurn(const PendingNormal& pending, float factor) {
  const Float4 kept = pending.turned * factor;
  return {kept[0], kept[1], kept[2]};
}

// `normal` turned by `turn`, with the length it had. A zero normal stays zero.
inline Vector3 TurnNormal(const NormalTurn& turn, const Vector3& normal) {
  const PendingNormal pending = StartTurn(turn, normal);
  return FinishTurn(pending, LengthFactor(pending));
}

}  // namespace quelvar
