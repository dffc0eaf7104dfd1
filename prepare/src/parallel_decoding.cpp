#include "parallel_decoding.h"

#include <algorithm>
#include <thread>

#include "platform/task_pool.h"

namespace quelvar {

unsigned DecodingThreadCount(size_t fileCount) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max<size_t>(1, std::min(cores, fileCount)));
}

void DecodeImageFilesInOrder(const std::vector<std::string>& paths, unsigned threadCount,
                             const std::function<void(size_t, DecodedImageFile&)>& use) {
  if (paths.empty()) {
    return;
  }
  // Each file's slot is written by the task that decodes it and read here once that task has been waited
  // for. The group is declared after the slots, so that however this call ends, the decodes still running
  // finish before the slots go, and the files not yet taken are not decoded.
  std::vector<DecodedImageFile> files(paths.size());
  const size_t threads = std::max(1u, threadCount);
  TaskGroup decoding(static_cast<int32_t>(std::min(threads, paths.size()) - 1));
  const auto start = [&](size_t index) {
    decoding.Start([&files, &paths, index] {
      DecodedImageFile& file = files[index];
      file.decoded = LoadImageFile(paths[index], file.image, file.problem);
    });
  };
  const size_t window = 2 * threads;
  for (size_t i = 0; i < paths.size() && i < window; ++i) {
    start(i);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    decoding.Wait(i);
    use(i, files[i]);
    DecodedImageFile released = std::move(files[i]);
    if (i + window < paths.size()) {
      start(i + window);
    }
  }
}

}  // namespace quelvar
