// References to materials by name inside material lists: the first material of the file's list that carries
// the name in any ASCII letter case, default names included, materials written inline in an earlier list
// too, and never one that the file defines further down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

using testing::LoadText;

constexpr const char* kColor = "{1;1;1;1;;0;0;0;0;;0;0;0;;}";
constexpr const char* kFourFaces = "3; 0;0;0;,1;0;0;,0;1;0;; 4; 3;0,1,2;,3;0,1,2;,3;0,1,2;,3;0,1,2;;";

TEST(MaterialReferences, FindTheFirstMaterialOfTheNameInAnyCase) {
  // The unnamed third material is the third made by this load, which numbers its names from the first.
  const char* const unnamed = "RandomName000003";
  const std::string text = std::string("Material Red ") + kColor + "\nMaterial RED " + kColor +
                           "\nMaterial " + kColor + "\nMesh { " + kFourFaces +
                           "\n  MeshMaterialList { 4; 4; 3,0,1,2;; {red} {Red} {" + unnamed +
                           "} Material Inline " + kColor + " }\n}\nMesh { " + kFourFaces +
                           "\n  MeshMaterialList { 2; 4; 1,0,1,0;; {INLINE} {rEd} }\n}\n";
  const auto loaded = LoadText(text);
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  ASSERT_EQ(4, loaded.scene->MaterialCount());
  const stXMesh* first = loaded.scene->rootFrame.firstMesh;
  const stXMesh* second = first->next;
  // Slots red, Red, the default name and Inline are materials 0, 0, 2 and 3; faces come out ordered by them.
  const int32_t firstExpected[4] = {0, 0, 2, 3};
  const int32_t secondExpected[4] = {0, 0, 3, 3};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(firstExpected[k], first->faces[k].materialIndex) << "face " << k;
    EXPECT_EQ(secondExpected[k], second->faces[k].materialIndex) << "face " << k;
  }
}

TEST(MaterialReferences, RefuseANameNotReadYet) {
  const auto loaded = LoadText(
      std::string("Material Early ") + kColor + "\nMesh { " + kFourFaces +
      "\n  MeshMaterialList { 2; 4; 0,0,1,1;; {Early}\n    { Later } }\n}\nMaterial Later " + kColor + "\n");
  const Diagnostic error = loaded.FirstError();
  EXPECT_EQ(5, error.line) << loaded.Listing();
  EXPECT_EQ(7, error.column) << loaded.Listing();
  EXPECT_EQ(0u, error.message.find("no material named 'Later' has been read before this reference"))
      << error.message;
}

}  // namespace
}  // namespace quelvar
