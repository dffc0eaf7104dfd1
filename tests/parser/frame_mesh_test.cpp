// Frames and meshes as read: names, matrices, vertices and faces, and the ranges of their counts and indices.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/stx_file.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

using testing::LoadText;

// Builds the text of a mesh with the given number of vertices, all at the origin, and no faces.
// Every vertex ends its own z with a semicolon, then takes a comma if another follows or a second
// semicolon to close the list, so a count of 2 gives "Mesh {2;0;0;0;,0;0;0;;0;; }".
std::string MeshOfVertices(int count) {
  std::string text = "Mesh {" + std::to_string(count) + ";";
  for (int i = 0; i < count; ++i) {
    text += "0;0;0;";
    text += i + 1 < count ? "," : ";";
  }
  // With no vertices the loop never writes the semicolon that closes the list, so it is added
  // here: "Mesh {0;;0;; }".
  return text + (count == 0 ? ";" : "") + "0;; }";
}

TEST(Frames, TakeTheirNameOrKeepTheDefault) {
  const auto loaded = LoadText(
      "Frame Named { Mesh {0;;0;;} } Frame { Mesh {0;;0;;} } Frame \"Quoted name\" { Mesh {0;;0;;} }");
  // Stops the test before the frame pointers are followed, and prints the diagnostics if there
  // were some.
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXFrame* named = loaded.scene->rootFrame.firstChild;
  EXPECT_STREQ("Named", named->name);
  // The root frame took 1, Named 2, the unnamed one 3.
  EXPECT_STREQ("NOFRAMENAME000003", named->next->name);
  EXPECT_STREQ("Quoted name", named->next->next->name);
}

TEST(Frames, ReadTheirMatrixRowByRow) {
  const auto loaded = LoadText(
      "Frame A {\n"
      "  FrameTransformMatrix { 1.0,2.0,3.0,4.0, 5.0,6.0,7.0,8.0, 9.0,10.0,11.0,12.0, 13.5,-14.0,15.0,1.0;; "
      "}\n"
      "  Frame B { Mesh {0;;0;;} }\n"
      "}\n"
      "Frame C {\n"
      "  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1;; }\n"
      "  FrameTransformMatrix { 2,0,0,0,0,2,0,0,0,0,2,0,0,7,0,1;; }\n"
      "}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXFrame* a = loaded.scene->rootFrame.firstChild;
  for (int k = 0; k < 16; ++k) {
    // The values run as k + 1 except at 12, 13 and 15. Index 13 is row 3, column 1, so a
    // transposed read would fail here.
    const float expected = k == 12 ? 13.5f : k == 13 ? -14.0f : k == 15 ? 1.0f : static_cast<float>(k + 1);
    EXPECT_EQ(expected, a->localMatrix.m[k / 4][k % 4]) << k;
  }
  EXPECT_EQ(Matrix::Identity(), a->firstChild->localMatrix);  // no matrix: identity
  const stXFrame* c = a->next;
  EXPECT_EQ(2.0f, c->localMatrix.m[0][0]);  // the second matrix wins
  EXPECT_EQ(7.0f, c->localMatrix.m[3][1]);
  // The first matrix had 5 here, so the zero shows that the second replaces it whole and is not
  // multiplied with it.
  EXPECT_EQ(0.0f, c->localMatrix.m[3][0]);
}

TEST(Meshes, ReadVerticesAndTriangles) {
  const auto loaded = LoadText(
      "Mesh Box {\n"
      "  4;\n"
      "  -1.0;0.5;2.25;,\n"
      "  1.0;0.0;0.0;,\n"
      "  0.0;1.0;0.0;,\n"
      "  1.2.3;-;.5;;\n"
      "  2;\n"
      "  3;0,1,2;,\n"
      "  3;3.0,2,1;;\n"
      "}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(4, mesh->numVertices);
  EXPECT_EQ(-1.0f, mesh->vertices[0].x);
  EXPECT_EQ(0.5f, mesh->vertices[0].y);
  EXPECT_EQ(2.25f, mesh->vertices[0].z);
  // Conversion stops at the second point of "1.2.3", and a lone "-" has no digits and gives 0.
  EXPECT_EQ(1.2f, mesh->vertices[3].x);  // number texts convert like atof
  EXPECT_EQ(0.0f, mesh->vertices[3].y);
  EXPECT_EQ(0.5f, mesh->vertices[3].z);
  EXPECT_EQ(2, mesh->numFaces);
  // "3.0" is cut at the point and gives 3, the highest index that four vertices allow.
  EXPECT_EQ(3, mesh->faces[1].vertexIndex[0]);  // and indices like atoi
  EXPECT_EQ(1, mesh->faces[1].vertexIndex[2]);
  EXPECT_EQ(0, mesh->numTexCoords);
  EXPECT_EQ(0, mesh->numFaceNormals);
  EXPECT_EQ(nullptr, mesh->materialList);
  EXPECT_EQ(nullptr, mesh->skinWeights);
}

TEST(Meshes, AcceptCountsAndIndicesAtTheirLimits) {
  const auto empty = LoadText("Mesh {0;;0;;}");
  ASSERT_TRUE(empty.report.diagnostics.empty()) << empty.Listing();
  EXPECT_EQ(0, empty.scene->rootFrame.firstMesh->numVertices);

  const auto largest = LoadText(MeshOfVertices(99999));
  EXPECT_TRUE(largest.report.diagnostics.empty()) << largest.Listing();
  EXPECT_EQ(99999, largest.scene->rootFrame.firstMesh->numVertices);

  // Index 2 is the last one valid for three vertices.
  const auto lastIndex = LoadText("Mesh {3;0;0;0;,1;0;0;,0;1;0;; 1; 3;2,1,0;;}");
  EXPECT_TRUE(lastIndex.report.diagnostics.empty()) << lastIndex.Listing();
}

}  // namespace
}  // namespace quelvar
