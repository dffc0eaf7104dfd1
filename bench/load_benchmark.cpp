// Load throughput: LoadXFromMemory on generated files (large skinned meshes, many small frames, long matrix
// key animations), ten loads of each after two untimed ones, against the bound of one pass over the same text
// that only converts every number with std::from_chars. The lists are read on as many threads as
// QUELVAR_LOAD_THREADS says (app/load_settings.h). Also reports the load's peak heap use against the file's
// size plus twice the scene's, and its allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>

#include "allocation_tracking.h"
#include "app/load_settings.h"
#include "bench_timing.h"
#include "model_text.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"

namespace quelvar::bench {
namespace {

struct CharacterTable {
  bool delimiter[256] = {};
  bool numberStart[256] = {};
  constexpr CharacterTable() {
    for (const char c : std::string_view("{},;: \r\n\t")) {
      delimiter[static_cast<unsigned char>(c)] = true;
    }
    for (const char c : std::string_view("-.0123456789")) {
      numberStart[static_cast<unsigned char>(c)] = true;
    }
  }
};

constexpr CharacterTable kCharacters;

// The bound of a load: the text cut into words at the format's delimiters, and every word that starts like a
// number converted with std::from_chars (as an integer when it holds no '.', otherwise as a double rounded to
// float). Nothing is checked and nothing is stored.
double ConvertEveryNumber(std::string_view text) {
  double sum = 0.0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (kCharacters.delimiter[static_cast<unsigned char>(*p)]) {
      ++p;
      continue;
    }
    const char* const word = p;
    bool decimal = false;
    while (p < end && !kCharacters.delimiter[static_cast<unsigned char>(*p)]) {
      decimal = decimal || *p == '.';
      ++p;
    }
    if (kCharacters.numberStart[static_cast<unsigned char>(*word)]) {
      if (decimal) {
        double value = 0.0;
        std::from_chars(word, p, value);
        sum += static_cast<float>(value);
      } else {
        int value = 0;
        std::from_chars(word, p, value);
        sum += value;
      }
    }
  }
  return sum;
}

const std::string& MeshText() {
  static const std::string text = MeshFileText();
  return text;
}
// Seven meshes: the size at which filling the loader's copy of the text in huge pages made the loads of a
// run take either their usual time or two to three times as long.
const std::string& LargeMeshText() {
  static const std::string text = MeshFileText(7);
  return text;
}
const std::string& FramesText() {
  static const std::string text = FramesFileText();
  return text;
}
const std::string& AnimationText() {
  static const std::string text = AnimationFileText();
  return text;
}

void BM_Load(benchmark::State& state, const std::string& (*generate)()) {
  const std::string& text = generate();
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  RecordingDevice device;
  const ReadOptions options = ProgramReadOptions(false);

  // One load apart from the timed ones, for its memory: the peak counts everything live during the load
  // (the loader's copy of the text included), the scene what stays allocated once it is done.
  auto scene = std::make_unique<stXFile>();
  const AllocationCounts before = CurrentAllocations();
  ResetPeak();
  LoadReport report = LoadXFromMemory(&device, scene.get(), "bench.x", text, options);
  const AllocationCounts after = CurrentAllocations();
  if (report.HasErrors()) {
    state.SkipWithError(("the generated file does not load: " + report.diagnostics.front().message).c_str());
    return;
  }
  const double sceneBytes = static_cast<double>(after.liveBytes - before.liveBytes);
  const double peakBytes = static_cast<double>(after.peakBytes - before.liveBytes);
  const double allocations = static_cast<double>(after.allocations - before.allocations);
  scene.reset();
  report = LoadReport{};

  // One more load before the timed ones, so that each of those finds the heap as the one before it left it:
  // the first load after the allocator has given back a large block maps fresh memory, the loads after it
  // reuse what it freed. The 103 MB text is larger than what the allocator keeps, so each load of it still
  // fills fresh memory, as in a new process.
  {
    auto warm = std::make_unique<stXFile>();
    benchmark::DoNotOptimize(LoadXFromMemory(&device, warm.get(), "bench.x", text, options));
  }

  double loadSeconds = 0.0;
  double fastest = 0.0;
  double slowest = 0.0;
  for (auto _ : state) {
    auto fresh = std::make_unique<stXFile>();
    const Clock::time_point start = Clock::now();
    LoadReport timed = LoadXFromMemory(&device, fresh.get(), "bench.x", text, options);
    const double seconds = SecondsSince(start);
    benchmark::DoNotOptimize(timed);
    state.SetIterationTime(seconds);
    loadSeconds += seconds;
    fastest = fastest == 0.0 ? seconds : std::min(fastest, seconds);
    slowest = std::max(slowest, seconds);
  }
  const double loadRate = megabytes * static_cast<double>(state.iterations()) / loadSeconds;
  const double boundSeconds =
      MeanSecondsPerRun([&] { benchmark::DoNotOptimize(ConvertEveryNumber(text)); }, 3, 0.3);
  const double boundRate = megabytes / boundSeconds;

  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.counters["MB/s"] = loadRate;
  state.counters["bound_MB/s"] = boundRate;
  // Target: at least 1 on the mesh file, 0.8 on the others.
  state.counters["ratio"] = loadRate / boundRate;
  state.counters["file_MB"] = megabytes;
  state.counters["scene_MB"] = sceneBytes / 1e6;
  state.counters["peak_MB"] = peakBytes / 1e6;
  // Target: at most 1, the peak within the file's size plus twice the scene's.
  state.counters["peak/limit"] = peakBytes / (static_cast<double>(text.size()) + 2.0 * sceneBytes);
  state.counters["allocs"] = allocations;
  // The spread of the loads: target at most 1.3, the slowest of the ten within 1.3 times the fastest.
  state.counters["fastest_ms"] = fastest * 1e3;
  state.counters["slowest_ms"] = slowest * 1e3;
  state.counters["slowest/fastest"] = slowest / fastest;
}

// Ten loads of each file, so that the spread is that of ten loads in a row.
constexpr benchmark::IterationCount kLoads = 10;

BENCHMARK_CAPTURE(BM_Load, mesh, &MeshText)
    ->UseManualTime()
    ->Iterations(kLoads)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, mesh_103MB, &LargeMeshText)
    ->UseManualTime()
    ->Iterations(kLoads)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, frames, &FramesText)
    ->UseManualTime()
    ->Iterations(kLoads)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, animation, &AnimationText)
    ->UseManualTime()
    ->Iterations(kLoads)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelvar::bench
