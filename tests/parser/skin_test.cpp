// Skinning templates of a mesh: the skin-weight records SkinWeights leaves in file order, the header and the
// duplication indices that are read and dropped, the limits of their counts, names and indices, and where
// each malformed one is reported.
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
using testing::kIdentityValues;
using testing::kOpenTriangle;
using testing::LoadText;

// Each test appends skin templates to a mesh that kOpenTriangle leaves open, loads the text and
// checks either the records hanging on the mesh or the single reported error. Good input is built
// by SkinWeightsOfThreeBones and checked by ExpectThreeBones, which must change together because
// one spells out the values the other expects. Bad input sits in tables whose rows give the text,
// the line and column of the fault and the message text. The 62 characters of this name are the
// longest a bone name may have; the table of malformed templates refuses 63.
const std::string kLongBone(62, 'b');

std::string SkinWeightsOfThreeBones() {
  // The mesh's brace is still open after these three templates, so the caller has to append the
  // closing one. The first + needs a std::string on one side, as two C strings cannot be added.
  // Each matrix ends in two semicolons; with one, the load fails.
  return "SkinWeights { \"Arm\"; 2; 0, 2; 1.0, 0.25;\n"
         "  1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16;; }\n"
         // A bare word reads like a quoted name; weights have no range, and indices are bounded by 10000
         // whatever the mesh's vertex count.
         "SkinWeights { Leg; 1; 9999; -2.5; " +
         std::string(kIdentityValues) +
         ";; }\n"
         "SkinWeights { \"" +
         kLongBone + "\"; 1; 1; 7; " + kIdentityValues + ";; }\n";
}

// The list is walked through next in file order. The ASSERT macros return from this helper only,
// so a failed one protects the reads below it but does not stop the calling test.
void ExpectThreeBones(const stXMesh& mesh) {
  const stXSkinWeights* arm = mesh.skinWeights;
  ASSERT_NE(nullptr, arm);
  EXPECT_STREQ("Arm", arm->boneName);
  // The count is asserted first because the lines below index both arrays up to 1.
  ASSERT_EQ(2, arm->numWeights);
  EXPECT_EQ(0, arm->vertexIndices[0]);
  EXPECT_EQ(2, arm->vertexIndices[1]);
  // Exact comparison works here because 1.0, 0.25, -2.5 and 7.0 have exact float representations.
  EXPECT_EQ(1.0f, arm->weights[0]);
  EXPECT_EQ(0.25f, arm->weights[1]);
  // The sixteen values all differ, so a shifted or transposed matrix would show: the third value
  // in the file, 3, must come back from At(2). An identity matrix, as in the other two records,
  // would hide a transposition.
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(static_cast<float>(k + 1), arm->offsetMatrix.At(k)) << "offset matrix value " << k;
  }
  const stXSkinWeights* leg = arm->next;
  ASSERT_NE(nullptr, leg);
  EXPECT_STREQ("Leg", leg->boneName);
  ASSERT_EQ(1, leg->numWeights);
  // Index 9999 is the highest one accepted and lies far beyond the triangle's vertices, so this
  // also shows that the loader does not compare indices with the mesh.
  EXPECT_EQ(9999, leg->vertexIndices[0]);
  EXPECT_EQ(-2.5f, leg->weights[0]);
  EXPECT_EQ(Matrix::Identity(), leg->offsetMatrix);
  const stXSkinWeights* third = leg->next;
  ASSERT_NE(nullptr, third);
  // The whole 62-character name must survive; a name cut short by even one character would compare
  // unequal.
  EXPECT_EQ(kLongBone, third->boneName);
  EXPECT_EQ(7.0f, third->weights[0]);
  // The end of the list is checked too, so a fourth record, for example one made from the header
  // or the duplication indices, would fail the test.
  EXPECT_EQ(nullptr, third->next);
}

TEST(SkinWeights, KeepOneRecordPerTemplateInFileOrder) {
  const auto bare = LoadText(std::string(kOpenTriangle) + SkinWeightsOfThreeBones() + "}\n");
  // An empty list rules out warnings as well as errors.
  ASSERT_TRUE(bare.report.diagnostics.empty()) << bare.Listing();
  ExpectThreeBones(*bare.scene->rootFrame.firstMesh);

  // The header and the duplication indices are read and change nothing.
  const auto withHeader =
      LoadText(std::string(kOpenTriangle) + "XSkinMeshHeader { 2; 4; 3; }\n" +
               "VertexDuplicationIndices { 3; 3; 0, 1, 2; }\n" + SkinWeightsOfThreeBones() + "}\n");
  // Had either extra template been skipped as unread, there would be a warning here, so this shows
  // that both are really parsed.
  ASSERT_TRUE(withHeader.report.diagnostics.empty()) << withHeader.Listing();
  ExpectThreeBones(*withHeader.scene->rootFrame.firstMesh);
}

TEST(SkinWeights, AnErrorKeepsTheRecordWithWhatWasRead) {
  const auto loaded =
      LoadText(std::string(kOpenTriangle) + "SkinWeights { \"Arm\"; 2; 0, 1; 0.5, 0.5; 1,0,0; }\n}\n");
  // Values are numbered from 0, so value 2 is the third one. The text "1,0,0;" has its semicolon
  // at column 46, where a comma and the fourth value should follow.
  ExpectErrorAt(loaded, 3, 46, "expected ',' after value 2 of the offset matrix");
  const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(nullptr, mesh);
  ASSERT_NE(nullptr, mesh->skinWeights);
  EXPECT_STREQ("Arm", mesh->skinWeights->boneName);
  // The name, count, indices and weights come before the matrix in the template, so they are
  // complete when the matrix fails. The matrix itself is left unchecked.
  ASSERT_EQ(2, mesh->skinWeights->numWeights);
  EXPECT_EQ(1, mesh->skinWeights->vertexIndices[1]);
  EXPECT_EQ(0.5f, mesh->skinWeights->weights[1]);
}

TEST(VertexDuplicationIndices, Accept4999Indices) {
  std::string indices;
  // The comma goes in front of every index but the first, so the list has no trailing comma.
  // Taking i % 3 keeps the indices at 0, 1 and 2, below the vertex count of 3 given in the
  // template.
  for (int i = 0; i < 4999; ++i) {
    if (i > 0) {
      indices += ',';
    }
    indices += std::to_string(i % 3);
  }
  // 4999 is the largest count accepted; the table of malformed templates below refuses 5000.
  const auto loaded =
      LoadText(std::string(kOpenTriangle) + "VertexDuplicationIndices { 4999; 3; " + indices + "; }\n}\n");
  EXPECT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  // Duplication indices alone must not create a skin record.
  EXPECT_EQ(nullptr, loaded.scene->rootFrame.firstMesh->skinWeights);
}

TEST(SkinWeights, ReportEachMalformedTemplateAtItsFault) {
  const ErrorCase cases[] = {
      {"inside a frame",
       std::string("Frame F {\n  SkinWeights { \"Arm\"; 1; 0; 1.0; ") + kIdentityValues + ";; }\n}", 3, 3,
       "'SkinWeights' cannot stand inside a 'Frame'"},
      {"with a name",
       std::string(kOpenTriangle) + "SkinWeights " + "S { \"Arm\"; 1; 0; 1.0; " + kIdentityValues + ";; }" +
           "\n}",
       3, 13, "expected '{' after 'SkinWeights' (the template takes no name), found 'S'"},
      {"bone name a number",
       std::string(kOpenTriangle) + "SkinWeights " + "{ 12; 1; 0; 1.0; " + kIdentityValues + ";; }" + "\n}",
       3, 15, "expected the name of the bone's frame (a quoted string), found '12'"},
      {"bone name of 63 characters",
       std::string(kOpenTriangle) + "SkinWeights " +
           "{ \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"; 1; 0; 1.0; " +
           kIdentityValues + ";; }" + "\n}",
       3, 15, "has 63 characters; at most 62 are allowed"},
      {"comma after the bone name",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\", 1; 0; 1.0; " + kIdentityValues + ";; }" +
           "\n}",
       3, 20, "expected ';' after the bone name 'Arm', found ','"},
      {"no weights", std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 0; }" + "\n}", 3, 22,
       "weight count 0 is out of range"},
      {"too many weights", std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 100000; }" + "\n}", 3,
       22, "weight count 100000 is out of range"},
      {"vertex index 10000",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 2; 0, 10000; 1.0, 0.5; " + kIdentityValues +
           ";; }" + "\n}",
       3, 28, "vertex index 1 of the skin weights is 10000"},
      {"vertex index negative",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 2; -1, 0; 1.0, 0.5; " + kIdentityValues +
           ";; }" + "\n}",
       3, 25, "vertex index 0 of the skin weights is -1"},
      {"indices separated by semicolons",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 2; 0; 1; 1.0, 0.5; " + kIdentityValues +
           ";; }" + "\n}",
       3, 26, "expected ',' after vertex index 0"},
      {"more indices than weights",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 1; 0, 1; 1.0; " + kIdentityValues + ";; }" +
           "\n}",
       3, 26, "expected ';' after vertex index 0 of the skin weights, the last of the 1"},
      {"weight a name",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 2; 0, 1; 1.0, w; " + kIdentityValues +
           ";; }" + "\n}",
       3, 36, "expected a number for weight 1 of the skin weights, found 'w'"},
      {"offset matrix of fifteen values",
       std::string(kOpenTriangle) + "SkinWeights " +
           "{ \"Arm\"; 1; 0; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0;; }" + "\n}",
       3, 62, "expected ',' after value 14 of the offset matrix"},
      {"offset matrix with one semicolon",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 1; 0; 1.0; " + kIdentityValues + "; }" +
           "\n}",
       3, 66, "expected ';' to close the offset matrix"},
      {"not closed",
       std::string(kOpenTriangle) + "SkinWeights " + "{ \"Arm\"; 1; 0; 1.0; " + kIdentityValues + ";;; }" +
           "\n}",
       3, 66, "expected '}' to close 'SkinWeights', found ';'"},
      {"end inside", std::string(kOpenTriangle) + "SkinWeights { \"Arm\"; 2; 0, 1; 1.0, 0.5;", 3, 40,
       "value 0 of the offset matrix, found the end of the file"},
  };
  // Each row is a separate load that must yield its one error, so a fault that also set off a
  // second error would be caught.
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

TEST(SkinHeaderAndDuplicationIndices, ReportEachMalformedTemplateAtItsFault) {
  const ErrorCase cases[] = {
      {"header inside a frame", "Frame F {\n  XSkinMeshHeader { 2; 4; 1; }\n}", 3, 3,
       "'XSkinMeshHeader' cannot stand inside a 'Frame'"},
      {"header with a name", std::string(kOpenTriangle) + "XSkinMeshHeader H { 2; 4; 1; }\n}", 3, 17,
       "expected '{' after 'XSkinMeshHeader' (the template takes no name), found 'H'"},
      {"header separator", std::string(kOpenTriangle) + "XSkinMeshHeader { 2, 4; 1; }\n}", 3, 20,
       "found ','"},
      {"header value a name", std::string(kOpenTriangle) + "XSkinMeshHeader { 2; four; 1; }\n}", 3, 22,
       "found 'four'"},
      {"header not closed", std::string(kOpenTriangle) + "XSkinMeshHeader { 2; 4; 1; 5; }\n}", 3, 28,
       "expected '}' to close 'XSkinMeshHeader', found '5'"},
      {"duplication indices at the top level", "VertexDuplicationIndices { 1; 1; 0; }", 2, 1,
       "'VertexDuplicationIndices' cannot stand inside the top level of the file"},
      {"duplication indices with a name",
       std::string(kOpenTriangle) + "VertexDuplicationIndices D { 1; 1; 0; }\n}", 3, 26,
       "expected '{' after 'VertexDuplicationIndices' (the template takes no name), found 'D'"},
      {"no duplication indices", std::string(kOpenTriangle) + "VertexDuplicationIndices { 0; 3; }\n}", 3, 28,
       "index count 0 is out of range"},
      {"5000 duplication indices", std::string(kOpenTriangle) + "VertexDuplicationIndices { 5000; 3; }\n}", 3,
       28, "index count 5000 is out of range"},
      {"original vertex count a name",
       std::string(kOpenTriangle) + "VertexDuplicationIndices { 1; n; 0; }\n}", 3, 31,
       "expected the vertex count before duplication (a number), found 'n'"},
      {"duplication indices separated by semicolons",
       std::string(kOpenTriangle) + "VertexDuplicationIndices { 2; 3; 0; 1; }\n}", 3, 35,
       "expected ',' after duplication index 0"},
      {"duplication indices not closed",
       std::string(kOpenTriangle) + "VertexDuplicationIndices { 1; 3; 0; ; }\n}", 3, 37,
       "expected '}' to close 'VertexDuplicationIndices', found ';'"},
      {"end inside the duplication indices",
       std::string(kOpenTriangle) + "VertexDuplicationIndices { 2; 3; 0,", 3, 36,
       "duplication index 1, found the end of the file"},
  };
  // The same check as for the skin weights: one error per row, at the given place.
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

}  // namespace
}  // namespace quelvar
