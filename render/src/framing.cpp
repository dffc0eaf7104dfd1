#include "render/framing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/matrix_math.h"
#include "pose/skinning.h"
#include "render/draw_vertex.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr float kEyeDistancePerZoom = 100.0f;  // the camera's, as camera.cpp applies it
// The half-angle of the 90-degree field of view has a tangent of 1: a sphere of radius r seen from a distance
// d fills r / sqrt(d^2 - r^2) of the view's height.
const float kDistancePerRadius = std::sqrt(1.0f + 1.0f / (kFramedHeightShare * kFramedHeightShare));
// A model smaller than this (a single point) is framed as a sphere of this radius, so the eye never stands on
// the target.
constexpr float kMinimumRadius = 1e-4f;

// The bone a skin record names, as the drawing finds it: a frame's children before the frame, its subtree
// before its later siblings, the first of equal names.
const stXFrame* FindBone(const stXFrame* first, const char* name) {
  for (const stXFrame* f = first; f != nullptr; f = f->next) {
    if (const stXFrame* below = FindBone(f->firstChild, name)) {
      return below;
    }
    if (std::strcmp(f->name, name) == 0) {
      return f;
    }
  }
  return nullptr;
}

bool IsFinite(const Vector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void Include(SceneBounds& bounds, const Vector3& p) {
  if (!IsFinite(p)) {
    return;
  }
  if (bounds.empty) {
    bounds.min = bounds.max = p;
    bounds.empty = false;
    return;
  }
  bounds.min = {std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z)};
  bounds.max = {std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z)};
}

void IncludeMesh(SceneBounds& bounds, const stXFile& scene, const stXFrame& frame, const stXMesh& mesh,
                 std::vector<SkinVertex>& skin) {
  if (mesh.numVertices <= 0 || mesh.numFaces <= 0 || mesh.vertices == nullptr) {
    return;  // the drawing draws nothing of it
  }
  const auto count = static_cast<size_t>(mesh.numVertices);
  skin.assign(count, SkinVertex{});
  for (size_t i = 0; i < count; ++i) {
    skin[i].position = mesh.vertices[i];
  }
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    const stXFrame* bone = FindBone(&scene.rootFrame, record->boneName);
    if (bone != nullptr &&
        AccumulateSkinWeights(*bone, mesh, skin.data(), *record) == SkinResult::BadVertices) {
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Include(bounds, skin[i].influenceCount == 0 ? Vec3TransformCoord(mesh.vertices[i], frame.poseMatrix)
                                                : skin[i].weightedSum);
  }
}

void IncludeChain(SceneBounds& bounds, const stXFile& scene, const stXFrame* first,
                  std::vector<SkinVertex>& skin) {
  for (const stXFrame* f = first; f != nullptr; f = f->next) {
    IncludeChain(bounds, scene, f->firstChild, skin);
    for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
      IncludeMesh(bounds, scene, *f, *mesh, skin);
    }
  }
}

}  // namespace

SceneBounds PosedSceneBounds(const stXFile& scene) {
  SceneBounds bounds;
  std::vector<SkinVertex> skin;
  IncludeChain(bounds, scene, &scene.rootFrame, skin);
  return bounds;
}

bool FrameCameraOnBounds(CameraState& camera, const SceneBounds& bounds) {
  if (bounds.empty) {
    return false;
  }
  // Halves first, so that a box near the float range does not overflow on the way.
  const Vector3 centre{bounds.min.x * 0.5f + bounds.max.x * 0.5f, bounds.min.y * 0.5f + bounds.max.y * 0.5f,
                       bounds.min.z * 0.5f + bounds.max.z * 0.5f};
  const double dx = 0.5 * (static_cast<double>(bounds.max.x) - bounds.min.x);
  const double dy = 0.5 * (static_cast<double>(bounds.max.y) - bounds.min.y);
  const double dz = 0.5 * (static_cast<double>(bounds.max.z) - bounds.min.z);
  const float radius = std::max(static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)), kMinimumRadius);
  camera.cameraTarget = centre;
  camera.cameraDirection = Vec3Normalize(camera.cameraDirection);
  camera.cameraZoom = radius * kDistancePerRadius / kEyeDistancePerZoom;
  camera.savedTarget = camera.cameraTarget;
  camera.savedDirection = camera.cameraDirection;
  camera.savedZoom = camera.cameraZoom;
  return true;
}

void ResetCamera(CameraState& camera) {
  const CameraState start;
  camera.cameraTarget = start.cameraTarget;
  camera.cameraDirection = start.cameraDirection;
  camera.cameraZoom = start.cameraZoom;
  camera.savedTarget = camera.cameraTarget;
  camera.savedDirection = Vec3Normalize(camera.cameraDirection);
  camera.savedZoom = camera.cameraZoom;
}

}  // namespace quelvar
