// The skinning as the format defines it, vertex by vertex: each influence kept in a slot of the vertex's
// record (at most seven), then the slots blended with their weights as stored. Slow, and plain on purpose:
// the tests compare the product's skinning, which sums each influence at once in a compact record, with it.
#pragma once

#include "render/draw_vertex.h"

namespace quelvar {
class stXFile;
class stXFrame;
class stXMesh;
struct stXSkinWeights;
}  // namespace quelvar

namespace quelvar::testing {

enum class SkinResult {
  Applied,      // the record's influences were added
  NoBone,       // no frame carries the bone's name: the record was skipped
  BadVertices,  // a vertex index beyond the mesh, or an eighth influence: the mesh cannot be drawn this frame
};

// Searches the chain from `frame` and every subtree below it, a frame's children before the frame itself, for
// the frame named exactly `name`; null for none.
const stXFrame* FindFrameByName(const stXFrame* frame, const char* name);

// Adds the influences of one record to the slots of `vertices` (the mesh's numVertices records, whose
// positions are still the mesh's own). `bone` receives the bone's frame when one was found. Returns NoBone
// when no frame carries the record's bone name, BadVertices at a vertex outside the mesh or an eighth
// influence.
SkinResult ApplySkinWeights(const stXFile& scene, const stXMesh& mesh, DrawVertex* vertices,
                            const stXSkinWeights& record, const stXFrame** bone);

// Sets the position of a vertex to the weighted sum of its influence positions, in slot order.
void BlendInfluences(DrawVertex& vertex);

}  // namespace quelvar::testing
