// Scene drawing: every frame, the frame tree of a scene is walked and every mesh is drawn from a fresh array
// of world-space vertices built on the CPU (moved by its frame's pose, or by its bones when skinned), with
// corner normals averaged per vertex and turned by the same pose (keeping their length), optional overlays
// of normals and bones, and one draw per run of faces that share a material. The world transform is
// identity while meshes are drawn.
//
// The caller owns the scene's tables (bones, materials, and what each mesh's draw keeps from frame to frame:
// its index list, averaged normals and influences; built once per load) and the scratch memory the draws
// work in (draw_scratch.h), so a frame computes only what moves. A mesh whose records disagree (texture
// coordinates for another number of vertices, normals for some faces only, an index beyond its vertices, a
// material number without a material) is not drawn that frame; nothing is read outside its arrays.
#pragma once

#include "platform/device.h"
#include "render/draw_scratch.h"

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
// `tables` must have been built from the scene the frames belong to, after its last change.
void DrawFrameTree(Device* device, const DrawTables& tables, const stXFrame* frame,
                   const DrawToggles& toggles, DrawScratch& scratch);

// Draws one mesh owned by `frame`. Returns false when the mesh's records disagree and it was skipped (from
// the point where the drawing found it); true when it was drawn or had no vertices or no faces.
bool DrawMesh(Device* device, const DrawTables& tables, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles, DrawScratch& scratch);

// The same two for a single draw outside the frame path: each builds the tables of `scene` and a scratch for
// this call alone.
void DrawFrameTree(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles);
bool DrawMesh(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles);

}  // namespace quelvar
