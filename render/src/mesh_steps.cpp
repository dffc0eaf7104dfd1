/*
 * Turns a mesh's records into device calls, in steps the scene drawing puts together.
 * BuildMeshDrawCache does once what does not depend on the pose: indices, averaged normals, skin
 * records and the answer whether the mesh is drawn. For a pose, ComputeSkinMatricesAndBones makes
 * the matrices that FillVertexStream then uses to write posed vertices. The state functions
 * prepare the device, and DrawMaterialRuns or DrawWithoutMaterialList issues the triangles. The
 * studio variants add softened materials and a second vertex stream with a colour per vertex.
 */
#include "mesh_steps.h"

#include <algorithm>
#include <cmath>

#include "platform/matrix_math.h"
#include "posed_normals.h"
#include "render/lines_and_light.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

void DrawBoneOverlay(Device* device, const stXFrame& bone) {
  // The fourth row of a pose matrix holds its translation, which is the bone's place. Children's
  // poses are read the same way, with no parent matrix applied.
  const Vector3 at{bone.poseMatrix.m[3][0], bone.poseMatrix.m[3][1], bone.poseMatrix.m[3][2]};
  DrawAxisMarker(device, at, 3.0f, kBoneColor);
  for (const stXFrame* child = bone.firstChild; child != nullptr; child = child->next) {
    DrawLine(device, at, {child->poseMatrix.m[3][0], child->poseMatrix.m[3][1], child->poseMatrix.m[3][2]},
             kBoneColor);
  }
}

// Indices count from the start of the whole vertex array, so a run moves the index pointer alone:
// firstFace 10 starts at index 30, with the vertex pointer and count unchanged. Passing `colored`
// changes the stride too, and the vertex format set on the device has to match it.
void DrawTriangles(Device* device, const MeshArrays& arrays, int32_t numVertices, int32_t firstFace,
                   int32_t faceCount, const ColoredVertex* colored = nullptr) {
  const void* stream = colored != nullptr ? static_cast<const void*>(colored) : arrays.vertices;
  const uint32_t stride = colored != nullptr ? sizeof(ColoredVertex) : sizeof(DrawVertex);
  device->DrawIndexedPrimitiveUP(
      D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(numVertices), static_cast<uint32_t>(faceCount),
      arrays.indices + 3 * static_cast<size_t>(firstFace), D3DFMT_INDEX32, stream, stride);
}

// Studio's softening of specular and emissive colours: a highlight at full light stays below white.
constexpr float kStudioSpecularShare = 0.6f;
constexpr float kStudioEmissiveShare = 0.3f;

ColorValue Scaled(const ColorValue& c, float share) {
  return {c.r * share, c.g * share, c.b * share, c.a};
}

uint8_t ColorByte(float value) {
  // Clamped before scaling so that bright products do not wrap around; adding 0.5 rounds to
  // nearest, so 0.5 becomes 128 and 1.0 becomes 255.
  const float clamped = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

uint32_t Argb(float r, float g, float b, float a) {
  return static_cast<uint32_t>(ColorByte(a)) << 24 | static_cast<uint32_t>(ColorByte(r)) << 16 |
         static_cast<uint32_t>(ColorByte(g)) << 8 | ColorByte(b);
}

}  // namespace

// Copies the indices and, when normalSums is given, adds up the file normals at each vertex for
// AverageCornerNormals to divide. Without normalSums, cornerCounts is not touched and may be null.
// An index outside the mesh is still copied, so on false the indices must not be used to read
// vertices.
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
      // As unsigned, a negative index becomes a huge one (-1 is 4294967295), so the single
      // comparison below catches both ends.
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

// The result is a mean and not a unit vector: (1, 0, 0) and (0, 1, 0) give (0.5, 0.5, 0). A vertex
// without corners keeps its zero sum, which also avoids dividing by zero.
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

// Expects at least one vertex and the vertex and face arrays, which DrawTables::Build checks
// before calling. `cornerCounts` is working memory shared between meshes; nothing in it lasts
// beyond the call.
void BuildMeshDrawCache(const DrawTables& tables, const stXMesh& mesh, MeshDrawCache& cache,
                        std::vector<int32_t>& cornerCounts) {
  const auto n = static_cast<size_t>(mesh.numVertices);
  // The counts and skin pointer are recorded so that FindMeshCache can tell when the mesh no
  // longer matches its cache.
  cache.numVertices = mesh.numVertices;
  cache.numFaces = mesh.numFaces;
  cache.numTexCoords = mesh.numTexCoords;
  cache.numFaceNormals = mesh.numFaceNormals;
  cache.numFaceIndexes = mesh.materialList != nullptr ? mesh.materialList->numFaceIndexes : -1;
  cache.skinWeights = mesh.skinWeights;
  cache.indices.resize(3 * static_cast<size_t>(mesh.numFaces));
  cache.normals.resize(n);
  const bool hasNormals = mesh.numFaceNormals >= 1;
  if (hasNormals) {
    cornerCounts.resize(n);
  }
  cache.indicesInside =
      ReadFaces(mesh, cache.indices.data(), hasNormals ? cache.normals.data() : nullptr, cornerCounts.data());
  if (hasNormals) {
    AverageCornerNormals(cache.normals.data(), cornerCounts.data(), mesh.numVertices);
  } else {
    std::fill(cache.normals.begin(), cache.normals.end(), Vector3{});
  }

  cache.finitePositions = std::all_of(mesh.vertices.get(), mesh.vertices.get() + n, IsFinitePosition);
  // The corners' positions can be looked up only when every index is inside the mesh.
  if (!cache.finitePositions && cache.indicesInside) {
    // A face with a corner that is not finite is left out of the drawing: its three corners all name one
    // finite vertex (the mesh's first), so it covers no pixel, and the runs of faces keep their places.
    const Vector3* firstFinite = std::find_if(mesh.vertices.get(), mesh.vertices.get() + n, IsFinitePosition);
    // With vertex 1 not finite and vertex 0 finite, a face (1, 2, 3) becomes (0, 0, 0). If no
    // vertex is finite, every face is collapsed onto vertex 0.
    const auto stand =
        static_cast<uint32_t>(firstFinite == mesh.vertices.get() + n ? 0 : firstFinite - mesh.vertices.get());
    for (int32_t k = 0; k < mesh.numFaces; ++k) {
      if (!FaceCornersAreFinite(mesh, k)) {
        uint32_t* corners = &cache.indices[3 * static_cast<size_t>(k)];
        corners[0] = corners[1] = corners[2] = stand;
      }
    }
  }
  // This call is handed skin.influenceCounts, which BuildMeshSkin fills for the drawing, so it
  // stays before that call. By now the corner counts have been used too, and their array can serve
  // as BuildMeshSkin's working memory.
  cache.drawn = WhetherMeshIsDrawn(mesh, tables.Lookup(), cache.skin.influenceCounts);
  BuildMeshSkin(tables.Lookup(), mesh, cache.skin, cornerCounts);
}

// `combined` needs room for one matrix per skin record. A bad record shows in the return value
// alone: the matrices are computed and the bones drawn before it is reported, and the caller must
// then leave the mesh undrawn.
bool ComputeSkinMatricesAndBones(Device* device, const MeshDrawCache& cache, Matrix* combined,
                                 bool showBones) {
  ComputeSkinMatrices(cache.skin, combined);
  if (showBones) {
    for (const MeshSkin::Record& record : cache.skin.records) {
      DrawBoneOverlay(device, *record.bone);
    }
  }
  return cache.skin.badRecord < 0;
}

void FillVertexStream(const stXMesh& mesh, const Matrix& pose, const MeshDrawCache& cache,
                      const Matrix* combined, DrawVertex* vertices) {
  const bool hasTexCoords = mesh.numTexCoords >= 1;
  const MeshSkin& skin = cache.skin;
  const bool skinned = !skin.influenceCounts.empty();
  // The frame's pose is the same for all vertices without influences, so its normal turn is worked
  // out once; a blended vertex needs its own.
  const NormalTurn poseTurn = NormalTurnOf(pose);
  // With finite positions and matrices whose last column is (0, 0, 0, 1), every w is exactly 1 and the
  // division by it changes nothing: it is left out.
  const bool affine = cache.finitePositions && AllAffine(combined, skin.records.size());
  // In blocks of vertices: the square roots that give the turned normals their lengths are taken one after
  // another at the end of a block, where they do not wait for each other.
  constexpr int32_t kBlock = 8;
  uint32_t nextInfluence = 0;  // the first influence of the next vertex
  PendingNormal pending[kBlock];
  float factors[kBlock];
  for (int32_t begin = 0; begin < mesh.numVertices; begin += kBlock) {
    // The last block may be short: 20 vertices go as 8, 8 and 4.
    const int32_t count = std::min(kBlock, mesh.numVertices - begin);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t i = begin + k;
      DrawVertex& vertex = vertices[i];
      // Influences lie one vertex after another, with just their counts stored. Counts 2, 0, 3
      // give the ranges 0 to 2, 2 to 2 and 2 to 5 (end excluded), so vertices must be visited in
      // order. An empty range, as in a mesh without skin, follows the frame's pose.
      const uint32_t first = nextInfluence;
      const uint32_t end = skinned ? first + skin.influenceCounts[i] : first;
      nextInfluence = end;
      if (first == end) {
        vertex.position = Vec3TransformCoord(mesh.vertices[i], pose);
        pending[k] = StartTurn(poseTurn, cache.normals[i]);
      } else {
        const MeshSkin::Influence* influences = skin.influences.data();
        const BlendedVertex blended =
            BlendVertex(mesh.vertices[i], combined, influences + first, influences + end, affine);
        vertex.position = {blended.position[0], blended.position[1], blended.position[2]};
        const NormalTurn turn =
            NormalTurnOf(WithoutFourthLane(blended.basis[0]), WithoutFourthLane(blended.basis[1]),
                         WithoutFourthLane(blended.basis[2]));
        pending[k] = StartTurn(turn, cache.normals[i]);
      }
      // Zero is written when there are no texture coordinates, because the reused scratch memory
      // may still hold another mesh's values.
      vertex.uv = hasTexCoords ? mesh.texCoords[i] : Vector2{};
    }
    for (int32_t k = 0; k < count; ++k) {
      factors[k] = LengthFactor(pending[k]);
    }
    for (int32_t k = 0; k < count; ++k) {
      vertices[begin + k].normal = FinishTurn(pending[k], factors[k]);
    }
  }
}

// Reads the posed stream, so FillVertexStream comes first. The lines are as long as the normals
// they show.
void DrawNormalOverlay(Device* device, const DrawVertex* vertices, int32_t numVertices) {
  for (int32_t i = 0; i < numVertices; ++i) {
    const Vector3& p = vertices[i].position;
    const Vector3& n = vertices[i].normal;
    DrawLine(device, p, {p.x + n.x, p.y + n.y, p.z + n.z}, kNormalColor);
  }
}

// Comes after any bone or normal overlay: DrawLine leaves lighting off and the line vertex format
// set, and triangles drawn that way would be read wrongly.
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

void SetMaterialListStates(Device* device, bool colored) {
  // With vertex colours, the lit diffuse and ambient come from the vertex, so the material's own
  // are bypassed; ColorRunVertices has therefore already multiplied the material's diffuse into
  // them.
  device->SetRenderState(D3DRS_COLORVERTEX, colored ? 1 : 0);
  device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, colored ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
  if (colored) {
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  }
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // Also replaces the operation DrawLine leaves on this stage, which would show the diffuse colour
  // without the texture.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_ADD);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_SPECULAR);
  device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Draws neighbouring faces of one material in a single call, without sorting: numbers 2, 2, 5, 5,
// 5, 2 make three runs, of 2, 3 and 1 faces, and material 2 is set twice. False means that the
// faces were not all drawn, though runs before the stop may have been.
bool DrawMaterialRuns(Device* device, const DrawTables& tables, const stXMaterialList& list,
                      const MeshArrays& arrays, int32_t numVertices, bool translucent, const MeshDrawn& drawn,
                      const StudioRuns* studio) {
  ColoredVertex* const colored = studio != nullptr ? studio->colored : nullptr;
  // A run is drawn when the next one opens (or the faces end), so the material and texture set when it
  // opened are still the device's.
  const auto drawRun = [&](const Material& material, int32_t firstFace, int32_t faceCount) {
    device->SetMaterial(material);
    // Done right before each draw, because runs can share vertices and each needs its own
    // material's colour there. The draw call consumes the vertices before returning, so the next
    // run may overwrite them.
    if (colored != nullptr) {
      ColorRunVertices(arrays.indices, firstFace, faceCount, studio->vertexColors, material.Diffuse, colored);
    }
    DrawTriangles(device, arrays, numVertices, firstFace, faceCount, colored);
  };
  // The faces end at a material fault: a face whose number is not drawn leaves the run it would continue
  // undrawn; one whose material is missing would open a run, so the run before it is drawn.
  const bool materialFault =
      drawn.fault == MeshFault::MaterialNotDrawn || drawn.fault == MeshFault::MaterialUndefined;
  const int32_t end = materialFault ? std::min(drawn.face, list.numFaceIndexes) : list.numFaceIndexes;
  Material material;
  // -1 means that no run is open yet.
  int32_t current = -1;
  int32_t first = 0;
  for (int32_t k = 0; k < end; ++k) {
    const int32_t m = list.faceIndexes[k];
    if (m == current) {
      continue;
    }
    if (current != -1) {
      drawRun(material, first, k - first);
    }
    first = k;
    current = m;
    const stXMaterial* found = tables.FindMaterial(m);
    if (found == nullptr) {
      return false;  // the tables changed since the answer was made
    }
    if (studio != nullptr) {
      material = StudioMaterial(*found, translucent, studio->allTransparent);
    } else {
      material.Diffuse = found->faceColor;
      material.Ambient = found->faceColor;
      if (translucent) {
        material.Diffuse.a = kTranslucentAlpha;
        material.Ambient.a = kTranslucentAlpha;
      }
    }
    device->SetTexture(0, found->texture);
  }
  if (current == -1) {
    return !materialFault;  // no face before the fault, or no face index: nothing to draw
  }
  // Take numbers 2, 2, 5, 5 with the fault at face 3. Faces 0 and 1 are drawn when material 5
  // opens; face 2 is drawn here for MaterialUndefined and left out for MaterialNotDrawn. Both
  // return false.
  if (!materialFault || drawn.fault == MeshFault::MaterialUndefined) {
    drawRun(material, first, end - first);
  }
  return !materialFault;
}

// `opaque` gives full alpha to materials that would otherwise all be invisible. `translucent` is
// applied after it and wins when both are set, and the ambient copies the diffuse once its alpha
// is settled.
Material StudioMaterial(const stXMaterial& found, bool translucent, bool opaque) {
  Material material;
  material.Diffuse = found.faceColor;
  if (opaque) {
    material.Diffuse.a = 1.0f;
  }
  if (translucent) {
    material.Diffuse.a = kTranslucentAlpha;
  }
  material.Ambient = material.Diffuse;
  // A power near 0 would spread the highlight over the whole lit surface, so below 1 the specular
  // colour and power keep the values Material starts with.
  if (found.power >= 1.0f) {
    material.Specular = Scaled(found.specularColor, kStudioSpecularShare);
    material.Power = found.power;
  }
  material.Emissive = Scaled(found.emissiveColor, kStudioEmissiveShare);
  return material;
}

// Copies the posed vertices, so it runs after FillVertexStream. White is a starting value that
// ColorRunVertices replaces at the vertices of each run.
void FillColoredStream(const DrawVertex* vertices, int32_t numVertices, ColoredVertex* colored) {
  for (int32_t i = 0; i < numVertices; ++i) {
    colored[i].position = vertices[i].position;
    colored[i].normal = vertices[i].normal;
    colored[i].color = 0xFFFFFFFF;
    colored[i].uv = vertices[i].uv;
  }
}

// Goes through the run's indices, so a shared vertex is written several times with the same
// result. The vertex colour's alpha is ignored in favour of the material's, which carries the
// translucent setting. Red 0.5 under a diffuse red of 0.5 gives 0.25, stored as 64.
void ColorRunVertices(const uint32_t* indices, int32_t firstFace, int32_t faceCount,
                      const ColorValue* vertexColors, const ColorValue& diffuse, ColoredVertex* colored) {
  const size_t begin = 3 * static_cast<size_t>(firstFace);
  const size_t end = begin + 3 * static_cast<size_t>(faceCount);
  for (size_t k = begin; k < end; ++k) {
    const uint32_t v = indices[k];
    const ColorValue& c = vertexColors[v];
    colored[v].color = Argb(c.r * diffuse.r, c.g * diffuse.g, c.b * diffuse.b, diffuse.a);
  }
}

// Back faces are drawn as well, and two-sided lighting goes with that. `colored` must agree with
// whether the runs are drawn from a ColoredVertex stream, since the two formats differ in stride.
// LeaveStudioLight turns the specular and two-sided states off again.
void SetStudioMeshStates(Device* device, bool colored) {
  device->SetRenderState(D3DRS_LIGHTING, 1);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(QRS_TWOSIDEDLIGHTING, 1);
  device->SetRenderState(D3DRS_SPECULARENABLE, 1);
  device->SetTexture(0, nullptr);
  device->SetFVF(colored ? kColoredMeshVertexFormat : kMeshVertexFormat);
}

}  // namespace quelvar
