// A whole frame of the viewer on the headless OpenGL back end (Mesa's software rasteriser where there is no
// GPU), 800x600, the picture read back so that the drawing has finished when the clock stops. Two scenes:
// - a mesh of 99,999 vertices and faces spread over the view (large triangles: the pixel filling weighs),
//   with the N overlay (one line per vertex) against the same frame without it, in the same run (target at
//   most 2);
// - a skinned mesh of 99,999 vertices on a fine grid, about 200,000 triangles of a pixel or two (the shape
//   of real models, where the vertex path and not the pixel filling dominates), moved by 64 animated bones
//   with four influences on each vertex, against its bound: the same triangles of the same pose drawn with
//   the same states from vertex and index buffers already on the device (time/on device).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/scripted_shell.h"
#include "bench_timing.h"
#include "bone_animation.h"
#include "null_device.h"
#include "platform/egl_context.h"
#include "platform/gl_direct3d.h"
#include "platform/matrix_math.h"
#include "scene/stx_animation.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar::bench {
namespace {

constexpr int32_t kVertices = 99999;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::unique_ptr<stXFile> MakeScene() {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-45.0f, 45.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  auto file = std::make_unique<stXFile>();
  file->AddMaterial()->faceColor = {0.8f, 0.6f, 0.3f, 1.0f};
  auto* mesh = new stXMesh;
  const auto n = static_cast<size_t>(kVertices);
  mesh->numVertices = kVertices;
  mesh->vertices = std::make_unique<Vector3[]>(n);
  for (size_t i = 0; i < n; ++i) {
    mesh->vertices[i] = {coordinate(random), coordinate(random), 0.5f * coordinate(random)};
  }
  mesh->numFaces = kVertices;
  mesh->faces = std::make_unique<stXFace[]>(n);
  mesh->numFaceNormals = kVertices;
  mesh->materialList = std::make_unique<stXMaterialList>();
  mesh->materialList->numMaterials = 1;
  mesh->materialList->numFaceIndexes = kVertices;
  mesh->materialList->faceIndexes = std::make_unique<int32_t[]>(n);
  for (int32_t k = 0; k < kVertices; ++k) {
    stXFace& face = mesh->faces[k];
    face.vertexIndex[0] = k;
    face.vertexIndex[1] = (k + 1) % kVertices;
    face.vertexIndex[2] = (k + 317) % kVertices;
    for (Vector3& normal : face.normal) {
      normal = Vec3Normalize({unit(random), unit(random), -1.0f});
    }
  }
  file->rootFrame.AddMesh(mesh);
  return file;
}

constexpr int kGridColumns = 400;
constexpr int kBones = 64;
constexpr int kKeys = 40;

Matrix TurnAboutZ(float angle) {
  Matrix m = Matrix::Identity();
  m.m[0][0] = std::cos(angle);
  m.m[0][1] = std::sin(angle);
  m.m[1][0] = -std::sin(angle);
  m.m[1][1] = std::cos(angle);
  return m;
}

// A grid of kGridColumns vertices a row, half a unit apart, facing the camera, each vertex moved by four
// of 64 bones that turn a little about the view's axis as the animation plays.
std::unique_ptr<stXFile> MakeSkinnedScene() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-0.2f, 0.2f);
  auto file = std::make_unique<stXFile>();
  file->AddMaterial()->faceColor = {0.8f, 0.6f, 0.3f, 1.0f};
  auto* set = new stXAnimSet;
  file->firstAnimSet = set;
  for (int b = 0; b < kBones; ++b) {
    auto* bone = new stXFrame;
    const BoneName name(b);
    SetName(bone->name, name.text);
    file->rootFrame.AddChildFrame(bone);
    AddBoneAnimation(set, name.text, kKeys,
                     [b](int k) { return TurnAboutZ(0.002f * static_cast<float>(k * (b % 7 + 1))); });
  }
  auto* mesh = new stXMesh;
  const auto n = static_cast<size_t>(kVertices);
  mesh->numVertices = kVertices;
  mesh->vertices = std::make_unique<Vector3[]>(n);
  for (int32_t i = 0; i < kVertices; ++i) {
    mesh->vertices[i] = {0.5f * static_cast<float>(i % kGridColumns) - 100.0f,
                         0.5f * static_cast<float>(i / kGridColumns) - 62.5f, 0.0f};
  }
  // Two clockwise triangles for every cell whose four corners exist.
  std::vector<stXFace> faces;
  for (int32_t i = 0; i + kGridColumns + 1 < kVertices; ++i) {
    if (i % kGridColumns == kGridColumns - 1) {
      continue;
    }
    stXFace lower;
    lower.vertexIndex[0] = i;
    lower.vertexIndex[1] = i + kGridColumns;
    lower.vertexIndex[2] = i + 1;
    stXFace upper;
    upper.vertexIndex[0] = i + 1;
    upper.vertexIndex[1] = i + kGridColumns;
    upper.vertexIndex[2] = i + kGridColumns + 1;
    for (stXFace* face : {&lower, &upper}) {
      for (Vector3& normal : face->normal) {
        normal = Vec3Normalize({unit(random), unit(random), -1.0f});
      }
      faces.push_back(*face);
    }
  }
  const auto faceCount = static_cast<int32_t>(faces.size());
  mesh->numFaces = faceCount;
  mesh->faces = std::make_unique<stXFace[]>(faces.size());
  std::copy(faces.begin(), faces.end(), mesh->faces.get());
  mesh->numFaceNormals = faceCount;
  mesh->materialList = std::make_unique<stXMaterialList>();
  mesh->materialList->numMaterials = 1;
  mesh->materialList->numFaceIndexes = faceCount;
  mesh->materialList->faceIndexes = std::make_unique<int32_t[]>(faces.size());
  for (int b = 0; b < kBones; ++b) {
    auto* record = new stXSkinWeights;
    const stXFrame* bone = file->rootFrame.firstChild;
    for (int k = 0; k < b; ++k) {
      bone = bone->next;
    }
    SetName(record->boneName, bone->name);
    // Vertex v is moved by bones (v + 16 k) % 64, k = 0..3, with weights 0.4, 0.3, 0.2, 0.1.
    std::vector<int32_t> indices;
    std::vector<float> weights;
    for (int32_t v = b % 16; v < kVertices; v += 16) {
      indices.push_back(v);
      weights.push_back(0.4f -
                        0.1f * static_cast<float>((((b - v % kBones) % kBones + kBones) % kBones) / 16));
    }
    record->numWeights = static_cast<int32_t>(indices.size());
    record->vertexIndices = std::make_unique<int32_t[]>(indices.size());
    record->weights = std::make_unique<float[]>(weights.size());
    std::copy(indices.begin(), indices.end(), record->vertexIndices.get());
    std::copy(weights.begin(), weights.end(), record->weights.get());
    mesh->AddSkinWeights(record);
  }
  file->rootFrame.AddMesh(mesh);
  return file;
}

// Keeps the position, normal and texture coordinate of the vertices and the indices of the last mesh drawn.
class CapturingDevice : public NullDevice {
 public:
  void DrawIndexedPrimitiveUP(PrimitiveType, uint32_t, uint32_t numVertices, uint32_t primitiveCount,
                              const void* indexList, Format, const void* vertices, uint32_t stride) override {
    compactVertices.resize(static_cast<size_t>(numVertices) * 8);
    for (uint32_t i = 0; i < numVertices; ++i) {
      std::memcpy(&compactVertices[8 * static_cast<size_t>(i)],
                  static_cast<const char*>(vertices) + i * stride, 32);
    }
    const auto* first = static_cast<const uint32_t*>(indexList);
    indices.assign(first, first + 3 * static_cast<size_t>(primitiveCount));
  }
  std::vector<float> compactVertices;
  std::vector<uint32_t> indices;
};

// The viewer's state on a headless context, with the scene loaded and the first frame drawn.
struct HeadlessViewer {
  std::unique_ptr<EglContext> context;
  AppState app;
  ScriptedShell shell;

  bool Start(std::string& problem, std::unique_ptr<stXFile> (*makeScene)() = MakeScene) {
    context = EglContext::Create(kWidth, kHeight, problem);
    if (context == nullptr) {
      return false;
    }
    const uint32_t framebuffer = context->Framebuffer();
    SetupDevice(
        app, [framebuffer](uint32_t) { return std::make_unique<GlDirect3D>(framebuffer, kWidth, kHeight); });
    if (app.device == nullptr) {
      problem = "no device on the headless context";
      return false;
    }
    app.scene = makeScene();
    Frame();
    return true;
  }
  void Frame() {
    RenderFrame(app, shell);
    benchmark::DoNotOptimize(context->ReadPixels());
  }
  ~HeadlessViewer() {
    app.scene.reset();
    ReleaseDevice(app);
  }
};

void BM_GlFrame(benchmark::State& state) {
  HeadlessViewer viewer;
  std::string problem;
  if (!viewer.Start(problem)) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const bool normals = state.range(0) != 0;
  // The bound: the same frame without the overlay, in the same run.
  viewer.app.showNormals = false;
  const double withoutOverlay = MeanSecondsPerRun([&] { viewer.Frame(); }, 3, 0.5);
  viewer.app.showNormals = normals;
  for (auto _ : state) {
    viewer.Frame();
  }
  const double measured = MeanSecondsPerRun([&] { viewer.Frame(); }, 3, 0.5);
  state.counters["ms/frame"] = measured * 1000.0;
  state.counters["time/without N"] = measured / withoutOverlay;
}

BENCHMARK(BM_GlFrame)->ArgName("normals")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The skinned grid, every frame a new pose, against the same triangles drawn from buffers on the device.
void BM_GlSkinnedFrame(benchmark::State& state) {
  HeadlessViewer viewer;
  std::string problem;
  if (!viewer.Start(problem, MakeSkinnedScene)) {
    state.SkipWithError(problem.c_str());
    return;
  }
  for (auto _ : state) {
    viewer.Frame();
  }
  const double measured = MeanSecondsPerRun([&] { viewer.Frame(); }, 3, 0.5);

  // The bound: the pose of the last frame, captured and put on the device once, drawn with the states that
  // frame left, cleared and read back as a frame is.
  viewer.app.paused = true;
  CapturingDevice capture;
  DrawFrameTree(&capture, viewer.app.sceneTables.draw, &viewer.app.scene->rootFrame, viewer.app,
                viewer.app.drawScratch);
  viewer.Frame();  // the states of a frame, in force in OpenGL when it ends
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capture.compactVertices.size() * sizeof(float)),
               capture.compactVertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(capture.indices.size() * sizeof(uint32_t)),
               capture.indices.data(), GL_STATIC_DRAW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 32, reinterpret_cast<const void*>(0));
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 32, reinterpret_cast<const void*>(12));
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 32, reinterpret_cast<const void*>(24));
  const auto indexCount = static_cast<GLsizei>(capture.indices.size());
  const double onDevice = MeanSecondsPerRun(
      [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
        benchmark::DoNotOptimize(viewer.context->ReadPixels());
      },
      3, 0.5);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDeleteBuffers(2, buffers);
  viewer.app.device->Reset(PresentParameters{});  // the device sets all its state again on the next frame

  state.counters["ms/frame"] = measured * 1000.0;
  state.counters["on_device_ms"] = onDevice * 1000.0;
  state.counters["time/on device"] = measured / onDevice;
  state.counters["triangles"] = static_cast<double>(indexCount / 3);
}

BENCHMARK(BM_GlSkinnedFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace quelvar::bench
