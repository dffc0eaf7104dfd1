#include "render/scene_drawing.h"

#include "mesh_steps.h"
#include "render/lines_and_light.h"
#include "scene/frame_walk.h"
#include "scene/mesh_drawn.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {

void DrawFrameTree(Device* device, const DrawTables& tables, const stXFrame* frame,
                   const DrawToggles& toggles, DrawScratch& scratch) {
  if (frame == nullptr || frame->GetTypeId() != kTypeIdFrame) {
    return;
  }
  WalkMeshesInDrawingOrder(frame, [&](const stXFrame& f, const stXMesh& mesh) {
    DrawMesh(device, tables, f, mesh, toggles, scratch);
  });
}

namespace {

// What one call draws of a mesh: everything, or the normal overlay alone.
enum class MeshPart { Everything, NormalsOnly };

bool DrawMeshPart(Device* device, const DrawTables& tables, const stXFrame& frame, const stXMesh& mesh,
                  const DrawToggles& toggles, DrawScratch& scratch, MeshPart part);

// How Studio draws the triangles of a mesh whose vertex stream is filled.
bool DrawStudioTriangles(Device* device, const DrawTables& tables, const stXMesh& mesh,
                         const MeshDrawn& drawn, const MeshArrays& arrays, const DrawToggles& toggles,
                         DrawScratch& scratch) {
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
  if (drawn.fault == MeshFault::MaterialListMismatch) {
    return false;
  }
  SetMaterialListStates(device, colored);
  return DrawMaterialRuns(device, tables, *mesh.materialList, arrays, numVertices, toggles.translucent, drawn,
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
  // Whether the mesh is drawn, and where the drawing stops if not: kept in its cache, or for a mesh the
  // tables have none for, answered now.
  const MeshDrawCache* cache = tables.FindMeshCache(mesh);
  const MeshDrawn drawn = cache != nullptr ? cache->drawn : WhetherMeshIsDrawn(mesh, tables.Lookup());
  if (device == nullptr || drawn.fault == MeshFault::MissingArrays) {
    return false;
  }
  // Each fault stops the drawing where it first relies on what is at fault; the calls made before stay made.
  device->SetTransform(D3DTS_WORLD, Matrix::Identity());
  if (drawn.fault == MeshFault::TexCoordsMismatch || drawn.fault == MeshFault::NormalsMismatch) {
    return false;
  }
  const int32_t numVertices = mesh.numVertices;
  if (cache == nullptr) {
    BuildMeshDrawCache(tables, mesh, scratch.Uncached(), scratch.CornerCounts());
    cache = &scratch.Uncached();
  }
  const bool cornersOutside = drawn.fault == MeshFault::FaceVertexOutside;
  if (mesh.numFaceNormals >= 1 && cornersOutside) {
    return false;  // before the skinning, whose bone overlay would reach the device
  }
  const MeshScratch scratchArrays = scratch.ForMesh(numVertices, cache->skin.records.size());
  // Studio draws the skeleton over the meshes instead of each mesh's bones.
  if (!ComputeSkinMatricesAndBones(device, *cache, scratchArrays.combined, toggles.showBones && !studio)) {
    return false;
  }
  const MeshArrays arrays{scratchArrays.vertices, cache->indices.data()};
  FillVertexStream(mesh, frame.poseMatrix, *cache, scratchArrays.combined, arrays.vertices);
  if (part == MeshPart::NormalsOnly || (toggles.showNormals && !studio)) {
    DrawNormalOverlay(device, arrays.vertices, numVertices);
  }
  if (cornersOutside) {
    return false;  // after the normal overlay, which reads only the vertices
  }
  if (part == MeshPart::NormalsOnly) {
    return true;
  }
  if (studio) {
    return DrawStudioTriangles(device, tables, mesh, drawn, arrays, toggles, scratch);
  }
  SetMeshStates(device);
  if (mesh.materialList == nullptr) {
    DrawWithoutMaterialList(device, arrays, numVertices, mesh.numFaces);
    return true;
  }
  if (drawn.fault == MeshFault::MaterialListMismatch) {
    return false;
  }
  SetMaterialListStates(device);
  return DrawMaterialRuns(device, tables, *mesh.materialList, arrays, numVertices, toggles.translucent,
                          drawn);
}

void DrawSkeletonChain(Device* device, const stXFrame* first, float jointHalfLength) {
  WalkFramesParentsFirst(first, nullptr, [&](const stXFrame& f, const stXFrame*) {
    const Vector3 at{f.poseMatrix.m[3][0], f.poseMatrix.m[3][1], f.poseMatrix.m[3][2]};
    DrawAxisMarker(device, at, jointHalfLength, kBoneColor);
    for (const stXFrame* child = f.firstChild; child != nullptr; child = child->next) {
      DrawLine(device, at, {child->poseMatrix.m[3][0], child->poseMatrix.m[3][1], child->poseMatrix.m[3][2]},
               kBoneColor);
    }
  });
}

void DrawNormalsOfChain(Device* device, const DrawTables& tables, const stXFrame* frame, DrawScratch& scratch,
                        const DrawToggles& toggles) {
  WalkMeshesInDrawingOrder(frame, [&](const stXFrame& f, const stXMesh& mesh) {
    DrawMeshPart(device, tables, f, mesh, toggles, scratch, MeshPart::NormalsOnly);
  });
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
  return WalkFramesInDrawingOrder(&scene.rootFrame, [](const stXFrame& f) {
    for (const stXMesh* mesh = f.firstMesh; mesh != nullptr; mesh = mesh->next) {
      if (HasVerticesAndFaces(*mesh)) {
        return true;
      }
    }
    return false;
  });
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
