#include "render/framing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/matrix_math.h"
#include "pose/skinning.h"
#include "scene/frame_walk.h"
#include "scene/mesh_drawn.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// A model smaller than this (a single point) is framed as a box of this half-size, so the eye never stands on
// the target.
constexpr float kMinimumRadius = 1e-4f;
constexpr double kDegrees = M_PI / 180.0;

void Include(SceneBounds& bounds, const Vector3& p) {
  if (!IsFinitePosition(p)) {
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

// What the framing skins a mesh in, kept from one mesh to the next.
struct FramingSkin {
  MeshSkin skin;
  std::vector<Matrix> combined;
  std::vector<int32_t> work;
};

void IncludeMesh(SceneBounds& bounds, const SceneLookup& lookup, const stXFrame& frame, const stXMesh& mesh,
                 FramingSkin& skinning) {
  if (!HasVerticesAndFaces(mesh) || mesh.vertices == nullptr) {
    return;  // the drawing draws nothing of it
  }
  const MeshSkin& skin = skinning.skin;
  BuildMeshSkin(lookup, mesh, skinning.skin, skinning.work);
  if (skin.badRecord >= 0) {
    return;  // the drawing does not draw it
  }
  skinning.combined.resize(skin.records.size());
  ComputeSkinMatrices(skin, skinning.combined.data());
  const bool skinned = !skin.influenceCounts.empty();
  uint32_t first = 0;
  for (int32_t i = 0; i < mesh.numVertices; ++i) {
    const uint32_t end = skinned ? first + skin.influenceCounts[static_cast<size_t>(i)] : first;
    if (first == end) {
      Include(bounds, Vec3TransformCoord(mesh.vertices[i], frame.poseMatrix));
    } else {
      const MeshSkin::Influence* influences = skin.influences.data();
      const BlendedVertex blended = BlendVertex(mesh.vertices[i], skinning.combined.data(),
                                                influences + first, influences + end, false);
      Include(bounds, {blended.position[0], blended.position[1], blended.position[2]});
    }
    first = end;
  }
}

}  // namespace

SceneBounds PosedSceneBounds(const stXFile& scene) {
  SceneBounds bounds;
  SceneLookup lookup;
  lookup.Build(scene);
  FramingSkin skinning;
  WalkMeshesInDrawingOrder(&scene.rootFrame, [&](const stXFrame& frame, const stXMesh& mesh) {
    IncludeMesh(bounds, lookup, frame, mesh, skinning);
  });
  return bounds;
}

namespace {

Vector3 FromAngles(double azimuthDegrees, double elevationDegrees) {
  // The eye's place seen from the target: to the right by the azimuth, above by the elevation, in front (at
  // -Z); the direction is the opposite way.
  const double a = azimuthDegrees * kDegrees;
  const double e = elevationDegrees * kDegrees;
  return {static_cast<float>(-std::sin(a) * std::cos(e)), static_cast<float>(-std::sin(e)),
          static_cast<float>(std::cos(a) * std::cos(e))};
}

Vector3 ViewDirection(const CameraState& camera, FramingView view, const Vector3& extents) {
  switch (view) {
    case FramingView::Opening:
      return OpeningDirection(extents);
    case FramingView::Present:
      return Vec3Normalize(camera.cameraDirection);
    case FramingView::Front:
      return {0.0f, 0.0f, 1.0f};
    case FramingView::Back:
      return {0.0f, 0.0f, -1.0f};
    case FramingView::Left:
      return {1.0f, 0.0f, 0.0f};
    case FramingView::Right:
      return {-1.0f, 0.0f, 0.0f};
    case FramingView::Top:
      return {0.0f, -1.0f, 0.0f};
    case FramingView::Bottom:
      return {0.0f, 1.0f, 0.0f};
  }
  return {0.0f, 0.0f, 1.0f};
}

// The box in viewing space: the turn of the up axis maps axes onto axes, so the box's corners give it
// exactly.
SceneBounds ToViewing(const CameraState& camera, const SceneBounds& bounds) {
  SceneBounds turned;
  turned.empty = bounds.empty;
  const Vector3 a = WorldToViewing(camera, bounds.min);
  const Vector3 b = WorldToViewing(camera, bounds.max);
  turned.min = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  turned.max = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  return turned;
}

}  // namespace

SceneBounds SkeletonBounds(const stXFile& scene) {
  SceneBounds bounds;
  WalkFramesParentsFirst(scene.rootFrame.firstChild, nullptr, [&bounds](const stXFrame& f, const stXFrame*) {
    Include(bounds, {f.poseMatrix.m[3][0], f.poseMatrix.m[3][1], f.poseMatrix.m[3][2]});
  });
  return bounds;
}

Vector3 OpeningDirection(const Vector3& extents) {
  const float x = extents.x;
  const float y = extents.y;
  const float z = extents.z;
  if (y < 0.1f * x && y < 0.1f * z) {
    return FromAngles(35.0, 50.0);  // lying flat: from higher up, onto its top
  }
  if (z < 0.1f * x && z < 0.1f * y) {
    return FromAngles(30.0, 20.0);  // standing across the view: onto its front
  }
  if (x < 0.1f * y && x < 0.1f * z) {
    return FromAngles(60.0, 20.0);  // standing along the view: onto its side
  }
  return FromAngles(35.0, 32.0);
}

void SetModelSize(CameraState& camera, const SceneBounds& worldBounds) {
  if (worldBounds.empty) {
    return;
  }
  const SceneBounds bounds = ToViewing(camera, worldBounds);
  // Halves first, so that a box near the float range does not overflow on the way.
  camera.modelCentre = {bounds.min.x * 0.5f + bounds.max.x * 0.5f, bounds.min.y * 0.5f + bounds.max.y * 0.5f,
                        bounds.min.z * 0.5f + bounds.max.z * 0.5f};
  const double dx = 0.5 * (static_cast<double>(bounds.max.x) - bounds.min.x);
  const double dy = 0.5 * (static_cast<double>(bounds.max.y) - bounds.min.y);
  const double dz = 0.5 * (static_cast<double>(bounds.max.z) - bounds.min.z);
  camera.modelRadius = std::max(static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)), kMinimumRadius);
}

bool FrameCamera(CameraState& camera, const SceneBounds& worldBounds, FramingView view) {
  if (worldBounds.empty) {
    return false;
  }
  SetModelSize(camera, worldBounds);
  const SceneBounds bounds = ToViewing(camera, worldBounds);
  const Vector3 centre = camera.modelCentre;
  const double half[3] = {
      std::max(0.5 * (static_cast<double>(bounds.max.x) - bounds.min.x), 0.5 * kMinimumRadius),
      std::max(0.5 * (static_cast<double>(bounds.max.y) - bounds.min.y), 0.5 * kMinimumRadius),
      std::max(0.5 * (static_cast<double>(bounds.max.z) - bounds.min.z), 0.5 * kMinimumRadius)};
  const Vector3 direction =
      ViewDirection(camera, view,
                    {static_cast<float>(2.0 * half[0]), static_cast<float>(2.0 * half[1]),
                     static_cast<float>(2.0 * half[2])});
  // The camera's axes as the look-at makes them (a view straight up or down takes +Z as its up).
  const double zx = direction.x, zy = direction.y, zz = direction.z;
  const bool vertical = std::fabs(zx) <= 1e-6 * std::fabs(zy) && std::fabs(zz) <= 1e-6 * std::fabs(zy);
  const double ux = 0.0, uy = vertical ? 0.0 : 1.0, uz = vertical ? 1.0 : 0.0;
  double xx = uy * zz - uz * zy, xy = uz * zx - ux * zz, xz = ux * zy - uy * zx;
  const double xl = std::sqrt(xx * xx + xy * xy + xz * xz);
  xx /= xl;
  xy /= xl;
  xz /= xl;
  const double yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
  // Each corner, with the eye at a distance d along the view from the target moved sideways by (ox, oy),
  // lands at (c.x - ox, c.y - oy) / (d + c.z) over the tangent of the half-angle (times the aspect across).
  // The framing looks for the least d at which the corners' projected box, moved sideways so that it is
  // centred in the view, spans kFramedShare of the view: a box seen in perspective is larger on its near
  // side, so the view's centre is not the box's.
  const double aspect = ViewAspect(camera);
  double cornerRight[8], cornerUp[8], cornerForward[8];
  double nearest = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    const double cx = (corner & 1) ? half[0] : -half[0];
    const double cy = (corner & 2) ? half[1] : -half[1];
    const double cz = (corner & 4) ? half[2] : -half[2];
    cornerRight[corner] = cx * xx + cy * xy + cz * xz;
    cornerUp[corner] = cx * yx + cy * yy + cz * yz;
    cornerForward[corner] = cx * zx + cy * zy + cz * zz;
    nearest = std::max(nearest, -cornerForward[corner]);
  }
  const double radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
  const double inFront = nearest + 0.05 * radius;  // every corner at least this far before the eye
  struct Span {
    double left, right, bottom, top;
  };
  const auto project = [&](double d, double ox, double oy) {
    Span span{1e300, -1e300, 1e300, -1e300};
    for (int corner = 0; corner < 8; ++corner) {
      const double depth = d + cornerForward[corner];
      const double x = (cornerRight[corner] - ox) / (depth * kTanHalfFieldOfView * aspect);
      const double y = (cornerUp[corner] - oy) / (depth * kTanHalfFieldOfView);
      span = {std::min(span.left, x), std::max(span.right, x), std::min(span.bottom, y),
              std::max(span.top, y)};
    }
    return span;
  };
  // For a distance, the sideways move that centres the projected box: each coordinate of every corner falls
  // as the eye moves its way, so the sum of the box's two edges does too, and halving finds where it is 0.
  const auto centring = [&](double d, bool across) {
    double low = -2.0 * radius;
    double high = 2.0 * radius;
    for (int step = 0; step < 60; ++step) {
      const double middle = 0.5 * (low + high);
      const Span span = across ? project(d, middle, 0.0) : project(d, 0.0, middle);
      const double sum = across ? span.left + span.right : span.bottom + span.top;
      (sum > 0.0 ? low : high) = middle;
    }
    return 0.5 * (low + high);
  };
  double ox = 0.0;
  double oy = 0.0;
  const auto fits = [&](double d) {
    ox = centring(d, true);
    oy = centring(d, false);
    const Span span = project(d, ox, oy);
    return span.right - span.left <= 2.0 * kFramedShare && span.top - span.bottom <= 2.0 * kFramedShare;
  };
  double low = inFront;
  double high = inFront + 4.0 * radius / (kFramedShare * kTanHalfFieldOfView * std::min(aspect, 1.0));
  for (int doubling = 0; doubling < 100 && !fits(high); ++doubling) {
    high *= 2.0;
  }
  for (int step = 0; step < 60; ++step) {
    const double middle = 0.5 * (low + high);
    (fits(middle) ? high : low) = middle;
  }
  const double distance = high;
  fits(distance);  // the centring of the distance found
  const Vector3 target{static_cast<float>(centre.x + ox * xx + oy * yx),
                       static_cast<float>(centre.y + ox * xy + oy * yy),
                       static_cast<float>(centre.z + ox * xz + oy * yz)};
  camera.cameraTarget = target;
  camera.cameraDirection = direction;
  camera.cameraZoom = static_cast<float>(distance / kEyeDistancePerZoom);
  camera.savedTarget = camera.cameraTarget;
  camera.savedDirection = camera.cameraDirection;
  camera.savedZoom = camera.cameraZoom;
  camera.cameraFramed = true;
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
  camera.cameraFramed = false;
}

}  // namespace quelvar
