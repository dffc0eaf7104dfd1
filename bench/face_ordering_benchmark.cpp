// Face ordering: SortMeshFacesByMaterial on a mesh of 99,999 faces with 1, 10 or 100 materials whose face
// indexes stand in random, ascending or descending order, against the bound of moving every face record and
// its index once to its place (a counting sort by material).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "allocation_tracking.h"
#include "bench_timing.h"
#include "prepare/face_ordering.h"
#include "scene/stx_mesh.h"

namespace quelvar::bench {
namespace {

// Builds one mesh input per pair of material count and order, then times the sort on it and a
// counting sort on the same input, so the two rates can be divided. The input stays constant: each
// timed round first copies it back into the mesh, and the bound reads it directly and writes to
// arrays of its own. Heap use is sampled around the sort alone.
constexpr int32_t kFaces = 99999;

enum Order { kRandom = 0, kSorted = 1, kReversed = 2 };

struct FaceInput {
  std::vector<stXFace> faces;
  std::vector<int32_t> indexes;
};

// The fixed seed makes every call with the same arguments return the same faces. Needs at least
// one material, since the range drawn from is 0 to materials - 1.
FaceInput MakeInput(int32_t materials, Order order) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> material(0, materials - 1);
  FaceInput input;
  input.indexes.resize(kFaces);
  for (int32_t& index : input.indexes) {
    index = material(random);
  }
  if (order == kSorted) {
    std::sort(input.indexes.begin(), input.indexes.end());
  } else if (order == kReversed) {
    std::sort(input.indexes.begin(), input.indexes.end(), std::greater<>());
  }
  input.faces.resize(kFaces);
  for (int32_t k = 0; k < kFaces; ++k) {
    stXFace& face = input.faces[k];
    face.materialIndex = input.indexes[k];
    face.vertexIndex[0] = k;
    // The modulo keeps the corners in range at the end: face 99998 gets vertices 99998, 0 and 1.
    face.vertexIndex[1] = (k + 1) % kFaces;
    face.vertexIndex[2] = (k + 2) % kFaces;
    face.normal[0].z = face.normal[1].z = face.normal[2].z = 1.0f;
  }
  return input;
}

// Without this, every round after the first would time faces that are already ordered. The mesh's
// arrays must already hold kFaces entries.
void Restore(const FaceInput& input, stXMesh& mesh) {
  std::copy(input.faces.begin(), input.faces.end(), mesh.faces.get());
  std::copy(input.indexes.begin(), input.indexes.end(), mesh.materialList->faceIndexes.get());
}

// The bound: each face record and its index moved once, to the place a counting sort by material gives it.
void CountingSort(const FaceInput& input, int32_t materials, std::vector<int32_t>& start,
                  std::vector<stXFace>& faces, std::vector<int32_t>& indexes) {
  std::fill(start.begin(), start.end(), 0);
  for (const int32_t index : input.indexes) {
    // Counting one slot up makes the sums below give first positions, so start needs materials + 1
    // entries. Indexes 2, 0, 2 with three materials count to 0, 1, 0, 2 and sum to 0, 1, 1, 3:
    // material 2 begins at position 1.
    ++start[index + 1];
  }
  for (int32_t m = 0; m < materials; ++m) {
    start[m + 1] += start[m];
  }
  for (int32_t k = 0; k < kFaces; ++k) {
    // The increment moves the material's next face one place on, so faces of equal material keep
    // their order.
    const int32_t to = start[input.indexes[k]]++;
    faces[to] = input.faces[k];
    indexes[to] = input.indexes[k];
  }
}

void BM_FaceOrdering(benchmark::State& state) {
  const auto materials = static_cast<int32_t>(state.range(0));
  const auto order = static_cast<Order>(state.range(1));
  const FaceInput input = MakeInput(materials, order);
  stXMesh mesh;
  mesh.numFaces = kFaces;
  mesh.faces = std::make_unique<stXFace[]>(kFaces);
  mesh.materialList = std::make_unique<stXMaterialList>();
  mesh.materialList->numMaterials = materials;
  mesh.materialList->numFaceIndexes = kFaces;
  mesh.materialList->faceIndexes = std::make_unique<int32_t[]>(kFaces);

  double sortSeconds = 0.0;
  size_t temporaryBytes = 0;
  for (auto _ : state) {
    Restore(input, mesh);
    // Read before the sort, so that subtracting it from the peak leaves only what the sort adds.
    const size_t live = CurrentAllocations().liveBytes;
    ResetPeak();
    const Clock::time_point start = Clock::now();
    SortMeshFacesByMaterial(&mesh);
    const double seconds = SecondsSince(start);
    temporaryBytes = std::max(temporaryBytes, CurrentAllocations().peakBytes - live);
    benchmark::DoNotOptimize(mesh.faces[0]);
    state.SetIterationTime(seconds);
    sortSeconds += seconds;
  }
  const double perSort = sortSeconds / static_cast<double>(state.iterations());

  // Allocated once, outside the timed runs, so the bound pays for no allocation.
  std::vector<int32_t> start(static_cast<size_t>(materials) + 1);
  std::vector<stXFace> faces(kFaces);
  std::vector<int32_t> indexes(kFaces);
  const double boundSeconds = MeanSecondsPerRun(
      [&] {
        CountingSort(input, materials, start, faces, indexes);
        benchmark::DoNotOptimize(faces.data());
      },
      10, 0.2);

  state.counters["Mfaces/s"] = kFaces / perSort / 1e6;
  state.counters["bound_Mfaces/s"] = kFaces / boundSeconds / 1e6;
  state.counters["time/bound"] = perSort / boundSeconds;
  state.counters["temp_bytes/face"] = static_cast<double>(temporaryBytes) / kFaces;
}

// Nine combinations; with one material every index is 0, so its three orders give identical input.
BENCHMARK(BM_FaceOrdering)
    ->ArgNames({"materials", "order"})
    ->ArgsProduct({{1, 10, 100}, {kRandom, kSorted, kReversed}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelvar::bench
