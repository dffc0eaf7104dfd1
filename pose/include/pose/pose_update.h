// The pose update: once per drawn frame, one tick of the playback of the file's first animation set, then
// every frame's bindMatrix (from local matrices alone) and poseMatrix (with animated frames taking the
// current key's matrix). A plain step through the matrix keys: no interpolation and no key times.
//
// The animation time is process-wide, held in single precision and never reset by loading a file.
#pragma once

namespace quelvar {

class stXAnimSet;
class stXFile;
class stXFrame;
struct stXAnimation;

// One tick (a tenth of a key), then the matrices of the whole tree. With `skipAnimationKeys` every frame uses
// its own local matrix, while the time and the current key go on cycling.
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
