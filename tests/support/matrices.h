// Matrices the tests build their poses and expectations from.
#pragma once

#include "platform/matrix.h"

namespace quelvar::testing {

inline Matrix Translation(float x, float y, float z) {
  Matrix m = Matrix::Identity();
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

inline Matrix Scale(float s) {
  Matrix m = Matrix::Identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  return m;
}

}  // namespace quelvar::testing
