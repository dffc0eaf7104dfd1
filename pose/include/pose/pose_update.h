// The pose update: once per drawn frame, one tick of the playback of the file's first animation set, then
// every frame's bindMatrix (from local matrices alone) and poseMatrix (with animated frames taking the
// current key's matrix). A plain step through the matrix keys: no interpolation and no key times.
//
// The animation time is process-wide, held in single precision and never reset by loading a file.
//
// The frame path hands in the animations by frame name (PoseTables), built once per load; callers outside it
// may leave that to each call.
#pragma once

#include "pose/name_table.h"

namespace quelvar {

class stXAnimSet;
class stXFile;
class stXFrame;
struct stXAnimation;

// The animations of the file's first animation set (the one played) by frame name, each name's first in list
// order: what FindAnimation gives, without a walk of the list for every frame. They point into the file:
// build them again after every load and after any change to its animation sets.
struct PoseTables {
  const stXAnimSet* animationSet = nullptr;  // the set the table was built from; null for none
  NameTable<stXAnimation> animations;
};

// Fills `tables` from `file`, keeping the memory of earlier builds.
void BuildPoseTables(const stXFile& file, PoseTables& tables);

// One tick (a tenth of a key), then the matrices of the whole tree. With `skipAnimationKeys` every frame uses
// its own local matrix, while the time and the current key go on cycling.
// `tables` must have been built from `file`; were they built from another set than the one played, the update
// builds the lookup it needs for this call alone.
void UpdatePose(stXFile* file, bool skipAnimationKeys, const PoseTables& tables);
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
