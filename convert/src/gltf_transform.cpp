/*
 * Converts matrices between the two conventions with one sign table, splits a matrix into
 * translation, rotation and scale, and builds a matrix from those parts. The split works in
 * doubles on the converted matrix: it measures the axis lengths, moves a mirroring into the X
 * scale, straightens the axes and reads a quaternion from them. Rebuilding uses the same sign
 * table, so the two directions have to be changed together.
 */
#include "convert/gltf_transform.h"

#include <cmath>

namespace quelvar {
namespace {

// The diagonal of S. Each element takes the signs of its row and its column: m[2][2] keeps its
// sign (-1 * -1), while m[3][2], the Z translation, is negated.
constexpr float kSign[4] = {1.0f, 1.0f, -1.0f, 1.0f};

double Dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

void GltfMatrix(const Matrix& m, float out[16]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[4 * i + j] = kSign[i] * kSign[j] * m.m[i][j];
    }
  }
}

TrsFit GltfDecompose(const Matrix& m, GltfTrs& out) {
  float g[16];
  GltfMatrix(m, g);
  // Column c of glTF's matrix is g[4c .. 4c+3]; its upper three rows are the images of the axes.
  double axis[3][3];
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      axis[c][r] = g[4 * c + r];
    }
  }
  out = GltfTrs{};
  for (int r = 0; r < 3; ++r) {
    out.translation[r] = g[12 + r];
  }
  TrsFit fit = TrsFit::Exact;
  if (g[3] != 0.0f || g[7] != 0.0f || g[11] != 0.0f || g[15] != 1.0f) {
    fit = TrsFit::Projective;
  }
  double scale[3];
  for (int c = 0; c < 3; ++c) {
    scale[c] = std::sqrt(Dot3(axis[c], axis[c]));
  }
  const double det = axis[0][0] * (axis[1][1] * axis[2][2] - axis[1][2] * axis[2][1]) -
                     axis[1][0] * (axis[0][1] * axis[2][2] - axis[0][2] * axis[2][1]) +
                     axis[2][0] * (axis[0][1] * axis[1][2] - axis[0][2] * axis[1][1]);
  // Lengths are positive, so only the determinant shows a mirroring. For diag(2, 3, -4) the
  // lengths are 2, 3, 4 and the determinant is -24; the X scale becomes -2, and the remaining
  // rotation diag(-1, 1, -1) is a half turn about Y.
  if (det < 0.0) {
    scale[0] = -scale[0];
  }
  const double largest = std::fmax(std::fabs(scale[0]), std::fmax(std::fabs(scale[1]), std::fabs(scale[2])));
  // Relative to the largest scale, so that a uniformly tiny matrix still passes. Returning here
  // keeps the divisions below away from zero; the rotation stays at the identity set above. A
  // projective fit is reported in preference to a zero scale.
  if (largest == 0.0 || std::fabs(scale[0]) < 1e-7 * largest || std::fabs(scale[1]) < 1e-7 * largest ||
      std::fabs(scale[2]) < 1e-7 * largest) {
    for (int c = 0; c < 3; ++c) {
      out.scale[c] = static_cast<float>(scale[c]);
    }
    return fit == TrsFit::Exact ? TrsFit::Degenerate : fit;
  }
  double r[3][3];
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 3; ++k) {
      r[c][k] = axis[c][k] / scale[c];
    }
  }
  const double tolerance = 1e-4;
  if (std::fabs(Dot3(r[0], r[1])) > tolerance || std::fabs(Dot3(r[0], r[2])) > tolerance ||
      std::fabs(Dot3(r[1], r[2])) > tolerance) {
    if (fit == TrsFit::Exact) {
      fit = TrsFit::Sheared;
    }
  }
  // The nearest rotation, by Gram-Schmidt from the first axis (which changes nothing for a clean one).
  const double len0 = std::sqrt(Dot3(r[0], r[0]));
  for (double& v : r[0]) {
    v /= len0;
  }
  const double d01 = Dot3(r[0], r[1]);
  for (int k = 0; k < 3; ++k) {
    r[1][k] -= d01 * r[0][k];
  }
  const double len1 = std::sqrt(Dot3(r[1], r[1]));
  for (double& v : r[1]) {
    v /= len1;
  }
  // The third axis is the cross product of the first two, which puts it at right angles to both
  // and makes the frame right-handed.
  r[2][0] = r[0][1] * r[1][2] - r[0][2] * r[1][1];
  r[2][1] = r[0][2] * r[1][0] - r[0][0] * r[1][2];
  r[2][2] = r[0][0] * r[1][1] - r[0][1] * r[1][0];
  // Matrix element R(row, column) = r[column][row].
  const double m00 = r[0][0], m11 = r[1][1], m22 = r[2][2];
  double q[4];  // x, y, z, w
  const double trace = m00 + m11 + m22;
  // The branch is chosen so that the divisor s stays well away from zero. For a half turn about X
  // the trace is 1 - 1 - 1 = -1, and the next branch gives s = 4 and x = 1.
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    q[3] = 0.25 * s;
    q[0] = (r[1][2] - r[2][1]) / s;
    q[1] = (r[2][0] - r[0][2]) / s;
    q[2] = (r[0][1] - r[1][0]) / s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    q[3] = (r[1][2] - r[2][1]) / s;
    q[0] = 0.25 * s;
    q[1] = (r[1][0] + r[0][1]) / s;
    q[2] = (r[2][0] + r[0][2]) / s;
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    q[3] = (r[2][0] - r[0][2]) / s;
    q[0] = (r[1][0] + r[0][1]) / s;
    q[1] = 0.25 * s;
    q[2] = (r[2][1] + r[1][2]) / s;
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
    q[3] = (r[0][1] - r[1][0]) / s;
    q[0] = (r[2][0] + r[0][2]) / s;
    q[1] = (r[2][1] + r[1][2]) / s;
    q[2] = 0.25 * s;
  }
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int k = 0; k < 4; ++k) {
    out.rotation[k] = static_cast<float>(q[k] / length);
  }
  for (int c = 0; c < 3; ++c) {
    out.scale[c] = static_cast<float>(scale[c]);
  }
  return fit;
}

Matrix XMatrixOfTrs(const GltfTrs& trs) {
  const double x = trs.rotation[0], y = trs.rotation[1], z = trs.rotation[2], w = trs.rotation[3];
  // glTF's rotation matrix R(row, column), column-vector form.
  const double R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  // glTF's matrix G = T R S; the .x matrix is S G^T S: element (i, j) = s_i s_j G(j, i).
  double G[4][4] = {};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      G[row][col] = R[row][col] * trs.scale[col];
    }
    G[row][3] = trs.translation[row];
  }
  G[3][3] = 1.0;
  Matrix m;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Indexing G as [j][i] transposes it: the translation in G's last column lands in the last
      // row of the .x matrix.
      m.m[i][j] = static_cast<float>(kSign[i] * kSign[j] * G[j][i]);
    }
  }
  return m;
}

}  // namespace quelvar
