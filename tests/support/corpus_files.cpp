/*
 * Walks each folder recursively and sorts the combined list once at the end, so the order in which
 * the file system lists entries does not matter.
 */
#include "support/corpus_files.h"

#include <algorithm>
#include <string>

namespace quelvar::testing {

std::vector<std::filesystem::path> XFilesBelow(std::initializer_list<const char*> folders) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const char* folder : folders) {
    if (folder == nullptr || !fs::is_directory(folder)) {
      continue;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string extension = entry.path().extension().string();
      // Lower-casing makes "A.X" match ".x"; the unsigned char parameter keeps tolower defined for
      // bytes above 127.
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (entry.is_regular_file() && extension == ".x") {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace quelvar::testing
