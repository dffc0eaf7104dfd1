#include "render/scene_drawing.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "platform/matrix_math.h"
#include "pose/name_table.h"
#include "pose/skinning.h"
#include "render/lines_and_light.h"
#include "scene/drawing_limits.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr uint32_t kMeshVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr float kTranslucentAlpha = 0.2f;

const stXMaterial* FindMaterialByIndex(const stXFile& scene, int32_t index) {
  for (const stXMaterial* material = scene.firstMaterial; material != nullptr; material = material->next) {
    if (material->index == index) {
      return material;
    }
  }
  return nullptr;
}

void DrawBoneOverlay(Device* device, const stXFrame& bone) {
  const Vector3 at{bone.poseMatrix.m[3][0], bone.poseMatrix.m[3][1], bone.poseMatrix.m[3][2]};
  DrawAxisMarker(device, at, 3.0f, kBoneColor);
  for (const stXFrame* child = bone.firstChild; child != nullptr; child = child->next) {
    DrawLine(device, at, {child->poseMatrix.m[3][0], child->poseMatrix.m[3][1], child->poseMatrix.m[3][2]},
             kBoneColor);
  }
}

// The arrays one draw of a mesh works with, in one allocation made for the draw and freed after it: the
// vertex stream of DrawVertex records and the index list the device reads, and beside them the compact
// per-vertex records the skinning and the normals are computed in (the stream's records are 148 bytes apart,
// so working in them would touch five times the memory). Nothing is initialised here: every entry the device
// reads is written before it is drawn.
struct WorkingArrays {
  WorkingArrays(int32_t numVertices, int32_t numFaces) {
    const auto n = static_cast<size_t>(numVertices);
    const size_t vertexBytes = n * sizeof(DrawVertex);
    const size_t indexBytes = 3 * static_cast<size_t>(numFaces) * sizeof(uint32_t);
    const size_t skinBytes = n * sizeof(SkinVertex);
    const size_t normalBytes = n * sizeof(Vector3);
    // Objects of these implicit-lifetime types begin their lifetime in the storage as it is used. The skin
    // records come first, on a cache line's start, so none of them straddles two lines.
    storage.reset(static_cast<std::byte*>(
        ::operator new (vertexBytes + indexBytes + skinBytes + normalBytes, std::align_val_t{kCacheLine})));
    std::byte* at = storage.get();
    skin = reinterpret_cast<SkinVertex*>(at);
    at += skinBytes;
    vertices = reinterpret_cast<DrawVertex*>(at);
    at += vertexBytes;
    indices = reinterpret_cast<uint32_t*>(at);
    at += indexBytes;
    normals = reinterpret_cast<Vector3*>(at);
  }

  static constexpr size_t kCacheLine = 64;
  struct Release {
    void operator()(std::byte* bytes) const { ::operator delete (bytes, std::align_val_t{kCacheLine}); }
  };
  std::unique_ptr<std::byte, Release> storage;
  DrawVertex* vertices = nullptr;
  SkinVertex* skin = nullptr;
  uint32_t* indices = nullptr;
  Vector3* normals = nullptr;
};

void DrawTriangles(Device* device, const stXMesh& mesh, const WorkingArrays& work, int32_t firstFace,
                   int32_t faceCount) {
  device->DrawIndexedPrimitiveUP(
      D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(mesh.numVertices), static_cast<uint32_t>(faceCount),
      work.indices + 3 * static_cast<size_t>(firstFace), D3DFMT_INDEX32, work.vertices, sizeof(DrawVertex));
}

// The bones of a scene by name, as FindFrameByName from the root frame finds them: the table is filled in
// the order of that search (a frame's children before the frame, its subtree before its later siblings) and
// keeps each name's first frame. Filled when the first skin record of a draw asks, so a scene without skins
// costs nothing; its memory is kept from frame to frame.
class BoneLookup {
 public:
  explicit BoneLookup(const stXFile& scene) : scene_(scene) {}

  const stXFrame* Find(const char* name) {
    if (!filled_) {
      thread_local NameTable<const stXFrame> table;
      table_ = &table;
      table_->Reset(CountFrames(&scene_.rootFrame));
      AddChain(&scene_.rootFrame);
      filled_ = true;
    }
    return table_->Find(name);
  }

 private:
  static size_t CountFrames(const stXFrame* first) {
    size_t count = 0;
    for (const stXFrame* f = first; f != nullptr; f = f->next) {
      count += 1 + CountFrames(f->firstChild);
    }
    return count;
  }

  void AddChain(const stXFrame* first) {
    for (const stXFrame* f = first; f != nullptr; f = f->next) {
      AddChain(f->firstChild);
      table_->Insert(f->name, f);
    }
  }

  const stXFile& scene_;
  NameTable<const stXFrame>* table_ = nullptr;
  bool filled_ = false;
};

bool DrawMeshWithBones(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
                       const DrawToggles& toggles, BoneLookup& bones);

void DrawChain(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles,
               BoneLookup& bones) {
  if (frame == nullptr || frame->GetTypeId() != kTypeIdFrame) {
    return;
  }
  for (const stXFrame* f = frame; f != nullptr; f = f->next) {
    if (f->firstChild != nullptr && f->firstChild != frame) {
      DrawChain(device, scene, f->firstChild, toggles, bones);
    }
    for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
      DrawMeshWithBones(device, scene, *f, *mesh, toggles, bones);
    }
  }
}

}  // namespace

void DrawFrameTree(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles) {
  BoneLookup bones(scene);
  DrawChain(device, scene, frame, toggles, bones);
}

bool DrawMesh(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles) {
  BoneLookup bones(scene);
  return DrawMeshWithBones(device, scene, frame, mesh, toggles, bones);
}

namespace {

bool DrawMeshWithBones(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
                       const DrawToggles& toggles, BoneLookup& bones) {
  if (mesh.numVertices <= 0 || mesh.numFaces <= 0) {
    return true;
  }
  if (device == nullptr || mesh.vertices == nullptr || mesh.faces == nullptr) {
    return false;
  }
  // The checks stand where the drawing first relies on what they check; a mesh that fails one is dropped for
  // this frame from there on, and the working arrays go with the return.
  const int32_t numVertices = mesh.numVertices;
  const int32_t numFaces = mesh.numFaces;
  device->SetTransform(D3DTS_WORLD, Matrix::Identity());
  WorkingArrays work(numVertices, numFaces);
  if (mesh.numTexCoords >= 1 && (mesh.numTexCoords != numVertices || mesh.texCoords == nullptr)) {
    return false;
  }
  const bool hasNormals = mesh.numFaceNormals >= 1;
  if (hasNormals && mesh.numFaceNormals != numFaces) {
    return false;
  }
  // The index list, and the corner normals summed per vertex in face order, in one pass over the faces.
  // influenceCount counts the corners first.
  std::fill_n(work.skin, numVertices, SkinVertex{});
  std::fill_n(work.normals, numVertices, Vector3{});
  bool indicesInside = true;
  for (int32_t k = 0; k < numFaces; ++k) {
    const stXFace& face = mesh.faces[k];
    for (int j = 0; j < 3; ++j) {
      const auto v = static_cast<uint32_t>(face.vertexIndex[j]);
      work.indices[3 * static_cast<size_t>(k) + j] = v;
      if (v >= static_cast<uint32_t>(numVertices)) {
        indicesInside = false;
      } else if (hasNormals) {
        Vector3& sum = work.normals[v];
        sum.x += face.normal[j].x;
        sum.y += face.normal[j].y;
        sum.z += face.normal[j].z;
        ++work.skin[v].influenceCount;
      }
    }
  }
  // Averaged without renormalising: a vertex no corner names keeps a zero normal and is lit by the ambient
  // light alone. A corner outside the vertices drops the mesh before its skinning.
  if (hasNormals) {
    if (!indicesInside) {
      return false;
    }
    for (int32_t i = 0; i < numVertices; ++i) {
      SkinVertex& vertex = work.skin[i];
      if (vertex.influenceCount > 0) {
        const float r = 1.0f / static_cast<float>(vertex.influenceCount);
        work.normals[i].x *= r;
        work.normals[i].y *= r;
        work.normals[i].z *= r;
        vertex.influenceCount = 0;
      }
    }
  }
  // Skinning, with each record's bone drawn right after it under the B toggle.
  if (mesh.skinWeights != nullptr) {
    for (int32_t i = 0; i < numVertices; ++i) {
      work.skin[i].position = mesh.vertices[i];
    }
  }
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    const stXFrame* bone = bones.Find(record->boneName);
    if (bone == nullptr) {
      continue;  // no frame of that name: the record is skipped
    }
    const SkinResult result = AccumulateSkinWeights(*bone, mesh, work.skin, *record);
    if (toggles.showBones) {
      DrawBoneOverlay(device, *bone);
    }
    if (result == SkinResult::BadVertices) {
      return false;
    }
  }
  // The working array: world positions (the frame's pose, or the blend of the influences), the averaged
  // normals and the texture coordinates; the device reads nothing else of a vertex.
  DrawVertex* vertices = work.vertices;
  for (int32_t i = 0; i < numVertices; ++i) {
    DrawVertex& vertex = vertices[i];
    const SkinVertex& skin = work.skin[i];
    vertex.position =
        skin.influenceCount == 0 ? Vec3TransformCoord(mesh.vertices[i], frame.poseMatrix) : skin.weightedSum;
    vertex.normal = work.normals[i];
    vertex.uv = mesh.numTexCoords >= 1 ? mesh.texCoords[i] : Vector2{};
  }
  if (toggles.showNormals) {
    for (int32_t i = 0; i < numVertices; ++i) {
      const Vector3& p = vertices[i].position;
      const Vector3& n = vertices[i].normal;
      DrawLine(device, p, {p.x + n.x, p.y + n.y, p.z + n.z}, kNormalColor);
    }
  }
  if (!indicesInside) {
    return false;
  }

  device->SetRenderState(D3DRS_LIGHTING, 1);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetTexture(0, nullptr);
  device->SetFVF(kMeshVertexFormat);

  Material material;
  if (mesh.materialList == nullptr) {
    // Without a material list the mesh is opaque red, untextured, whatever the T toggle says.
    material.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    material.Ambient = {1.0f, 0.0f, 0.0f, 1.0f};
    device->SetMaterial(material);
    DrawTriangles(device, mesh, work, 0, mesh.numFaces);
    return true;
  }
  const stXMaterialList& list = *mesh.materialList;
  if (list.numFaceIndexes != mesh.numFaces || list.faceIndexes == nullptr) {
    return false;
  }
  device->SetRenderState(D3DRS_COLORVERTEX, 0);
  device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_ADD);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_SPECULAR);
  device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // One draw per run of faces with the same material number. A run is drawn with the material and texture set
  // when it opened; the next run's are set after it has been drawn.
  const int32_t maxMaterialNumber = MaxDrawnMaterialNumber(scene.extendedReading, scene.MaterialCount());
  int32_t current = -1;
  int32_t first = 0;
  for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
    const int32_t m = list.faceIndexes[k];
    if (m < 0 || m > maxMaterialNumber) {
      return false;
    }
    if (m == current) {
      continue;
    }
    if (current != -1) {
      device->SetMaterial(material);
      DrawTriangles(device, mesh, work, first, k - first);
    }
    first = k;
    current = m;
    const stXMaterial* found = FindMaterialByIndex(scene, m);
    if (found == nullptr) {
      return false;
    }
    material.Diffuse = found->faceColor;
    material.Ambient = found->faceColor;
    if (toggles.translucent) {
      material.Diffuse.a = kTranslucentAlpha;
      material.Ambient.a = kTranslucentAlpha;
    }
    device->SetTexture(0, found->texture);
  }
  if (current == -1) {
    return true;  // no face index: nothing to draw
  }
  device->SetMaterial(material);
  DrawTriangles(device, mesh, work, first, list.numFaceIndexes - first);
  return true;
}

}  // namespace

}  // namespace quelvar
