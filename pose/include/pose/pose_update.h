// The pose update: once per drawn frame, one step of the playback of the file's current animation set (the
// first set unless another was started), then every frame's bindMatrix (from local matrices alone) and
// poseMatrix (with animated frames taking their animation's matrix of the moment).
//
// Two kinds of playback. The plain step goes through the matrix keys a tenth of a key per update, with no
// interpolation and no key times; its time is process-wide, held in single precision and never reset by
// loading a file. Timed playback (timed_playback.h) plays every animation at its own key times by the
// measured time and interpolates between keys; its time belongs to the caller.
//
// The frame path hands in the animations by frame name (PoseTables), built once per load and again when
// another set is played; callers outside it may leave that to each call.
#pragma once

#include <string>

#include "pose/timed_playback.h"
#include "scene/name_table.h"

namespace quelvar {

class stXAnimSet;
class stXFile;
class stXFrame;
struct stXAnimation;

// The animations of the set played by frame name, each name's first in list order: what FindAnimation gives,
// without a walk of the list for every frame. They point into the file: build them again after every load
// and after any change to its animation sets (the updates below rebuild them when another set is played).
struct PoseTables {
  const stXAnimSet* animationSet = nullptr;  // the set the table was built from; null for none
  NameTable<stXAnimation> animations;
};

// Fills `tables` from `file`'s set played (currentAnimSet, or the first set), keeping the memory of earlier
// builds.
void BuildPoseTables(const stXFile& file, PoseTables& tables);

// The set being played: currentAnimSet, or the file's first set when none has been chosen yet (which
// then becomes currentAnimSet). Null for a file without sets.
stXAnimSet* PlayedAnimSet(stXFile* file);

// Makes `set` (a set of `file`'s chain) the one played and starts it from its first key: currentKey and
// the plain step's time go back to 0. Null arguments change nothing.
void StartAnimationSet(stXFile* file, stXAnimSet* set);

// The set named `nameOrNumber` exactly, or, when no set has that name and it is all digits, the set at that
// position of the chain counted from 0; null for none.
stXAnimSet* FindAnimationSet(const stXFile& file, const std::string& nameOrNumber);

// One step of timed playback: `ticks` (the time within the set's loop) moves on by `seconds` at the file's
// ticks per second and wraps at the end of the loop; then the matrices of the whole tree with each
// animation sampled at that time. currentKey becomes the key of the set's first animation at or before the
// time. Returns the new time. With `skipAnimationKeys` the time moves on and every frame uses its own local
// matrix. `tables` are rebuilt first when they were built from another set than the one played.
double UpdatePoseTimed(stXFile* file, double ticks, double seconds, bool skipAnimationKeys,
                       PoseTables& tables);
// The same, building the lookup for this call alone: for callers outside the frame path.
double UpdatePoseTimed(stXFile* file, double ticks, double seconds, bool skipAnimationKeys);
// The same at `ticksPerSecond`, with `phase` (see AdvancePhase) moving as `end` says at the end of the loop.
// Returns the new phase.
double UpdatePoseTimed(stXFile* file, double phase, double seconds, bool skipAnimationKeys,
                       PoseTables& tables, uint32_t ticksPerSecond, PlaybackEnd end);

// The pose of the set played at the moment `ticks` of its loop of `cycle` ticks, without moving any time:
// currentKey and the matrices of the whole tree, as UpdatePoseTimed computes them.
void PoseAtTicks(stXFile* file, double ticks, double cycle, bool skipAnimationKeys, PoseTables& tables);

// The pose of the set played at the plain step's current key, without moving the time: what UpdatePose
// would draw there. For a model just opened, its first pose.
void PoseAtCurrentKey(stXFile* file, bool skipAnimationKeys, PoseTables& tables);

// One tick (a tenth of a key), then the matrices of the whole tree. With `skipAnimationKeys` every frame uses
// its own local matrix, while the time and the current key go on cycling. `tables` are rebuilt first when
// they were built from another set than the one played.
void UpdatePose(stXFile* file, bool skipAnimationKeys, PoseTables& tables);
// The same, building the lookup for this call alone: for callers outside the frame path.
void UpdatePose(stXFile* file, bool skipAnimationKeys);

// Both matrices for `first`, the frames after it in its chain and all their descendants; `parent`'s matrices
// apply to the whole chain (identity for none). Depth first, a frame before its children.
void UpdateFrameMatrices(stXFile* file, const stXFrame* parent, stXFrame* first, bool skipAnimationKeys);

// The first animation of `set` whose frame name equals `frameName` exactly, with case; null for none.
stXAnimation* FindAnimation(const stXAnimSet* set, const char* frameName);

// The process-wide animation time, in keys.
float AnimationTime();
// Puts the animation time somewhere: for tests and tools that replay a moment of playback.
void SetAnimationTime(float time);

}  // namespace quelvar
