// Vector and matrix types shared by the scene records, the pose update and the renderer.
//
// A Matrix is 4x4 32-bit floats stored row by row, element (1,1) first and (4,4) last, translation in the
// fourth row. Points are row vectors: a point p is transformed as (p, 1) x M, so the product A x B applies A
// first. The memory layout is exactly sixteen floats, so the parser can fill a matrix value by value in file
// order.
#pragma once

#include <cstdint>

namespace quelvar {

struct Vector2 {
  float u = 0.0f;
  float v = 0.0f;
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct ColorValue {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

struct Matrix {
  float m[4][4] = {};

  // Element k of the sixteen in row order: k = 4 * row + column, counted from 0.
  float& At(int k) { return m[k / 4][k % 4]; }
  float At(int k) const { return m[k / 4][k % 4]; }

  static Matrix Identity();
};

static_assert(sizeof(Matrix) == 16 * sizeof(float), "a matrix is sixteen packed floats");

bool operator==(const Matrix& a, const Matrix& b);

}  // namespace quelvar
