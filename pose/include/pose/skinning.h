// CPU skinning: a skinned mesh's vertices follow their bones. For every skin-weight record of a mesh the bone
// (a frame found by name) moves the vertices the record names; each vertex takes at most kMaxInfluences
// influences, whose positions are summed with their weights as stored (not normalised). The bones' matrices
// are the frames' poseMatrix. Where the records stop fitting the mesh is the drawing's rule
// (CheckSkinWeights, scene/mesh_drawn.h): a mesh past it is not skinned.
//
// The skinning is in three steps: once per scene, the influences of each vertex (BuildMeshSkin); every frame,
// one matrix per record (ComputeSkinMatrices), then each vertex blended from its influences (BlendVertex),
// which the scene drawing and the framing of a posed scene both call. This folder makes no device call: the
// bone overlay is drawn by the scene drawing after each record's matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/matrix.h"
#include "scene/mesh_drawn.h"

namespace quelvar {

// Four floats in a vector register: a row of a matrix, a position with its w (the arithmetic of the skinning
// and of the turned normals works on them).
using Float4 = float __attribute__((vector_size(16)));

// The influences of the vertices of one mesh, as its records name them.
struct MeshSkin {
  // A skin-weight record whose bone the scene has (records naming no frame are left out), in list order.
  struct Record {
    const stXSkinWeights* record;
    const stXFrame* bone;
  };
  // One influence of a vertex: the slot of its record in `records`, and its weight as stored.
  struct Influence {
    uint32_t record;
    float weight;
  };

  // The records whose bones are found, up to and with the one the mesh cannot be skinned past, if any.
  std::vector<Record> records;
  // The slot of the record where the records stop fitting the mesh (CheckSkinWeights), or -1.
  int32_t badRecord = -1;
  // The number of influences of each vertex (numVertices entries, at most kMaxInfluences each; empty for a
  // mesh without skin-weight records), and the influences of the vertices one after another, each vertex's
  // in the order the records name it (empty when a record does not fit).
  std::vector<uint8_t> influenceCounts;
  std::vector<Influence> influences;
};

// Fills `skin` for `mesh` (numVertices at least 0), finding the bones with `lookup`. `work` is working
// memory; both keep the memory of earlier builds.
void BuildMeshSkin(const SceneLookup& lookup, const stXMesh& mesh, MeshSkin& skin,
                   std::vector<int32_t>& work);

// Computes into `combined` the matrix of each of the skin's records (its offset matrix, then its bone's
// pose), in list order: records.size() entries.
void ComputeSkinMatrices(const MeshSkin& skin, Matrix* combined);

// Whether every one of the `count` matrices has (0, 0, 0, 1) as its last column: then every w of a finite
// position is exactly 1, and BlendVertex may leave the division by it out.
bool AllAffine(const Matrix* combined, size_t count);

// One vertex blended from its influences: the sum of weight x its position moved by the influence's matrix
// (divided by the w it gets, unless `affine`), and the weighted sums of the matrices' first three rows, by
// which its normal turns. The fourth lane of `position` is of no use.
struct BlendedVertex {
  Float4 position;
  Float4 basis[3];
};

// Blends the mesh position `p` from the influences [first, end) (not empty), whose records' matrices are in
// `combined` (ComputeSkinMatrices). Each influence adds weight x the position its matrix gives, rounded to
// float after each product and each sum, in the order the records name the vertex, a row of four at a time
// (what Vec3TransformCoord computes); the upper rows of its matrix are added with the same weight.
inline BlendedVertex BlendVertex(const Vector3& p, const Matrix* combined, const MeshSkin::Influence* first,
                                 const MeshSkin::Influence* end, bool affine) {
  BlendedVertex blended{};
  for (const MeshSkin::Influence* influence = first; influence != end; ++influence) {
    const float(&m)[4][4] = combined[influence->record].m;
    Float4 row0, row1, row2, row3;
    std::memcpy(&row0, m[0], sizeof row0);
    std::memcpy(&row1, m[1], sizeof row1);
    std::memcpy(&row2, m[2], sizeof row2);
    std::memcpy(&row3, m[3], sizeof row3);
    const Float4 moved = p.x * row0 + p.y * row1 + p.z * row2 + row3;
    const float weight = influence->weight;
    blended.position += weight * (affine ? moved : moved / moved[3]);
    blended.basis[0] += weight * row0;
    blended.basis[1] += weight * row1;
    blended.basis[2] += weight * row2;
  }
  return blended;
}

}  // namespace quelvar
