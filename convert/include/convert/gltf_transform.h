// The change of handedness between .x and glTF, and the taking apart of a matrix into glTF's translation,
// rotation and scale.
//
// A .x file is left-handed with points as row vectors (p x M); glTF is right-handed with points as column
// vectors (M x p). Negating Z takes one to the other without mirroring the model: a point (x, y, z) becomes
// (x, y, -z), and a matrix M becomes S M^T S with S = diag(1, 1, -1, 1), which glTF stores column by column,
// so its sixteen numbers are M's, row by row, with the signs of the elements in the third row or the third
// column (not both) flipped. Triangles keep their front faces when their winding is reversed.
#pragma once

#include "platform/matrix.h"

namespace quelvar {

inline Vector3 GltfPoint(const Vector3& p) {
  return {p.x, p.y, -p.z};
}

// The sixteen numbers of glTF's column-major matrix for the .x matrix `m`.
void GltfMatrix(const Matrix& m, float out[16]);

struct GltfTrs {
  float translation[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};  // a unit quaternion x, y, z, w
  float scale[3] = {1, 1, 1};
};

enum class TrsFit {
  Exact,       // the parts give the matrix back (to float rounding)
  Sheared,     // the axes are not at right angles: the rotation is the nearest one, the shear is lost
  Projective,  // the matrix's last column (of the .x matrix) is not (0, 0, 0, 1): it is dropped
  Degenerate,  // a zero scale: the rotation of that axis is unknown and taken as none
};

// Takes the .x matrix `m` apart in glTF's frame: translation, then rotation, then scale, applied to a point
// in the order scale, rotation, translation. A mirroring matrix gets a negative scale on X.
TrsFit GltfDecompose(const Matrix& m, GltfTrs& out);

// The .x matrix that `trs` stands for (the inverse of GltfDecompose for an exact fit).
Matrix XMatrixOfTrs(const GltfTrs& trs);

}  // namespace quelvar
