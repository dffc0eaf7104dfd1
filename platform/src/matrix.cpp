/*
 * Builds identity matrices and compares two matrices by exact float equality, so a matrix holding
 * NaN never equals itself.
 */
#include "platform/matrix.h"

namespace quelvar {

Matrix Matrix::Identity() {
  Matrix identity;
  for (int i = 0; i < 4; ++i) {
    identity.m[i][i] = 1.0f;
  }
  return identity;
}

bool operator==(const Matrix& a, const Matrix& b) {
  for (int k = 0; k < 16; ++k) {
    if (a.At(k) != b.At(k)) {
      return false;
    }
  }
  return true;
}

}  // namespace quelvar
