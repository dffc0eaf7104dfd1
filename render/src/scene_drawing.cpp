/*
 * Walks the frame tree and takes its meshes through guard checks and the steps that skin, fill and
 * draw them. Tables built from the scene supply lookups and cached mesh data, while one scratch
 * object lends its working arrays to mesh after mesh. The overloads taking a scene build both for
 * a single call, then hand over to the ones that draw.
 */
#include "render/scene_drawing.h"

#include "mesh_guards.h"
#include "mesh_steps.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {

// Children are drawn before their parent's own meshes, and the siblings after `frame` are drawn
// too. DrawMesh's result is dropped, so a mesh that fails does not stop the rest.
void DrawFrameTree(Device* device, const DrawTables& tables, const stXFrame* frame,
                   const DrawToggles& toggles, DrawScratch& scratch) {
  if (frame == nullptr || frame->GetTypeId() != kTypeIdFrame) {
    return;
  }
  for (const stXFrame* f = frame; f != nullptr; f = f->next) {
    // A child link leading back to this call's starting frame would recurse without end, so it is
    // skipped.
    if (f->firstChild != nullptr && f->firstChild != frame) {
      DrawFrameTree(device, tables, f->firstChild, toggles, scratch);
    }
    for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
      DrawMesh(device, tables, *f, *mesh, toggles, scratch);
    }
  }
}

// True also covers having nothing to draw: a mesh failing the first test succeeds even with a null
// device.
bool DrawMesh(Device* device, const DrawTables& tables, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles, DrawScratch& scratch) {
  if (!HasVerticesAndFaces(mesh)) {
    return true;
  }
  if (device == nullptr || !HasVertexAndFaceArrays(mesh)) {
    return false;
  }
  // Each check stands where the drawing first relies on what it checks; the calls made before a failed one
  // stay made.
  device->SetTransform(D3DTS_WORLD, Matrix::Identity());
  if (!TexCoordsFitVertices(mesh) || !NormalsFitFaces(mesh)) {
    return false;
  }
  const int32_t numVertices = mesh.numVertices;
  const MeshDrawCache* cache = tables.FindMeshCache(mesh);
  if (cache == nullptr) {
    BuildMeshDrawCache(tables, mesh, scratch.Uncached(), scratch.CornerCounts());
    // Valid for this draw; the next mesh without a cache refills the same object.
    cache = &scratch.Uncached();
  }
  if (mesh.numFaceNormals >= 1 && !cache->indicesInside) {
    return false;  // before the skinning, whose bone overlay would reach the device
  }
  const MeshScratch scratchArrays = scratch.ForMesh(numVertices, cache->skinRecords.size());
  if (!ComputeSkinMatrices(device, *cache, scratchArrays.combined, toggles.showBones)) {
    return false;
  }
  const MeshArrays arrays{scratchArrays.vertices, cache->indices.data()};
  // Positions come out already posed, hence the identity world transform above; any other would
  // move them a second time.
  FillVertexStream(mesh, frame.poseMatrix, *cache, scratchArrays.combined, arrays.vertices);
  if (toggles.showNormals) {
    DrawNormalOverlay(device, arrays.vertices, numVertices);
  }
  if (!cache->indicesInside) {
    return false;  // after the normal overlay, which reads only the vertices
  }
  SetMeshStates(device);
  if (mesh.materialList == nullptr) {
    DrawWithoutMaterialList(device, arrays, numVertices, mesh.numFaces);
    return true;
  }
  if (!MaterialListFitsFaces(*mesh.materialList, mesh)) {
    return false;
  }
  SetMaterialListStates(device);
  return DrawMaterialRuns(device, tables, *mesh.materialList, arrays, numVertices, toggles.translucent);
}

void DrawFrameTree(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles) {
  DrawTables tables;
  tables.Build(scene);
  DrawScratch scratch;
  DrawFrameTree(device, tables, frame, toggles, scratch);
}

// Tables and scratch last for this one call, so repeated calls rebuild them each time.
bool DrawMesh(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles) {
  DrawTables tables;
  tables.Build(scene);
  DrawScratch scratch;
  return DrawMesh(device, tables, frame, mesh, toggles, scratch);
}

}  // namespace quelvar
