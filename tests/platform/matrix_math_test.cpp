// The matrix and vector arithmetic: product order, the divide by w, normalisation, the rotation signs and
// order, and the camera's view and projection, all against values worked out by hand.
#include "platform/matrix_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/matrices.h"

namespace quelvar {
namespace {

using testing::Scale;
using testing::Translation;

constexpr float kHalfPi = 1.5707964f;
constexpr float kTolerance = 1e-6f;

Matrix FromRows(const float (&rows)[4][4]) {
  Matrix out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out.m[i][j] = rows[i][j];
    }
  }
  return out;
}

void ExpectVectorNear(const Vector3& expected, const Vector3& actual, float tolerance = kTolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectMatrixNear(const Matrix& expected, const Matrix& actual, float tolerance = kTolerance) {
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(expected.At(k), actual.At(k), tolerance) << "element " << k / 4 << "," << k % 4;
  }
}

bool HasNaN(const Matrix& m) {
  for (int k = 0; k < 16; ++k) {
    if (std::isnan(m.At(k))) {
      return true;
    }
  }
  return false;
}

TEST(MatrixMultiply, AppliesTheLeftMatrixFirst) {
  const Matrix translate = Translation(1, 2, 3);
  const Matrix scale = Scale(2);
  // Translate, then scale: the translation is scaled too.
  Matrix translateThenScale = Scale(2);
  translateThenScale.m[3][0] = 2;
  translateThenScale.m[3][1] = 4;
  translateThenScale.m[3][2] = 6;
  EXPECT_EQ(translateThenScale, MatrixMultiply(translate, scale));
  ExpectVectorNear({4, 6, 8}, Vec3TransformCoord({1, 1, 1}, MatrixMultiply(translate, scale)), 0);
  // Scale, then translate: the translation is kept as it is.
  Matrix scaleThenTranslate = Scale(2);
  scaleThenTranslate.m[3][0] = 1;
  scaleThenTranslate.m[3][1] = 2;
  scaleThenTranslate.m[3][2] = 3;
  EXPECT_EQ(scaleThenTranslate, MatrixMultiply(scale, translate));
  ExpectVectorNear({3, 4, 5}, Vec3TransformCoord({1, 1, 1}, MatrixMultiply(scale, translate)), 0);
}

TEST(MatrixMultiply, SumsRowsOfTheLeftTimesColumnsOfTheRight) {
  const Matrix a = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  // b takes column 1 of a times 2 into column 0, column 0 into 1, column 3 times 4 into 2, column 2 times 3
  // into 3 when on the right; on the left it picks and scales rows of a in the same way.
  const Matrix b = FromRows({{0, 1, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 3}, {0, 0, 4, 0}});
  EXPECT_EQ(FromRows({{4, 1, 16, 9}, {12, 5, 32, 21}, {20, 9, 48, 33}, {28, 13, 64, 45}}),
            MatrixMultiply(a, b));
  EXPECT_EQ(FromRows({{5, 6, 7, 8}, {2, 4, 6, 8}, {39, 42, 45, 48}, {36, 40, 44, 48}}), MatrixMultiply(b, a));
}

TEST(MatrixMultiply, ResultMayReplaceEitherArgument) {
  const Matrix a = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  const Matrix b = FromRows({{0, 1, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 3}, {0, 0, 4, 0}});
  const Matrix expected = MatrixMultiply(a, b);

  Matrix intoLeft = a;
  intoLeft = MatrixMultiply(intoLeft, b);
  EXPECT_EQ(expected, intoLeft);

  Matrix intoRight = b;
  intoRight = MatrixMultiply(a, intoRight);
  EXPECT_EQ(expected, intoRight);

  Matrix squared = b;
  squared = MatrixMultiply(squared, squared);
  EXPECT_EQ(MatrixMultiply(b, b), squared);
}

TEST(Vec3TransformCoord, AddsTheFourthRowAndDividesByW) {
  // Scale by 2, translate by (4, 6, 8), and w = z + 2.
  const Matrix m = FromRows({{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 1}, {4, 6, 8, 2}});
  // (1, 1, 2, 1) x m = (6, 8, 12, 4).
  ExpectVectorNear({1.5f, 2, 3}, Vec3TransformCoord({1, 1, 2}, m), 0);
  // (0, 0, 0, 1) x m = (4, 6, 8, 2): the origin goes to the translation divided by w.
  ExpectVectorNear({2, 3, 4}, Vec3TransformCoord({0, 0, 0}, m), 0);
  // Off-diagonal entries: x picks up y's column.
  const Matrix shear = FromRows({{1, 0, 0, 0}, {3, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  ExpectVectorNear({7, 2, 0}, Vec3TransformCoord({1, 2, 0}, shear), 0);
}

TEST(Vec3Normalize, ScalesToUnitLength) {
  struct Case {
    const char* name;
    Vector3 input;
    Vector3 expected;
  };
  const Case cases[] = {
      {"3-4-5 triangle", {3, 4, 0}, {0.6f, 0.8f, 0}},
      {"camera's starting direction", {0, 0, 100}, {0, 0, 1}},
      {"negative components", {-2, 0, -2}, {-0.70710677f, 0, -0.70710677f}},
      {"already unit", {0, -1, 0}, {0, -1, 0}},
      {"squared length underflows in float", {0, 3e-30f, 4e-30f}, {0, 0.6f, 0.8f}},
      {"squared length overflows in float", {3e30f, 0, -4e30f}, {0.6f, 0, -0.8f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVectorNear(c.expected, Vec3Normalize(c.input));
  }
  // The camera relies on its starting direction becoming exactly (0, 0, 1).
  EXPECT_EQ(1.0f, Vec3Normalize({0, 0, 100}).z);
}

TEST(Vec3Normalize, ZeroVectorGivesZero) {
  const Vector3 result = Vec3Normalize({0, 0, 0});
  EXPECT_EQ(0.0f, result.x);
  EXPECT_EQ(0.0f, result.y);
  EXPECT_EQ(0.0f, result.z);
}

TEST(MatrixRotationYawPitchRoll, TurnsAxesWithTheLeftHandedSignsAndRollPitchYawOrder) {
  struct Case {
    const char* name;
    float yaw, pitch, roll;
    Vector3 input;
    Vector3 expected;
  };
  const Case cases[] = {
      {"yaw turns +Z towards +X", kHalfPi, 0, 0, {0, 0, 1}, {1, 0, 0}},
      {"yaw turns +X towards -Z", kHalfPi, 0, 0, {1, 0, 0}, {0, 0, -1}},
      {"pitch turns +Y towards +Z", 0, kHalfPi, 0, {0, 1, 0}, {0, 0, 1}},
      {"pitch turns +Z towards -Y", 0, kHalfPi, 0, {0, 0, 1}, {0, -1, 0}},
      {"roll turns +X towards +Y", 0, 0, kHalfPi, {1, 0, 0}, {0, 1, 0}},
      {"roll turns +Y towards -X", 0, 0, kHalfPi, {0, 1, 0}, {-1, 0, 0}},
      // Each pair below ends elsewhere when applied in the other order.
      {"roll before yaw", kHalfPi, 0, kHalfPi, {1, 0, 0}, {0, 1, 0}},
      {"pitch before yaw", kHalfPi, kHalfPi, 0, {0, 1, 0}, {1, 0, 0}},
      {"roll before pitch", 0, kHalfPi, kHalfPi, {1, 0, 0}, {0, 0, 1}},
      {"roll, pitch, yaw", kHalfPi, kHalfPi, kHalfPi, {1, 0, 0}, {1, 0, 0}},
      {"negative yaw", -kHalfPi, 0, 0, {0, 0, 1}, {-1, 0, 0}},
      {"camera turn of 0.5 from +Z", 0.5f, 0, 0, {0, 0, 1}, {0.47942555f, 0, 0.87758255f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVectorNear(c.expected,
                     Vec3TransformCoord(c.input, MatrixRotationYawPitchRoll(c.yaw, c.pitch, c.roll)));
  }
}

TEST(MatrixRotationYawPitchRoll, EqualsTheProductOfTheThreeAxisRotations) {
  const float yaw = 0.3f;
  const float pitch = -0.7f;
  const float roll = 1.1f;
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const float cr = std::cos(roll), sr = std::sin(roll);
  const Matrix rz = FromRows({{cr, sr, 0, 0}, {-sr, cr, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  const Matrix rx = FromRows({{1, 0, 0, 0}, {0, cp, sp, 0}, {0, -sp, cp, 0}, {0, 0, 0, 1}});
  const Matrix ry = FromRows({{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}});
  const Matrix rotation = MatrixRotationYawPitchRoll(yaw, pitch, roll);
  ExpectMatrixNear(MatrixMultiply(MatrixMultiply(rz, rx), ry), rotation);
  // A rotation: the rows stay orthonormal, the translation row is (0, 0, 0, 1).
  const Matrix rowsTimesColumns = [&] {
    Matrix transpose;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        transpose.m[i][j] = rotation.m[j][i];
      }
    }
    return MatrixMultiply(rotation, transpose);
  }();
  ExpectMatrixNear(Matrix::Identity(), rowsTimesColumns);
}

TEST(MatrixLookAtLH, CameraFirstFrameLooksAlongPlusZFromMinus100) {
  const Matrix view = MatrixLookAtLH({0, 0, -100}, {0, 0, 0}, {0, 1, 0});
  Matrix expected = Matrix::Identity();
  expected.m[3][2] = 100;
  EXPECT_EQ(expected, view);
  ExpectVectorNear({0, 0, 100}, Vec3TransformCoord({0, 0, 0}, view), 0);
  ExpectVectorNear({0, 0, 0}, Vec3TransformCoord({0, 0, -100}, view), 0);
  // +X stays to the right and +Y up.
  ExpectVectorNear({5, 7, 100}, Vec3TransformCoord({5, 7, 0}, view), 0);
}

TEST(MatrixLookAtLH, StoresTheCameraAxesAsColumns) {
  // From +X looking back at the origin: the view direction is -X, so the camera's right is +Z (left-handed).
  const Matrix view = MatrixLookAtLH({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectVectorNear({0, 0, 0}, Vec3TransformCoord({10, 0, 0}, view));
  ExpectVectorNear({0, 0, 10}, Vec3TransformCoord({0, 0, 0}, view));
  ExpectVectorNear({5, 0, 10}, Vec3TransformCoord({0, 0, 5}, view));
  ExpectVectorNear({0, 3, 12}, Vec3TransformCoord({-2, 3, 0}, view));
  // Off-axis, with a target away from the origin: the eye and the target keep their meaning.
  const Vector3 eye{3, 4, -12};
  const Vector3 at{1, 2, 3};
  const Matrix offAxis = MatrixLookAtLH(eye, at, {0, 1, 0});
  ExpectVectorNear({0, 0, 0}, Vec3TransformCoord(eye, offAxis), 1e-5f);
  const float distance = std::sqrt(4.0f + 4.0f + 225.0f);
  ExpectVectorNear({0, 0, distance}, Vec3TransformCoord(at, offAxis), 1e-5f);
}

TEST(MatrixLookAtLH, DirectionAlongUpDegeneratesWithoutNaN) {
  // Looking straight down, and an eye on its target: the camera may reach both.
  EXPECT_FALSE(HasNaN(MatrixLookAtLH({0, 100, 0}, {0, 0, 0}, {0, 1, 0})));
  EXPECT_FALSE(HasNaN(MatrixLookAtLH({1, 2, 3}, {1, 2, 3}, {0, 1, 0})));
}

TEST(MatrixPerspectiveFovLH, HoldsTheScalesInTheirPlaces) {
  // A right-angled field of view has yScale = cot(pi/4) = 1; aspect 2 halves xScale; zScale = 3 / (3 - 1).
  const Matrix projection = MatrixPerspectiveFovLH(kHalfPi, 2, 1, 3);
  const Matrix expected = FromRows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.5f, 1}, {0, 0, -1.5f, 0}});
  ExpectMatrixNear(expected, projection);
  // A 60 degree field of view: yScale = cot(pi/6) = sqrt(3).
  EXPECT_NEAR(1.7320508f, MatrixPerspectiveFovLH(1.0471976f, 1, 1, 3).m[1][1], 1e-6f);
}

TEST(MatrixPerspectiveFovLH, CameraProjectionMapsNearToDepthZeroAndFarToOne) {
  const float zn = 0.05f;
  const float zf = 90000.0f;
  const Matrix projection = MatrixPerspectiveFovLH(kHalfPi, 1, zn, zf);
  EXPECT_NEAR(0.0f, Vec3TransformCoord({0, 0, zn}, projection).z, kTolerance);
  EXPECT_NEAR(1.0f, Vec3TransformCoord({0, 0, zf}, projection).z, kTolerance);
  // Half the depth range is used up close to the eye: at twice the near distance the depth is about 0.5.
  EXPECT_NEAR(0.5f, Vec3TransformCoord({0, 0, 2 * zn}, projection).z, 1e-5f);
  // The edges of a 90 degree field of view at z = 10 are x = y = +-10.
  ExpectVectorNear({1, -1, Vec3TransformCoord({0, 0, 10}, projection).z},
                   Vec3TransformCoord({10, -10, 10}, projection));
}

}  // namespace
}  // namespace quelvar
