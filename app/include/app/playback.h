// The playback of the scene as the shell and the tools see it and steer it: the rate it plays at and why,
// the loop's length, the moment shown, the keys of the set, and requests to go to a moment or to step a
// key. The frame driver owns the time: a request is stored in the state and taken by the next frame
// (ApplyPlaybackRequests), which then draws the pose of that moment, paused or not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"

namespace quelvar {

// The rate the set played plays at: the user's choice, the file's, or the one the rule chooses.
PlaybackRate CurrentPlaybackRate(const AppState& app);

// The loop of the set played, in its ticks at the current rate; 0 without a set or keys.
double CurrentCycle(const AppState& app);

// One sentence naming the rate and why it was chosen ("30 ticks per second: the file gives none, and at
// 4800 a second its longest animation would last 0.004 s, so its key times are taken as frames at 30 a
// second"). `set` is the set played (null for none).
std::string RateNote(const stXFile& file, const stXAnimSet* set, const PlaybackRate& rate);

// The moment of the set's loop shown now, in ticks: with timed playback the phase's moment, with the plain
// step the time of the first animation's current key.
double ShownTicks(const AppState& app);

// Every moment of the set at which an animation has a key, in ticks, ascending, each once; keys without
// usable times stand evenly over `cycle`. With the plain step, the keys of the first animation alone, which
// fix its cycle.
std::vector<double> SetKeyTicks(const stXAnimSet& set, double cycle, bool firstAnimationOnly);

// Asks the next frame to show the moment `ticks` of the set's loop (clamped to it), or to step `keys` keys
// on (below 0: back) from the moment shown. The plain step goes to the key at or before the moment.
void RequestSeek(AppState& app, double ticks);
void RequestStep(AppState& app, int keys);

// Asks the next frame to show the moment `seconds` after the start of the set's playback, at the current
// rate, as the playback would reach it (a loop wraps, Once stops at the end, Back and Forth turns; from
// there it plays forwards).
void RequestSeekSeconds(AppState& app, double seconds);

// Applies the requests waiting (RenderFrame calls it before the pose): moves the time and marks the pose
// pending. Nothing without a scene or a set.
void ApplyPlaybackRequests(AppState& app);

}  // namespace quelvar
