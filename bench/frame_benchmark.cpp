// The CPU part of a frame: UpdatePose and DrawFrameTree against a device that discards its calls, for a mesh
// of 99,999 vertices and faces (normals, texture coordinates, four materials) skinned by 64 animated bones
// with four influences on each vertex. The bound is a tight loop doing only the skinning arithmetic for the
// same vertices and influences: each influence's point-by-matrix transform and the weighted sum. The tables
// (bones, materials, and what each mesh's draw keeps: index list, averaged normals, influences) are built
// once, as a load builds them, and the drawing's scratch memory is kept from frame to frame, as the
// application state keeps it. Also reported: the bytes the tables keep for the mesh against the arrays a
// frame built from the mesh's records before they were kept (target at most 1), and the scratch memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "allocation_tracking.h"
#include "bench_timing.h"
#include "bone_animation.h"
#include "null_device.h"
#include "platform/matrix_math.h"
#include "pose/pose_update.h"
#include "render/scene_drawing.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar::bench {
namespace {

constexpr int32_t kVertices = 99999;
constexpr int kBones = 64;
constexpr int kInfluences = 4;
constexpr int kKeys = 40;
constexpr float kWeights[kInfluences] = {0.4f, 0.3f, 0.2f, 0.1f};

Matrix RotationTranslation(float angle, float x, float y, float z) {
  Matrix m = Matrix::Identity();
  m.m[0][0] = std::cos(angle);
  m.m[0][1] = std::sin(angle);
  m.m[1][0] = -std::sin(angle);
  m.m[1][1] = std::cos(angle);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// Vertex v is moved by bones (v + 16k) % 64 for k = 0..3 with weight kWeights[k].
int BoneOf(int32_t v, int k) {
  return (v + 16 * k) % kBones;
}

struct SkinnedScene {
  std::unique_ptr<stXFile> file;
  stXMesh* mesh = nullptr;
};

SkinnedScene MakeScene() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  SkinnedScene scene;
  scene.file = std::make_unique<stXFile>();
  stXFile& file = *scene.file;

  stXFrame* bones[kBones];
  auto* set = new stXAnimSet;
  file.firstAnimSet = set;
  for (int b = 0; b < kBones; ++b) {
    bones[b] = new stXFrame;
    const BoneName name(b);
    SetName(bones[b]->name, name.text);
    bones[b]->localMatrix = RotationTranslation(0.01f * static_cast<float>(b), 0.0f, 1.5f, 0.0f);
    (b == 0 ? file.rootFrame : *bones[(b - 1) / 4]).AddChildFrame(bones[b]);
    AddBoneAnimation(set, name.text, kKeys, [](int k) {
      return RotationTranslation(0.02f * static_cast<float>(k), 0.0f, 1.5f, 0.0f);
    });
  }
  for (int m = 0; m < 4; ++m) {
    file.AddMaterial()->faceColor = {0.25f * static_cast<float>(m + 1), 0.5f, 0.5f, 1.0f};
  }

  auto* mesh = new stXMesh;
  const auto n = static_cast<size_t>(kVertices);
  mesh->numVertices = kVertices;
  mesh->vertices = std::make_unique<Vector3[]>(n);
  for (size_t i = 0; i < n; ++i) {
    mesh->vertices[i] = {coordinate(random), coordinate(random), coordinate(random)};
  }
  mesh->numFaces = kVertices;
  mesh->faces = std::make_unique<stXFace[]>(n);
  mesh->numFaceNormals = kVertices;
  mesh->materialList = std::make_unique<stXMaterialList>();
  mesh->materialList->numMaterials = 4;
  mesh->materialList->numFaceIndexes = kVertices;
  mesh->materialList->faceIndexes = std::make_unique<int32_t[]>(n);
  for (int32_t k = 0; k < kVertices; ++k) {
    stXFace& face = mesh->faces[k];
    face.vertexIndex[0] = k;
    face.vertexIndex[1] = (k + 1) % kVertices;
    face.vertexIndex[2] = (k + 317) % kVertices;
    for (Vector3& normal : face.normal) {
      normal = Vec3Normalize({unit(random) - 0.5f, unit(random) - 0.5f, 0.5f});
    }
    // The faces as the face ordering leaves them: one run per material.
    face.materialIndex = 4 * k / kVertices;
    mesh->materialList->faceIndexes[k] = face.materialIndex;
  }
  mesh->numTexCoords = kVertices;
  mesh->texCoords = std::make_unique<Vector2[]>(n);
  for (size_t i = 0; i < n; ++i) {
    mesh->texCoords[i] = {unit(random), unit(random)};
  }
  for (int b = 0; b < kBones; ++b) {
    auto* record = new stXSkinWeights;
    SetName(record->boneName, bones[b]->name);
    const int32_t count = (kVertices - b % 16 + 15) / 16;
    record->numWeights = count;
    record->vertexIndices = std::make_unique<int32_t[]>(static_cast<size_t>(count));
    record->weights = std::make_unique<float[]>(static_cast<size_t>(count));
    for (int32_t v = b % 16, k = 0; v < kVertices; v += 16, ++k) {
      record->vertexIndices[k] = v;
      record->weights[k] = kWeights[(((b - v % kBones) % kBones + kBones) % kBones) / 16];
    }
    record->offsetMatrix = RotationTranslation(0.0f, 0.0f, -0.1f * static_cast<float>(b), 0.0f);
    mesh->AddSkinWeights(record);
  }
  file.rootFrame.AddMesh(mesh);
  scene.mesh = mesh;
  return scene;
}

const stXFrame* FindBone(const stXFrame* frame, const char* name) {
  for (; frame != nullptr; frame = frame->next) {
    if (std::string_view(frame->name) == name) {
      return frame;
    }
    if (const stXFrame* found = FindBone(frame->firstChild, name)) {
      return found;
    }
  }
  return nullptr;
}

// The bound's data, laid out for it: the mesh's positions, and each vertex's four influences side by side.
struct SkinningArithmetic {
  struct Influence {
    int32_t bone;
    float weight;
  };
  std::vector<Vector3> positions;
  std::vector<Influence> influences;  // kInfluences per vertex
  std::vector<const stXSkinWeights*> records;
  std::vector<const stXFrame*> bones;
  Matrix combined[kBones];
  std::vector<Vector3> out;

  explicit SkinningArithmetic(const SkinnedScene& scene)
      : positions(scene.mesh->vertices.get(), scene.mesh->vertices.get() + kVertices),
        influences(static_cast<size_t>(kVertices) * kInfluences),
        out(static_cast<size_t>(kVertices)) {
    for (const stXSkinWeights* record = scene.mesh->skinWeights; record != nullptr; record = record->next) {
      records.push_back(record);
      bones.push_back(FindBone(&scene.file->rootFrame, record->boneName));
    }
    for (int32_t v = 0; v < kVertices; ++v) {
      // In the order the records name the vertex: bone number ascending.
      for (int k = 0; k < kInfluences; ++k) {
        const int bone = BoneOf(v, k);
        const int slot = (bone - v % kBones + kBones) % kBones / 16;
        influences[static_cast<size_t>(v) * kInfluences + static_cast<size_t>(bone / 16)] = {bone,
                                                                                             kWeights[slot]};
      }
    }
  }

  void Run() {
    for (int b = 0; b < kBones; ++b) {
      combined[b] = MatrixMultiply(records[b]->offsetMatrix, bones[b]->poseMatrix);
    }
    for (int32_t v = 0; v < kVertices; ++v) {
      const Vector3 p = positions[v];
      float sx = 0.0f;
      float sy = 0.0f;
      float sz = 0.0f;
      for (int k = 0; k < kInfluences; ++k) {
        const Influence& influence = influences[static_cast<size_t>(v) * kInfluences + k];
        const float(&m)[4][4] = combined[influence.bone].m;
        const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        sx += influence.weight * (x / w);
        sy += influence.weight * (y / w);
        sz += influence.weight * (z / w);
      }
      out[v] = {sx, sy, sz};
    }
  }
};

void BM_Frame(benchmark::State& state) {
  const SkinnedScene scene = MakeScene();
  NullDevice device;
  const DrawToggles toggles;
  PoseTables poseTables;
  BuildPoseTables(*scene.file, poseTables);
  DrawTables drawTables;
  drawTables.Build(*scene.file);
  DrawScratch scratch;
  auto frame = [&] {
    UpdatePose(scene.file.get(), false, poseTables);
    DrawFrameTree(&device, drawTables, &scene.file->rootFrame, toggles, scratch);
  };
  frame();
  const uint64_t allocationsBefore = CurrentAllocations().allocations;
  frame();
  const uint64_t allocationsPerFrame = CurrentAllocations().allocations - allocationsBefore;

  double frameSeconds = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    frame();
    const double seconds = SecondsSince(start);
    state.SetIterationTime(seconds);
    frameSeconds += seconds;
  }
  const double perFrame = frameSeconds / static_cast<double>(state.iterations());

  SkinningArithmetic bound(scene);
  const double boundSeconds = MeanSecondsPerRun(
      [&] {
        bound.Run();
        benchmark::DoNotOptimize(bound.out.data());
      },
      10, 0.3);

  // What the tables keep for the mesh against the arrays a frame used to build for it from its records
  // every time: the skin records (32 bytes a vertex), the index list, the averaged normals and the corner
  // counts they were averaged with.
  const double cacheBytes = static_cast<double>(drawTables.MeshCacheBytes());
  const double replacedBytes =
      static_cast<double>(kVertices) * (32.0 + sizeof(Vector3) + sizeof(int32_t)) + 3.0 * kVertices * 4.0;

  state.counters["frame_ms"] = perFrame * 1e3;
  state.counters["bound_ms"] = boundSeconds * 1e3;
  state.counters["time/bound"] = perFrame / boundSeconds;  // target: at most 1.2
  state.counters["allocs/frame"] = static_cast<double>(allocationsPerFrame);
  state.counters["cache_MB"] = cacheBytes / 1e6;
  state.counters["cache/replaced"] = cacheBytes / replacedBytes;  // target: at most 1
  state.counters["scratch_MB"] = static_cast<double>(scratch.Capacity()) / 1e6;
}

BENCHMARK(BM_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelvar::bench
