// Matrix and vector arithmetic for the pose update, the skinning, the mesh drawing and the camera.
//
// These are the utility functions the system's logic calls on the platform: product of two matrices, point
// transform with the divide by w, normalisation, the yaw-pitch-roll rotation, and the left-handed look-at and
// perspective matrices of the camera. All follow the conventions of matrix.h: row vectors, (p, 1) x M, and
// A x B applies A first. They take and return values, hold no state and report nothing; the arithmetic is
// done in 32-bit floats, each product and sum rounded to float, unless a function says otherwise.
#pragma once

#include "platform/matrix.h"

namespace quelvar {

// Returns a x b: out[i][j] = sum over k of a[i][k] * b[k][j], the sum taken for k = 0 to 3 in order. The
// product applies a first, then b. Either argument may be the object the result is assigned to.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);

// Returns the x, y, z of the row vector (p, 1) x m, each divided by the resulting w. Nothing guards w: when
// it is 0 the result holds infinities or NaNs as the float division gives them. Inline: the skinning and the
// drawing call it for every vertex of every frame.
inline Vector3 Vec3TransformCoord(const Vector3& p, const Matrix& m) {
  float result[4];
  for (int j = 0; j < 4; ++j) {
    result[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  }
  const float w = result[3];
  return {result[0] / w, result[1] / w, result[2] / w};
}

// Returns v scaled to length 1. The zero vector gives the zero vector, never NaN. The length and the
// quotients are computed in double and rounded to float at the end, so every finite non-zero vector gives a
// unit vector, even one whose squared length would overflow or underflow in float.
Vector3 Vec3Normalize(const Vector3& v);

// Returns the rotation that turns a point first by roll about the Z axis, then by pitch about the X axis,
// then by yaw about the Y axis (angles in radians): Rz(roll) x Rx(pitch) x Ry(yaw). In this left-handed frame
// a positive yaw turns +Z towards +X, a positive pitch turns +Y towards +Z and a positive roll turns +X
// towards +Y. The translation row is (0, 0, 0, 1).
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);

// Returns the left-handed view matrix of a camera at eye looking at at, with up giving the upward direction:
// the camera's axes are z = normalize(at - eye), x = normalize(cross(up, z)), y = cross(z, x), stored as the
// matrix's first three columns, and the fourth row is (-dot(x, eye), -dot(y, eye), -dot(z, eye), 1). The view
// maps eye to the origin and at to (0, 0, |at - eye|). When at equals eye, or at - eye is parallel to up, an
// axis is the zero vector and the matrix is singular, but it holds no NaN.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);

// Returns the left-handed perspective projection with vertical field of view fovY (radians), aspect ratio
// width / height, and near and far planes zn and zf at positive distances along +Z. With
// yScale = cot(fovY / 2), xScale = yScale / aspect and zScale = zf / (zf - zn) the rows are
// [xScale 0 0 0; 0 yScale 0 0; 0 0 zScale 1; 0 0 -zn * zScale 0]: after the divide by w = z a point on the
// near plane has depth 0 and one on the far plane depth 1, and the edges of the field of view map to x or y
// of -1 and 1. The arguments are not checked: fovY a multiple of 2 pi, aspect 0 or zn equal to zf give
// infinities.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);

}  // namespace quelvar
