// The playback choices the tools take on their command lines (--animation-set, --timed, --speed), checked
// and applied to a loaded scene in one place so that both tools mean the same by them.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"

namespace quelvar {

struct PlaybackOptions {
  std::string animationSet;     // a set's name or its number from 0; empty for the first set, as the viewer
  bool timed = false;           // timed playback instead of the plain step
  float speed = 1.0f;           // with timed playback: the time's pace, 1 for real time
  uint32_t ticksPerSecond = 0;  // the rate of the file's key times; 0 for the file's or the rule's
};

// A speed: a decimal number above 0 and at most 1000. False for anything else.
bool ParseSpeed(const std::string& text, float& speed);

// Starts the set `options` names in `scene` (see FindAnimationSet: a name first, then a number from 0).
// False, with a message naming the file's sets in `problem`, when the scene has no such set; no set named
// changes nothing.
bool StartNamedAnimationSet(stXFile& scene, const std::string& nameOrNumber, std::string& problem);

// The set, timed playback and speed of `options` for the scene of `app`. False as StartNamedAnimationSet.
bool ApplyPlaybackOptions(AppState& app, const PlaybackOptions& options, std::string& problem);

}  // namespace quelvar
