// The .x files of the corpus folders, for the tests that run over every real file.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <vector>

namespace quelvar::testing {

// Every regular file ending in .x (any letter case) below each of `folders`, in sorted order; a folder that
// does not exist gives none, so a test over the corpus finds nothing to do where it is absent.
std::vector<std::filesystem::path> XFilesBelow(std::initializer_list<const char*> folders);

}  // namespace quelvar::testing
