/*
 * Works out where playback stands in the animation set (tick rate, loop length, moment shown) and
 * moves that moment on request. Seeks and steps are only noted in AppState; ApplyPlaybackRequests
 * later takes them together, turns them into one target in ticks and marks the pose for an update.
 * With timed playback the target goes to playbackTicks, otherwise to the scene's currentKey, and
 * ShownTicks reads the moment back from the same place.
 */
#include "app/playback.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "pose/pose_update.h"
#include "pose/timed_playback.h"
#include "scene/stx_animation.h"

namespace quelvar {
namespace {

// Two moments closer than this are one (key times are whole ticks; evenly spaced keys are not).
constexpr double kSameMoment = 1e-6;

// The set played, without choosing one: currentAnimSet, or the first set before any frame chose it.
const stXAnimSet* SetShown(const AppState& app) {
  if (app.scene == nullptr) {
    return nullptr;
  }
  return app.scene->currentAnimSet != nullptr ? app.scene->currentAnimSet : app.scene->firstAnimSet;
}

// Null unless the set's first animation has at least one matrix key; later animations are not
// tried.
const stXAnimationKey* FirstKey(const stXAnimSet& set) {
  const stXAnimation* first = set.firstAnimation;
  if (first == nullptr || first->key == nullptr || first->key->keyCount < 1 ||
      first->key->matrixKeys == nullptr) {
    return nullptr;
  }
  return first->key;
}

std::string Seconds(double seconds) {
  char buffer[32];
  // Below 0.1 a third decimal keeps short times apart: 0.016 stays 0.016 instead of becoming 0.02.
  const int decimals = seconds < 0.1 ? 3 : 2;
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace

PlaybackRate CurrentPlaybackRate(const AppState& app) {
  if (app.scene == nullptr) {
    return {};
  }
  return ChoosePlaybackRate(*app.scene, SetShown(app), app.chosenTicksPerSecond);
}

double CurrentCycle(const AppState& app) {
  const stXAnimSet* set = SetShown(app);
  return set != nullptr ? AnimationSetCycle(*set, CurrentPlaybackRate(app).ticksPerSecond) : 0.0;
}

std::string RateNote(const stXFile& file, const stXAnimSet* set, const PlaybackRate& rate) {
  const std::string count = std::to_string(rate.ticksPerSecond) + " ticks per second";
  switch (rate.source) {
    case RateSource::File:
      return count + ", as the file gives (AnimTicksPerSecond)";
    case RateSource::Chosen:
      return count + ", as chosen" +
             (file.ticksPerSecond > 0 ? " (the file gives " + std::to_string(file.ticksPerSecond) + ")" : "");
    case RateSource::Frames:
      return count + ": the file gives none, and at " + std::to_string(kDefaultTicksPerSecond) +
             " a second its longest animation would last " +
             Seconds((set != nullptr ? LongestKeyTime(*set) : 0.0) / kDefaultTicksPerSecond) +
             " s, so its key times are taken as frames at " + std::to_string(kFrameTicksPerSecond) +
             " a second";
    case RateSource::Default:
      break;
  }
  return count + ": the file gives none, and this is the format's usual rate";
}

double ShownTicks(const AppState& app) {
  const stXAnimSet* set = SetShown(app);
  if (set == nullptr) {
    return 0.0;
  }
  const double cycle = CurrentCycle(app);
  if (app.timedPlayback) {
    return PhaseTicks(app.playbackTicks, cycle, app.playbackEnd);
  }
  // Without timed playback the moment is the time of currentKey in the first animation; an index
  // outside that animation's keys gives 0.
  const stXAnimationKey* key = FirstKey(*set);
  if (key == nullptr || app.scene->currentKey < 0 || app.scene->currentKey >= key->keyCount) {
    return 0.0;
  }
  return KeyTimeOf(*key, HasUsableKeyTimes(*key), app.scene->currentKey, cycle);
}

// Merges the animations' key times into one ascending list without repeats: keys at 0, 10, 20 and
// at 0, 5, 10 give 0, 5, 10, 20. Animations without matrix keys add nothing, so the list can be
// empty.
std::vector<double> SetKeyTicks(const stXAnimSet& set, double cycle, bool firstAnimationOnly) {
  std::vector<double> ticks;
  for (const stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
    const stXAnimationKey* key = a->key;
    if (key != nullptr && key->keyCount >= 1 && key->matrixKeys != nullptr) {
      const bool timed = HasUsableKeyTimes(*key);
      for (int32_t k = 0; k < key->keyCount; ++k) {
        ticks.push_back(KeyTimeOf(*key, timed, k, cycle));
      }
    }
    if (firstAnimationOnly) {
      break;
    }
  }
  // std::unique drops only neighbours, so the sort has to come first.
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end(),
                          [](double a, double b) { return std::fabs(a - b) < kSameMoment; }),
              ticks.end());
  return ticks;
}

// A seek drops the steps asked for before it; steps asked for after it count from its target.
void RequestSeek(AppState& app, double ticks) {
  app.seekPending = true;
  app.seekTicks = ticks;
  app.stepKeys = 0;
}

void RequestStep(AppState& app, int keys) {
  app.stepKeys += keys;
}

// The rate and cycle are read now, not when the request is applied, and playbackSpeed plays no
// part.
void RequestSeekSeconds(AppState& app, double seconds) {
  const double cycle = CurrentCycle(app);
  const double phase =
      AdvancePhase(0.0, seconds, CurrentPlaybackRate(app).ticksPerSecond, cycle, app.playbackEnd);
  RequestSeek(app, PhaseTicks(phase, cycle, app.playbackEnd));
}

void ApplyPlaybackRequests(AppState& app) {
  if (!app.seekPending && app.stepKeys == 0) {
    return;
  }
  const bool seek = app.seekPending;
  const double seekTicks = app.seekTicks;
  const int step = app.stepKeys;
  // Cleared before the set is looked up, so requests made with nothing to play are dropped, not
  // kept for a later scene.
  app.seekPending = false;
  app.stepKeys = 0;
  stXAnimSet* set = app.scene != nullptr ? PlayedAnimSet(app.scene.get()) : nullptr;
  if (set == nullptr) {
    return;
  }
  const double cycle = CurrentCycle(app);
  // The inner max keeps clamp's bounds in order should the cycle be negative. Without a seek,
  // steps count from the moment now shown.
  double target = seek ? std::clamp(seekTicks, 0.0, std::max(cycle, 0.0)) : ShownTicks(app);
  if (step != 0) {
    const std::vector<double> keys = SetKeyTicks(*set, cycle, !app.timedPlayback);
    if (!keys.empty()) {
      // The key the moment stands on, or the one before it; then the steps, wrapping round the loop
      // unless the set plays once.
      auto at = std::upper_bound(keys.begin(), keys.end(), target + kSameMoment);
      // With keys 0, 10, 20 and a moment of 15, index is 1: a step of 1 gives 20, while a step of
      // -1 first raises index to 2 and then lands on 10.
      auto index = static_cast<int64_t>(at - keys.begin()) - 1;
      if (index < 0) {
        index = 0;
      } else if (step < 0 && keys[static_cast<size_t>(index)] < target - kSameMoment) {
        ++index;  // between two keys, a step back goes to the one before the moment
      }
      const auto count = static_cast<int64_t>(keys.size());
      int64_t moved = index + step;
      if (app.timedPlayback && app.playbackEnd == PlaybackEnd::Once) {
        moved = std::clamp<int64_t>(moved, 0, count - 1);
      } else {
        // The % operator keeps the sign of its left side, so count is added back: from key 0 of 4,
        // a step of -1 gives -1, then 3.
        moved = ((moved % count) + count) % count;
      }
      target = keys[static_cast<size_t>(moved)];
    }
  }
  if (app.timedPlayback) {
    app.playbackTicks = target;
  } else if (const stXAnimationKey* key = FirstKey(*set)) {
    // The plain step shows whole keys: the one at or before the moment, with the step's time on it.
    Matrix unused;
    int32_t index = 0;
    SampleAnimationKey(*key, target, cycle, unused, &index);
    app.scene->currentKey = index;
    SetAnimationTime(static_cast<float>(index));
  }
  app.posePending = true;
}

}  // namespace quelvar
