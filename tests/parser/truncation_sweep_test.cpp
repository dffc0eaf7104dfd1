// Every prefix of the project's own .x files, and of a few small third-party ones, loads from a buffer of
// exactly its size, so that the address sanitizer sees any read past the end of the bytes. Every diagnostic
// points inside the prefix, and a prefix that ends inside a template's body, at any depth, gives an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"
#include "support/positions.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The depth of template braces after each prefix of `bytes`: entry k is the number of braces open after the
// first k bytes, comments and quoted strings left out.
std::vector<int> BraceDepths(const std::string& bytes) {
  std::vector<int> depths(bytes.size() + 1, 0);
  int depth = 0;
  bool inComment = false;
  bool inString = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inComment) {
      inComment = c != '\n' && c != '\r';
    } else if (inString) {
      inString = c != '"';
    } else if (c == '"') {
      inString = true;
    } else if (c == '/' && i + 1 < bytes.size() && bytes[i + 1] == '/') {
      inComment = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    }
    depths[i + 1] = depth;
  }
  return depths;
}

// Loads every prefix of `bytes`. A prefix that ends inside a template's body must give an error.
void SweepPrefixes(const std::string& name, const std::string& bytes) {
  const std::vector<int> depths = BraceDepths(bytes);
  RecordingDevice device;
  for (size_t length = 0; length <= bytes.size(); ++length) {
    auto buffer = std::make_unique<char[]>(length);  // exactly the prefix: no NUL after it
    std::memcpy(buffer.get(), bytes.data(), length);
    const std::string_view prefix(buffer.get(), length);
    stXFile scene;
    const LoadReport report = LoadXFromMemory(&device, &scene, "/models/prefix.x", prefix);
    const std::string outside = testing::DiagnosticOutside(prefix, report);
    if (!outside.empty()) {
      ADD_FAILURE() << name << " cut after " << length << " bytes: " << outside;
      return;
    }
    if (depths[length] > 0 && !report.HasErrors()) {
      ADD_FAILURE() << name << " cut after " << length << " bytes, inside " << depths[length]
                    << " braces, loads without an error";
      return;
    }
  }
}

std::vector<fs::path> XFilesIn(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".x") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(TruncationSweep, EveryPrefixOfTheFixturesAndSamples) {
  int files = 0;
  for (const char* folder : {QUELVAR_FIXTURES_DIR, QUELVAR_SAMPLES_DIR}) {
    for (const fs::path& path : XFilesIn(folder)) {
      const std::string name = path.filename().string();
      const std::string bytes = ReadBytes(path);
      SweepPrefixes(name, bytes);
      // Whole, each file loads without an error, but for the fixtures made to fail.
      if (name.rfind("broken_", 0) != 0) {
        RecordingDevice device;
        stXFile scene;
        EXPECT_FALSE(LoadXFromMemory(&device, &scene, "/models/whole.x", bytes).HasErrors()) << name;
      }
      ++files;
    }
  }
  EXPECT_GE(files, 5);
}

TEST(TruncationSweep, EveryPrefixOfSmallCorpusFiles) {
  if (!fs::is_directory(QUELVAR_CORPUS_DIR)) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  // Small files that load cleanly whole, between them frames, meshes with normals, texture coordinates and
  // material lists, and templates that are skipped; and one whose skin weights are refused.
  for (const char* relative : {"ne/hero.x", "css552/3x3Mesh.x", "dxsdk/alley_skybox.x", "gecchi/laserchip6.X",
                               "assimp/test_cube_text.x", "assimp/malformed_skinweights_oob.x"}) {
    const fs::path path = fs::path(QUELVAR_CORPUS_DIR) / relative;
    if (!fs::exists(path)) {
      ADD_FAILURE() << "missing corpus file " << relative;
      continue;
    }
    SweepPrefixes(relative, ReadBytes(path));
  }
}

}  // namespace
}  // namespace quelvar
