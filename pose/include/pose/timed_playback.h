// Timed playback: the pose of an animation set at a moment given in the file's ticks, each animation playing
// its own keys at their own times. Between two keys the matrix is interpolated: each key is taken apart into
// scale, rotation and translation, scale and translation are blended linearly, the rotation spherically along
// the shorter arc, and the parts are put together again. A key that does not come apart cleanly (a shear, a
// zero scale, a projective column) is held until the next key instead.
//
// The set loops over its longest animation. Keys without usable times (none were kept, or they decrease) are
// spaced evenly over the set's loop. Nothing here allocates or keeps state; the pose update (pose_update.h)
// calls it every frame, the frame driver keeps the time.
#pragma once

#include <cstdint>

#include "platform/matrix.h"

namespace quelvar {

class stXAnimSet;
class stXAnimationKey;
class stXFile;

// The format's usual rate when a file gives none.
inline constexpr uint32_t kDefaultTicksPerSecond = 4800;

// The file's ticks per second, or kDefaultTicksPerSecond when it gives none.
uint32_t TicksPerSecondOf(const stXFile& file);

// The rate of key times taken as frames, when a file gives no rate and its keys at the usual rate would
// flash by in under kShortestLoopSeconds.
inline constexpr uint32_t kFrameTicksPerSecond = 30;
inline constexpr double kShortestLoopSeconds = 0.25;

// Where the rate of a playback comes from.
enum class RateSource {
  File,     // the file's AnimTicksPerSecond
  Default,  // none given: the format's usual 4800
  Frames,   // none given, and at 4800 the set would last under a quarter of a second: frames at 30
  Chosen,   // the user's (a menu, a command-line option)
};

struct PlaybackRate {
  uint32_t ticksPerSecond = kDefaultTicksPerSecond;
  RateSource source = RateSource::Default;
};

// The rate `set` (of `file`; null for none) plays at: `chosen` when it is above 0, else the file's, else
// 4800 unless the set's longest timed animation would then last under kShortestLoopSeconds, in which case
// its key times are frames at kFrameTicksPerSecond. A set without usable key times has no frames to count
// and plays at 4800.
PlaybackRate ChoosePlaybackRate(const stXFile& file, const stXAnimSet* set, uint32_t chosen = 0);

// The last key time of the set's animation that lasts longest, over the animations with usable times; -1
// when none has them.
double LongestKeyTime(const stXAnimSet& set);

// True when the key has a time for each of its keyCount keys and the times never decrease.
bool HasUsableKeyTimes(const stXAnimationKey& key);

// The length in ticks of one loop of `set`: the last key time of its animation that lasts longest. When no
// animation of the set has usable times, each step from one key to the next lasts a sixth of a second
// (the pace of the plain step at 60 frames a second) in the animation with the most keys. 0 for a set whose
// keys all stand at one moment, or that has no keys.
double AnimationSetCycle(const stXAnimSet& set, uint32_t ticksPerSecond);

// The time of key `k` of `key`: its own, or its place evenly between 0 and `cycle` when the key has no usable
// times (HasUsableKeyTimes, which the caller passes as `timed`).
double KeyTimeOf(const stXAnimationKey& key, bool timed, int32_t k, double cycle);

// `ticks` moved on by `seconds` at `ticksPerSecond`, wrapped into [0, cycle); 0 when `cycle` is not positive.
double AdvanceTicks(double ticks, double seconds, uint32_t ticksPerSecond, double cycle);

// What a set does at the end of its loop.
enum class PlaybackEnd {
  Loop,          // starts again
  Once,          // stops on its last moment
  BackAndForth,  // plays backwards to the start, then forwards again
};

// A timed playback's place is a phase: in [0, cycle) for Loop, [0, cycle] for Once, [0, 2 cycle) for
// BackAndForth, whose second half plays the loop backwards. `phase` moved on by `seconds`; Loop moves
// exactly as AdvanceTicks. 0 when `cycle` is not positive.
double AdvancePhase(double phase, double seconds, uint32_t ticksPerSecond, double cycle, PlaybackEnd end);
// The moment of the set, in [0, cycle], that `phase` shows.
double PhaseTicks(double phase, double cycle, PlaybackEnd end);

// The key's matrix at `ticks`. Before the first key's time it is the first key, from the last key's time on
// the last one, exactly; on a key's time exactly that key; between two keys their interpolation. Keys
// without usable times stand evenly from 0 to `cycle`. `keyIndex`, when given, receives the key at or
// before the time. Returns false, writing nothing, for a key record with no keys.
bool SampleAnimationKey(const stXAnimationKey& key, double ticks, double cycle, Matrix& out,
                        int32_t* keyIndex = nullptr);

// `a` and `b` blended at `fraction` (0 gives `a`, 1 gives `b`) by their scale, rotation and translation;
// `a` itself when either matrix does not come apart cleanly.
Matrix InterpolateKeyMatrices(const Matrix& a, const Matrix& b, float fraction);

}  // namespace quelvar
