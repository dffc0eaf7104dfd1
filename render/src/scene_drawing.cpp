#include "render/scene_drawing.h"

#include "mesh_guards.h"
#include "mesh_steps.h"
#include "render/lines_and_light.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {

void DrawFrameTree(Device* device, const DrawTables& tables, const stXFrame* frame,
                   const DrawToggles& toggles, DrawScratch& scratch) {
  if (frame == nullptr || frame->GetTypeId() != kTypeIdFrame) {
    return;
  }
  for (const stXFrame* f = frame; f != nullptr; f = f->next) {
    if (f->firstChild != nullptr && f->firstChild != frame) {
      DrawFrameTree(device, tables, f->firstChild, toggles, scratch);
    }
    for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
      DrawMesh(device, tables, *f, *mesh, toggles, scratch);
    }
  }
}

namespace {

// What one call draws of a mesh: everything, or the normal overlay alone.
enum class MeshPart { Everything, NormalsOnly };

bool DrawMeshPart(Device* device, const DrawTables& tables, const stXFrame& frame, const stXMesh& mesh,
                  const DrawToggles& toggles, DrawScratch& scratch, MeshPart part);

// How Studio draws the triangles of a mesh whose vertex stream is filled.
bool DrawStudioTriangles(Device* device, const DrawTables& tables, const stXMesh& mesh,
                         const MeshArrays& arrays, const DrawToggles& toggles, DrawScratch& scratch) {
  const int32_t numVertices = mesh.numVertices;
  StudioRuns studio;
  studio.allTransparent = tables.AllMaterialsTransparent();
  if (mesh.vertexColors != nullptr && tables.DrawsVertexColors(mesh)) {
    studio.colored = scratch.Colored(numVertices);
    studio.vertexColors = mesh.vertexColors.get();
    FillColoredStream(arrays.vertices, numVertices, studio.colored);
  }
  const bool colored = studio.colored != nullptr;
  SetStudioMeshStates(device, colored);
  if (mesh.materialList == nullptr) {
    // The red of a mesh without materials, or white under vertex colours, which then show as they are.
    Material material;
    material.Diffuse = colored ? ColorValue{1.0f, 1.0f, 1.0f, 1.0f} : ColorValue{1.0f, 0.0f, 0.0f, 1.0f};
    material.Ambient = material.Diffuse;
    device->SetRenderState(D3DRS_COLORVERTEX, colored ? 1 : 0);
    if (colored) {
      device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
      device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
      ColorRunVertices(arrays.indices, 0, mesh.numFaces, studio.vertexColors, material.Diffuse,
                       studio.colored);
    }
    device->SetMaterial(material);
    const void* stream = colored ? static_cast<const void*>(studio.colored) : arrays.vertices;
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(numVertices),
                                   static_cast<uint32_t>(mesh.numFaces), arrays.indices, D3DFMT_INDEX32,
                                   stream, colored ? sizeof(ColoredVertex) : sizeof(DrawVertex));
    return true;
  }
  if (!MaterialListFitsFaces(*mesh.materialList, mesh)) {
    return false;
  }
  SetMaterialListStates(device, colored);
  return DrawMaterialRuns(device, tables, *mesh.materialList, arrays, numVertices, toggles.translucent,
                          &studio);
}

bool DrawMeshPart(Device* device, const DrawTables& tables, const stXFrame& frame, const stXMesh& mesh,
                  const DrawToggles& toggles, DrawScratch& scratch, MeshPart part) {
  const bool studio = toggles.lighting == Lighting::Studio;
  if (studio && tables.FindMeshCache(mesh) != nullptr) {
    // A mesh without usable normals is drawn from its copy with made normals.
    if (const stXMesh* withNormals = tables.FindMeshWithNormals(mesh)) {
      return DrawMeshPart(device, tables, frame, *withNormals, toggles, scratch, part);
    }
  }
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
    cache = &scratch.Uncached();
  }
  if (mesh.numFaceNormals >= 1 && !cache->indicesInside) {
    return false;  // before the skinning, whose bone overlay would reach the device
  }
  const MeshScratch scratchArrays = scratch.ForMesh(numVertices, cache->skinRecords.size());
  // Studio draws the skeleton over the meshes instead of each mesh's bones.
  if (!ComputeSkinMatrices(device, *cache, scratchArrays.combined, toggles.showBones && !studio)) {
    return false;
  }
  const MeshArrays arrays{scratchArrays.vertices, cache->indices.data()};
  FillVertexStream(mesh, frame.poseMatrix, *cache, scratchArrays.combined, arrays.vertices);
  if (part == MeshPart::NormalsOnly || (toggles.showNormals && !studio)) {
    DrawNormalOverlay(device, arrays.vertices, numVertices);
  }
  if (!cache->indicesInside) {
    return false;  // after the normal overlay, which reads only the vertices
  }
  if (part == MeshPart::NormalsOnly) {
    return true;
  }
  if (studio) {
    return DrawStudioTriangles(device, tables, mesh, arrays, toggles, scratch);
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

void DrawSkeletonChain(Device* device, const stXFrame* first, float jointHalfLength) {
  for (const stXFrame* f = first; f != nullptr; f = f->next) {
    const Vector3 at{f->poseMatrix.m[3][0], f->poseMatrix.m[3][1], f->poseMatrix.m[3][2]};
    DrawAxisMarker(device, at, jointHalfLength, kBoneColor);
    for (const stXFrame* child = f->firstChild; child != nullptr; child = child->next) {
      DrawLine(device, at, {child->poseMatrix.m[3][0], child->poseMatrix.m[3][1], child->poseMatrix.m[3][2]},
               kBoneColor);
    }
    DrawSkeletonChain(device, f->firstChild, jointHalfLength);
  }
}

bool ChainHasFaces(const stXFrame* first) {
  for (const stXFrame* f = first; f != nullptr; f = f->next) {
    for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
      if (HasVerticesAndFaces(*mesh)) {
        return true;
      }
    }
    if (ChainHasFaces(f->firstChild)) {
      return true;
    }
  }
  return false;
}

void DrawNormalsOfChain(Device* device, const DrawTables& tables, const stXFrame* frame, DrawScratch& scratch,
                        const DrawToggles& toggles) {
  for (const stXFrame* f = frame; f != nullptr; f = f->next) {
    if (f->firstChild != nullptr && f->firstChild != frame) {
      DrawNormalsOfChain(device, tables, f->firstChild, scratch, toggles);
    }
    for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
      DrawMeshPart(device, tables, *f, *mesh, toggles, scratch, MeshPart::NormalsOnly);
    }
  }
}

}  // namespace

bool DrawMesh(Device* device, const DrawTables& tables, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles, DrawScratch& scratch) {
  return DrawMeshPart(device, tables, frame, mesh, toggles, scratch, MeshPart::Everything);
}

void DrawNormalsOfFrameTree(Device* device, const DrawTables& tables, const stXFrame* frame,
                            DrawScratch& scratch) {
  if (device == nullptr || frame == nullptr || frame->GetTypeId() != kTypeIdFrame) {
    return;
  }
  DrawToggles toggles;
  toggles.lighting = tables.GeneratedNormals() ? Lighting::Studio : Lighting::Classic;
  DrawNormalsOfChain(device, tables, frame, scratch, toggles);
}

void DrawSkeleton(Device* device, const stXFile& scene, float jointHalfLength) {
  if (device == nullptr) {
    return;
  }
  // The root frame is the scene's own, not one of the file's: its children are the skeleton's roots.
  DrawSkeletonChain(device, scene.rootFrame.firstChild, jointHalfLength);
}

bool SceneHasFaces(const stXFile& scene) {
  return ChainHasFaces(&scene.rootFrame);
}

void DrawFrameTree(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles) {
  DrawTables tables;
  tables.Build(scene);
  DrawScratch scratch;
  DrawFrameTree(device, tables, frame, toggles, scratch);
}

bool DrawMesh(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles) {
  DrawTables tables;
  tables.Build(scene);
  DrawScratch scratch;
  return DrawMesh(device, tables, frame, mesh, toggles, scratch);
}

}  // namespace quelvar
