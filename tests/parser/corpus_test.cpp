// Real files from other authors' exporters, when the corpus folder is present beside the repository: every
// file loads without a crash, each diagnostic points inside the file, and known files give known results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

bool HasCorpus() {
  return fs::is_directory(QUELVAR_CORPUS_DIR);
}

std::string CorpusPath(const char* relative) {
  return std::string(QUELVAR_CORPUS_DIR) + "/" + relative;
}

int LineCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  int lines = 1;
  for (const char c : bytes.str()) {
    lines += c == '\n' ? 1 : 0;
  }
  return lines;
}

TEST(Corpus, EveryFileLoadsAndEveryDiagnosticPointsInsideIt) {
  if (!HasCorpus()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  RecordingDevice device;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(QUELVAR_CORPUS_DIR)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".x" && extension != ".X")) {
      continue;
    }
    ++files;
    const std::string path = entry.path().string();
    stXFile scene;
    const LoadReport report = LoadXFile(&device, &scene, path.c_str());
    if (path.size() > kMaxPathLength) {
      continue;  // refused for its path alone
    }
    const int lines = LineCount(path);
    for (const Diagnostic& diagnostic : report.diagnostics) {
      EXPECT_GE(diagnostic.line, 1) << path << ": " << diagnostic.message;
      EXPECT_LE(diagnostic.line, lines) << path << ": " << diagnostic.message;
      EXPECT_GE(diagnostic.column, 1) << path << ": " << diagnostic.message;
    }
  }
  EXPECT_GT(files, 0);
}

TEST(Corpus, KnownFilesGiveKnownResults) {
  if (!HasCorpus()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  const struct {
    const char* file;
    int errorLine;  // 0: loads without an error
    const char* fragment;
  } cases[] = {
      {"dxsdk/tiny.x", 0, ""},
      {"irrlicht/dwarf.x", 0, ""},
      {"assimp/test_cube_text.x", 0, ""},
      {"ne/hero.x", 0, ""},
      {"dxsdk/Cube.x", 77, "character '(' (0x28) is not allowed"},
      {"dxsdk/heli.x", 113, "face 1 has 4 indices"},
      {"assimp/Testwuson.X", 134, "byte 0xFC"},
      {"ne/chassis_2a.x", 104, "expected ',' after vertex index 0 of face 0, found ';'"},
      {"scpcb/294.x", 392, "expected a frame name or '{' after 'Frame', found '294'"},
  };
  RecordingDevice device;
  for (const auto& c : cases) {
    const std::string path = CorpusPath(c.file);
    if (!fs::exists(path)) {
      ADD_FAILURE() << "missing corpus file " << c.file;
      continue;
    }
    stXFile scene;
    const LoadReport report = LoadXFile(&device, &scene, path.c_str());
    if (c.errorLine == 0) {
      EXPECT_FALSE(report.HasErrors()) << c.file << ": " << report.diagnostics[0].message;
      continue;
    }
    bool found = false;
    for (const Diagnostic& diagnostic : report.diagnostics) {
      if (diagnostic.severity == Severity::Error) {
        EXPECT_EQ(c.errorLine, diagnostic.line) << c.file;
        EXPECT_NE(std::string::npos, diagnostic.message.find(c.fragment))
            << c.file << ": " << diagnostic.message;
        found = true;
        break;
      }
    }
    EXPECT_TRUE(found) << c.file;
  }
}

TEST(Corpus, TinyHasItsSkinnedMesh) {
  if (!HasCorpus()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  RecordingDevice device;
  stXFile scene;
  const std::string path = CorpusPath("dxsdk/tiny.x");
  LoadXFile(&device, &scene, path.c_str());
  // Find the one mesh anywhere in the tree.
  const stXMesh* mesh = nullptr;
  std::vector<const stXFrame*> pending{&scene.rootFrame};
  while (!pending.empty() && mesh == nullptr) {
    const stXFrame* frame = pending.back();
    pending.pop_back();
    mesh = frame->firstMesh;
    for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
      pending.push_back(child);
    }
  }
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(4432, mesh->numVertices);
  EXPECT_EQ(6841, mesh->numFaces);
}

}  // namespace
}  // namespace quelvar
