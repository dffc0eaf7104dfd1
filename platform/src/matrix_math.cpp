#include "platform/matrix_math.h"

#include <cmath>

namespace quelvar {
namespace {

Vector3 Subtract(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  // The result is built in a fresh object and copied out, so a or b may be the destination.
  Matrix out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        sum += a.m[i][k] * b.m[k][j];
      }
      out.m[i][j] = sum;
    }
  }
  return out;
}

Vector3 Vec3Normalize(const Vector3& v) {
  const double x = v.x;
  const double y = v.y;
  const double z = v.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0) {
    return {};
  }
  return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
  const float cy = std::cos(yaw);
  const float sy = std::sin(yaw);
  const float cp = std::cos(pitch);
  const float sp = std::sin(pitch);
  const float cr = std::cos(roll);
  const float sr = std::sin(roll);
  // Rz(roll) x Rx(pitch) x Ry(yaw) multiplied out, with the row-vector forms
  //   Rz = [cr sr 0; -sr cr 0; 0 0 1], Rx = [1 0 0; 0 cp sp; 0 -sp cp], Ry = [cy 0 -sy; 0 1 0; sy 0 cy].
  Matrix out;
  out.m[0][0] = cr * cy + sr * sp * sy;
  out.m[0][1] = sr * cp;
  out.m[0][2] = sr * sp * cy - cr * sy;
  out.m[1][0] = cr * sp * sy - sr * cy;
  out.m[1][1] = cr * cp;
  out.m[1][2] = sr * sy + cr * sp * cy;
  out.m[2][0] = cp * sy;
  out.m[2][1] = -sp;
  out.m[2][2] = cp * cy;
  out.m[3][3] = 1.0f;
  return out;
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  const Vector3 zAxis = Vec3Normalize(Subtract(at, eye));
  const Vector3 xAxis = Vec3Normalize(Cross(up, zAxis));
  const Vector3 yAxis = Cross(zAxis, xAxis);
  Matrix out;
  out.m[0][0] = xAxis.x;
  out.m[0][1] = yAxis.x;
  out.m[0][2] = zAxis.x;
  out.m[1][0] = xAxis.y;
  out.m[1][1] = yAxis.y;
  out.m[1][2] = zAxis.y;
  out.m[2][0] = xAxis.z;
  out.m[2][1] = yAxis.z;
  out.m[2][2] = zAxis.z;
  out.m[3][0] = -Dot(xAxis, eye);
  out.m[3][1] = -Dot(yAxis, eye);
  out.m[3][2] = -Dot(zAxis, eye);
  out.m[3][3] = 1.0f;
  return out;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  const float xScale = yScale / aspect;
  const float zScale = zf / (zf - zn);
  Matrix out;
  out.m[0][0] = xScale;
  out.m[1][1] = yScale;
  out.m[2][2] = zScale;
  out.m[2][3] = 1.0f;
  // -zn * zScale rather than -zn * zf / (zf - zn): the same value, and with the same rounded zScale in both
  // terms a point on the near plane gets a depth of exactly 0.
  out.m[3][2] = -zn * zScale;
  return out;
}

}  // namespace quelvar
