// Materials, texture file names and material lists: the records they fill, the default names and the
// file-wide numbering of materials, how a list resolves its entries, and where each malformed one is
// reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/error_cases.h"
#include "support/load_text.h"
#include "support/x_text.h"

namespace quelvar {
namespace {

using testing::ErrorCase;
using testing::ExpectErrorAt;
using testing::ExpectOnlyError;
using testing::kOpenMaterial;
using testing::kOpenThreeFaces;
using testing::kOpenTriangle;
using testing::LoadText;

// The braces hold, in order, the face colour with its alpha, the power, the specular colour and
// the emissive colour. The keyword and name are left out so that a test can put "Material ",
// "Material Blue " or "MATERIAL Green " before it. Its brace is closed, so a test that nests a
// template in a material has to start from kOpenMaterial or write the values out.
constexpr const char* kMaterialBody = "{ 1;0;0;1;; 5; 1;1;1;; 0;0;0;; }";
constexpr const char* kRed = "Material Red { 1;0;0;1;; 5; 1;1;1;; 0;0;0;; }\n";
// A mesh of two faces, left open like those of support/x_text.h.
constexpr const char* kOpenTwoFaces = "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;\n";

// Builds the name that a load gives an unnamed material. The number is padded with zeros to six
// digits, so 2 gives "RandomName000002"; a longer number is written in full and still fits the
// buffer.
std::string DefaultMaterialName(int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "RandomName%06d", number);
  return name;
}

// Follows the next pointers instead of looking at the stored index, so a wrong index cannot
// mislead the tests that use it. Position 0 is the first material.
const stXMaterial* MaterialAt(const stXFile& file, int position) {
  const stXMaterial* material = file.firstMaterial;
  // The null check ends the walk on a list that is too short, and the caller then gets null. Most
  // callers use the result directly, so they check the count first or rely on the text they
  // loaded.
  for (int i = 0; i < position && material != nullptr; ++i) {
    material = material->next;
  }
  return material;
}

// Each material's index is its position on the file's list.
void ExpectNumberedByPosition(const stXFile& file) {
  // Counts along with the walk. After the last material it equals the length of the list, which
  // lets the final check compare MaterialCount() with the materials really linked.
  int position = 0;
  for (const stXMaterial* m = file.firstMaterial; m != nullptr; m = m->next, ++position) {
    EXPECT_EQ(position, m->index) << m->name;
  }
  EXPECT_EQ(position, file.MaterialCount());
}

// After a load the faces stand in ascending order of material, so each face is found by its corners: the
// meshes above write the faces (0,1,2), (0,2,3), (1,2,3) in this order. `expected` gives the material of each
// face in the order the file wrote them.
void ExpectFaceMaterials(const stXMesh& mesh, std::initializer_list<int32_t> expected) {
  // Corner triples in the order the texts write them; the row number is the face's written
  // position. A mesh with fewer faces uses only the first rows.
  static const int32_t kWrittenFaces[3][3] = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
  // A failed ASSERT returns from this helper only, and the calling test goes on with its next
  // statement.
  ASSERT_NE(nullptr, mesh.materialList);
  ASSERT_EQ(static_cast<int32_t>(expected.size()), mesh.materialList->numFaceIndexes);
  // Needed before the loop, which runs over the faces but also reads faceIndexes at the same
  // position: a shorter index array would be read past its end. It also means that a list without
  // face indexes cannot be checked with this helper.
  ASSERT_EQ(mesh.numFaces, mesh.materialList->numFaceIndexes);
  // An initializer_list has no subscript operator, so the values are copied to a vector that can
  // be indexed by written position.
  const std::vector<int32_t> byWrittenPosition(expected);
  for (int k = 0; k < mesh.numFaces; ++k) {
    // Stays -1 when no row matches, which the ASSERT after the search turns into a failure before
    // the value is used as an index.
    int written = -1;
    for (int p = 0; p < 3; ++p) {
      // Compares the three corners in order, so a face whose corners were rotated or reversed by
      // the load counts as not found, even though it covers the same points.
      if (std::equal(std::begin(kWrittenFaces[p]), std::end(kWrittenFaces[p]), mesh.faces[k].vertexIndex)) {
        written = p;
      }
    }
    ASSERT_GE(written, 0) << "face " << k;
    // The list's own face indexes must have moved together with the faces and must hold file-wide
    // material indexes, not slots of the list. With expected {1, 3, 0} the faces come out as
    // (1,2,3), (0,1,2), (0,2,3): face 0 was written third, so both arrays must hold 0 there, then
    // 1, then 3.
    EXPECT_EQ(byWrittenPosition[written], mesh.materialList->faceIndexes[k]) << "face written " << written;
    EXPECT_EQ(byWrittenPosition[written], mesh.faces[k].materialIndex) << "face written " << written;
    if (k > 0) {
      // Equal neighbours are allowed, because several faces may share one material.
      EXPECT_LE(mesh.faces[k - 1].materialIndex, mesh.faces[k].materialIndex) << "faces ordered by material";
    }
  }
}

TEST(Materials, ReadTheirNameAndFaceColourAndTakeANumberEach) {
  // Handed to the load by pointer, so the test can read afterwards how many material numbers were
  // used.
  DefaultNames names;
  // Power, specular and emissive colour are read and dropped, with no range of their own.
  const auto loaded = LoadText(
      "Material Red { 1.0;0.5;0.0;1.0;; 8.0; 2.0;1.0;1.0;; -3.0;0.0;0.0;; }\n"
      "Material { 0;0;1;0;; 1; 0;0;0;; 0;0;0;; }\n"
      "Material \"Two words\" { 0.25;0.25;0.25;0.5;; 0; 0;0;0;; 0;0;0;; }\n",
      true, {}, &names);
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  ExpectNumberedByPosition(*loaded.scene);
  const stXMaterial* red = MaterialAt(*loaded.scene, 0);
  ASSERT_NE(nullptr, red);
  EXPECT_STREQ("Red", red->name);
  // Exact comparison works here because 1, 0.5, 0 and 0.25 have exact binary float values; a
  // colour such as 0.1 would have to be compared with a float literal of the same rounding.
  EXPECT_EQ(1.0f, red->faceColor.r);
  EXPECT_EQ(0.5f, red->faceColor.g);
  EXPECT_EQ(0.0f, red->faceColor.b);
  EXPECT_EQ(1.0f, red->faceColor.a);
  EXPECT_FALSE(red->hasTexture);
  EXPECT_STREQ("", red->textureFileName);
  // A named material uses up a number too, so the unnamed second one carries the second number.
  const stXMaterial* unnamed = MaterialAt(*loaded.scene, 1);
  EXPECT_EQ(DefaultMaterialName(2), unnamed->name);
  EXPECT_EQ(1.0f, unnamed->faceColor.b);
  EXPECT_EQ(0.0f, unnamed->faceColor.a);
  EXPECT_STREQ("Two words", MaterialAt(*loaded.scene, 2)->name);
  // One number for each of the three materials, although only the second needed it for its name.
  EXPECT_EQ(3, names.MaterialNumber());
}

// Separates two numberings: default names run on across loads that share the same counters, while
// a material's index starts again at 0 in each file.
TEST(Materials, ASecondLoadContinuesTheDefaultNames) {
  const std::string text = std::string("Material ") + kMaterialBody;
  DefaultNames names;
  const auto first = LoadText(text, true, {}, &names);
  // The same text and the same counters as before, so a difference between the two scenes can come
  // only from the counters.
  const auto second = LoadText(text, true, {}, &names);
  ASSERT_TRUE(second.report.diagnostics.empty()) << second.Listing();
  EXPECT_EQ(DefaultMaterialName(1), first.scene->firstMaterial->name);
  EXPECT_EQ(DefaultMaterialName(2), second.scene->firstMaterial->name);
  EXPECT_EQ(0, second.scene->firstMaterial->index);
  // The root frame takes its default name from the shared counters as well. Its number is 2
  // because each of the two loads named one root frame.
  EXPECT_EQ("NOFRAMENAME000002", std::string(second.scene->rootFrame.name));
  // Without the run's counters a load numbers its names from the first.
  EXPECT_EQ(DefaultMaterialName(1), LoadText(text).scene->firstMaterial->name);
}

// The material is refused at its keyword, before it joins the file's list or takes a number, so
// the counter must still be 0. Apart from the top level, a material may also be written as an
// entry of a MeshMaterialList, which the list tests below cover.
TEST(Materials, OutsideTheTopLevelAreNotCreated) {
  DefaultNames names;
  const auto loaded =
      LoadText(std::string("Frame F {\n  Material ") + kMaterialBody + "\n}\n", true, {}, &names);
  ExpectErrorAt(loaded, 3, 3, "'Material' cannot stand inside a 'Frame'");
  EXPECT_EQ(nullptr, loaded.scene->firstMaterial);
  EXPECT_EQ(0, names.MaterialNumber());
}

// Skipping has to match braces: VendorExt holds an inner pair, and stopping at the first '}' would
// leave its outer one to close the material. That the texture name and the material Next are still
// read shows that reading resumed at the right place.
TEST(Materials, SkipNestedTemplatesTheyDoNotReadWithAWarning) {
  const auto loaded = LoadText(std::string(kOpenMaterial) +
                               "  VendorExt { 1; { 2; } }\n"
                               "  EffectInstance { \"fx\"; MeshFace { 1; } EffectParamDWord { \"d\"; 1; } }\n"
                               "  TextureFilename { \"a.bmp\"; }\n"
                               "}\n"
                               "Material Next " +
                               kMaterialBody);
  EXPECT_FALSE(loaded.report.HasErrors()) << loaded.Listing();
  // Exactly two warnings: EffectInstance and its EffectParamDWord pass without one, and only the
  // MeshFace between them is reported.
  ASSERT_EQ(2u, loaded.report.diagnostics.size()) << loaded.Listing();
  const Diagnostic& unknown = loaded.report.diagnostics[0];
  EXPECT_EQ(Severity::Warning, unknown.severity);
  EXPECT_EQ(3, unknown.line);
  EXPECT_EQ(3, unknown.column);
  EXPECT_NE(std::string::npos, unknown.message.find("unknown template 'VendorExt'"));
  const Diagnostic& unread = loaded.report.diagnostics[1];
  EXPECT_EQ(Severity::Warning, unread.severity);
  // The position is that of the nested keyword, not of the EffectInstance around it: in the line's
  // text MeshFace begins at column 26.
  EXPECT_EQ(4, unread.line);
  EXPECT_EQ(26, unread.column);
  EXPECT_NE(std::string::npos, unread.message.find("'MeshFace' is not read"));
  EXPECT_STREQ("a.bmp", loaded.scene->firstMaterial->textureFileName);
  ASSERT_EQ(2, loaded.scene->MaterialCount());
  EXPECT_STREQ("Next", loaded.scene->firstMaterial->next->name);
}

// The C++ literal "tex\\wood.bmp" puts a single backslash into the text, and the same single
// backslash is expected back: it is neither taken as an escape nor turned into '/'. The second
// material shows that the name may stand without quotes and the keyword in any letter case.
TEST(TextureFilename, StoresTheNameAsWritten) {
  const auto loaded = LoadText(std::string(kOpenMaterial) +
                               "  TextureFilename { \"tex\\wood.bmp\"; }\n"
                               "}\n" +
                               kOpenMaterial +
                               "  textureFILENAME { bare.png; }\n"
                               "}\n" +
                               kOpenMaterial + "}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXMaterial* quoted = MaterialAt(*loaded.scene, 0);
  EXPECT_TRUE(quoted->hasTexture);
  EXPECT_STREQ("tex\\wood.bmp", quoted->textureFileName);
  const stXMaterial* bare = MaterialAt(*loaded.scene, 1);
  EXPECT_TRUE(bare->hasTexture);
  EXPECT_STREQ("bare.png", bare->textureFileName);
  // The last material has no TextureFilename, so it shows the state a reader finds without one:
  // the flag is false, the name is empty and the texture pointer is null.
  const stXMaterial* none = MaterialAt(*loaded.scene, 2);
  EXPECT_FALSE(none->hasTexture);
  EXPECT_STREQ("", none->textureFileName);
  EXPECT_EQ(nullptr, none->texture);
}

TEST(MeshMaterialList, GivesEveryFaceTheFileWideIndexOfItsMaterial) {
  // Entries are an inline material, which joins the file's list, and references, which find the first
  // material of that name in any letter case. The number list may end with ';' or ';;', one ';' may stand
  // before each entry and the keyword Material may be written in any case: all spellings give the same
  // result.
  const std::string materials = std::string("Material Red ") + kMaterialBody + "\nMaterial Blue " +
                                kMaterialBody + "\nMaterial RED " + kMaterialBody + "\n";
  // Kept apart from the top-level materials because it is written inside the list. It is read
  // after Red (0), Blue (1) and RED (2), so it becomes material 3.
  const std::string green = std::string("Material Green ") + kMaterialBody;
  const std::string lists[] = {
      "MeshMaterialList { 3; 3; 0,1,2;; {Blue} " + green + " {red} }",
      "MeshMaterialList { 3; 3; 0,1,2; {Blue} " + green + " {red} }",
      "MeshMaterialList { 3; 3; 0,1,2;; {Blue}; " + green + "; {red} }",
      "MeshMaterialList {\n  3;\n  3;\n  0,\n  1,\n  2;;\n  { Blue }\n  " + green + "\n  { red }\n}",
      "MeshMaterialList { 3; 3; 0,1,2;; {Blue} MATERIAL Green " + std::string(kMaterialBody) + " {red} }",
  };
  for (const std::string& list : lists) {
    const auto loaded = LoadText(materials + kOpenThreeFaces + list + "\n}\n");
    ASSERT_TRUE(loaded.report.diagnostics.empty()) << list << "\n" << loaded.Listing();
    ExpectNumberedByPosition(*loaded.scene);
    // Three top-level materials and the inline Green. The references {Blue} and {red} reuse
    // materials and add none.
    ASSERT_EQ(4, loaded.scene->MaterialCount());
    EXPECT_STREQ("Green", MaterialAt(*loaded.scene, 3)->name);
    const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
    ASSERT_NE(nullptr, mesh);
    // Counts the entries of this list, which differs from the four materials of the file.
    EXPECT_EQ(3, mesh->materialList->numMaterials);
    // Face 2 uses {red}: the first of Red and RED on the list, not RED.
    ExpectFaceMaterials(*mesh, {1, 3, 0});
  }
}

TEST(MeshMaterialList, ReferencesFindDefaultNamesAndMaterialsOfEarlierLists) {
  // This load gets no shared counters, so its numbering starts at 1 and the name can be written
  // into the text before the load.
  const std::string unnamed = DefaultMaterialName(1);  // the load's first material
  const auto loaded =
      LoadText(std::string("Material ") + kMaterialBody + "\n" + kOpenTwoFaces +
               "  MeshMaterialList { 2; 2; 1,0;; {" + unnamed +
               "} Material Inline { 0;1;0;1;; 5; 1;1;1;; 0;0;0;; TextureFilename { \"in.bmp\"; } }"
               " }\n"
               "}\n"
               "Frame F {\n" +
               kOpenTriangle +
               "  MeshMaterialList { 1; 1; 0;; {inline} }\n"
               "}\n"
               "}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  ExpectNumberedByPosition(*loaded.scene);
  // The inline material is second on the file's list, after the unnamed one, and its nested
  // TextureFilename is read just as in a top-level material.
  const stXMaterial* inlined = MaterialAt(*loaded.scene, 1);
  EXPECT_STREQ("Inline", inlined->name);
  EXPECT_EQ(1.0f, inlined->faceColor.g);
  EXPECT_STREQ("in.bmp", inlined->textureFileName);
  // The number list is 1,0: the first face takes slot 1, which is Inline (material 1), and the
  // second takes slot 0, the unnamed material 0.
  ExpectFaceMaterials(*loaded.scene->rootFrame.firstMesh, {1, 0});
  // The lower-case reference stands in another mesh, inside a frame, and finds the material
  // written inline in the first mesh's list. Slot 0 of this list is therefore material 1 of the
  // file.
  ExpectFaceMaterials(*loaded.scene->rootFrame.firstChild->firstMesh, {1});
}

// A declared count may be larger than the number of entries, provided that no face uses a missing
// slot; the error table below has the opposite case, where a face does.
TEST(MeshMaterialList, MayEndBeforeItsCountWhenNoFaceNeedsTheRest) {
  // Red is material 0 and Blue is material 1. In the first row slot 0 is Blue and slot 1 is Red,
  // so the numbers 0,1 give {1, 0}; in the second row both faces use slot 1 and get Red. That row
  // also ends with a ';' before '}', which is accepted only because the list stops early: after a
  // full list the same ';' is an error.
  const struct {
    const char* list;
    std::initializer_list<int32_t> faceMaterials;
  } cases[] = {
      {"MeshMaterialList { 3; 2; 0,1;; {Blue} {Red} }", {1, 0}},
      {"MeshMaterialList { 3; 2; 1,1;; {Blue};{Red};}", {0, 0}},
      // Entries separated by ';' up to the count, for comparison.
      {"MeshMaterialList { 2; 2; 0,1;; {Red};{Blue} }", {0, 1}},
  };
  for (const auto& c : cases) {
    const auto loaded = LoadText(std::string(kRed) + "Material Blue " + kMaterialBody + "\n" + kOpenTwoFaces +
                                 c.list + "\n}\n");
    ASSERT_TRUE(loaded.report.diagnostics.empty()) << c.list << "\n" << loaded.Listing();
    ExpectFaceMaterials(*loaded.scene->rootFrame.firstMesh, c.faceMaterials);
  }
}

// A face index count of 0 is exempt from the rule that the count must equal the mesh's number of
// faces. The mesh here has three, and a count of 2 for such a mesh is refused in the error table
// below.
TEST(MeshMaterialList, WithoutFaceIndexesFitsAnyMesh) {
  const auto loaded =
      LoadText(std::string(kRed) + kOpenThreeFaces + "MeshMaterialList { 1; 0;; {Red} }\n}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(nullptr, mesh->materialList);
  EXPECT_EQ(1, mesh->materialList->numMaterials);
  EXPECT_EQ(0, mesh->materialList->numFaceIndexes);
}

// Shows what a failure partway through leaves behind. Inline was complete before {Nowhere} failed,
// so it stays on the file's list with a valid index, whereas the list itself is not attached to
// the mesh.
TEST(MeshMaterialList, AFailedListLeavesTheMeshButKeepsTheMaterialsItRead) {
  const auto loaded =
      LoadText(std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 2; 2; 0,1;; Material Inline " +
               kMaterialBody + " {Nowhere} }\n}\n");
  ExpectErrorAt(loaded, 4, 82, "no material named 'Nowhere'");
  const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(nullptr, mesh);
  // The mesh remains in the scene without a material list, so code that walks a scene after a
  // failed load has to expect null here.
  EXPECT_EQ(nullptr, mesh->materialList);
  // Red from the top level and Inline from the failed list.
  ASSERT_EQ(2, loaded.scene->MaterialCount());
  EXPECT_STREQ("Inline", MaterialAt(*loaded.scene, 1)->name);
  ExpectNumberedByPosition(*loaded.scene);
}

// Groups of values end with two semicolons, one after the last value and one that closes the
// group. With a single one, as in "1;0;0;1; 5", the fault is reported at the 5 in column 21, where
// the closing semicolon was expected.
TEST(Materials, ReportEachMalformedTemplateAtItsFault) {
  const ErrorCase cases[] = {
      {"inside a mesh", std::string(kOpenTriangle) + "Material " + kMaterialBody + "\n}", 3, 1,
       "'Material' cannot stand inside a 'Mesh'"},
      {"inside a frame", std::string("Frame F {\n  Material ") + kMaterialBody + "\n}", 3, 3,
       "'Material' cannot stand inside a 'Frame'"},
      {"inside a material", std::string(kOpenMaterial) + "Material " + kMaterialBody + "\n}", 3, 1,
       "'Material' cannot stand inside a 'Material'"},
      {"name then no brace", "Material Red ; }", 2, 14,
       "expected '{' after the material name 'Red', found ';'"},
      {"name a number", std::string("Material 12 ") + kMaterialBody, 2, 10,
       "expected a material name or '{' after 'Material', found '12'"},
      {"red above 1", "Material { 1.01;0;0;1;; 5; 1;1;1;; 0;0;0;; }", 2, 12,
       "the red of the face colour is 1.01; it must lie between 0 and 1"},
      {"alpha below 0", "Material { 1;0;0;-0.01;; 5; 1;1;1;; 0;0;0;; }", 2, 18,
       "the alpha of the face colour is -0.01"},
      {"colour a name", "Material { 1;g;0;1;; 5; 1;1;1;; 0;0;0;; }", 2, 14,
       "expected a number for the green of the face colour, found 'g'"},
      {"colour ended by one semicolon", "Material { 1;0;0;1; 5; 1;1;1;; 0;0;0;; }", 2, 21,
       "expected ';' to close the face colour"},
      {"no power", "Material { 1;0;0;1;; ; 1;1;1;; 0;0;0;; }", 2, 22,
       "expected a number for the power of the material, found ';'"},
      {"four specular values", "Material { 1;0;0;1;; 5; 1;1;1;1;; 0;0;0;; }", 2, 31,
       "expected ';' to close the specular colour"},
      {"emissive separator", "Material { 1;0;0;1;; 5; 1;1;1;; 0;0,0;; }", 2, 36,
       "expected ';' after the green of the emissive colour, found ','"},
      {"reference after the emissive colour", "Material { 1;0;0;1;; 5; 1;1;1;; 0;0;0;;\n  { Red }\n}", 3, 3,
       "expected a nested template or '}' after the emissive colour"},
      {"number after the emissive colour", "Material { 1;0;0;1;; 5; 1;1;1;; 0;0;0;; 7 }", 2, 41, "found '7'"},
      {"end inside", "Material { 1;0;0;1;; 5;", 2, 24,
       "the red of the specular colour, found the end of the file"},
  };
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

TEST(TextureFilename, ReportsEachMalformedTemplateAtItsFault) {
  const ErrorCase cases[] = {
      {"inside a mesh", std::string(kOpenTriangle) + "TextureFilename { \"a.bmp\"; }\n}", 3, 1,
       "'TextureFilename' cannot stand inside a 'Mesh'"},
      {"at the top level", "TextureFilename { \"a.bmp\"; }", 2, 1,
       "'TextureFilename' cannot stand inside the top level of the file"},
      {"with a name", std::string(kOpenMaterial) + "TextureFilename T { \"a.bmp\"; }\n}", 3, 17,
       "expected '{' after 'TextureFilename' (the template takes no name), found 'T'"},
      {"empty name", std::string(kOpenMaterial) + "TextureFilename { \"\"; }\n}", 3, 19,
       "found the empty string"},
      {"name a number", std::string(kOpenMaterial) + "TextureFilename { 12; }\n}", 3, 19,
       "expected the texture file name (a quoted string), found '12'"},
      {"second in one material",
       std::string(kOpenMaterial) + "TextureFilename { \"a.bmp\"; }\nTextureFileName { \"b.bmp\"; }\n}", 4, 1,
       "already has the texture file name"},
      {"no semicolon", std::string(kOpenMaterial) + "TextureFilename { \"a.bmp\" }\n}", 3, 27,
       "expected ';' after the texture file name, found '}'"},
      {"not closed", std::string(kOpenMaterial) + "TextureFilename { \"a.bmp\"; ; }\n}", 3, 28,
       "expected '}' to close 'TextureFilename', found ';'"},
  };
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

// The order of the checks matters when a text has more than one fault. Counts are checked as soon
// as they are read, which is why the rows with a bad face index count can stop right after it.
// Whether a face's number has an entry is known only once the entries were read, yet the error
// points back to that number. The comparison with the mesh's face count comes last.
TEST(MeshMaterialList, ReportsEachMalformedListAtItsFault) {
  const ErrorCase cases[] = {
      {"inside a frame", std::string(kRed) + "Frame F {\n  MeshMaterialList { 1; 0;; {Red} }\n}", 4, 3,
       "'MeshMaterialList' cannot stand inside a 'Frame'"},
      {"second list",
       std::string(kRed) + kOpenTwoFaces +
           "MeshMaterialList { 1; 2; 0,0;; {Red} }\nMeshMaterialList { 1; 2; 0,0;; {Red} }\n}",
       5, 1, "the mesh already has a material list"},
      {"name after the keyword",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList L { 1; 2; 0,0;; {Red} }\n}", 4, 18,
       "expected '{' after 'MeshMaterialList' (the template takes no name), found 'L'"},
      {"no materials", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 0; 2; 0,0;; }\n}", 4, 20,
       "material count 0 is out of range"},
      {"1000 materials", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1000; 2; 0,0;; }\n}", 4, 20,
       "material count 1000 is out of range"},
      {"face index count too large", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 100000; }\n}",
       4, 23, "face index count 100000 is out of range"},
      {"face index count negative", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; -1; }\n}", 4,
       23, "face index count -1 is out of range"},
      {"material number 100",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,100;; {Red} }\n}", 4, 28,
       "face material number 100 of face 1 is out of range"},
      {"material number negative",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; -1,0;; {Red} }\n}", 4, 26,
       "face material number -1 of face 0 is out of range"},
      {"numbers separated by semicolons",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0;0;; {Red} }\n}", 4, 27,
       "expected ',' after the material number of face 0"},
      {"number list not ended", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0 {Red} }\n}",
       4, 30, "expected ';' after the material number of face 1, the last of the 2"},
      {"entry named otherwise",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0;;\n  Mat " + kMaterialBody +
           "\n}\n}",
       5, 3, "'Material', a reference in braces or '}', found 'Mat'"},
      {"entry a number", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0;; 7 }\n}", 4, 32,
       "'Material', a reference in braces or '}', found '7'"},
      {"unknown reference",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0;; { Green } }\n}", 4, 34,
       "no material named 'Green'"},
      {"forward reference",
       std::string(kOpenTwoFaces) + "MeshMaterialList { 1; 2; 0,0;; { Later } }\n}\nMaterial Later " +
           kMaterialBody,
       3, 34, "no material named 'Later' has been read before this reference"},
      {"reference a number", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0;; { 12 } }\n}",
       4, 34, "expected the name of a material inside the braces of a reference, found '12'"},
      {"reference not closed",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0;; { Red ; }\n}", 4, 38,
       "expected '}' to close the reference to material 'Red', found ';'"},
      {"inline material with a bad colour",
       std::string(kRed) + kOpenTwoFaces +
           "MeshMaterialList { 1; 2; 0,0;;\n  Material { 2;0;0;1;; 5; 1;1;1;; 0;0;0;; }\n}\n}",
       5, 14, "the red of the face colour is 2"},
      {"number beyond an early end",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 3; 2; 0,2;; {Red} {Red} }\n}", 4, 28,
       "face 1 uses material number 2, but the material list gives only 2 materials"},
      {"first use of a number no entry gives",
       std::string(kRed) + kOpenThreeFaces + "MeshMaterialList { 2; 3; 0,5,5;; {Red} {Red} }\n}", 4, 28,
       "face 1 uses material number 5"},
      {"fewer face indexes than faces",
       std::string(kRed) + kOpenThreeFaces + "MeshMaterialList { 1; 2; 0,0;; {Red} }\n}", 4, 23,
       "the material list gives 2 face indexes, but the mesh has 3 faces"},
      {"a number no entry gives, checked before the face count",
       std::string(kRed) + kOpenThreeFaces + "MeshMaterialList { 2; 2; 0,5;; {Red} {Red} }\n}", 4, 28,
       "face 1 uses material number 5"},
      {"two semicolons before an entry",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 2; 2; 0,1;; {Red};; {Red} }\n}", 4, 38,
       "expected material 1 of the 2 the list declares"},
      {"semicolon after the last entry",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 2; 2; 0,1;; {Red};{Red}; }\n}", 4, 43,
       "expected '}' to close 'MeshMaterialList' after its 2 materials, found ';'"},
      {"more entries than declared",
       std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0;; {Red}\n  Material Blue " +
           kMaterialBody + "\n}\n}",
       5, 3, "after its 1 materials, found 'Material'"},
      {"end inside", std::string(kRed) + kOpenTwoFaces + "MeshMaterialList { 1; 2; 0,0;; {Red}", 4, 37,
       "found the end of the file"},
  };
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

}  // namespace
}  // namespace quelvar
