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
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

// A missing path makes is_directory return false rather than throw, so a checkout without the
// corpus reaches the skip in each test. A plain file at that path also counts as no corpus.
bool HasCorpus() {
  return fs::is_directory(QUELVAR_CORPUS_DIR);
}

// Only joins the two parts and does not look at the disk, so each test has to notice a missing
// file itself. The tables spell names with their exact case, such as "assimp/Testwuson.X", which a
// case-sensitive file system needs.
std::string CorpusPath(const char* relative) {
  return std::string(QUELVAR_CORPUS_DIR) + "/" + relative;
}

// Gives the highest line number a diagnostic may carry: the newlines plus one. "a\nb\n" gives 3,
// because the position just after the last newline already lies on a third, empty line. An empty
// file, or one that cannot be opened, gives 1.
int LineCount(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk. A CR LF pair counts once, through its LF, and
  // a CR alone does not start a line here.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  int lines = 1;
  for (const char c : bytes.str()) {
    lines += c == '\n' ? 1 : 0;
  }
  return lines;
}

// Asks nothing about whether a file is accepted: a load that reports errors passes as long as it
// returns and its positions lie within the file. The expected outcomes are the business of the
// table tests below, so a new file can be dropped into the folder without touching this test.
TEST(Corpus, EveryFileLoadsAndEveryDiagnosticPointsInsideIt) {
  if (!HasCorpus()) {
    // GTEST_SKIP returns from the test and marks it as skipped, not failed. It has to come before
    // the directory iterator below, whose constructor throws when the folder does not exist.
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  // One device serves every load. It is declared outside the loop, so it outlives each scene,
  // whose destructor runs at the end of its own turn.
  RecordingDevice device;
  int files = 0;
  // The iterator descends into subfolders in an unspecified order, so nothing below may depend on
  // which file comes first.
  for (const auto& entry : fs::recursive_directory_iterator(QUELVAR_CORPUS_DIR)) {
    const std::string extension = entry.path().extension().string();
    // The extension includes its dot and is compared with case, hence the two spellings. The
    // regular-file test keeps out a folder whose name happens to end in ".x".
    if (!entry.is_regular_file() || (extension != ".x" && extension != ".X")) {
      continue;
    }
    ++files;
    const std::string path = entry.path().string();
    stXFile scene;
    const LoadReport report = LoadXFile(&device, &scene, path.c_str());
    // Placed after the load on purpose: an overlong path still goes through LoadXFile, and the
    // file is still counted. Only the position checks are passed over.
    if (path.size() > kMaxPathLength) {
      continue;  // refused for its path alone
    }
    const int lines = LineCount(path);
    for (const Diagnostic& diagnostic : report.diagnostics) {
      if (diagnostic.line == 0) {
        continue;  // about the file as a whole, such as a texture that is missing
      }
      // Zero was skipped above, so this lower bound catches negative lines. The upper bound comes
      // from LineCount; the column has a lower bound only.
      EXPECT_GE(diagnostic.line, 1) << path << ": " << diagnostic.message;
      EXPECT_LE(diagnostic.line, lines) << path << ": " << diagnostic.message;
      EXPECT_GE(diagnostic.column, 1) << path << ": " << diagnostic.message;
    }
  }
  // Without this, a corpus folder that exists but holds no .x file would pass with nothing
  // checked.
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
      // A missing file is a failure here, not a skip, since the folder itself is present. The
      // failure is not fatal, so one run names every missing file.
      ADD_FAILURE() << "missing corpus file " << c.file;
      continue;
    }
    stXFile scene;
    const LoadReport report = LoadXFile(&device, &scene, path.c_str());
    // Points into report.diagnostics, so it is valid only while this turn's report lives. "First"
    // means first in the order of the list, not the lowest line, and diagnostics of other
    // severities before it are passed over.
    const Diagnostic* firstError = nullptr;
    for (const Diagnostic& diagnostic : report.diagnostics) {
      if (diagnostic.severity == Severity::Error) {
        firstError = &diagnostic;
        break;
      }
    }
    if (c.line == 0) {
      // The streamed text is evaluated only when the expectation fails, which means firstError is
      // not null, so the dereference never meets a null pointer.
      EXPECT_EQ(nullptr, firstError) << c.file << ": " << firstError->message;
      ++clean;
      continue;
    }
    // Fatal, because the lines below dereference firstError. A file that unexpectedly loads
    // without an error therefore ends the test, and the rows after it are not tried.
    ASSERT_NE(nullptr, firstError) << c.file;
    EXPECT_EQ(c.line, firstError->line) << c.file;
    EXPECT_EQ(c.column, firstError->column) << c.file;
    // find returns 0 only when the message starts with the fragment; a match further in, or none
    // at all, fails. The wording after the fragment can change without breaking the row.
    EXPECT_EQ(0u, firstError->message.find(c.fragment)) << c.file << ": " << firstError->message;
  }
  EXPECT_EQ(22, clean);
}

// The extended reading of every corpus file: its meshes, triangles (the faces after polygons are split, which
// agree with what another importer counts after its own triangulation) and animated frames (frames driven by
// a key of the first animation set), or its first error.
TEST(Corpus, ExtendedReadingGivesItsKnownResult) {
  if (!HasCorpus()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  // The three counts are checked for every row, also for one with an error.
  // "gecchi/CubeAndSphere1_MEMO.x" stops at its vertex count, yet 1 mesh with 0 triangles is
  // expected in the tree.
  const struct {
    const char* file;
    int meshes;
    int triangles;
    int animatedFrames;
    int line;  // 0: loads without an error
    int column;
    const char* fragment;
  } cases[] = {
      {"assimp/BCN_Epileptic.X", 3, 5126, 57, 0, 0, ""},
      {"assimp/Testwuson.X", 1, 3732, 39, 0, 0, ""},
      {"assimp/anim_test.x", 1, 840, 4, 0, 0, ""},
      {"assimp/dwarf.x", 1, 1896, 45, 0, 0, ""},
      {"assimp/kwxport_test_cubewithvcolors.x", 1, 12, 0, 0, 0, ""},
      {"assimp/malformed_skinweights_oob.x", 1, 12, 0, 0, 0, ""},
      {"assimp/test.x", 1, 12, 0, 0, 0, ""},
      {"assimp/test_cube_text.x", 1, 12, 0, 0, 0, ""},
      {"css552/3x3Mesh.x", 1, 8, 0, 0, 0, ""},
      {"css552/LampBase.x", 1, 3742, 0, 0, 0, ""},
      {"css552/boxman.x", 1, 388, 31, 0, 0, ""},
      {"css552/shusui.x", 8, 678, 0, 0, 0, ""},
      {"dx11x/jiji.x", 1, 236, 0, 0, 0, ""},
      {"dxsdk/ChessQueen.x", 1, 31997, 0, 0, 0, ""},
      {"dxsdk/Cube.x", 1, 12, 0, 0, 0, ""},
      {"dxsdk/DwarfWithEffectInstance.x", 6, 5270, 0, 0, 0, ""},
      {"dxsdk/acropolis_ground.x", 1, 16, 0, 0, 0, ""},
      {"dxsdk/airplane 2.x", 8, 596, 0, 0, 0, ""},
      {"dxsdk/alley_skybox.x", 1, 12, 0, 0, 0, ""},
      {"dxsdk/heli.x", 9, 793, 0, 0, 0, ""},
      {"dxsdk/lobby_skybox.x", 6, 12, 0, 0, 0, ""},
      {"dxsdk/rock.x", 1, 445, 0, 0, 0, ""},
      {"dxsdk/room.x", 1, 24, 0, 0, 0, ""},
      {"dxsdk/scene.x", 0, 0, 0, 0, 0, ""},
      {"dxsdk/seafloor.x", 1, 2830, 0, 0, 0, ""},
      {"dxsdk/shapes1.x", 1, 4136, 0, 0, 0, ""},
      {"dxsdk/skybox01.x", 1, 12, 0, 0, 0, ""},
      {"dxsdk/sphere.x", 1, 4512, 1, 0, 0, ""},
      {"dxsdk/sphereband.x", 1, 4512, 0, 0, 0, ""},
      {"dxsdk/tiger.x", 1, 602, 0, 0, 0, ""},
      {"dxsdk/tiny.x", 1, 6841, 47, 0, 0, ""},
      {"dxsdk/tiny_4anim.x", 2, 6849, 46, 0, 0, ""},
      {"gecchi/AnimatedSkelton2.x", 23, 384, 1, 0, 0, ""},
      {"gecchi/AnimatedTriplane.x", 7, 436, 1, 0, 0, ""},
      {"gecchi/AnimationModel.x", 2, 812, 1, 0, 0, ""},
      {"gecchi/Captain.x", 1, 312, 25, 0, 0, ""},
      {"gecchi/CubeAndSphere1_MEMO.x", 1, 0, 0, 182, 29, "expected the vertex count (a number), found 'CUB"},
      {"gecchi/anibox.x", 1, 12, 1, 0, 0, ""},
      {"gecchi/laserchip6.X", 1, 12, 0, 0, 0, ""},
      {"gecchi/space.x", 1, 12252, 0, 0, 0, ""},
      {"irrlicht/dwarf.x", 1, 1896, 45, 0, 0, ""},
      {"irrlicht/earth.x", 1, 4512, 1, 0, 0, ""},
      {"minigame/House_bed.x", 1, 824, 0, 0, 0, ""},
      {"minigame/hyosiki.x", 1, 36, 0, 0, 0, ""},
      {"minigame/wasizu.x", 1, 40643, 0, 0, 0, ""},
      {"minigame/木_type1.x", 1, 932, 0, 0, 0, ""},
      {"ne/chassis_2a.x", 11, 568, 11, 0, 0, ""},
      {"ne/hero.x", 0, 0, 0, 0, 0, ""},
      {"ne/wall_1.x", 1, 10, 0, 0, 0, ""},
      {"rcdeskpilot/P-51_fixed.x", 1, 3312, 0, 0, 0, ""},
      {"rcdeskpilot/contender_fixed.x", 1, 766, 0, 0, 0, ""},
      {"rcdeskpilot/corn.x", 1, 2, 0, 0, 0, ""},
      {"scpcb/294.x", 87, 1840, 1, 0, 0, ""},
      {"scpcb/513.x", 1, 544, 0, 0, 0, ""},
      {"scpcb/Door01.x", 1, 529, 0, 0, 0, ""},
      {"scpcb/DoorColl.x", 3, 36, 0, 0, 0, ""},
      {"scpcb/cam.x", 15, 348, 0, 0, 0, ""},
      {"scpcb/cup.x", 1, 248, 1, 0, 0, ""},
      {"scpcb/tree2.x", 1, 240, 0, 0, 0, ""},
      {"scpcb/vest.x", 1, 200, 0, 0, 0, ""},
  };
  RecordingDevice device;
  int clean = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    stXFile scene;
    const LoadReport report =
        LoadXFile(&device, &scene, CorpusPath(c.file).c_str(), ReadOptions{.extended = true});
    // Stands in for the existence check of the test above, but is fatal: the first file that
    // cannot be opened ends the test.
    ASSERT_TRUE(report.fileOpened);
    const Diagnostic* firstError = nullptr;
    for (const Diagnostic& diagnostic : report.diagnostics) {
      if (diagnostic.severity == Severity::Error) {
        firstError = &diagnostic;
        break;
      }
    }
    int meshes = 0;
    int triangles = 0;
    int animatedFrames = 0;
    // Null for a scene without animation; the loop over animations below tests for that. Later
    // sets are not looked at.
    const stXAnimSet* set = scene.firstAnimSet;
    // A stack of frames still to visit replaces recursion. Each frame is pushed once, by its
    // parent, and the last child is visited first, which does not matter for sums.
    std::vector<const stXFrame*> pending{&scene.rootFrame};
    while (!pending.empty()) {
      const stXFrame* frame = pending.back();
      pending.pop_back();
      for (const stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
        ++meshes;
        // Worked example: "rcdeskpilot/corn.x" is refused in the table above because its face 0
        // has 4 indices; here it gives 2 triangles, which is what one face of four corners splits
        // into.
        triangles += mesh->numFaces;
      }
      bool animated = false;
      for (const stXAnimation* a = set != nullptr ? set->firstAnimation : nullptr; a != nullptr;
           a = a->next) {
        // Once true, the flag stays true, so a frame named by several animations counts once. The
        // tests run left to right, so keyCount is read only when there is a key, and an animation
        // with no keys does not count. Building a std::string makes this a comparison of
        // characters, not of addresses.
        animated = animated ||
                   (a->key != nullptr && a->key->keyCount > 0 && std::string(a->frameName) == frame->name);
      }
      animatedFrames += animated ? 1 : 0;
      for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
        pending.push_back(child);
      }
    }
    EXPECT_EQ(c.meshes, meshes);
    EXPECT_EQ(c.triangles, triangles);
    EXPECT_EQ(c.animatedFrames, animatedFrames);
    if (c.line == 0) {
      EXPECT_EQ(nullptr, firstError) << firstError->message;
      // Counts only files that really loaded without an error, so an unexpected error shows here
      // as well as in the line above.
      clean += firstError == nullptr ? 1 : 0;
      continue;
    }
    ASSERT_NE(nullptr, firstError);
    EXPECT_EQ(c.line, firstError->line);
    EXPECT_EQ(c.column, firstError->column);
    EXPECT_EQ(0u, firstError->message.find(c.fragment)) << firstError->message;
  }
  // The table has 60 rows, and one of them expects an error.
  EXPECT_EQ(59, clean);
}

// The files that give vertex colours, in MeshVertexColors, have them in the extended reading, for every
// vertex, with the first vertex's colour as the file writes it.
TEST(Corpus, TheExtendedReadingKeepsTheVertexColours) {
  if (!HasCorpus()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  // Every row expects exactly one mesh with colours, so the mesh whose first colour is compared
  // does not depend on the order of the walk.
  const struct {
    const char* file;
    int coloured;  // meshes with vertex colours
    ColorValue first;
  } cases[] = {
      {"assimp/kwxport_test_cubewithvcolors.x", 1, {1, 0, 0, 1}},
      {"dxsdk/acropolis_ground.x", 1, {0, 0, 0, 0}},
      {"dxsdk/Cube.x", 1, {0.024f, 0.098f, 0.024f, 1}},
      {"css552/3x3Mesh.x", 1, {0, 0, 0, 0}},
      {"dx11x/jiji.x", 1, {1, 1, 1, 1}},
  };
  RecordingDevice device;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    stXFile scene;
    const LoadReport report =
        LoadXFile(&device, &scene, CorpusPath(c.file).c_str(), ReadOptions{.extended = true});
    EXPECT_FALSE(report.HasErrors());
    int coloured = 0;
    const stXMesh* first = nullptr;
    std::vector<const stXFrame*> pending{&scene.rootFrame};
    while (!pending.empty()) {
      const stXFrame* frame = pending.back();
      pending.pop_back();
      for (const stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
        coloured += mesh->vertexColors != nullptr ? 1 : 0;
        // Keeps the first coloured mesh found and ignores later ones; they still raise the count
        // above.
        first = first == nullptr && mesh->vertexColors != nullptr ? mesh : first;
      }
      for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
        pending.push_back(child);
      }
    }
    EXPECT_EQ(c.coloured, coloured);
    // Fatal, because the comparisons below read through this pointer.
    ASSERT_NE(nullptr, first);
    // Exact equality of floats: 0.024f matches only if reading the decimal in the file rounds to
    // the same float as the literal does.
    EXPECT_EQ(c.first.r, first->vertexColors[0].r);
    EXPECT_EQ(c.first.g, first->vertexColors[0].g);
    EXPECT_EQ(c.first.b, first->vertexColors[0].b);
    EXPECT_EQ(c.first.a, first->vertexColors[0].a);
    // A second scene for the same file, read with the default options. The report is dropped on
    // purpose: "dx11x/jiji.x" and "dxsdk/Cube.x", for instance, are refused in that reading, and
    // the walk checks whatever meshes the load left in the tree.
    stXFile exact;
    LoadXFile(&device, &exact, CorpusPath(c.file).c_str());
    std::vector<const stXFrame*> frames{&exact.rootFrame};
    while (!frames.empty()) {
      const stXFrame* frame = frames.back();
      frames.pop_back();
      for (const stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
        EXPECT_EQ(nullptr, mesh->vertexColors) << "the exact reading skips MeshVertexColors";
      }
      for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
        frames.push_back(child);
      }
    }
  }
}

// The load's report is not examined; a load that leaves no mesh in the tree is caught by the
// assertion after the search.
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
  // Stops at the first frame that has a mesh. A frame without one leaves the pointer null, and the
  // search goes on with its children.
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
  // The same number as the triangles of "dxsdk/tiny.x" in the extended table: its faces are all
  // triangles already, so the extended reading has nothing to split.
  EXPECT_EQ(6841, mesh->numFaces);
}

}  // namespace
}  // namespace quelvar
