// CPU skinning: a skinned mesh's vertices follow their bones. For every skin-weight record of a mesh the bone
// (a frame found by name) moves the vertices the record names; each vertex keeps at most 7 influences, which
// are then blended with their weights as stored (not normalised). The bones' matrices are the frames'
// poseMatrix.
//
// This folder makes no device call: the bone overlay is drawn by the scene drawing right after each record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/matrix.h"
#include "scene/drawing_limits.h"

namespace quelvar {

class stXFile;
class stXFrame;
class stXMesh;
struct stXSkinWeights;

// One entry of a mesh's working vertex array, handed to the device as the vertex stream, which reads the
// first 32 bytes (position, normal, uv) and steps 148 bytes from one vertex to the next.
struct DrawVertex {
  Vector3 position;
  Vector3 normal;
  Vector2 uv;
  Vector3 influencePositions[kMaxInfluences];
  float influenceWeights[kMaxInfluences];
  int32_t influenceCount;  // first the corner normals added to normal, then the influences
};

static_assert(sizeof(DrawVertex) == 148, "the vertex stream steps 148 bytes");
static_assert(offsetof(DrawVertex, normal) == 12 && offsetof(DrawVertex, uv) == 24 &&
                  offsetof(DrawVertex, influencePositions) == 32 &&
                  offsetof(DrawVertex, influenceWeights) == 116 &&
                  offsetof(DrawVertex, influenceCount) == 144,
              "the fields stand where the vertex stream expects them");

// Searches the chain from `frame` and every subtree below it, a frame's children before the frame itself, for
// the frame named exactly `name`; null for none.
const stXFrame* FindFrameByName(const stXFrame* frame, const char* name);

enum class SkinResult {
  Applied,      // the record's influences were added
  NoBone,       // no frame carries the bone's name: the record was skipped
  BadVertices,  // a vertex index beyond the mesh, or an eighth influence: the mesh cannot be drawn this frame
};

// Adds the influences of one record to `vertices` (the mesh's working array, numVertices entries, whose
// positions are still the mesh's own). `bone` receives the bone's frame when one was found.
SkinResult ApplySkinWeights(const stXFile& scene, const stXMesh& mesh, DrawVertex* vertices,
                            const stXSkinWeights& record, const stXFrame** bone);

// Sets the position of a vertex with influences to the weighted sum of its influence positions.
void BlendInfluences(DrawVertex& vertex);

// A vertex being skinned, in the compact form the scene drawing works with: 32 bytes, two to a cache line.
struct SkinVertex {
  Vector3 position;        // the mesh's own position
  int32_t influenceCount;  // as DrawVertex's
  Vector3 weightedSum;     // the weighted influence positions added so far, in the order they came
  float unused;
};

static_assert(sizeof(SkinVertex) == 32, "two skin vertices to a cache line");

// Applies one record whose bone is `bone` as ApplySkinWeights does, with the same checks, but adds each
// influence's weighted position to the vertex's weightedSum at once instead of keeping it in a slot. The
// influences of a vertex come in slot order, so once every record is applied, weightedSum (started at zero)
// holds what BlendInfluences gives, bit for bit. Returns Applied or BadVertices.
SkinResult AccumulateSkinWeights(const stXFrame& bone, const stXMesh& mesh, SkinVertex* vertices,
                                 const stXSkinWeights& record);

}  // namespace quelvar
