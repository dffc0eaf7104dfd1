/*
 * Turns a playback phase and the keys of an animation into the matrix to show at that moment.
 * AnimationSetCycle measures the loop, AdvancePhase moves the phase within it, PhaseTicks turns
 * the phase into a time, and SampleAnimationKey finds the keys around that time and blends them
 * through InterpolateKeyMatrices. The same cycle and the same PlaybackEnd have to go through all
 * these steps of one update, because the range of the phase and the places of untimed keys depend
 * on them. Times and blends are computed in double precision and the matrices are stored as float.
 */
#include "pose/timed_playback.h"

#include <algorithm>
#include <cmath>

#include "scene/stx_animation.h"
#include "scene/stx_file.h"

namespace quelvar {
namespace {

// Key matrices are written with six decimals: a shear or a projective part below these is rounding.
constexpr double kOrthogonalityTolerance = 1e-3;
constexpr double kProjectiveTolerance = 1e-4;
// A shorter row has no dependable direction left once it is divided by its length.
constexpr double kSmallestScale = 1e-6;
constexpr double kSecondsPerUntimedKey = 1.0 / 6.0;

// x, y, z are the vector part and w the scalar part. RotationRows gives a pure rotation only for
// unit length, which Slerp restores after blending.
struct Quaternion {
  double x, y, z, w;
};

// A matrix taken apart: row i of its upper 3 x 3 is scale[i] times row i of the rotation.
struct Parts {
  // Either all three are positive or, for a mirroring matrix, all three are negative.
  double scale[3];
  Quaternion rotation;
  double translation[3];
};

double Dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The rotation's rows `u` (row vectors, v' = v u) as a quaternion, from its column-vector form r = u^T.
Quaternion QuaternionOf(const double u[3][3]) {
  const auto r = [&](int i, int j) { return u[j][i]; };
  const double trace = r(0, 0) + r(1, 1) + r(2, 2);
  Quaternion q;
  // Each branch divides by s, four times one component of the result, so the branch is chosen to
  // keep that component well away from zero. Here s is 4w and above 2: the identity has trace 3, s
  // = 4 and gives (0, 0, 0, 1).
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    q = {(r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s, s / 4.0};
  } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
    // Here s is 4x. A half turn about x has the diagonal (1, -1, -1), so s = 4 and x = 1, where
    // the branch above would have divided by zero.
    const double s = std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2)) * 2.0;
    q = {s / 4.0, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s, (r(2, 1) - r(1, 2)) / s};
  } else if (r(1, 1) > r(2, 2)) {
    const double s = std::sqrt(1.0 + r(1, 1) - r(0, 0) - r(2, 2)) * 2.0;
    q = {(r(0, 1) + r(1, 0)) / s, s / 4.0, (r(1, 2) + r(2, 1)) / s, (r(0, 2) - r(2, 0)) / s};
  } else {
    const double s = std::sqrt(1.0 + r(2, 2) - r(0, 0) - r(1, 1)) * 2.0;
    q = {(r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, s / 4.0, (r(1, 0) - r(0, 1)) / s};
  }
  return q;
}

// The rows of the rotation a unit quaternion stands for.
void RotationRows(const Quaternion& q, double u[3][3]) {
  const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Column-vector form, transposed into rows.
  const double r[3][3] = {{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
                          {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
                          {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      u[i][j] = r[j][i];
    }
  }
}

// Takes `m` apart; false for a matrix with a projective column, a zero scale or a shear. A mirroring
// matrix comes apart with negative scales, so that its rotation is a proper one.
bool Decompose(const Matrix& m, Parts& parts) {
  if (std::fabs(m.m[0][3]) > kProjectiveTolerance || std::fabs(m.m[1][3]) > kProjectiveTolerance ||
      std::fabs(m.m[2][3]) > kProjectiveTolerance || std::fabs(m.m[3][3] - 1.0f) > kProjectiveTolerance) {
    return false;
  }
  double u[3][3];
  for (int i = 0; i < 3; ++i) {
    const double row[3] = {m.m[i][0], m.m[i][1], m.m[i][2]};
    const double length = std::sqrt(Dot3(row, row));
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length >= kSmallestScale) || !std::isfinite(length)) {
      return false;
    }
    parts.scale[i] = length;
    for (int j = 0; j < 3; ++j) {
      u[i][j] = row[j] / length;
    }
  }
  // The rows have unit length by now, so each product is the cosine of the angle between two rows
  // and the tolerance does not depend on the key's scale.
  if (std::fabs(Dot3(u[0], u[1])) > kOrthogonalityTolerance ||
      std::fabs(Dot3(u[0], u[2])) > kOrthogonalityTolerance ||
      std::fabs(Dot3(u[1], u[2])) > kOrthogonalityTolerance) {
    return false;
  }
  const double determinant = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                             u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                             u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
  // Negating three rows flips the determinant's sign, and negating the scales with them keeps
  // every product of scale and row. The diagonal (-1, 1, 1) becomes scales (-1, -1, -1) with the
  // rotation (1, -1, -1), a half turn about x.
  if (determinant < 0.0) {
    for (int i = 0; i < 3; ++i) {
      parts.scale[i] = -parts.scale[i];
      for (int j = 0; j < 3; ++j) {
        u[i][j] = -u[i][j];
      }
    }
  }
  parts.rotation = QuaternionOf(u);
  for (int j = 0; j < 3; ++j) {
    parts.translation[j] = m.m[3][j];
  }
  return true;
}

// Spherical blend along the shorter arc: q and -q are one rotation, so `b` is turned to `a`'s side first.
Quaternion Slerp(const Quaternion& a, Quaternion b, double t) {
  double cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (cosine < 0.0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosine = -cosine;
  }
  double wa;
  double wb;
  // Close to 1 the sine below nears zero, and for equal rotations the weights would be 0 / 0. This
  // also keeps a cosine rounded to just above 1 away from acos.
  if (cosine > 0.9995) {
    wa = 1.0 - t;  // nearly one rotation: a linear blend, normalised below
    wb = t;
  } else {
    const double angle = std::acos(cosine);
    const double sine = std::sin(angle);
    wa = std::sin((1.0 - t) * angle) / sine;
    wb = std::sin(t * angle) / sine;
  }
  Quaternion q = {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// The time of key `k` of `count`: its own, or its place evenly between 0 and `cycle`.
double KeyTime(const stXAnimationKey& key, bool timed, int32_t k, double cycle) {
  if (timed) {
    return key.keyTimes[k];
  }
  // The product with cycle comes first, so the division is not an integer one. With 5 keys and a
  // cycle of 100, key 2 stands at 50 and key 4 at 100; a single key stands at 0, without dividing
  // by zero.
  return key.keyCount > 1 ? cycle * k / (key.keyCount - 1) : 0.0;
}

}  // namespace

double KeyTimeOf(const stXAnimationKey& key, bool timed, int32_t k, double cycle) {
  return KeyTime(key, timed, k, cycle);
}

uint32_t TicksPerSecondOf(const stXFile& file) {
  return file.ticksPerSecond > 0 ? static_cast<uint32_t>(file.ticksPerSecond) : kDefaultTicksPerSecond;
}

bool HasUsableKeyTimes(const stXAnimationKey& key) {
  if (key.keyTimes == nullptr || key.keyCount < 1) {
    return false;
  }
  for (int32_t k = 1; k < key.keyCount; ++k) {
    // Equal neighbouring times are allowed; SampleAnimationKey then shows the later key.
    if (key.keyTimes[k] < key.keyTimes[k - 1]) {
      return false;
    }
  }
  return true;
}

double LongestKeyTime(const stXAnimSet& set) {
  // Stays -1 when nothing is timed, which differs from 0, the result when the timed keys all stand
  // at time 0.
  double longest = -1.0;
  for (const stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
    if (a->key != nullptr && a->key->keyCount >= 1 && a->key->matrixKeys != nullptr &&
        HasUsableKeyTimes(*a->key)) {
      longest = std::max(longest, static_cast<double>(a->key->keyTimes[a->key->keyCount - 1]));
    }
  }
  return longest;
}

PlaybackRate ChoosePlaybackRate(const stXFile& file, const stXAnimSet* set, uint32_t chosen) {
  if (chosen > 0) {
    return {chosen, RateSource::Chosen};
  }
  if (file.ticksPerSecond > 0) {
    return {static_cast<uint32_t>(file.ticksPerSecond), RateSource::File};
  }
  if (set != nullptr) {
    // The limit is 4800 x 0.25 = 1200 ticks. A last key time of 30 would last 0.00625 seconds, so
    // it is played as 30 frames in one second; a last key time of exactly 1200 stays at 4800.
    const double longest = LongestKeyTime(*set);
    // Keys numbered as frames (0, 1, 2, ...) would flash by at the format's usual rate.
    if (longest > 0.0 && longest / kDefaultTicksPerSecond < kShortestLoopSeconds) {
      return {kFrameTicksPerSecond, RateSource::Frames};
    }
  }
  return {kDefaultTicksPerSecond, RateSource::Default};
}

double AnimationSetCycle(const stXAnimSet& set, uint32_t ticksPerSecond) {
  double longestTimed = -1.0;
  int32_t mostKeys = 0;
  for (const stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
    if (a->key == nullptr || a->key->keyCount < 1 || a->key->matrixKeys == nullptr) {
      continue;
    }
    if (HasUsableKeyTimes(*a->key)) {
      longestTimed = std::max(longestTimed, static_cast<double>(a->key->keyTimes[a->key->keyCount - 1]));
    }
    mostKeys = std::max(mostKeys, a->key->keyCount);
  }
  // One timed animation is enough to set the loop; untimed ones in the same set are then spread
  // over it, however many keys they have.
  if (longestTimed >= 0.0) {
    return longestTimed;
  }
  // Seven keys make six steps, one second in all, so 4800 ticks at 4800 ticks per second.
  return mostKeys > 1 ? (mostKeys - 1) * kSecondsPerUntimedKey * ticksPerSecond : 0.0;
}

double AdvanceTicks(double ticks, double seconds, uint32_t ticksPerSecond, double cycle) {
  if (!(cycle > 0.0)) {
    return 0.0;
  }
  // fmod keeps the sign of the moved time, so going backwards needs the correction below: with a
  // cycle of 100, 330 gives 30, and -30 becomes 70.
  const double moved = std::fmod(ticks + seconds * ticksPerSecond, cycle);
  return moved < 0.0 ? moved + cycle : moved;
}

double AdvancePhase(double phase, double seconds, uint32_t ticksPerSecond, double cycle, PlaybackEnd end) {
  switch (end) {
    case PlaybackEnd::Loop:
      break;
    case PlaybackEnd::Once:
      if (!(cycle > 0.0)) {
        return 0.0;
      }
      return std::clamp(phase + seconds * ticksPerSecond, 0.0, cycle);
    case PlaybackEnd::BackAndForth:
      // The phase runs over the way out and the way back, so it wraps at twice the cycle;
      // AdvanceTicks also answers 0 for a cycle that is not positive.
      return AdvanceTicks(phase, seconds, ticksPerSecond, 2.0 * cycle);
  }
  return AdvanceTicks(phase, seconds, ticksPerSecond, cycle);
}

double PhaseTicks(double phase, double cycle, PlaybackEnd end) {
  if (!(cycle > 0.0)) {
    return 0.0;
  }
  // On the way back the time is mirrored: with a cycle of 100, phase 130 shows tick 70.
  if (end == PlaybackEnd::BackAndForth && phase > cycle) {
    return std::max(0.0, 2.0 * cycle - phase);
  }
  return std::clamp(phase, 0.0, cycle);
}

bool SampleAnimationKey(const stXAnimationKey& key, double ticks, double cycle, Matrix& out,
                        int32_t* keyIndex) {
  const int32_t count = key.keyCount;
  if (count < 1 || key.matrixKeys == nullptr) {
    return false;
  }
  const bool timed = HasUsableKeyTimes(key);
  // The first key whose time lies after `ticks`: its predecessor is the key shown or blended from.
  int32_t low = 0;
  int32_t high = count;
  // The halving relies on times that never decrease, which is why unusable times are replaced by
  // even spacing. For times 0, 10, 10, 20 at tick 10 it ends at low = 3, so the second key at 10
  // is shown.
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (KeyTime(key, timed, middle, cycle) <= ticks) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const int32_t after = low;
  // Past this test the time lies at or after the key before and strictly before the key after, so
  // the division for the fraction is never by zero.
  if (after == 0 || after == count) {
    const int32_t held = after == 0 ? 0 : count - 1;
    out = key.matrixKeys[held];
    if (keyIndex != nullptr) {
      *keyIndex = held;
    }
    return true;
  }
  const int32_t before = after - 1;
  const double from = KeyTime(key, timed, before, cycle);
  const double to = KeyTime(key, timed, after, cycle);
  if (keyIndex != nullptr) {
    *keyIndex = before;
  }
  // Copying the key avoids the rounding of taking it apart and putting it together again.
  if (ticks == from) {
    out = key.matrixKeys[before];
    return true;
  }
  const auto fraction = static_cast<float>((ticks - from) / (to - from));
  out = InterpolateKeyMatrices(key.matrixKeys[before], key.matrixKeys[after], fraction);
  return true;
}

Matrix InterpolateKeyMatrices(const Matrix& a, const Matrix& b, float fraction) {
  Parts pa;
  Parts pb;
  // Either key failing holds the first one, so the pose jumps when the second key's time comes.
  if (!Decompose(a, pa) || !Decompose(b, pb)) {
    return a;  // held until the next key
  }
  const double t = fraction;
  double rows[3][3];
  RotationRows(Slerp(pa.rotation, pb.rotation, t), rows);
  Matrix out;
  for (int i = 0; i < 3; ++i) {
    const double scale = pa.scale[i] + (pb.scale[i] - pa.scale[i]) * t;
    for (int j = 0; j < 3; ++j) {
      // The scale multiplies a whole row, undoing the division by the row's length in Decompose; a
      // negative scale brings the mirroring back.
      out.m[i][j] = static_cast<float>(scale * rows[i][j]);
    }
    out.m[3][i] = static_cast<float>(pa.translation[i] + (pb.translation[i] - pa.translation[i]) * t);
  }
  out.m[3][3] = 1.0f;
  return out;
}

}  // namespace quelvar
