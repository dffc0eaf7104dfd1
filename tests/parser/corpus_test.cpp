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
      if (diagnostic.line == 0) {
        continue;  // about the file as a whole, such as a texture that is missing
      }
      EXPECT_GE(diagnostic.line, 1) << path << ": " << diagnostic.message;
      EXPECT_LE(diagnostic.line, lines) << path << ": " << diagnostic.message;
      EXPECT_GE(diagnostic.column, 1) << path << ": " << diagnostic.message;
    }
  }
  EXPECT_GT(files, 0);
}

// The outcome of every corpus file, so that any change of behaviour shows: clean, or the first error's line,
// column and the start of its message. The refusals are the format's rules: faces of four corners, characters
// outside the text encoding, key types other than matrix keys, lists shorter than their counts, a name on a
// FrameTransformMatrix, an empty texture file name, counts beyond their ranges.
TEST(Corpus, EveryFileGivesItsKnownResult) {
  if (!HasCorpus()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  const struct {
    const char* file;
    int line;  // 0: loads without an error
    int column;
    const char* fragment;
  } cases[] = {
      {"assimp/BCN_Epileptic.X", 150, 23, "expected '{' after 'FrameTransformMatrix' (the t"},
      {"assimp/Testwuson.X", 134, 37, "byte 0xFC is not allowed in a text .x file (only"},
      {"assimp/anim_test.x", 7709, 21, "expected a texture file name of 1 to 127 charact"},
      {"assimp/dwarf.x", 9262, 20, "expected ',' after duplication index 978 (the li"},
      {"assimp/kwxport_test_cubewithvcolors.x", 159, 23, "expected '{' after 'FrameTransformMatrix' (the t"},
      {"assimp/malformed_skinweights_oob.x", 244, 5, "vertex index 23 of the skin weights is 1000000; "},
      {"assimp/test.x", 0, 0, ""},
      {"assimp/test_cube_text.x", 0, 0, ""},
      {"css552/3x3Mesh.x", 0, 0, ""},
      {"css552/LampBase.x", 36907, 8, "expected a texture file name of 1 to 127 charact"},
      {"css552/boxman.x", 0, 0, ""},
      {"css552/shusui.x", 0, 0, ""},
      {"dx11x/jiji.x", 276, 2, "face 0 has 4 indices; only triangles are support"},
      {"dxsdk/ChessQueen.x", 0, 0, ""},
      {"dxsdk/Cube.x", 77, 48, "character '(' (0x28) is not allowed in a text .x"},
      {"dxsdk/DwarfWithEffectInstance.x", 31267, 7, "index count 5946 is out of range; 'VertexDuplica"},
      {"dxsdk/acropolis_ground.x", 0, 0, ""},
      {"dxsdk/airplane 2.x", 0, 0, ""},
      {"dxsdk/alley_skybox.x", 0, 0, ""},
      {"dxsdk/heli.x", 113, 4, "face 1 has 4 indices; only triangles are support"},
      {"dxsdk/lobby_skybox.x", 191, 23, "expected ',' after texture coordinate 0 (the tem"},
      {"dxsdk/rock.x", 2526, 37, "character '@' (0x40) is not allowed in a text .x"},
      {"dxsdk/room.x", 0, 0, ""},
      {"dxsdk/scene.x", 0, 0, ""},
      {"dxsdk/seafloor.x", 4346, 5, "the material list gives 1 face indexes, but the "},
      {"dxsdk/shapes1.x", 0, 0, ""},
      {"dxsdk/skybox01.x", 96, 37, "character '@' (0x40) is not allowed in a text .x"},
      {"dxsdk/sphere.x", 2445, 4, "face 96 has 4 indices; only triangles are suppor"},
      {"dxsdk/sphereband.x", 0, 0, ""},
      {"dxsdk/tiger.x", 701, 2, "face 250 has 4 indices; only triangles are suppo"},
      {"dxsdk/tiny.x", 0, 0, ""},
      {"dxsdk/tiny_4anim.x", 48615, 4, "key type 0 (rotation keys) is not read; only mat"},
      {"gecchi/AnimatedSkelton2.x", 2670, 4, "key type 1 (scale keys) is not read; only matrix"},
      {"gecchi/AnimatedTriplane.x", 0, 0, ""},
      {"gecchi/AnimationModel.x", 2294, 17, "byte 0x87 is not allowed in a text .x file (only"},
      {"gecchi/Captain.x", 3821, 19, "character '=' (0x3D) is not allowed in a text .x"},
      {"gecchi/CubeAndSphere1_MEMO.x", 173, 15, "byte 0xE3 is not allowed in a text .x file (only"},
      {"gecchi/anibox.x", 33, 3, "face 0 has 4 indices; only triangles are support"},
      {"gecchi/laserchip6.X", 0, 0, ""},
      {"gecchi/space.x", 11577, 2, "face 10 has 4 indices; only triangles are suppor"},
      {"irrlicht/dwarf.x", 9262, 20, "expected ',' after duplication index 978 (the li"},
      {"irrlicht/earth.x", 20513, 4, "key type 0 (rotation keys) is not read; only mat"},
      {"minigame/House_bed.x", 1870, 45, "byte 0x82 is not allowed in a text .x file (only"},
      {"minigame/hyosiki.x", 180, 2, "face 0 has 4 indices; only triangles are support"},
      {"minigame/wasizu.x", 28300, 2, "face 0 has 4 indices; only triangles are support"},
      {"minigame/木_type1.x", 778, 2, "face 16 has 4 indices; only triangles are suppor"},
      {"ne/chassis_2a.x", 104, 10, "expected ',' after vertex index 0 of face 0, fou"},
      {"ne/hero.x", 0, 0, ""},
      {"ne/wall_1.x", 40, 7, "face 0 has 4 indices; only triangles are support"},
      {"rcdeskpilot/P-51_fixed.x", 2855, 2, "face 0 has 4 indices; only triangles are support"},
      {"rcdeskpilot/contender_fixed.x", 690, 2, "face 0 has 4 indices; only triangles are support"},
      {"rcdeskpilot/corn.x", 142, 2, "face 0 has 4 indices; only triangles are support"},
      {"scpcb/294.x", 392, 9, "expected a frame name or '{' after 'Frame', foun"},
      {"scpcb/513.x", 0, 0, ""},
      {"scpcb/Door01.x", 0, 0, ""},
      {"scpcb/DoorColl.x", 58, 5, "face 0 has 4 indices; only triangles are support"},
      {"scpcb/cam.x", 92, 5, "face 0 has 4 indices; only triangles are support"},
      {"scpcb/cup.x", 0, 0, ""},
      {"scpcb/tree2.x", 0, 0, ""},
      {"scpcb/vest.x", 0, 0, ""},
  };
  RecordingDevice device;
  int clean = 0;
  for (const auto& c : cases) {
    const std::string path = CorpusPath(c.file);
    if (!fs::exists(path)) {
      ADD_FAILURE() << "missing corpus file " << c.file;
      continue;
    }
    stXFile scene;
    const LoadReport report = LoadXFile(&device, &scene, path.c_str());
    const Diagnostic* firstError = nullptr;
    for (const Diagnostic& diagnostic : report.diagnostics) {
      if (diagnostic.severity == Severity::Error) {
        firstError = &diagnostic;
        break;
      }
    }
    if (c.line == 0) {
      EXPECT_EQ(nullptr, firstError) << c.file << ": " << firstError->message;
      ++clean;
      continue;
    }
    ASSERT_NE(nullptr, firstError) << c.file;
    EXPECT_EQ(c.line, firstError->line) << c.file;
    EXPECT_EQ(c.column, firstError->column) << c.file;
    EXPECT_EQ(0u, firstError->message.find(c.fragment)) << c.file << ": " << firstError->message;
  }
  EXPECT_EQ(22, clean);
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
