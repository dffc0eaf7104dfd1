// The steps of drawing one mesh: once per scene, what its draw keeps (the index list, the averaged corner
// normals and the influences, in a MeshDrawCache); then every frame, in the order the scene drawing takes
// them, the skin matrices with the bone overlay, the vertex stream, the normal overlay, the device states,
// and the draws of the material runs. Each step does one job on arrays the caller provides and states which
// sizes it expects; none of them checks the mesh's records against each
// other (WhetherMeshIsDrawn, scene/mesh_drawn.h, answers that, and the caller acts on it) unless its
// contract says so.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "render/draw_scratch.h"

namespace quelvar {

class stXFrame;
class stXMaterial;
class stXMesh;
struct stXMaterialList;

// The vertex format of the stream: position, normal and one texture coordinate, in DrawVertex's layout; and
// with a colour, in ColoredVertex's.
inline constexpr uint32_t kMeshVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
inline constexpr uint32_t kColoredMeshVertexFormat = kMeshVertexFormat | D3DFVF_DIFFUSE;

// What Studio draws the runs of a mesh with besides the vertex stream: whether the file's materials are all
// fully transparent (they are drawn opaque), and for a mesh with vertex colours the coloured copy of the
// stream (numVertices entries, positions, normals and texture coordinates filled) and the colours.
struct StudioRuns {
  bool allTransparent = false;
  ColoredVertex* colored = nullptr;
  const ColorValue* vertexColors = nullptr;
};

// The material Studio lights a run with: the face colour as diffuse and ambient colour (alpha 1 when
// `opaque`, 0.2 with `translucent`), the specular colour and power when the power is at least 1 (a power
// below that would light every face as a highlight), scaled so that a highlight stays below white, and the
// emissive colour, softened.
Material StudioMaterial(const stXMaterial& material, bool translucent, bool opaque);

// Copies position, normal and texture coordinate of the `numVertices` vertices into the coloured stream.
void FillColoredStream(const DrawVertex* vertices, int32_t numVertices, ColoredVertex* colored);

// Writes the colour of each vertex that the faces [firstFace, firstFace + faceCount) name: its vertex colour
// times `diffuse` in red, green and blue, with the alpha of `diffuse`.
void ColorRunVertices(const uint32_t* indices, int32_t firstFace, int32_t faceCount,
                      const ColorValue* vertexColors, const ColorValue& diffuse, ColoredVertex* colored);

// Sets what Studio draws every mesh's triangles with: lighting on, no culling, both sides lit, the specular
// term, no texture, and the vertex format with or without colours (the colours then taking the place of the
// material's diffuse and ambient colours).
void SetStudioMeshStates(Device* device, bool colored);

// Reads the mesh's numFaces faces once, in face order, for two results: the index list, the three vertex
// indices of each face as they are, into `indices` (3 x numFaces entries); and, when `normalSums` is not null
// (the mesh has normals for every face), each vertex's corner normals summed in face order into `normalSums`
// with their number in `cornerCounts` (numVertices entries each, written in full; corners naming no vertex
// of the mesh are passed over). The faces are the largest array a draw reads, hence the one pass. Returns
// true when every index names one of the mesh's numVertices vertices; the list is written in full either way.
bool ReadFaces(const stXMesh& mesh, uint32_t* indices, Vector3* normalSums, int32_t* cornerCounts);

// Turns the sums of ReadFaces into averages: each of the `numVertices` sums named by at least one corner is
// scaled by the reciprocal of its count, not renormalised; a vertex no corner names keeps its zero normal.
void AverageCornerNormals(Vector3* normals, const int32_t* cornerCounts, int32_t numVertices);

// Fills `cache` for `mesh`, whose vertex and face arrays are there and whose normals, when it has any, come
// for every face: the index list and the averaged normals (ReadFaces, AverageCornerNormals), whether the
// drawing draws it (WhetherMeshIsDrawn with the tables' lookup), and its skin (BuildMeshSkin).
// `cornerCounts` is working memory; both keep the memory of earlier builds.
void BuildMeshDrawCache(const DrawTables& tables, const stXMesh& mesh, MeshDrawCache& cache,
                        std::vector<int32_t>& cornerCounts);

// Computes into `combined` the matrix of each of the cache's skin records (ComputeSkinMatrices); with
// `showBones` each record's bone is drawn after (a marker at the bone and lines to its children), in record
// order. Returns false when the skin ends at a record the mesh cannot be skinned past (its bone is still
// drawn): the mesh cannot be drawn this frame. Makes no other device call.
bool ComputeSkinMatricesAndBones(Device* device, const MeshDrawCache& cache, Matrix* combined,
                                 bool showBones);

// Writes the first 32 bytes (position, normal, uv) of each of the numVertices records of `vertices`: the
// position of a vertex with influences in `cache` is the sum of weight x its mesh position moved by the
// record's matrix in `combined` (ComputeSkinMatricesAndBones), and otherwise (every vertex of a mesh without
// skin records) the mesh's position moved by `pose`; the normal is the vertex's averaged normal turned by the
// same motion (the weighted matrices of its influences, or `pose`) with its length kept (posed_normals.h);
// the texture coordinate comes from the mesh, or is zero when it has none. Expects texture coordinates, when
// there are any, for every vertex, and a cache built for the mesh whose skinning did not fail.
void FillVertexStream(const stXMesh& mesh, const Matrix& pose, const MeshDrawCache& cache,
                      const Matrix* combined, DrawVertex* vertices);

// Draws a line from each of the `numVertices` vertices along its normal, in the normal colour: one line draw
// per vertex.
void DrawNormalOverlay(Device* device, const DrawVertex* vertices, int32_t numVertices);

// Sets what every mesh's triangles are drawn with: lighting on, counter-clockwise faces culled, no texture,
// the stream's vertex format.
void SetMeshStates(Device* device);

// Draws all faces at once with an opaque red, untextured material: how a mesh without a material list looks,
// whatever the T toggle says.
void DrawWithoutMaterialList(Device* device, const MeshArrays& arrays, int32_t numVertices, int32_t numFaces);

// Sets the texture stage cascade of meshes with a material list: the texture modulated by the material's
// diffuse colour, in colour and alpha. The lit colour takes the material's colours, or with `colored`
// (Studio's vertex colours) the vertices' colours.
void SetMaterialListStates(Device* device, bool colored = false);

// Draws the faces in runs of the same face material number, in face order: each run with its material's
// face colour (alpha 0.2 with `translucent`) and texture, set before the run is drawn and after the run
// before it has been drawn. `list` must give all numFaces faces a number, and `drawn` is the mesh's answer
// (WhetherMeshIsDrawn): at a material fault the runs stop where it says and false is returned.
// With `studio`, each run is lit with its StudioMaterial, and drawn from the coloured stream with its
// vertices' colours written first when the mesh has vertex colours.
bool DrawMaterialRuns(Device* device, const DrawTables& tables, const stXMaterialList& list,
                      const MeshArrays& arrays, int32_t numVertices, bool translucent, const MeshDrawn& drawn,
                      const StudioRuns* studio = nullptr);

}  // namespace quelvar
