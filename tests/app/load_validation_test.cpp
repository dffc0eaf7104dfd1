// The check at the end of a load: every mesh the drawing will not draw is named beforehand, at the line of
// its template, with the reason; and the warning and the drawing agree on every case (a mesh warned about is
// the one the drawing refuses, and no other).
#include <gtest/gtest.h>

#include <string>

#include "render/scene_drawing.h"
#include "scene/drawing_limits.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"
#include "support/x_text.h"

namespace quelvar::testing {
namespace {

constexpr const char* kRed = "Material Red { 1;0;0;1;; 5; 1;1;1;; 0;0;0;; }\n";

// A file of `count` top-level materials M0, M1, ... and a mesh of one triangle whose list names the last.
std::string Bone(const std::string& name) {
  return "Frame " + name + " { FrameTransformMatrix { " + kIdentityValues + ";; } }\n";
}

std::string ManyMaterials(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Material M" + std::to_string(i) + " { 1;1;1;1;; 5; 1;1;1;; 0;0;0;; }\n";
  }
  return text + "Mesh Body { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n  MeshMaterialList { 1; 1; 0;; {M" +
         std::to_string(count - 1) + "} }\n}\n";
}

TEST(LoadValidation, NamesEachMeshTheDrawingWillNotDrawAndAgreesWithIt) {
  struct Case {
    const char* name;
    std::string body;
    int line;           // of the mesh template the warning points at; 0 for a mesh that is drawn
    const char* words;  // in the warning
  };
  const int manyLine = kMaxDrawnMaterialNumber + 4;  // the header and 1001 material lines before the mesh
  const Case cases[] = {
      {"a clean mesh", std::string(kRed) + kOpenTriangle + "MeshMaterialList { 1; 1; 0;; {Red} }\n}\n", 0,
       ""},
      {"1000 materials: the last is drawn", ManyMaterials(kMaxDrawnMaterialNumber + 1), 0, ""},
      {"1001 materials: the last is not", ManyMaterials(kMaxDrawnMaterialNumber + 2), manyLine,
       "mesh 'Body' will not be drawn: face 0 uses material 1000; at most 999 can be drawn"},
      {"texture coordinates for fewer vertices",
       std::string(kOpenTriangle) + "MeshTextureCoords { 2; 0;0;, 1;1;; }\n}\n", 2,
       "the top-level mesh will not be drawn: its texture coordinates are for 2 vertices, but it has 3"},
      {"normals for fewer faces",
       std::string("Frame Hat {\n") + kOpenThreeFaces + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n}\n}\n", 3,
       "the mesh in frame 'Hat' will not be drawn: its normals are for 1 faces, but it has 3"},
      {"a material list without face numbers",
       std::string(kRed) + kOpenThreeFaces + "MeshMaterialList { 1; 0;; {Red} }\n}\n", 3,
       "will not be drawn: its material list gives 0 face material numbers for 3 faces"},
      {"a skin vertex beyond the mesh",
       Bone("Arm") + kOpenTriangle + "SkinWeights { \"Arm\"; 1; 7; 1.0; " +
           "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n}\n",
       3, "the skin weights of bone 'Arm' name vertex 7, but it has 3 vertices"},
  };
  for (const Case& c : cases) {
    const LoadedText loaded = LoadText(c.body);
    ASSERT_FALSE(loaded.report.HasErrors()) << c.name << "\n" << loaded.Listing();
    const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
    const stXFrame* frame = &loaded.scene->rootFrame;
    if (mesh == nullptr) {
      frame = loaded.scene->rootFrame.firstChild;
      while (frame != nullptr && frame->firstMesh == nullptr) {
        frame = frame->next;
      }
      ASSERT_NE(nullptr, frame) << c.name;
      mesh = frame->firstMesh;
    }
    RecordingDevice device;
    const bool drawn = DrawMesh(&device, *loaded.scene, *frame, *mesh, DrawToggles{});
    if (c.line == 0) {
      EXPECT_TRUE(loaded.drawingWarnings.empty()) << c.name << ": " << loaded.drawingWarnings[0].message;
      EXPECT_TRUE(drawn) << c.name;
      continue;
    }
    ASSERT_EQ(1u, loaded.drawingWarnings.size()) << c.name;
    const Diagnostic& warning = loaded.drawingWarnings[0];
    EXPECT_EQ(Severity::Warning, warning.severity) << c.name;
    EXPECT_EQ(c.line, warning.line) << c.name;
    EXPECT_EQ(1, warning.column) << c.name;
    EXPECT_NE(std::string::npos, warning.message.find(c.words)) << c.name << ": " << warning.message;
    EXPECT_FALSE(drawn) << c.name << ": the drawing must refuse what the warning names";
  }
}

TEST(LoadValidation, NamesAnEighthBoneOfAVertex) {
  std::string body;
  std::string skins;
  for (int b = 0; b <= kMaxInfluences; ++b) {
    body += Bone(std::string("B") + std::to_string(b));
    skins += "SkinWeights { \"B" + std::to_string(b) + "\"; 1; 0; 0.1; " + kIdentityValues + ";; }\n";
  }
  const LoadedText loaded = LoadText(body + kOpenTriangle + skins + "}\n");
  ASSERT_EQ(1u, loaded.drawingWarnings.size()) << loaded.Listing();
  EXPECT_NE(std::string::npos, loaded.drawingWarnings[0].message.find(
                                   "vertex 0 is moved by more than 7 bones; at most 7 can be drawn"));
}

TEST(LoadValidation, TellsOfAMissingBoneAndOfMaterialsThatShowNothing) {
  const LoadedText bone = LoadText(std::string(kOpenTriangle) + "SkinWeights { \"Nobody\"; 1; 0; 1.0; " +
                                   kIdentityValues + ";; }\n}\n");
  ASSERT_EQ(1u, bone.drawingWarnings.size()) << bone.Listing();
  EXPECT_EQ(3, bone.drawingWarnings[0].line);
  EXPECT_NE(std::string::npos,
            bone.drawingWarnings[0].message.find("name the bone 'Nobody', which no frame carries"));

  const char* clear =
      "Material Glass { 1;1;1;0;; 5; 1;1;1;; 0;0;0;; }\nMaterial Air { 0;0;0;0;; 5; 1;1;1;; 0;0;0;; }\n";
  const LoadedText glass = LoadText(clear);
  ASSERT_EQ(1u, glass.drawingWarnings.size()) << glass.Listing();
  EXPECT_EQ(2, glass.drawingWarnings[0].line);
  EXPECT_NE(std::string::npos,
            glass.drawingWarnings[0].message.find("every material of the file is fully transparent"));
  // One visible material is enough.
  EXPECT_TRUE(LoadText(std::string(clear) + kRed).drawingWarnings.empty());
}

// Studio makes normals for a mesh whose normals it cannot light with, zero ones too (what the extended
// reading turns a normal that is not finite into); the note says so.
TEST(LoadValidation, NotesTheNormalsStudioMakes) {
  struct Case {
    const char* normals;
    const char* words;  // of the note; empty for none
  };
  const Case cases[] = {
      {"",
       "the top-level mesh has no normals; Studio lighting draws it with normals made from its faces "
       "(edges sharper than 60 degrees stay hard)"},
      {"MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n", ""},
      {"MeshNormals { 2; 0;0;1;, 0;0;0;; 1; 3;0,1,0;; }\n", "has 1 corner normal of length zero;"},
  };
  for (const Case& c : cases) {
    const LoadedText loaded = LoadText(std::string(kOpenTriangle) + c.normals + "}\n");
    ASSERT_FALSE(loaded.report.HasErrors()) << loaded.Listing();
    if (*c.words == '\0') {
      EXPECT_TRUE(loaded.report.studioNotes.empty()) << c.normals;
      continue;
    }
    ASSERT_EQ(1u, loaded.report.studioNotes.size()) << c.normals;
    EXPECT_NE(std::string::npos, loaded.report.studioNotes[0].message.find(c.words))
        << loaded.report.studioNotes[0].message;
  }
}

TEST(LoadValidation, StaysSilentAfterAnError) {
  // The error says the file is not whole; the parts it left are not warned about again.
  const LoadedText loaded =
      LoadText(std::string(kOpenTriangle) + "MeshTextureCoords { 2; 0;0;, 1;1;; }\n}\nFrame {");
  EXPECT_TRUE(loaded.report.HasErrors());
  EXPECT_TRUE(loaded.drawingWarnings.empty());
}

}  // namespace
}  // namespace quelvar::testing
