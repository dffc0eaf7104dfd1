// Conversion to glTF: loading the load benchmark's mesh file (two skinned meshes of 99,999 vertices with
// normals, texture coordinates and a material list) and writing it as .glb, against the load alone, and the
// peak heap use of the conversion against the file's size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "allocation_tracking.h"
#include "bench_timing.h"
#include "convert/conversion.h"
#include "model_text.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"

namespace quelvar::bench {
namespace {

const std::string& MeshText() {
  static const std::string text = MeshFileText();
  return text;
}

// The whole conversion as quelvar-convert makes it: the load, the glTF in memory, the file written.
bool ConvertOnce(const std::string& text, const std::string& output, RecordingDevice& device) {
  auto scene = std::make_unique<stXFile>();
  const LoadReport report = LoadXFromMemory(&device, scene.get(), "bench.x", text);
  if (report.HasErrors()) {
    return false;
  }
  ConvertTarget target;
  target.output = output;
  const ConvertResult result = ConvertScene(*scene, "bench.x", target);
  std::string problem;
  return WriteConvertedFiles(result, problem);
}

void BM_ConvertToGlb(benchmark::State& state) {
  const std::string& text = MeshText();
  RecordingDevice device;
  char folder[] = "/tmp/quelvar-bench-convert-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string output = std::string(folder) + "/bench.glb";

  // One conversion apart from the timed ones, for its memory: everything live at its peak, the loader's copy
  // of the text and the scene included, over the size of the file.
  const AllocationCounts before = CurrentAllocations();
  ResetPeak();
  if (!ConvertOnce(text, output, device)) {
    state.SkipWithError("the generated file does not convert");
    return;
  }
  const double peakBytes = static_cast<double>(CurrentAllocations().peakBytes - before.liveBytes);
  // The same for the load alone, which the conversion's peak is compared with.
  double loadPeakBytes = 0.0;
  {
    const AllocationCounts start = CurrentAllocations();
    ResetPeak();
    auto scene = std::make_unique<stXFile>();
    LoadXFromMemory(&device, scene.get(), "bench.x", text);
    loadPeakBytes = static_cast<double>(CurrentAllocations().peakBytes - start.liveBytes);
  }

  double convertSeconds = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ConvertOnce(text, output, device));
    const double seconds = SecondsSince(start);
    state.SetIterationTime(seconds);
    convertSeconds += seconds;
  }
  convertSeconds /= static_cast<double>(state.iterations());
  const double loadSeconds = MeanSecondsPerRun(
      [&] {
        auto scene = std::make_unique<stXFile>();
        benchmark::DoNotOptimize(LoadXFromMemory(&device, scene.get(), "bench.x", text));
      },
      3, 0.5);
  std::FILE* glb = std::fopen(output.c_str(), "rb");
  long glbBytes = 0;
  if (glb != nullptr) {
    std::fseek(glb, 0, SEEK_END);
    glbBytes = std::ftell(glb);
    std::fclose(glb);
  }
  std::remove(output.c_str());
  std::remove(folder);
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["glb_MB"] = static_cast<double>(glbBytes) / 1e6;
  state.counters["load_ms"] = loadSeconds * 1e3;
  // Targets: at most 2 for both.
  state.counters["time/load"] = convertSeconds / loadSeconds;
  state.counters["peak/file"] = peakBytes / static_cast<double>(text.size());
  state.counters["load_peak/file"] = loadPeakBytes / static_cast<double>(text.size());
}

BENCHMARK(BM_ConvertToGlb)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelvar::bench
