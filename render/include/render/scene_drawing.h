// Scene drawing: every frame, the frame tree of a scene is walked and every mesh is drawn from a fresh array
// of world-space vertices built on the CPU (moved by its frame's pose, or by its bones when skinned), with
// corner normals averaged per vertex, optional overlays of normals and bones, and one draw per run of faces
// that share a material. The world transform is identity while meshes are drawn.
//
// A mesh whose records disagree (texture coordinates for another number of vertices, normals for some faces
// only, an index beyond its vertices, a material number without a material) is not drawn that frame; nothing
// is read outside its arrays.
#pragma once

#include "platform/device.h"

namespace quelvar {

class stXFile;
class stXFrame;
class stXMesh;

// The toggles the drawing reads: N, B and T.
struct DrawToggles {
  bool showNormals = false;
  bool showBones = false;
  bool translucent = false;
};

// Draws the chain that starts at `frame` and everything below it: a frame's subtree before its own meshes.
void DrawFrameTree(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles);

// Draws one mesh owned by `frame`. Returns false when the mesh's records disagree and it was skipped.
bool DrawMesh(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles);

}  // namespace quelvar
