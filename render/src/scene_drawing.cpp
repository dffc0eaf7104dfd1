#include "render/scene_drawing.h"

#include <vector>

#include "platform/matrix_math.h"
#include "pose/skinning.h"
#include "render/lines_and_light.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr uint32_t kMeshVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr int32_t kMaterialNumberLimit = 1000;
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

void DrawTriangles(Device* device, const stXMesh& mesh, const std::vector<uint32_t>& indices,
                   const std::vector<DrawVertex>& vertices, int32_t firstFace, int32_t faceCount) {
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(mesh.numVertices),
                                 static_cast<uint32_t>(faceCount),
                                 indices.data() + 3 * static_cast<size_t>(firstFace), D3DFMT_INDEX32,
                                 vertices.data(), sizeof(DrawVertex));
}

}  // namespace

void DrawFrameTree(Device* device, const stXFile& scene, const stXFrame* frame, const DrawToggles& toggles) {
  if (frame == nullptr || frame->GetTypeId() != kTypeIdFrame) {
    return;
  }
  for (const stXFrame* f = frame; f != nullptr; f = f->next) {
    if (f->firstChild != nullptr && f->firstChild != frame) {
      DrawFrameTree(device, scene, f->firstChild, toggles);
    }
    for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
      DrawMesh(device, scene, *f, *mesh, toggles);
    }
  }
}

bool DrawMesh(Device* device, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
              const DrawToggles& toggles) {
  if (mesh.numVertices <= 0 || mesh.numFaces <= 0) {
    return true;
  }
  if (device == nullptr || mesh.vertices == nullptr || mesh.faces == nullptr) {
    return false;
  }
  // The checks stand where the drawing first relies on what they check; a mesh that fails one is dropped for
  // this frame from there on, and the working arrays go with the return.
  const int32_t numVertices = mesh.numVertices;
  device->SetTransform(D3DTS_WORLD, Matrix::Identity());
  std::vector<DrawVertex> vertices(static_cast<size_t>(numVertices));
  std::vector<uint32_t> indices(3 * static_cast<size_t>(mesh.numFaces));
  for (int32_t k = 0; k < mesh.numFaces; ++k) {
    for (int j = 0; j < 3; ++j) {
      indices[3 * static_cast<size_t>(k) + j] = static_cast<uint32_t>(mesh.faces[k].vertexIndex[j]);
    }
  }
  if (mesh.numTexCoords >= 1 && (mesh.numTexCoords != numVertices || mesh.texCoords == nullptr)) {
    return false;
  }
  for (int32_t i = 0; i < numVertices; ++i) {
    DrawVertex& vertex = vertices[i];
    vertex.position = mesh.vertices[i];
    vertex.normal = Vector3{};
    vertex.influenceCount = 0;
    vertex.uv = mesh.numTexCoords >= 1 ? mesh.texCoords[i] : Vector2{};
  }
  // Corner normals summed per vertex, then averaged without renormalising: a vertex no corner names keeps a
  // zero normal and is lit by the ambient light alone.
  if (mesh.numFaceNormals >= 1) {
    if (mesh.numFaceNormals != mesh.numFaces) {
      return false;
    }
    for (int32_t k = 0; k < mesh.numFaces; ++k) {
      for (int j = 0; j < 3; ++j) {
        const int32_t v = mesh.faces[k].vertexIndex[j];
        if (v < 0 || v >= numVertices) {
          return false;
        }
        DrawVertex& vertex = vertices[v];
        const Vector3& n = mesh.faces[k].normal[j];
        vertex.normal.x += n.x;
        vertex.normal.y += n.y;
        vertex.normal.z += n.z;
        ++vertex.influenceCount;
      }
    }
    for (DrawVertex& vertex : vertices) {
      if (vertex.influenceCount > 0) {
        const float r = 1.0f / static_cast<float>(vertex.influenceCount);
        vertex.normal.x *= r;
        vertex.normal.y *= r;
        vertex.normal.z *= r;
        vertex.influenceCount = 0;
      }
    }
  }
  // Skinning, with each record's bone drawn right after it under the B toggle.
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    const stXFrame* bone = nullptr;
    const SkinResult result = ApplySkinWeights(scene, mesh, vertices.data(), *record, &bone);
    if (toggles.showBones && bone != nullptr) {
      DrawBoneOverlay(device, *bone);
    }
    if (result == SkinResult::BadVertices) {
      return false;
    }
  }
  for (DrawVertex& vertex : vertices) {
    if (vertex.influenceCount == 0) {
      vertex.position = Vec3TransformCoord(vertex.position, frame.poseMatrix);
    } else {
      BlendInfluences(vertex);
    }
  }
  if (toggles.showNormals) {
    for (const DrawVertex& vertex : vertices) {
      const Vector3& p = vertex.position;
      const Vector3& n = vertex.normal;
      DrawLine(device, p, {p.x + n.x, p.y + n.y, p.z + n.z}, kNormalColor);
    }
  }
  for (const uint32_t index : indices) {
    if (index >= static_cast<uint32_t>(numVertices)) {
      return false;
    }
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
    DrawTriangles(device, mesh, indices, vertices, 0, mesh.numFaces);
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
  int32_t current = -1;
  int32_t first = 0;
  for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
    const int32_t m = list.faceIndexes[k];
    if (m < 0 || m >= kMaterialNumberLimit) {
      return false;
    }
    if (m == current) {
      continue;
    }
    if (current != -1) {
      device->SetMaterial(material);
      DrawTriangles(device, mesh, indices, vertices, first, k - first);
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
  DrawTriangles(device, mesh, indices, vertices, first, list.numFaceIndexes - first);
  return true;
}

}  // namespace quelvar
