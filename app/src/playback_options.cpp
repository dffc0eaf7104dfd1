/*
 * Carries playback options into AppState and the scene: reads a speed from text, sets the playback
 * fields and starts the animation set asked for by name or number. Failure is a false return, with
 * a message when the set is not found.
 */
#include "app/playback_options.h"

#include <charconv>
#include <cmath>

#include "pose/pose_update.h"
#include "scene/stx_animation.h"

namespace quelvar {
namespace {

constexpr float kHighestSpeed = 1000.0f;
constexpr int kSetsNamedInAProblem = 8;

}  // namespace

// The whole text must be the number: "2.5x" and "1e3" fail, since the fixed format stops at the x
// or the e. The negated comparison also turns away NaN. On failure speed keeps its old value.
bool ParseSpeed(const std::string& text, float& speed) {
  float value = 0.0f;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !(value > 0.0f) ||
      value > kHighestSpeed) {
    return false;
  }
  speed = value;
  return true;
}

bool StartNamedAnimationSet(stXFile& scene, const std::string& nameOrNumber, std::string& problem) {
  if (nameOrNumber.empty()) {
    return true;
  }
  if (stXAnimSet* set = FindAnimationSet(scene, nameOrNumber)) {
    StartAnimationSet(&scene, set);
    return true;
  }
  problem = "no animation set named or numbered '" + nameOrNumber + "'";
  int count = 0;
  std::string names;
  // Counting goes on past the sets named, so the message gives the full number.
  for (const stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next, ++count) {
    if (count < kSetsNamedInAProblem) {
      names += std::string(count > 0 ? ", " : "") + "'" + set->name + "'";
    }
  }
  if (count == 0) {
    problem += "; the file has none";
  } else {
    problem += "; the file has " + std::to_string(count) + " (numbered from 0): " + names +
               (count > kSetsNamedInAProblem ? ", ..." : "");
  }
  return false;
}

// The fields are set even when the named set is not found. With no scene the result is true and
// the name goes unchecked.
bool ApplyPlaybackOptions(AppState& app, const PlaybackOptions& options, std::string& problem) {
  app.timedPlayback = options.timed;
  app.playbackSpeed = options.speed;
  app.playbackTicks = 0.0;
  app.chosenTicksPerSecond = options.ticksPerSecond;
  app.posePending = true;
  return app.scene == nullptr || StartNamedAnimationSet(*app.scene, options.animationSet, problem);
}

}  // namespace quelvar
