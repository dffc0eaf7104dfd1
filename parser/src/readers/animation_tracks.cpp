#include "readers/animation_tracks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "platform/matrix.h"
#include "scene/stx_animation.h"

namespace quelvar {
namespace {

struct Quaternion {
  double w = 1, x = 0, y = 0, z = 0;
};

Quaternion Normalised(Quaternion q) {
  const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (!(length > 0.0) || !std::isfinite(length)) {
    return Quaternion{};
  }
  return Quaternion{q.w / length, q.x / length, q.y / length, q.z / length};
}

Quaternion Slerp(Quaternion a, Quaternion b, double f) {
  double dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  if (dot < 0.0) {  // the shorter arc
    b = Quaternion{-b.w, -b.x, -b.y, -b.z};
    dot = -dot;
  }
  double ka = 1.0 - f;
  double kb = f;
  if (dot < 0.9995) {
    const double angle = std::acos(std::min(dot, 1.0));
    const double s = std::sin(angle);
    ka = std::sin((1.0 - f) * angle) / s;
    kb = std::sin(f * angle) / s;
  }
  return Normalised(
      Quaternion{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z});
}

// The rotation of a key as a matrix for row vectors. The files write the quaternion w, x, y, z and mean its
// conjugate's usual matrix: this is D3DXMatrixRotationQuaternion of (x, y, z, -w). Settled on the files whose
// first keys are the bind pose: with this convention the first key of every one of the 57 animated frames of
// assimp's BCN_Epileptic.X and the 4 of its anim_test.x reproduces the frame's FrameTransformMatrix (scale,
// rotation and translation, within 1.5e-6); with q itself only 3 of the 57 and 2 of the 4 do.
Matrix RotationMatrix(const Quaternion& key) {
  const Quaternion q = Normalised(Quaternion{-key.w, key.x, key.y, key.z});
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  Matrix m = Matrix::Identity();
  m.m[0][0] = static_cast<float>(1 - 2 * (y * y + z * z));
  m.m[0][1] = static_cast<float>(2 * (x * y + z * w));
  m.m[0][2] = static_cast<float>(2 * (x * z - y * w));
  m.m[1][0] = static_cast<float>(2 * (x * y - z * w));
  m.m[1][1] = static_cast<float>(1 - 2 * (x * x + z * z));
  m.m[1][2] = static_cast<float>(2 * (y * z + x * w));
  m.m[2][0] = static_cast<float>(2 * (x * z + y * w));
  m.m[2][1] = static_cast<float>(2 * (y * z - x * w));
  m.m[2][2] = static_cast<float>(1 - 2 * (x * x + y * y));
  return m;
}

// One track's keys in increasing time (a stable sort keeps the order of keys written at the same time) and
// a cursor that moves forward through them as the combined times increase.
class TrackSampler {
 public:
  explicit TrackSampler(const KeyTrack* track) : track_(track) {
    if (track_ == nullptr) {
      return;
    }
    order_.resize(track_->times.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return track_->times[a] < track_->times[b]; });
  }

  bool Present() const { return track_ != nullptr && !order_.empty(); }

  // The key before or at `time` and the one after it, with the fraction of the way between them.
  void At(int64_t time, const float*& a, const float*& b, double& f) {
    const size_t n = order_.size();
    const auto timeOf = [&](size_t k) { return static_cast<int64_t>(track_->times[order_[k]]); };
    while (cursor_ + 1 < n && timeOf(cursor_ + 1) <= time) {
      ++cursor_;
    }
    const size_t stride = static_cast<size_t>(ValuesOfKeyType(track_->type));
    a = &track_->values[order_[cursor_] * stride];
    b = a;
    f = 0.0;
    if (time <= timeOf(0) || cursor_ + 1 >= n) {
      return;  // before the first key or at or after the last: that key's value
    }
    b = &track_->values[order_[cursor_ + 1] * stride];
    const int64_t span = timeOf(cursor_ + 1) - timeOf(cursor_);
    f = span > 0 ? static_cast<double>(time - timeOf(cursor_)) / static_cast<double>(span) : 0.0;
  }

 private:
  const KeyTrack* track_;
  std::vector<size_t> order_;
  size_t cursor_ = 0;
};

}  // namespace

int32_t ValuesOfKeyType(int32_t type) {
  switch (type) {
    case kRotationKeyType:
      return 4;
    case kScaleKeyType:
    case kPositionKeyType:
      return 3;
    case kMatrixKeyType:
      return 16;
    default:
      return 0;
  }
}

int32_t CombineTracks(const std::vector<KeyTrack>& tracks, stXAnimationKey* key) {
  const KeyTrack* byType[5] = {};
  for (const KeyTrack& track : tracks) {
    if (byType[track.type] == nullptr && !track.times.empty()) {
      byType[track.type] = &track;
    }
  }
  if (const KeyTrack* matrices = byType[kMatrixKeyType]) {
    const auto count = static_cast<int32_t>(matrices->times.size());
    key->matrixKeys = std::make_unique<Matrix[]>(static_cast<size_t>(count));
    key->keyTimes = std::make_unique<int32_t[]>(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
      for (int j = 0; j < 16; ++j) {
        key->matrixKeys[k].At(j) = matrices->values[static_cast<size_t>(k) * 16 + static_cast<size_t>(j)];
      }
      key->keyTimes[k] = matrices->times[static_cast<size_t>(k)];
    }
    key->keyCount = count;
    return count;
  }
  std::vector<int32_t> times;
  for (const KeyTrack* track : {byType[0], byType[1], byType[2]}) {
    if (track != nullptr) {
      times.insert(times.end(), track->times.begin(), track->times.end());
    }
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  const auto count = static_cast<int32_t>(times.size());
  key->matrixKeys = std::make_unique<Matrix[]>(static_cast<size_t>(count));
  key->keyTimes = std::make_unique<int32_t[]>(static_cast<size_t>(count));
  TrackSampler rotation(byType[kRotationKeyType]);
  TrackSampler scale(byType[kScaleKeyType]);
  TrackSampler position(byType[kPositionKeyType]);
  for (int32_t k = 0; k < count; ++k) {
    const int64_t time = times[static_cast<size_t>(k)];
    const float* a = nullptr;
    const float* b = nullptr;
    double f = 0.0;
    Matrix m = Matrix::Identity();
    if (rotation.Present()) {
      rotation.At(time, a, b, f);
      const Quaternion qa = Normalised(Quaternion{a[0], a[1], a[2], a[3]});
      const Quaternion qb = Normalised(Quaternion{b[0], b[1], b[2], b[3]});
      m = RotationMatrix(f > 0.0 ? Slerp(qa, qb, f) : qa);
    }
    if (scale.Present()) {
      scale.At(time, a, b, f);
      for (int row = 0; row < 3; ++row) {
        const double s = a[row] + (b[row] - a[row]) * f;
        for (int column = 0; column < 3; ++column) {
          m.m[row][column] = static_cast<float>(m.m[row][column] * s);
        }
      }
    }
    if (position.Present()) {
      position.At(time, a, b, f);
      for (int column = 0; column < 3; ++column) {
        m.m[3][column] = static_cast<float>(a[column] + (b[column] - a[column]) * f);
      }
    }
    key->matrixKeys[k] = m;
    key->keyTimes[k] = static_cast<int32_t>(time);
  }
  key->keyCount = count;
  return count;
}

}  // namespace quelvar
