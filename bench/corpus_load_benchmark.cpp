// Loading real models with their textures: every .x file of the third-party corpus, one after another in one
// process, each into a new scene on the recording device, which decodes every texture as the OpenGL device
// does (to learn its size). Reports, from the same run, the share of the load that textures take, against the
// same files loaded with no texture found, and what that share would be with the textures decoded one after
// another on one thread. Skipped when the corpus folder is absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/load_settings.h"
#include "bench_timing.h"
#include "image/image.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"

namespace quelvar::bench {
namespace {

struct CorpusFile {
  std::string path;
  std::string pathWithoutTextures;  // the same name in a folder that does not exist, so no texture is found
  std::string bytes;
};

std::vector<CorpusFile> ReadCorpus(const std::filesystem::path& folder) {
  std::vector<CorpusFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".x" && extension != ".X")) {
      continue;
    }
    CorpusFile& file = files.emplace_back();
    file.path = entry.path().string();
    file.pathWithoutTextures = "/no-textures/" + entry.path().lexically_relative(folder).string();
    std::ifstream stream(entry.path(), std::ios::binary);
    file.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  std::sort(files.begin(), files.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
  return files;
}

// Loads every file as quelvar-inspect does, each into a new scene and on a new device; returns the paths of
// the textures made.
std::vector<std::string> LoadEveryFile(const std::vector<CorpusFile>& files, bool findTextures) {
  std::vector<std::string> texturePaths;
  for (const CorpusFile& file : files) {
    RecordingDevice device;
    stXFile scene;
    LoadXFromMemory(&device, &scene, (findTextures ? file.path : file.pathWithoutTextures).c_str(),
                    file.bytes, ProgramReadOptions(false));
    for (const RecordedCall& call : device.Calls()) {
      const size_t end = call.arguments.rfind("\" -> texture ");
      if (call.name == "CreateTextureFromFile" && end != std::string::npos) {
        texturePaths.push_back(call.arguments.substr(1, end - 1));
      }
    }
    benchmark::DoNotOptimize(scene.firstMaterial);
  }
  return texturePaths;
}

void BM_CorpusLoad(benchmark::State& state) {
  const std::filesystem::path folder = QUELVAR_CORPUS_DIR;
  if (!std::filesystem::is_directory(folder)) {
    state.SkipWithError(("no corpus folder at " + folder.string()).c_str());
    return;
  }
  const std::vector<CorpusFile> files = ReadCorpus(folder);
  const std::vector<std::string> texturePaths = LoadEveryFile(files, true);

  double withTextures = 0.0;
  double withoutTextures = 0.0;
  double decodingOneThread = 0.0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    LoadEveryFile(files, true);
    const double seconds = SecondsSince(start);
    state.SetIterationTime(seconds);
    withTextures += seconds;

    start = Clock::now();
    LoadEveryFile(files, false);
    withoutTextures += SecondsSince(start);

    start = Clock::now();
    for (const std::string& path : texturePaths) {
      Image image;
      std::string problem;
      LoadImageFile(path, image, problem);
      benchmark::DoNotOptimize(image.rgba.data());
    }
    decodingOneThread += SecondsSince(start);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["textures"] = static_cast<double>(texturePaths.size());
  state.counters["cores"] = std::max(1u, std::thread::hardware_concurrency());
  state.counters["ms_without_textures"] = 1e3 * withoutTextures / runs;
  state.counters["decode_ms_1_thread"] = 1e3 * decodingOneThread / runs;
  // What the textures add to the load, as a share of it.
  state.counters["texture_share"] = 1.0 - withoutTextures / withTextures;
  // The same, were the textures decoded one after another on the loading thread.
  state.counters["share_1_thread"] = decodingOneThread / (withoutTextures + decodingOneThread);
  // The load on one thread over the load as it runs.
  state.counters["speedup"] = (withoutTextures + decodingOneThread) / withTextures;
}

BENCHMARK(BM_CorpusLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelvar::bench
