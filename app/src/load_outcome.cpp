/*
 * Boils a load down to what can be told briefly: which diagnostic matters most, and the totals of
 * the scene. The two jobs share no state and only read their input. Counting walks the frame tree
 * for meshes, then the scene's lists of materials and animation sets.
 */
#include "app/load_outcome.h"

#include "scene/frame_walk.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

void CountChain(const stXFrame* first, SceneCounts& counts) {
  WalkFramesInDrawingOrder(first, [&counts](const stXFrame& f) {
    ++counts.frames;
    for (const stXMesh* mesh = f.firstMesh; mesh != nullptr; mesh = mesh->next) {
      ++counts.meshes;
      counts.vertices += mesh->numVertices;
      counts.triangles += mesh->numFaces;
    }
  });
}

}  // namespace

int DiagnosticImportance(const Diagnostic& diagnostic) {
  if (diagnostic.severity == Severity::Error) {
    return 3;
  }
  if (diagnostic.severity == Severity::Warning) {
    return diagnostic.topic == DiagnosticTopic::Format ? 1 : 2;
  }
  return 0;
}

// Only a strictly higher rank replaces the pick, so the earliest of equals wins: ranks 1, 2, 2
// give the second entry. An empty list gives null; otherwise the result points into the caller's
// vector.
const Diagnostic* MostImportantDiagnostic(const std::vector<Diagnostic>& diagnostics) {
  const Diagnostic* best = nullptr;
  for (const Diagnostic& d : diagnostics) {
    if (best == nullptr || DiagnosticImportance(d) > DiagnosticImportance(*best)) {
      best = &d;
    }
  }
  return best;
}

SceneCounts CountScene(const stXFile& scene) {
  SceneCounts counts;
  CountChain(&scene.rootFrame, counts);
  --counts.frames;  // the root frame every scene has
  for (const stXMaterial* m = scene.firstMaterial; m != nullptr; m = m->next) {
    ++counts.materials;
    // Materials without a texture count as neither loaded nor missing.
    if (m->hasTexture) {
      ++(m->texture != nullptr ? counts.texturesLoaded : counts.texturesMissing);
    }
  }
  for (const stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next) {
    ++counts.animationSets;
  }
  if (scene.firstAnimSet != nullptr && scene.firstAnimSet->firstAnimation != nullptr &&
      scene.firstAnimSet->firstAnimation->key != nullptr) {
    counts.playingKeys = scene.firstAnimSet->firstAnimation->key->keyCount;
  }
  return counts;
}

}  // namespace quelvar
