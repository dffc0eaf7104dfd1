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

// How meshes are lit. Classic is the defined drawing: the one light of SetupLight, every material's ambient
// equal to its diffuse colour, counter-clockwise faces culled, alpha as the file gives it, the normals of the
// file. Studio is for seeing the shape: the lights of SetupStudioLight, the material's specular colour and
// power, both sides of every face drawn and lit, vertex colours multiplying the diffuse colour, normals made
// where a mesh has none (or some that are not finite), and materials drawn opaque when all of the file's are
// fully transparent. The overlays are drawn by the caller in Studio (DrawOverlays), over the meshes.
enum class Lighting { Classic, Studio };

// The toggles the drawing reads: N, B and T, and the lighting.
struct DrawToggles {
  bool showNormals = false;
  bool showBones = false;
  bool translucent = false;
  Lighting lighting = Lighting::Classic;
};

// Draws the chain that starts at `frame` and everything below it: a frame's subtree before its own meshes.
// `tables` must have been built from the scene the frames belong to, after its last change.
void DrawFrameTree(Device* device, const DrawTables& tables, const stXFrame* frame,
                   const DrawToggles& toggles, DrawScratch& scratch);

// Draws one mesh owned by `frame`. Returns false when the mesh's records disagree and it was skipped (from
// the point where the drawing found it); true when it was drawn or had no vertices or no faces.
bool DrawMesh(Device* device, const DrawTables& tables, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles, DrawScratch& scratch);

// The N overlay alone for the chain that starts at `frame` and everything below it: each mesh's vertices are
// posed as DrawMesh poses them and a line is drawn along each normal (the normals Studio lights with, made
// ones included), and no triangle. With DrawSkeleton, what Studio draws over the meshes.
void DrawNormalsOfFrameTree(Device* device, const DrawTables& tables, const stXFrame* frame,
                            DrawScratch& scratch);

// The B overlay of Studio, and of any scene without a face: the frame hierarchy below the root frame as
// bones, a line from each frame's origin to each child's and a cross of `jointHalfLength` at each joint, at
// the frames' poses.
void DrawSkeleton(Device* device, const stXFile& scene, float jointHalfLength);

// Whether a mesh of the scene has a face to draw.
bool SceneHasFaces(const stXFile& scene);

// The same two for a single draw outside the frame path: each builds the tables of `scene` and a scratch for
// this call alone.
void DrawFrameTree(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles);
bool DrawMesh(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles);

}  // namespace quelvar
