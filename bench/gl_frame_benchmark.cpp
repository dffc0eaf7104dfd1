// A whole frame of the viewer on the headless OpenGL back end (Mesa's software rasteriser where there is no
// GPU): the frame driver draws a mesh of 99,999 vertices and faces, with normals and one material, into an
// 800x600 picture, and the picture is read back so that the drawing has finished when the clock stops. The
// figure is the frame with the N overlay (one line per vertex) against the same frame without it, measured in
// the same run: the target is at most 2.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "app/frame_driver.h"
#include "app/scripted_shell.h"
#include "bench_timing.h"
#include "platform/egl_context.h"
#include "platform/gl_direct3d.h"
#include "platform/matrix_math.h"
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

// The viewer's state on a headless context, with the scene loaded and the first frame drawn.
struct HeadlessViewer {
  std::unique_ptr<EglContext> context;
  AppState app;
  ScriptedShell shell;

  bool Start(std::string& problem) {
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
    app.scene = MakeScene();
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

}  // namespace
}  // namespace quelvar::bench
