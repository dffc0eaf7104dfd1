// What any .x file may cost: loads one after another leave no memory behind, a big file takes a small
// multiple of its size at its peak, and nesting, long chains and counts at their limits end in a clean load
// or an error that says where and why, never a crash, a stack overflow or a hang. The biggest cases are sized
// down under the sanitizers, whose memory and time overheads would measure the sanitizers rather than the
// loader.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/frame_driver.h"
#include "app/scripted_shell.h"
#include "parser/loader.h"
#include "platform/direct3d.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "scene/stx_animation.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"
#include "support/positions.h"

#if defined(QUELVAR_TEST_ADDRESS_SANITIZER)
// The sanitizer's count of live heap bytes; its header does not come with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quelvar {
namespace {

namespace fs = std::filesystem;
using testing::LoadText;
using testing::UnderSanitizers;

// Bytes the program holds on the heap now.
size_t LiveHeapBytes() {
#if defined(QUELVAR_TEST_ADDRESS_SANITIZER)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The viewer's state with a recording device, and one frame of it with every drawing toggle on.
struct Viewer {
  Viewer() {
    SetupDevice(app, [](uint32_t) { return std::make_unique<RecordingDirect3D>(); });
  }
  RecordingDevice& Device() { return static_cast<RecordingDevice&>(*app.device); }
  void Frame() {
    app.wireframe = app.skipAnimationKeys = true;
    app.showNormals = app.showBones = app.translucent = true;
    RenderFrame(app, shell);
    Device().ClearCalls();
  }
  AppState app;
  ScriptedShell shell;
};

class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/quelvar-resources-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TemporaryFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Resources, AThousandLoadsOfASampleLeaveNoMemoryBehind) {
  // The sample and its texture are copied to a short path, since paths of 128 characters or more are refused.
  TemporaryFolder folder;
  fs::copy_file(fs::path(QUELVAR_SAMPLES_DIR) / "column.x", folder.Path() / "column.x");
  fs::copy_file(fs::path(QUELVAR_SAMPLES_DIR) / "checker.bmp", folder.Path() / "checker.bmp");
  const std::string path = (folder.Path() / "column.x").string();
  Viewer viewer;
  auto openAndDraw = [&] {
    const LoadReport report = OpenModel(viewer.app, path.c_str());
    ASSERT_FALSE(report.HasErrors());
    viewer.Frame();
  };
  for (int warmUp = 0; warmUp < 20; ++warmUp) {
    openAndDraw();
  }
  const size_t before = LiveHeapBytes();
  for (int load = 0; load < 1000; ++load) {
    openAndDraw();
  }
  const size_t after = LiveHeapBytes();
  // A leak of one record a load would show as hundreds of KB; a thousand loads may leave nothing behind.
  EXPECT_LT(after, before + 16 * 1024) << "before " << before << " bytes, after " << after;
  std::printf("[ figures  ] live heap before the 1000 loads %zu bytes, after %zu bytes\n", before, after);
}

// Writes a model of frames, each with a mesh of vertices, faces, normals, texture coordinates and a material
// list, until the file holds at least `bytes`; returns the number of meshes.
int WriteBigModel(const fs::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << "xof 0303txt 0032\n";
  for (const char* name : {"Red", "Green"}) {
    out << "Material " << name << " { 1.0;0.5;0.25;1.0;; 8.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; }\n";
  }
  constexpr int kRows = 100;  // a grid of kRows x kRows vertices, two triangles per cell
  constexpr int kVertices = kRows * kRows;
  constexpr int kFaces = 2 * (kRows - 1) * (kRows - 1);
  std::string text;
  auto number = [&](double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6).ptr;
    text.append(digits, end);
  };
  int meshes = 0;
  size_t written = 0;
  while (written < bytes) {
    text = "Frame Part" + std::to_string(meshes) + " {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0," +
           std::to_string(meshes) + ",0,0,1;; }\n Mesh {\n  " + std::to_string(kVertices) + ";\n";
    for (int v = 0; v < kVertices; ++v) {
      number(v % kRows * 0.731);
      text += ';';
      number(v / kRows * -1.377);
      text += ';';
      number(meshes * 0.013);
      text += v + 1 < kVertices ? ";,\n" : ";;\n";
    }
    std::string faces;
    for (int row = 0; row + 1 < kRows; ++row) {
      for (int column = 0; column + 1 < kRows; ++column) {
        const int corner = row * kRows + column;
        const bool last = row + 2 == kRows && column + 2 == kRows;
        faces += "3;" + std::to_string(corner) + "," + std::to_string(corner + 1) + "," +
                 std::to_string(corner + kRows) + ";,\n3;" + std::to_string(corner + 1) + "," +
                 std::to_string(corner + kRows + 1) + "," + std::to_string(corner + kRows) +
                 (last ? ";;\n" : ";,\n");
      }
    }
    text += "  " + std::to_string(kFaces) + ";\n" + faces;
    text += "  MeshNormals {\n   " + std::to_string(kVertices) + ";\n";
    for (int v = 0; v < kVertices; ++v) {
      text += v + 1 < kVertices ? "0.000000;0.000000;-1.000000;,\n" : "0.000000;0.000000;-1.000000;;\n";
    }
    text += "   " + std::to_string(kFaces) + ";\n" + faces + "  }\n";
    text += "  MeshTextureCoords {\n   " + std::to_string(kVertices) + ";\n";
    for (int v = 0; v < kVertices; ++v) {
      number(v % kRows / 99.0);
      text += ';';
      number(v / kRows / 99.0);
      text += v + 1 < kVertices ? ";,\n" : ";;\n";
    }
    text += "  }\n  MeshMaterialList {\n   2;\n   " + std::to_string(kFaces) + ";\n";
    for (int f = 0; f < kFaces; ++f) {
      text += f % 7 == 0 ? "1" : "0";
      text += f + 1 < kFaces ? ",\n" : ";\n";
    }
    text += "   {Red}\n   {Green}\n  }\n }\n}\n";
    out << text;
    written += text.size();
    ++meshes;
  }
  return meshes;
}

// Peak memory, in KB, of a child process that loads the file.
struct ChildLoad {
  long baselineKb = 0;
  long peakKb = 0;
  int meshes = 0;
  bool hadErrors = true;
};

ChildLoad LoadInChild(const fs::path& path) {
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    ChildLoad result;
    long pages = 0;
    long residentPages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2) {
        residentPages = 0;
      }
      std::fclose(statm);
    }
    result.baselineKb = residentPages * (sysconf(_SC_PAGESIZE) / 1024);
    {
      RecordingDevice device;
      stXFile scene;
      result.hadErrors = LoadXFile(&device, &scene, path.c_str()).HasErrors();
      for (const stXFrame* frame = scene.rootFrame.firstChild; frame != nullptr; frame = frame->next) {
        result.meshes += frame->firstMesh != nullptr ? 1 : 0;
      }
      struct rusage usage {};
      getrusage(RUSAGE_SELF, &usage);
      result.peakKb = usage.ru_maxrss;
    }
    const ssize_t sent = write(channel[1], &result, sizeof result);
    _exit(sent == sizeof result ? 0 : 1);
  }
  close(channel[1]);
  ChildLoad result;
  const ssize_t received = read(channel[0], &result, sizeof result);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(static_cast<ssize_t>(sizeof result), received);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return result;
}

TEST(Resources, ABigFileTakesASmallMultipleOfItsSizeAtItsPeak) {
  TemporaryFolder folder;
  const fs::path path = folder.Path() / "big.x";
  const size_t target = (UnderSanitizers() ? 10 : 100) * size_t{1000000};
  const int meshes = WriteBigModel(path, target);
  const auto size = static_cast<long>(fs::file_size(path));
  const ChildLoad load = LoadInChild(path);
  EXPECT_FALSE(load.hadErrors);
  EXPECT_EQ(meshes, load.meshes);
  if (UnderSanitizers()) {
    return;  // the sanitizers' shadow memory and quarantine would dominate the figure
  }
  // The text is held whole while it is read, and the scene comes to less than the text.
  const long grownKb = load.peakKb - load.baselineKb;
  EXPECT_LT(grownKb, 3 * (size / 1024)) << "file " << size / 1024 << " KB, peak grew by " << grownKb << " KB";
  std::printf("[ figures  ] %ld KB file: peak memory grew by %ld KB (%.2f times the file)\n", size / 1024,
              grownKb, static_cast<double>(grownKb) / static_cast<double>(size / 1024));
}

struct LimitCase {
  const char* name;
  std::string input;  // after the header line, so line 2 is its first line
  int line;           // of the first error; 0 for a load without one
  int column;
  const char* fragment;
};

void ExpectOutcome(const LimitCase& c) {
  auto loaded = LoadText(c.input);
  const std::string text = std::string(testing::kHeader) + c.input;
  EXPECT_EQ("", testing::DiagnosticOutside(text, loaded.report)) << c.name;
  const Diagnostic error = loaded.FirstError();
  EXPECT_EQ(c.line, error.line) << c.name << "\n" << error.message;
  EXPECT_EQ(c.column, error.column) << c.name << "\n" << error.message;
  EXPECT_NE(std::string::npos, error.message.find(c.fragment)) << c.name << ": " << error.message;
  // Whatever was kept, posing and drawing it stays inside its arrays.
  Viewer viewer;
  viewer.app.scene = std::move(loaded.scene);
  UpdatePose(viewer.app.scene.get(), false);
  viewer.Frame();
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<size_t>(times));
  for (int k = 0; k < times; ++k) {
    text += piece;
  }
  return text;
}

constexpr const char* kColor = "{1;1;1;1;;0;0;0;0;;0;0;0;;";

TEST(Resources, NestingFarPastTheLimitEndsWithAnError) {
  // 512 levels are read; the 513th template is refused at its keyword, and the 512 frames read stay drawable.
  const LimitCase cases[] = {
      {"frames", Repeat("Frame{", 100000), 2, 3073, "templates are nested more than 512 levels deep"},
      {"frames at the limit", Repeat("Frame{", 511) + "Mesh{0;;0;;}" + Repeat("}", 511), 0, 0, ""},
      {"animation sets", Repeat("AnimationSet{", 100000), 2, 6657, "nested more than 512 levels deep"},
      {"effect instances", std::string("Material") + kColor + Repeat("EffectInstance{\"e\";", 100000), 2,
       9744, "nested more than 512 levels deep"},
      {"materials in meshes in materials",
       Repeat(std::string("Material") + kColor + "Mesh{0;;0;;MeshMaterialList{1;0;;", 50000), 2, 17131,
       "nested more than 512 levels deep"},
      {"braces of a skipped template", "Unknown{" + Repeat("{", 1000000) + Repeat("}", 1000001), 0, 0, ""},
      {"braces of a skipped template never closed", "Unknown{" + Repeat("{", 1000000), 2, 1000009,
       "the file ends inside the skipped template 'Unknown' of line 2; expected '}'"},
      {"stray braces", Repeat("{", 1000000), 2, 1, "expected a template keyword, found '{'"},
      {"stray braces after a template", "Header{1;0;1;}" + Repeat("{", 1000000), 2, 1000015,
       "the file ends inside the stretch skipped from line 2, column 15; expected '}'"},
      {"closing braces", Repeat("}", 1000000), 0, 0, ""},
  };
  for (const LimitCase& c : cases) {
    ExpectOutcome(c);
  }
}

TEST(Resources, CountsAtTheirLimitsWithTheDataMissing) {
  const std::string triangle = "Mesh{3;0;0;0;,0;0;0;,0;0;0;;1;3;0,1,2;;";
  const LimitCase cases[] = {
      {"vertices", "Mesh{99999;", 2, 12, "expected a number for the x coordinate of vertex 0, found the end"},
      {"faces", "Mesh{0;;99999;", 2, 15, "expected the index count of face 0 (a number), found the end"},
      {"normals", triangle + "MeshNormals{99999;", 2, 58, "for the x component of normal 0, found the end"},
      {"face normals", triangle + "MeshNormals{1;0;0;1;;99999;", 2, 67,
       "the index count of face normal entry 0 (a number), found the end"},
      {"texture coordinates", "Mesh{0;;0;;MeshTextureCoords{99999;", 2, 36,
       "for u of texture coordinate 0, found the end"},
      {"material list", "Mesh{0;;0;;MeshMaterialList{999;99999;", 2, 39,
       "for the material number of face 0, found the end"},
      {"skin weights", "Mesh{0;;0;;SkinWeights{\"b\";99999;", 2, 34, "found the end of the file"},
      {"duplication indices", "Mesh{0;;0;;VertexDuplicationIndices{4999;0;", 2, 44,
       "for duplication index 0, found the end"},
      {"matrix keys", "AnimationSet{Animation{AnimationKey{4;9999;", 2, 44,
       "expected the time of key 0 (a number), found the end"},
      {"effect floats", std::string("Material") + kColor + "EffectParamFloats{\"a\";99;", 2, 60,
       "found the end of the file"},
      {"patch indices", "Patch{999;", 2, 11, "found the end of the file"},
      {"patch mesh vertices", "PatchMesh{999;", 2, 15,
       "for the x coordinate of patch mesh vertex 0, found the end"},
      {"past the limits", "Mesh{4294967299;", 2, 6,
       "vertex count 4294967299 (read as 2147483647) is out of range"},
  };
  for (const LimitCase& c : cases) {
    ExpectOutcome(c);
  }
}

TEST(Resources, AMillionSiblingFramesAndAMillionAnimationSets) {
  const int count = UnderSanitizers() ? 100000 : 1000000;
  {
    auto loaded = LoadText(Repeat("Frame{Mesh{0;;0;;}}", count));
    ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
    int frames = 0;
    for (const stXFrame* frame = loaded.scene->rootFrame.firstChild; frame != nullptr; frame = frame->next) {
      ++frames;
    }
    EXPECT_EQ(count, frames);
    Viewer viewer;
    viewer.app.scene = std::move(loaded.scene);
    UpdatePose(viewer.app.scene.get(), false);
    viewer.Frame();
  }  // the chain is deleted here, frame by frame, without recursion
  {
    auto loaded = LoadText(Repeat("AnimationSet{}", count));
    ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
    int sets = 0;
    for (const stXAnimSet* set = loaded.scene->firstAnimSet; set != nullptr; set = set->next) {
      ++sets;
    }
    EXPECT_EQ(count, sets);
  }
}

}  // namespace
}  // namespace quelvar
