// Corner normals and texture coordinates of a mesh: what MeshNormals and MeshTextureCoords store, which of
// their counts and values are accepted, and where each malformed one is reported.
#include <gtest/gtest.h>

#include <string>

#include "scene/stx_file.h"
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

// Compares with exact float equality, which holds because the inputs are stored unscaled and the
// expected literals round to the same floats. EXPECT rather than ASSERT lets all three components
// be checked after a mismatch, and `what` tells which face and corner a failure belongs to, since
// the reported line is in here and not at the call.
void ExpectNormal(const Vector3& expected, const Vector3& actual, const char* what) {
  EXPECT_EQ(expected.x, actual.x) << what;
  EXPECT_EQ(expected.y, actual.y) << what;
  EXPECT_EQ(expected.z, actual.z) << what;
}

TEST(MeshNormals, GiveEachCornerTheNormalItsEntryNames) {
  // Three normals, two face entries for a mesh of three faces: entries are matched to faces by position, and
  // the normals are stored as written, neither normalised nor clamped inside their limits.
  const auto loaded = LoadText(std::string(kOpenThreeFaces) +
                               "MeshNormals { 3;\n"
                               "  0.0;0.0;1.0;,\n"
                               "  0.0;2.0;0.0;,\n"
                               "  -99998.5;999998;0.25;;\n"
                               "  2;\n"
                               "  3;2,0,1;,\n"
                               "  3;2,2,2;;\n"
                               "}\n"
                               "}\n");
  // Stops the test on a diagnostic and prints the listing, so that the checks below don't run on a
  // partly read mesh.
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(nullptr, mesh);
  // Counts the face entries, not the normals: the text gives three normals but only two entries,
  // so the mesh's third face is left without one.
  EXPECT_EQ(2, mesh->numFaceNormals);
  const Vector3 n0{0.0f, 0.0f, 1.0f};
  const Vector3 n1{0.0f, 2.0f, 0.0f};
  // Both large components lie just inside the limits, which differ by sign: the malformed cases
  // below show -99999 and 999999 themselves refused.
  const Vector3 n2{-99998.5f, 999998.0f, 0.25f};
  // Entry 0 is `3;2,0,1;`, so corners 0, 1 and 2 take normals 2, 0 and 1. The shuffled order would
  // expose a reader that gave out normals in file order instead of following the indices.
  ExpectNormal(n2, mesh->faces[0].normal[0], "face 0 corner 0");
  ExpectNormal(n0, mesh->faces[0].normal[1], "face 0 corner 1");
  ExpectNormal(n1, mesh->faces[0].normal[2], "face 0 corner 2");
  // Entry 1 names normal 2 three times; corners may share one normal, and each gets its own copy
  // of the value in the face.
  for (int j = 0; j < 3; ++j) {
    ExpectNormal(n2, mesh->faces[1].normal[j], "face 1");
  }
  // The faces keep the vertex indices the face list gave them.
  EXPECT_EQ(0, mesh->faces[1].vertexIndex[0]);
  // A 3 here can't have come from the normal entry, whose indices are all 2, so the two index
  // lists are kept apart.
  EXPECT_EQ(3, mesh->faces[1].vertexIndex[2]);
}

// Zero counts still need their list ends, hence `0;;0;;`. Such a template doesn't count as the
// mesh's one set of normals, so a filled one may follow it; the opposite order is an error, as the
// malformed cases below show.
TEST(MeshNormals, AnEmptyTemplateGivesNoNormalsAndLeavesRoomForAnother) {
  const auto faceless = LoadText("Mesh {0;;0;; MeshNormals {0;;0;;} }");
  ASSERT_TRUE(faceless.report.diagnostics.empty()) << faceless.Listing();
  EXPECT_EQ(0, faceless.scene->rootFrame.firstMesh->numFaceNormals);

  // The empty template comes first and the filled one second; the result must be that of the
  // filled one alone.
  const auto twice = LoadText(std::string(kOpenTriangle) +
                              "MeshNormals {0;;0;;}\n"
                              "MeshNormals { 1; 0;1;0;; 1; 3;0,0,0;; }\n"
                              "}\n");
  ASSERT_TRUE(twice.report.diagnostics.empty()) << twice.Listing();
  const stXMesh* mesh = twice.scene->rootFrame.firstMesh;
  EXPECT_EQ(1, mesh->numFaceNormals);
  ExpectNormal(Vector3{0.0f, 1.0f, 0.0f}, mesh->faces[0].normal[2], "face 0 corner 2");
}

// Reading stops at the fault, but the scene stays usable: entries already complete remain in their
// faces and the count covers just those.
TEST(MeshNormals, AnErrorKeepsOnlyTheEntriesCompletedBeforeIt) {
  const auto loaded = LoadText(std::string(kOpenThreeFaces) +
                               "MeshNormals { 1; 0;0;1;; 3; 3;0,0,0;, 3;0,0,0;, 3;0,0,1;; }\n"
                               "}\n");
  // With one normal the only valid index is 0, so the last index of the third entry, a 1, is the
  // first fault. The column is that of the index itself, not of its entry.
  ExpectErrorAt(loaded, 3, 55, "normal index 2 of face normal entry 2 is 1");
  const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(nullptr, mesh);
  // The template announces three entries; two were complete when the third failed, so the count
  // must be 2 and not the announced 3.
  EXPECT_EQ(2, mesh->numFaceNormals);
  ExpectNormal(Vector3{0.0f, 0.0f, 1.0f}, mesh->faces[1].normal[2], "face 1 corner 2");
}

// Unlike face normals, texture coordinates aren't tied to faces or corners while reading: the pair
// count stands on its own and pair i of the text is element i of the array.
TEST(MeshTextureCoords, StoreThePairsInFileOrderWhateverTheVertexCount) {
  // Fewer pairs than vertices and more pairs than vertices are both taken as written.
  const auto loaded =
      LoadText(std::string(kOpenThreeFaces) +
               "MeshTextureCoords { 2; 0.5;0.25;, 99998.9;-99998.9;; }\n"
               "}\n" +
               kOpenTriangle + "MeshTextureCoords { 5; 0;0;, 1;0;, 0;1;, 1;1;, 0.75;-3;; }\n}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXMesh* first = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(2, first->numTexCoords);
  EXPECT_EQ(0.5f, first->texCoords[0].u);
  EXPECT_EQ(0.25f, first->texCoords[0].v);
  // Just inside the limits, as 99999 and -99999 are refused below. The upper limit is lower than
  // that of a normal's component, which may reach 999998.
  EXPECT_EQ(99998.9f, first->texCoords[1].u);
  EXPECT_EQ(-99998.9f, first->texCoords[1].v);
  // Meshes of one frame are chained through `next` in file order, so the triangle written second
  // is found behind the first mesh, with its own separate array of pairs.
  const stXMesh* second = first->next;
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(5, second->numTexCoords);
  EXPECT_EQ(1.0f, second->texCoords[3].v);
  EXPECT_EQ(0.75f, second->texCoords[4].u);
  // Values outside 0 to 1 are kept as they are, neither wrapped nor clamped.
  EXPECT_EQ(-3.0f, second->texCoords[4].v);
}

TEST(MeshNormals, ReportEachMalformedTemplateAtItsFault) {
  const ErrorCase cases[] = {
      {"name after the keyword", std::string(kOpenTriangle) + "MeshNormals N { 1; 0;0;1;; 1; 3;0,0,0;; }\n}",
       3, 13, "expected '{' after 'MeshNormals' (the template takes no name), found 'N'"},
      {"count not a number", std::string(kOpenTriangle) + "MeshNormals { n; }\n}", 3, 15,
       "expected the normal count (a number), found 'n'"},
      {"count too large", std::string(kOpenTriangle) + "MeshNormals { 100000; }\n}", 3, 15,
       "normal count 100000 is out of range"},
      {"count negative", std::string(kOpenTriangle) + "MeshNormals { -1; }\n}", 3, 15,
       "normal count -1 is out of range"},
      {"normals for a mesh without faces", "Mesh {0;;0;;\nMeshNormals { 1; 0;0;1;; 0;; }\n}", 3, 15,
       "gives 1 normals to a mesh without faces"},
      {"second MeshNormals with entries",
       std::string(kOpenTriangle) +
           "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\nMeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n}",
       4, 1, "has them from an earlier one"},
      {"empty MeshNormals after one with entries",
       std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\nMeshNormals {0;;0;;}\n}", 4, 1,
       "has them from an earlier one"},
      {"component at the lower limit",
       std::string(kOpenTriangle) + "MeshNormals { 1; 0;-99999;0;; 1; 3;0,0,0;; }\n}", 3, 20,
       "the y component of normal 0 is -99999"},
      {"component at the upper limit",
       std::string(kOpenTriangle) + "MeshNormals { 1; 999999;0;0;; 1; 3;0,0,0;; }\n}", 3, 18,
       "the x component of normal 0 is 999999"},
      {"comma between components", std::string(kOpenTriangle) + "MeshNormals { 1; 0,0;1;; 1; 3;0,0,0;; }\n}",
       3, 19, "expected ';' after the x component of normal 0, found ','"},
      {"normals not separated",
       std::string(kOpenTriangle) + "MeshNormals { 2; 0;0;1;; 0;1;0;; 1; 3;0,0,0;; }\n}", 3, 24,
       "expected ',' after normal 0"},
      {"normal list not ended", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1; 1; 3;0,0,0;; }\n}", 3,
       25, "expected ';' to end the normal list"},
      {"entry count too large", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 100000; }\n}", 3, 26,
       "face normal entry count 100000 is out of range"},
      {"entry count negative", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; -2; }\n}", 3, 26,
       "face normal entry count -2 is out of range"},
      {"four indices", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; }\n}", 3, 29,
       "face normal entry 0 has 4 indices"},
      {"index equal to the normal count",
       std::string(kOpenTriangle) + "MeshNormals { 2; 0;0;1;, 0;1;0;; 1; 3;0,2,1;; }\n}", 3, 41,
       "normal index 1 of face normal entry 0 is 2"},
      {"negative index", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 1; 3;-1,0,0;; }\n}", 3, 31,
       "normal index 0 of face normal entry 0 is -1"},
      {"more entries than faces",
       std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;,\n  3;0,0,0;; }\n}", 4, 3,
       "face normal entry 1 has no face"},
      {"indices separated by semicolons",
       std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 1; 3;0;0;0;; }\n}", 3, 32,
       "expected ',' after normal index 0 of face normal entry 0"},
      {"entries not ended", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0; }\n}", 3, 38,
       "expected ';' to end the face normal entries"},
      {"not closed", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;;; }\n}", 3, 38,
       "expected '}' to close 'MeshNormals', found ';'"},
      {"at the top level", "MeshNormals { 0;; 0;; }", 2, 1,
       "'MeshNormals' cannot stand inside the top level of the file"},
      {"inside a frame", "Frame F {\n  MeshNormals { 0;; 0;; }\n}", 3, 3,
       "'MeshNormals' cannot stand inside a 'Frame'"},
      {"end inside", std::string(kOpenTriangle) + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0", 3, 36,
       "found the end of the file"},
  };
  // Each case is loaded on its own, so a fault in one can't affect the next; a new malformed form
  // needs just another row above.
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

TEST(MeshTextureCoords, ReportEachMalformedTemplateAtItsFault) {
  // A count of 0 is an error here, whereas MeshNormals accepts an empty template. The count also
  // decides which separator is due: after pair 0 of 2 a ',' must follow, after pair 0 of 1 a ';'
  // that ends the list. Hence `0;0;;` with count 2 and `0;0;,` with count 1 both fail at column
  // 28, with opposite expectations.
  const ErrorCase cases[] = {
      {"name after the keyword", std::string(kOpenTriangle) + "MeshTextureCoords T { 1; 0;0;; }\n}", 3, 19,
       "expected '{' after 'MeshTextureCoords' (the template takes no name), found 'T'"},
      {"no pairs", std::string(kOpenTriangle) + "MeshTextureCoords { 0; }\n}", 3, 21,
       "texture coordinate count 0 is out of range"},
      {"too many pairs", std::string(kOpenTriangle) + "MeshTextureCoords { 100000; }\n}", 3, 21,
       "texture coordinate count 100000 is out of range"},
      {"second template",
       std::string(kOpenTriangle) + "MeshTextureCoords { 1; 0;0;; }\nMeshTextureCoords { 1; 0;0;; }\n}", 4, 1,
       "has texture coordinates from an earlier one"},
      {"u at the upper limit", std::string(kOpenTriangle) + "MeshTextureCoords { 1; 99999;0;; }\n}", 3, 24,
       "u of texture coordinate 0 is 99999"},
      {"v at the lower limit", std::string(kOpenTriangle) + "MeshTextureCoords { 1; 0;-99999;; }\n}", 3, 26,
       "v of texture coordinate 0 is -99999"},
      {"u a name", std::string(kOpenTriangle) + "MeshTextureCoords { 1; u;0;; }\n}", 3, 24,
       "expected a number for u of texture coordinate 0, found 'u'"},
      {"comma between u and v", std::string(kOpenTriangle) + "MeshTextureCoords { 1; 0,0;; }\n}", 3, 25,
       "expected ';' after u of texture coordinate 0, found ','"},
      {"pairs not separated", std::string(kOpenTriangle) + "MeshTextureCoords { 2; 0;0;; 1;1;; }\n}", 3, 28,
       "expected ',' after texture coordinate 0"},
      {"list not ended", std::string(kOpenTriangle) + "MeshTextureCoords { 1; 0;0;, }\n}", 3, 28,
       "expected ';' to end the texture coordinates"},
      {"not closed", std::string(kOpenTriangle) + "MeshTextureCoords { 1; 0;0;;; }\n}", 3, 29,
       "expected '}' to close 'MeshTextureCoords', found ';'"},
      {"inside a material", std::string(kOpenMaterial) + "MeshTextureCoords { 1; 0;0;; }\n}", 3, 1,
       "'MeshTextureCoords' cannot stand inside a 'Material'"},
      {"end inside", std::string(kOpenTriangle) + "MeshTextureCoords { 2; 0;0;,", 3, 29,
       "texture coordinate 1, found the end of the file"},
  };
  // The table mixes faults in the template's content with one of its place, inside a material;
  // both kinds go through the same check of position and message.
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

}  // namespace
}  // namespace quelvar
