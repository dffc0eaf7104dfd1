#include "mesh_steps.h"

#include <algorithm>

#include "mesh_guards.h"
#include "platform/matrix_math.h"
#include "posed_normals.h"
#include "render/lines_and_light.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr float kTranslucentAlpha = 0.2f;

void DrawBoneOverlay(Device* device, const stXFrame& bone) {
  const Vector3 at{bone.poseMatrix.m[3][0], bone.poseMatrix.m[3][1], bone.poseMatrix.m[3][2]};
  DrawAxisMarker(device, at, 3.0f, kBoneColor);
  for (const stXFrame* child = bone.firstChild; child != nullptr; child = child->next) {
    DrawLine(device, at, {child->poseMatrix.m[3][0], child->poseMatrix.m[3][1], child->poseMatrix.m[3][2]},
             kBoneColor);
  }
}

void DrawTriangles(Device* device, const MeshArrays& arrays, int32_t numVertices, int32_t firstFace,
                   int32_t faceCount) {
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(numVertices),
                                 static_cast<uint32_t>(faceCount),
                                 arrays.indices + 3 * static_cast<size_t>(firstFace), D3DFMT_INDEX32,
                                 arrays.vertices, sizeof(DrawVertex));
}

}  // namespace

bool ReadFaces(const stXMesh& mesh, uint32_t* indices, Vector3* normalSums, int32_t* cornerCounts) {
  const auto numVertices = static_cast<uint32_t>(mesh.numVertices);
  if (normalSums != nullptr) {
    std::fill_n(normalSums, numVertices, Vector3{});
    std::fill_n(cornerCounts, numVertices, 0);
  }
  bool inside = true;
  for (int32_t k = 0; k < mesh.numFaces; ++k) {
    const stXFace& face = mesh.faces[k];
    for (int j = 0; j < 3; ++j) {
      const auto v = static_cast<uint32_t>(face.vertexIndex[j]);
      indices[3 * static_cast<size_t>(k) + j] = v;
      if (v >= numVertices) {
        inside = false;
      } else if (normalSums != nullptr) {
        Vector3& sum = normalSums[v];
        sum.x += face.normal[j].x;
        sum.y += face.normal[j].y;
        sum.z += face.normal[j].z;
        ++cornerCounts[v];
      }
    }
  }
  return inside;
}

void AverageCornerNormals(Vector3* normals, const int32_t* cornerCounts, int32_t numVertices) {
  for (int32_t i = 0; i < numVertices; ++i) {
    if (cornerCounts[i] > 0) {
      const float r = 1.0f / static_cast<float>(cornerCounts[i]);
      normals[i].x *= r;
      normals[i].y *= r;
      normals[i].z *= r;
    }
  }
}

void StartSkinning(const stXMesh& mesh, SkinVertex* skin) {
  for (int32_t i = 0; i < mesh.numVertices; ++i) {
    skin[i] = SkinVertex{mesh.vertices[i], 0, {}, {}};
  }
}

bool SkinWithBoneOverlay(Device* device, const DrawTables& tables, const stXMesh& mesh, SkinVertex* skin,
                         bool showBones) {
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    const stXFrame* bone = tables.FindBone(record->boneName);
    if (bone == nullptr) {
      continue;
    }
    const SkinResult result = AccumulateSkinWeights(*bone, mesh, skin, *record);
    if (showBones) {
      DrawBoneOverlay(device, *bone);
    }
    if (result == SkinResult::BadVertices) {
      return false;
    }
  }
  return true;
}

void FillVertexStream(const stXMesh& mesh, const Matrix& pose, const SkinVertex* skin, const Vector3* normals,
                      DrawVertex* vertices) {
  const bool hasTexCoords = mesh.numTexCoords >= 1;
  const NormalTurn poseTurn = NormalTurnOf(pose);
  for (int32_t i = 0; i < mesh.numVertices; ++i) {
    DrawVertex& vertex = vertices[i];
    if (skin != nullptr && skin[i].influenceCount != 0) {
      vertex.position = skin[i].weightedSum;
      const float(&b)[3][3] = skin[i].weightedBasis;
      const NormalTurn turn =
          NormalTurnOf(Float4{b[0][0], b[0][1], b[0][2], 0.0f}, Float4{b[1][0], b[1][1], b[1][2], 0.0f},
                       Float4{b[2][0], b[2][1], b[2][2], 0.0f});
      vertex.normal = TurnNormal(turn, normals[i]);
    } else {
      vertex.position = Vec3TransformCoord(mesh.vertices[i], pose);
      vertex.normal = TurnNormal(poseTurn, normals[i]);
    }
    vertex.uv = hasTexCoords ? mesh.texCoords[i] : Vector2{};
  }
}

void DrawNormalOverlay(Device* device, const DrawVertex* vertices, int32_t numVertices) {
  for (int32_t i = 0; i < numVertices; ++i) {
    const Vector3& p = vertices[i].position;
    const Vector3& n = vertices[i].normal;
    DrawLine(device, p, {p.x + n.x, p.y + n.y, p.z + n.z}, kNormalColor);
  }
}

void SetMeshStates(Device* device) {
  device->SetRenderState(D3DRS_LIGHTING, 1);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetTexture(0, nullptr);
  device->SetFVF(kMeshVertexFormat);
}

void DrawWithoutMaterialList(Device* device, const MeshArrays& arrays, int32_t numVertices,
                             int32_t numFaces) {
  Material material;
  material.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
  material.Ambient = {1.0f, 0.0f, 0.0f, 1.0f};
  device->SetMaterial(material);
  DrawTriangles(device, arrays, numVertices, 0, numFaces);
}

void SetMaterialListStates(Device* device) {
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
}

bool DrawMaterialRuns(Device* device, const DrawTables& tables, const stXMaterialList& list,
                      const MeshArrays& arrays, int32_t numVertices, bool translucent) {
  // A run is drawn when the next one opens (or the faces end), so the material and texture set when it
  // opened are still the device's.
  Material material;
  int32_t current = -1;
  int32_t first = 0;
  for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
    const int32_t m = list.faceIndexes[k];
    if (!IsDrawableMaterialNumber(m, tables.MaxMaterialNumber())) {
      return false;
    }
    if (m == current) {
      continue;
    }
    if (current != -1) {
      device->SetMaterial(material);
      DrawTriangles(device, arrays, numVertices, first, k - first);
    }
    first = k;
    current = m;
    const stXMaterial* found = tables.FindMaterial(m);
    if (found == nullptr) {
      return false;
    }
    material.Diffuse = found->faceColor;
    material.Ambient = found->faceColor;
    if (translucent) {
      material.Diffuse.a = kTranslucentAlpha;
      material.Ambient.a = kTranslucentAlpha;
    }
    device->SetTexture(0, found->texture);
  }
  if (current == -1) {
    return true;  // no face index: nothing to draw
  }
  device->SetMaterial(material);
  DrawTriangles(device, arrays, numVertices, first, list.numFaceIndexes - first);
  return true;
}

}  // namespace quelvar
