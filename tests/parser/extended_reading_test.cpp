// The extended reading: one row per extension with the scene it must give and the note that reports it, the
// inputs it still refuses with their line and column, and what it makes of animation keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "parser/template_dispatch.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"
#include "support/x_text.h"

namespace quelvar {
namespace {

using testing::LoadedText;
using testing::LoadExtended;
using testing::LoadText;

// Finds a mesh by a walk down the frame tree with its own stack instead of recursion, so deep
// nesting costs no call depth. A frame's own mesh comes before those of its children, and the
// root's before all others. Children are pushed in list order and taken from the back, so of two
// sibling frames that both hold a mesh, the later one's is returned. The result points into the
// scene, which must outlive it, and is null when no frame has a mesh.
const stXMesh* FirstMesh(const stXFile& scene) {
  std::vector<const stXFrame*> pending{&scene.rootFrame};
  while (!pending.empty()) {
    const stXFrame* frame = pending.back();
    pending.pop_back();
    if (frame->firstMesh != nullptr) {
      return frame->firstMesh;
    }
    for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
      pending.push_back(child);
    }
  }
  return nullptr;
}

// Compares the whole kind, not a part of it, so "separators" does not match a longer word. The
// kinds are stored apart from the messages, which lets the tests name an extension without quoting
// its wording.
bool HasNote(const LoadedText& loaded, const std::string& kind) {
  const auto& kinds = loaded.report.noteKinds;
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Returns null when there is no animation set, when the first set has no animation, or when the
// first animation has no key; callers check before they read through it.
const stXAnimationKey* FirstKey(const stXFile& scene) {
  if (scene.firstAnimSet == nullptr || scene.firstAnimSet->firstAnimation == nullptr) {
    return nullptr;
  }
  return scene.firstAnimSet->firstAnimation->key;
}

// A count of zero or less gives an empty text.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

constexpr const char* kBone = "Frame B { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n";
// The vertex count and four corners of a unit square, with the list closed, to be put after "Mesh
// { ". It ends with a line break, so the text a row adds, the face count first, starts a new line.
constexpr const char* kSquare = "4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;\n";
// It has no name, so a row can repeat it within one list, up to 150 times below.
constexpr const char* kMaterial = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";

// A mesh of `vertices` vertices at the origin and one triangle, written compactly.
std::string BigMesh(int vertices) {
  // Vertices are parted by ',' and the last is closed by ';', so one fewer than the count is
  // repeated and the last is written apart. The count must be at least 3, since the face names
  // vertices 0, 1 and 2.
  return "Mesh {\n" + std::to_string(vertices) + ";\n" + Repeat("0;0;0;,", vertices - 1) +
         "0;0;0;;\n1;3;0,1,2;;\n}\n";
}

// A row is read twice, by the exact reading and by the extended one. The note must not be null,
// because its first character is tested to see whether a kind is expected.
struct ExtensionCase {
  const char* name;
  std::string body;
  const char* note;  // the note's kind, or "" for an extension reported by a warning
  int warnings;      // warnings the extended reading gives
  // False for the rows whose input the exact reading takes without an error: vertex colours,
  // DeclData and the ticks per second.
  bool exactRefuses = true;
  // Called with the result of the extended reading. It must be set, as calling an empty
  // std::function throws. An ASSERT that fails inside it leaves only the function, and the loop
  // goes on with the next row.
  std::function<void(const LoadedText&)> check;
};

TEST(ExtendedReading, AcceptsWhatExportersWriteAndNotesEachKind) {
  // A triangle with material A, all of whose corners use normal 0, and a pentagon with material B,
  // whose corners use normals 0 to 4 in order. The five normals differ, so a triangle of the fan
  // that took a wrong corner's normal is noticed.
  const std::string pentagonMesh =
      "Mesh {\n 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;;\n"
      " 2; 3;0,1,2;, 5;0,1,2,3,4;;\n"
      " MeshNormals { 5; 1;0;0;, 0;1;0;, 0;0;1;, -1;0;0;, 0;-1;0;;\n"
      "  2; 3;0,0,0;, 5;0,1,2,3,4;; }\n"
      " MeshMaterialList { 2; 2; 0, 1;; Material A { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n"
      "  Material B { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } }\n"
      "}\n";
  const ExtensionCase cases[] = {
      {"a pentagon is a fan of triangles with its corners' normals and its material", pentagonMesh,
       "polygons", 0, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         // A face of n corners gives n - 2 triangles: the pentagon gives 3, and with the triangle
         // that makes 4. The face normals must grow by the same number, as they are matched to the
         // faces.
         ASSERT_EQ(4, mesh->numFaces);
         ASSERT_EQ(4, mesh->numFaceNormals);
         // The first entry is the file's own triangle. The other three form the fan, which starts
         // at corner 0 and takes the corners after it in neighbouring pairs: 1 and 2, 2 and 3, 3
         // and 4.
         const int32_t expected[4][3] = {{0, 1, 2}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
         for (int f = 0; f < 4; ++f) {
           for (int c = 0; c < 3; ++c) {
             EXPECT_EQ(expected[f][c], mesh->faces[f].vertexIndex[c]) << f;
           }
         }
         // Face sorting keeps this order: material 0 (A) first, then the pentagon's triangles of B.
         EXPECT_EQ(0, mesh->faces[0].materialIndex);
         EXPECT_EQ(1.0f, mesh->faces[0].normal[2].x);
         for (int f = 1; f < 4; ++f) {
           EXPECT_EQ(1, mesh->faces[f].materialIndex) << f;
           EXPECT_EQ(1.0f, mesh->faces[f].normal[0].x) << f;  // corner 0: normal 0
         }
         EXPECT_EQ(1.0f, mesh->faces[2].normal[1].z);  // corner 2: normal 2
         // The last triangle of the fan has the corners 0, 3 and 4, so its second corner uses
         // normal 3, (-1, 0, 0), and its third uses normal 4, (0, -1, 0).
         EXPECT_EQ(-1.0f, mesh->faces[3].normal[1].x);
         EXPECT_EQ(-1.0f, mesh->faces[3].normal[2].y);
         // The list held two numbers, one for each face of the file; the pentagon's is repeated
         // for its three triangles.
         EXPECT_EQ(4, mesh->materialList->numFaceIndexes);
         EXPECT_NE(std::string::npos,
                   loaded.Listing().find("1 faces of 5 corners were split into 3 triangles"));
       }},
      {"numbers in exponent notation and with '+'",
       "Mesh { 3; 1.5e-005;+2;2E+03;, 1;0;0;, 0;1;0;; 1e0; 3;0,1,2;; }\n", "number-forms", 0, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         EXPECT_EQ(1.5e-5f, mesh->vertices[0].x);
         EXPECT_EQ(2.0f, mesh->vertices[0].y);
         EXPECT_EQ(2000.0f, mesh->vertices[0].z);
         // The face count is written 1e0, so exponents are read in whole numbers as well as in
         // coordinates.
         EXPECT_EQ(1, mesh->numFaces);
       }},
      {"UTF-8 and Shift-JIS names, '#' comments and strings are kept byte for byte",
       "# a comment \xE2\x80\x94 to the end of the line\n"
       "Frame \xE9\xAA\xA8 { Frame \x8D\x9C_2 { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } "
       "}\n"
       "// \x82\xa0\x82\xa2\n"
       "Material \xC3\xA9t\xC3\xA9 { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"b\xFCro.bmp\"; } }\n"
       "AnimationSet { Animation { { \x8D\x9C_2 } AnimationKey { 4; 1; "
       "0;16;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; } } }\n",
       "wide-text", 0, true,
       [](const LoadedText& loaded) {
         const stXFrame* outer = loaded.scene->rootFrame.firstChild;
         ASSERT_NE(nullptr, outer);
         // The name is compared as bytes: nothing is converted, whichever encoding the file uses.
         EXPECT_STREQ("\xE9\xAA\xA8", outer->name);
         ASSERT_NE(nullptr, outer->firstChild);
         EXPECT_STREQ("\x8D\x9C_2", outer->firstChild->name);
         EXPECT_STREQ("\xC3\xA9t\xC3\xA9", loaded.scene->firstMaterial->name);
         EXPECT_STREQ("b\xFCro.bmp", loaded.scene->firstMaterial->textureFileName);
         // The animation refers to the frame by the same bytes.
         EXPECT_STREQ("\x8D\x9C_2", loaded.scene->firstAnimSet->firstAnimation->frameName);
         // The row's own note kind covers the bytes above 127; the '#' comment is reported as a
         // second kind.
         EXPECT_TRUE(HasNote(loaded, "hash-comments"));
       }},
      {"a name written as a number",
       "Frame 294 { Frame 294_screen { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }\n",
       "numbers-as-names", 0, true,
       [](const LoadedText& loaded) {
         ASSERT_NE(nullptr, loaded.scene->rootFrame.firstChild);
         // A word of digits alone serves as a name here, while the inner frame's name only begins
         // with digits.
         EXPECT_STREQ("294", loaded.scene->rootFrame.firstChild->name);
       }},
      {"separators written one for another, doubled or left out",
       "Mesh { 3; 0;0;0;; 1;0;0;, 0,1,0;; 1; 3;0;1;2;;\n"
       " MeshTextureCoords { 3; 0;0;; 1;0; 0;1;; } }\n",
       "separators", 0, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         // Vertex 2 is written "0,1,0;;", with commas where semicolons belong, and must still give
         // y = 1.
         EXPECT_EQ(1.0f, mesh->vertices[2].y);
         EXPECT_EQ(2, mesh->faces[0].vertexIndex[2]);
         // The first pair is followed by ';' in place of ',' and the second by no separator of its
         // own. The three pairs must still come out as three, with the last one's v equal to 1.
         ASSERT_EQ(3, mesh->numTexCoords);
         EXPECT_EQ(1.0f, mesh->texCoords[2].v);
       }},
      {"names on templates that take none",
       "Frame F { FrameTransformMatrix relative { 1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1;; } }\n", "template-names",
       0, true,
       [](const LoadedText& loaded) {
         ASSERT_NE(nullptr, loaded.scene->rootFrame.firstChild);
         // The last four values of the matrix are its fourth row, 5, 6, 7, 1, so m[3][1] is the 6.
         // The name "relative" must not shift the values read after it.
         EXPECT_EQ(6.0f, loaded.scene->rootFrame.firstChild->localMatrix.m[3][1]);
       }},
      {"one material number for every face",
       std::string("Mesh { ") + kSquare + " 2; 3;0,1,2;, 3;0,2,3;;\n MeshMaterialList { 1; 1; 0;; " +
           kMaterial + "} }\n",
       "one-material-index", 0, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         // The single number is spread over both faces, so the list in the scene is longer than
         // the one in the file.
         ASSERT_EQ(2, mesh->materialList->numFaceIndexes);
         EXPECT_EQ(0, mesh->materialList->faceIndexes[1]);
       }},
      {"a shorter material list repeats its last number, with a warning",
       std::string("Mesh { ") + kSquare +
           " 3; 3;0,1,2;, 3;0,2,3;, 3;0,1,3;;\n MeshMaterialList { 2; 2; 0, 1;; " + kMaterial + kMaterial +
           "} }\n",
       "", 1, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         ASSERT_EQ(3, mesh->materialList->numFaceIndexes);
         // The file gives numbers 0 and 1 for three faces, and the third face takes the last of
         // them, 1.
         EXPECT_EQ(1, mesh->faces[2].materialIndex);
       }},
      {"an empty texture file name, with a warning",
       "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"\"; } }\n", "", 1, true,
       [](const LoadedText& loaded) { EXPECT_FALSE(loaded.scene->firstMaterial->hasTexture); }},
      {"duplication indices that miss their count are skipped, with a warning",
       std::string("Mesh { ") + kSquare + " 1; 3;0,1,2;;\n VertexDuplicationIndices { 4; 4; 0, 1, 2; } }\n",
       "", 1, true, [](const LoadedText& loaded) { EXPECT_NE(nullptr, FirstMesh(*loaded.scene)); }},
      {"a skin weight of a vertex outside the mesh is dropped, with a warning",
       std::string("Frame Bone { Mesh { ") + kSquare +
           " 1; 3;0,1,2;;\n SkinWeights { \"Bone\"; 3; 0, 12000, 2; 0.5, 0.25, 1.0; "
           "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }\n",
       "", 1, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         ASSERT_NE(nullptr, mesh->skinWeights);
         // The index 12000 and its weight 0.25 go together, and the entries after them move up.
         // Entry 1 is then vertex 2 with weight 1.0; if only the index were dropped, it would have
         // the weight 0.25.
         ASSERT_EQ(2, mesh->skinWeights->numWeights);
         EXPECT_EQ(2, mesh->skinWeights->vertexIndices[1]);
         EXPECT_EQ(1.0f, mesh->skinWeights->weights[1]);
         EXPECT_NE(std::string::npos, loaded.Listing().find("names vertex 12000"));
       }},
      {"a key list that ends before its count, with a warning",
       std::string(kBone) +
           "AnimationSet { Animation { { B } AnimationKey { 2; 3; 0;3;0,0,0;;, 10;3;1,2,3;;; } } }\n",
       "", 1, true,
       [](const LoadedText& loaded) {
         const stXAnimationKey* key = FirstKey(*loaded.scene);
         ASSERT_NE(nullptr, key);
         // The list declares 3 keys and holds 2. The count in the scene is that of the keys read,
         // so nothing walks into a third one.
         ASSERT_EQ(2, key->keyCount);
         EXPECT_EQ(2.0f, key->matrixKeys[1].m[3][1]);
       }},
      {"key times that are not whole are rounded to the nearest tick, and every key is kept",
       std::string(kBone) + "AnimationSet { Animation { { B } AnimationKey { 2; 4;\n"
                            " 0;3;0,0,0;;,\n 10.5;3;1,0,0;;,\n 15;3;2,0,0;;,\n 20;3;3,0,0;;; } } }\n",
       "key-times", 0, true,
       [](const LoadedText& loaded) {
         const stXAnimationKey* key = FirstKey(*loaded.scene);
         ASSERT_NE(nullptr, key);
         ASSERT_EQ(4, key->keyCount);
         ASSERT_NE(nullptr, key->keyTimes);
         // Only 10.5 is changed, and a half goes up, to 11. The rounding keeps the times distinct
         // and in order.
         const int32_t times[4] = {0, 11, 15, 20};
         for (int k = 0; k < 4; ++k) {
           EXPECT_EQ(times[k], key->keyTimes[k]) << k;
           // Key k places the frame at x = k, so this shows that no key was dropped and that each
           // still has its own time.
           EXPECT_EQ(static_cast<float>(k), key->matrixKeys[k].m[3][0]) << k;
         }
         EXPECT_NE(std::string::npos,
                   loaded.Listing().find("5:2: note: 1 key times that are not whole numbers "
                                         "were rounded to the nearest tick, the first 10.5 "
                                         "to 11"))
             << loaded.Listing();
       }},
      {"a face colour component outside 0 to 1 is clamped, with a warning",
       "Material M { 1.5;0.5;0.5;-0.7436;; 0; 0;0;0;; 0;0;0;; }\n", "", 1, true,
       [](const LoadedText& loaded) {
         const stXMaterial* material = loaded.scene->firstMaterial;
         ASSERT_NE(nullptr, material);
         // Red 1.5 becomes 1 and alpha -0.7436 becomes 0, while green, already inside the range,
         // stays 0.5. One warning covers both changes and describes the first.
         EXPECT_EQ(1.0f, material->faceColor.r);
         EXPECT_EQ(0.5f, material->faceColor.g);
         EXPECT_EQ(0.0f, material->faceColor.a);
         EXPECT_NE(std::string::npos,
                   loaded.Listing().find("2:14: warning: the face colour of material 'M' has 2 components "
                                         "outside 0 to 1, clamped into it: the red is 1.5, taken as 1"))
             << loaded.Listing();
       }},
      {"a material list holding more materials than it declares: all read, with a warning",
       std::string("Material Shared { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }\nMesh { ") + kSquare +
           " 3; 3;0,1,2;, 3;0,2,3;, 3;0,1,3;;\n MeshMaterialList { 1; 3; 0, 1, 2;;\n" + kMaterial +
           kMaterial + " { Shared } } }\n",
       "", 1, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         ASSERT_NE(nullptr, mesh->materialList);
         // The count declared is 1, but the two materials written out and the reference each take
         // an entry, so the numbers 1 and 2 of the face list have something to name.
         EXPECT_EQ(3, mesh->materialList->numMaterials);
         // Numbers 0, 1, 2 name the list's entries, the file's materials 1, 2 and 0; the faces are then
         // ordered by material, the third face (0, 1, 3), of the reference to Shared, first.
         for (int f = 0; f < 3; ++f) {
           EXPECT_EQ(f, mesh->faces[f].materialIndex) << f;
         }
         EXPECT_EQ(3, mesh->faces[0].vertexIndex[2]);
         // The position is that of the declared count, the 1 after the opening brace, and not that
         // of the first material too many.
         EXPECT_NE(std::string::npos,
                   loaded.Listing().find("5:21: warning: the material list declares 1 materials but holds 3"))
             << loaded.Listing();
       }},
      {"a string longer than 126 characters is kept whole",
       "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n TextureFilename { \"C:\\" + std::string(170, 'd') +
           "\\wood.bmp\"; } }\n",
       "lifted-limits", 0, true,
       [](const LoadedText& loaded) {
         const stXMaterial* material = loaded.scene->firstMaterial;
         ASSERT_NE(nullptr, material);
         // The full text has 182 characters: 3 for the drive, 170 letters and 9 for the file name.
         // The std::string holds all of them.
         EXPECT_EQ("C:\\" + std::string(170, 'd') + "\\wood.bmp", material->wholeTextureFileName);
         // The fixed field keeps the first 127 characters, so the file name at the end is lost
         // there and has to be taken from the whole string.
         EXPECT_EQ(127u, std::string(material->textureFileName).size());
         ASSERT_EQ(1u, loaded.textureWarnings.size());  // looked for beside the model, by its base name
         // The folders written in the file are left out of the path: only "wood.bmp" is looked for
         // in the model's folder.
         EXPECT_NE(std::string::npos,
                   loaded.textureWarnings[0].message.find("\"/models/wood.bmp\" not found"))
             << loaded.textureWarnings[0].message;
       }},
      {"a normal that is not finite is replaced by (0, 0, 0), with a warning",
       std::string("Mesh { ") + kSquare +
           " 1; 3;0,1,2;;\n MeshNormals { 2; 0;0;1;, 1e39;0;0;; 1; 3;0,1,1;; } }\n",
       "", 1, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         ASSERT_EQ(1, mesh->numFaceNormals);
         EXPECT_EQ(1.0f, mesh->faces[0].normal[0].z);
         // 1e39 is beyond the largest float, about 3.4e38, so it is read as infinity. Corners 1
         // and 2 use that normal and must both get the replacement, while corner 0 keeps (0, 0,
         // 1).
         EXPECT_EQ(0.0f, mesh->faces[0].normal[1].x);
         EXPECT_EQ(0.0f, mesh->faces[0].normal[2].z);
         EXPECT_NE(std::string::npos,
                   loaded.Listing().find("1 normals have a component that is not finite (the x component of "
                                         "normal 1 is 1e39)"))
             << loaded.Listing();
       }},
      {"a vertex that is not finite: the mesh is read, its faces are left out of the drawing",
       "Mesh { 4; 0;0;0;, 1;0;0;, 1e39;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,1,3;; }\n", "number-forms", 0, true,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         // Both faces stay in the mesh. Only the first uses vertex 2, so one face is left out of
         // the drawing and the other is still drawn.
         EXPECT_EQ(2, mesh->numFaces);
         // The warning is expected in the drawing's own list and is not part of the row's warning
         // count, which is 0.
         ASSERT_EQ(1u, loaded.drawingWarnings.size());
         EXPECT_NE(std::string::npos,
                   loaded.drawingWarnings[0].message.find(
                       "vertex 2 of the top-level mesh has a position that is not finite; the 1 faces"))
             << loaded.drawingWarnings[0].message;
       }},
      {"names holding ':' and other printable bytes",
       "Frame sdef:\xE8\x85\x95 { Frame (arm)+1 { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } "
       "} "
       "}\n",
       "colons-in-names", 0, true,
       [](const LoadedText& loaded) {
         // The byte sequence in the outer name is reported under its own kind, next to the one for
         // the colon.
         EXPECT_TRUE(HasNote(loaded, "wide-text"));
         const stXFrame* outer = loaded.scene->rootFrame.firstChild;
         ASSERT_NE(nullptr, outer);
         EXPECT_STREQ("sdef:\xE8\x85\x95", outer->name);
         ASSERT_NE(nullptr, outer->firstChild);
         EXPECT_STREQ("(arm)+1", outer->firstChild->name);
       }},
      {"vertex colours: indexes inside the mesh, components clamped, each with a warning",
       std::string("Mesh { ") + kSquare +
           " 2; 3;0,1,2;, 3;0,2,3;;\n"
           " MeshVertexColors col0 { 3;\n 0;1;0;0;1;;,\n 2;0;1.5;0;1;;,\n 7;0;0;1;1;;; } }\n",
       "vertex-colors", 2, false,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         ASSERT_NE(nullptr, mesh->vertexColors);
         // Vertices 1 and 3 have no entry and are expected in opaque white. The entry for vertex 7
         // is dropped, and the green of 1.5 given to vertex 2 becomes 1.
         const ColorValue expected[4] = {{1, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}};
         for (int v = 0; v < 4; ++v) {
           EXPECT_EQ(expected[v].r, mesh->vertexColors[v].r) << v;
           EXPECT_EQ(expected[v].g, mesh->vertexColors[v].g) << v;
           EXPECT_EQ(expected[v].b, mesh->vertexColors[v].b) << v;
           EXPECT_EQ(expected[v].a, mesh->vertexColors[v].a) << v;
         }
         EXPECT_NE(std::string::npos,
                   loaded.Listing().find("7:2: warning: 1 vertex colours name vertices outside "
                                         "the mesh's 4 vertices and are dropped; the first: "
                                         "vertex colour 2 names vertex 7"))
             << loaded.Listing();
         EXPECT_NE(std::string::npos,
                   loaded.Listing().find("6:2: warning: 1 vertex colour components lie outside "
                                         "0 to 1 and are clamped into it; the first: the green "
                                         "of vertex colour 1 is 1.5"))
             << loaded.Listing();
       }},
      {"DeclData's normals, texture coordinates and colours fill what the mesh has not",
       // Per vertex: a normal (FLOAT3), texture coordinates (FLOAT2), a tangent (FLOAT3, skipped) and a
       // colour (D3DCOLOR); the 1.0 of a float is the DWORD 1065353216, 0.5 is 1056964608, -1.0 is
       // 3212836864.
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
       " MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }\n"
       " DeclData { 4; 2;0;3;0;, 1;0;5;0;, 2;0;6;0;, 4;0;10;0;; 27;\n"
       "  0,0,3212836864, 1056964608,1056964608, 1065353216,0,0, 4278255360,\n"
       "  0,1065353216,0, 0,0, 1065353216,0,0, 2164195456,\n"
       "  1065353216,0,0, 0,0, 1065353216,0,0, 4294967295; } }\n",
       "decl-data", 0, false,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         // A vertex takes 9 numbers: 3 for the normal, 2 for the texture coordinates, 3 for the
         // tangent and 1 for the colour, which gives 27 for three vertices. The tangent is not
         // used, but its 3 numbers must be stepped over, or the colour would be read from the
         // wrong place.
         ASSERT_EQ(1, mesh->numFaceNormals);
         // Normals are given by vertex and the mesh keeps them by face corner, so corner c takes
         // the normal of the vertex it names. The three vertices have different normals to show
         // this.
         EXPECT_EQ(-1.0f, mesh->faces[0].normal[0].z);
         EXPECT_EQ(1.0f, mesh->faces[0].normal[1].y);
         EXPECT_EQ(1.0f, mesh->faces[0].normal[2].x);
         // DeclData gives 0 for this vertex and the mesh's own list gives 1, so a value
         // overwritten by DeclData would show here.
         EXPECT_EQ(1.0f, mesh->texCoords[1].u) << "the mesh's own texture coordinates stay";
         ASSERT_NE(nullptr, mesh->vertexColors);
         EXPECT_EQ(0.0f, mesh->vertexColors[0].r);  // 0xFF00FF00: opaque green
         EXPECT_EQ(1.0f, mesh->vertexColors[0].g);
         EXPECT_EQ(1.0f, mesh->vertexColors[0].a);
         EXPECT_EQ(1.0f, mesh->vertexColors[1].r);  // 0x80FF0080
         // The byte 0x80 is 128, and a byte is divided by 255, so that 0xFF gives exactly 1.
         EXPECT_EQ(128.0f / 255.0f, mesh->vertexColors[1].b);
         EXPECT_EQ(128.0f / 255.0f, mesh->vertexColors[1].a);
         EXPECT_NE(
             std::string::npos,
             loaded.Listing().find("their normal 0, texture coordinate 0 and colour 0 elements are read "
                                   "where the mesh has no others; their tangent elements are skipped"))
             << loaded.Listing();
       }},
      {"DeclData of packed elements: normals of 10-bit components, half-float texture coordinates",
       // DEC3N (511, 0, -511) is 511 | 0x201 << 20 = 537919999; FLOAT16_2 (0.5, 2) is 0x40003800; the
       // UBYTE4N colour bytes (255, 0, 0, 255) are 0xFF0000FF.
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
       " DeclData { 3; 14;0;3;0;, 15;0;5;0;, 8;0;10;0;; 9;\n"
       "  537919999, 1073756160, 4278190335,\n"
       "  537919999, 1073756160, 4278190335,\n"
       "  537919999, 1073756160, 4278190335; } }\n",
       "decl-data", 0, false,
       [](const LoadedText& loaded) {
         const stXMesh* mesh = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, mesh);
         ASSERT_EQ(1, mesh->numFaceNormals);
         // Ten-bit components are signed and divided by 511. The lowest gives 511 / 511 = 1; the
         // highest, 0x201, is 513 - 1024 = -511 and gives -1.
         EXPECT_EQ(1.0f, mesh->faces[0].normal[0].x);
         EXPECT_EQ(0.0f, mesh->faces[0].normal[0].y);
         EXPECT_EQ(-1.0f, mesh->faces[0].normal[0].z);
         ASSERT_EQ(3, mesh->numTexCoords);
         // The low half of the number is the first coordinate: 0x3800 is 0.5 and 0x4000 is 2.
         EXPECT_EQ(0.5f, mesh->texCoords[2].u);
         EXPECT_EQ(2.0f, mesh->texCoords[2].v);
         ASSERT_NE(nullptr, mesh->vertexColors);
         // Here the lowest byte is red. A D3DCOLOR has blue in that place, so the same number
         // 0xFF0000FF read as one would give blue, and this check would fail.
         EXPECT_EQ(1.0f, mesh->vertexColors[2].r);
         EXPECT_EQ(0.0f, mesh->vertexColors[2].g);
         EXPECT_EQ(1.0f, mesh->vertexColors[2].a);
       }},
      {"the animation's ticks per second (the exact reading skips the template)",
       "AnimTicksPerSecond { 4800; }\n", "ticks-per-second", 0, false,
       [](const LoadedText& loaded) { EXPECT_EQ(4800, loaded.scene->ticksPerSecond); }},
      {"counts past the fixed limits: 100000 vertices, material number 120, normal and key values",
       BigMesh(100000) + "Mesh { " + kSquare +
           " 1; 3;0,1,2;;\n MeshNormals { 1; 1e6;0;0;; 1; 3;0,0,0;; }\n"
           " MeshMaterialList { 150; 1; 120;; " +
           Repeat(kMaterial, 150) + "} }\n" + kBone +
           "AnimationSet { Animation { { B } AnimationKey { 4; 1; 0;16;1,0,0,0,0,1,0,0,0,0,1,0,"
           "2e7,0,0,1;;; } } }\n",
       "lifted-limits", 0, true,
       [](const LoadedText& loaded) {
         const stXMesh* big = FirstMesh(*loaded.scene);
         ASSERT_NE(nullptr, big);
         // One more than the 99999 vertices that the exact reading takes.
         EXPECT_EQ(100000, big->numVertices);
         ASSERT_NE(nullptr, big->next);
         // The second mesh follows the first in the root's list. The materials of its list are the
         // only ones in the file, so number 120 of the list is also material 120 of the scene.
         EXPECT_EQ(120, big->next->faces[0].materialIndex);
         EXPECT_EQ(1e6f, big->next->faces[0].normal[0].x);
         // The value is the thirteenth of the sixteen, the start of the fourth row. It lies past
         // the exact reading's limit of 9999999, as the normal's 1e6 lies past 999999.
         EXPECT_EQ(2e7f, FirstKey(*loaded.scene)->matrixKeys[0].m[3][0]);
       }},
      {"nesting past 512 levels",
       Repeat("Frame {\n", 1000) + "FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n" +
           Repeat("}\n", 1000),
       "lifted-limits", 0, true,
       [](const LoadedText& loaded) { EXPECT_NE(nullptr, loaded.scene->rootFrame.firstChild); }},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same text goes through the exact reading first. A row that it accepts unexpectedly means
    // that the extension is no longer one, or that the row's text is wrong.
    const LoadedText exact = LoadText(c.body);
    EXPECT_EQ(c.exactRefuses, exact.report.HasErrors()) << "the exact reading\n" << exact.Listing();
    const LoadedText loaded = LoadExtended(c.body);
    EXPECT_FALSE(loaded.report.HasErrors()) << loaded.Listing();
    EXPECT_EQ(c.warnings, loaded.WarningCount()) << loaded.Listing();
    // Rows with an empty note are reported by their warning alone, so no kind is looked for.
    if (c.note[0] != '\0') {
      EXPECT_TRUE(HasNote(loaded, c.note)) << loaded.Listing();
    }
    for (const Diagnostic& d : loaded.report.diagnostics) {
      if (d.severity == Severity::Note) {
        EXPECT_NE(std::string::npos, d.message.find("(extended reading)"));
        EXPECT_GE(d.line, 2) << d.message;
      }
    }
    // This comes last so that errors and the warning count are reported even when the row's own
    // check stops early.
    c.check(loaded);
  }
}

// What the extended reading does not take, with the position of the refusal. Some limits are gone,
// but the text must still make sense: a face needs three corners, a normal entry as many corners
// as its face, and a count must fit in what is left of the file.
TEST(ExtendedReading, StillRefusesWithLineAndColumn) {
  const struct {
    const char* name;
    std::string body;
    int line;
    int column;
    const char* fragment;
  } cases[] = {
      {"a face of two corners", std::string("Mesh { ") + kSquare + " 1;\n 2;0,1;; }", 4, 2,
       "face 0 has 2 indices; a face has at least 3"},
      {"a normal entry of other corners than its face",
       std::string("Mesh { ") + kSquare + " 1; 4;0,1,2,3;;\n MeshNormals { 1; 0;0;1;; 1;\n 3;0,0,0;; } }", 5,
       2, "face normal entry 0 has 3 indices, but face 0 has 4"},
      {"a count the rest of the file cannot hold", "Mesh {\n 1000000; 0;0;0;; }", 3, 2,
       "vertex count 1000000 does not fit in the rest of the file"},
      {"a polygon's corner count the file cannot hold",
       std::string("Mesh { ") + kSquare + " 1;\n 99999999;0,1,2;; }", 4, 2,
       "index count 99999999 does not fit"},
      {"a '+' inside a number", "Mesh { 1; 1+2;0;0;; 0;; }", 2, 12,
       "character '+' (0x2B) may stand only at the start of a number"},
      {"a control byte in a comment", "// a \x01 b\n", 2, 6, "byte 0x01 is not allowed"},
      {"a control byte in a name", "Frame F\x01G { }", 2, 8, "byte 0x01 is not allowed"},
      {"a '+' inside a word that starts as a number", "Frame 12+x { }", 2, 9,
       "character '+' (0x2B) may stand only at the start of a number"},
      {"a name longer than its record holds", "Frame " + std::string(127, 'n') + " { }", 2, 7,
       "a word may hold at most 126 characters"},
      {"a long string that runs to the end of the file",
       "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n TextureFilename { \"" + std::string(200, 'p') + "; } }\n",
       3, 20, "this quoted string runs to the end of the file (is its closing '\"' missing?)"},
      {"a quoted name longer than its record holds: strings are kept whole, names keep their limit",
       "Frame \"" + std::string(200, 'n') + "\" { }", 2, 7, "frame name \"nnnn"},
      {"a key type that is not read", "AnimationSet { Animation { AnimationKey { 3; 1; 0;3;0,0,0;;; } } }", 2,
       43, "key type 3 is not read; rotation (0), scale (1), position (2) and matrix keys (4) are"},
      {"a key of the wrong size for its type",
       "AnimationSet { Animation { AnimationKey { 0; 1; 0;3;0,0,0;;; } } }", 2, 51,
       "key 0 has 3 values; a rotation key has 4"},
      {"an infinite value",
       std::string("Mesh { ") + kSquare + " 1; 3;0,1,2;;\n MeshTextureCoords { 1; 1e39;0;; } }", 4, 25,
       "u of texture coordinate 0 is 1e39"},
      {"nesting past its limit", Repeat("Frame {\n", kMaxExtendedNestingDepth + 1),
       kMaxExtendedNestingDepth + 2, 1, "templates are nested more than 4096 levels deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedText loaded = LoadExtended(c.body);
    // The loop goes on after a row that fails: nothing below reads through a pointer.
    const Diagnostic error = loaded.FirstError();
    EXPECT_EQ(c.line, error.line) << loaded.Listing();
    EXPECT_EQ(c.column, error.column) << loaded.Listing();
    EXPECT_NE(std::string::npos, error.message.find(c.fragment)) << loaded.Listing();
  }
}

// A rotation key of 90 degrees about each axis, the quaternion written w, x, y, z: the matrix of its
// conjugate for row vectors, as the files whose first key is the bind pose show.
TEST(ExtendedReading, RotationKeysOfNinetyDegrees) {
  // The scalar part comes first: 0.70710678 is the cosine of 45 degrees, half the angle, and the
  // same number under x, y or z chooses the axis. For z, a rotation by 90 degrees with row vectors
  // has m[0][1] = 1; the conjugate turns the other way, so -1 is expected there and 1 in m[1][0].
  // Without the conjugate both signs would be swapped.
  const struct {
    const char* axis;
    const char* quaternion;
    int row;
    int column;  // m[row][column] is -1 and m[column][row] is 1
  } cases[] = {{"x", "0.70710678,0.70710678,0,0", 1, 2},
               {"y", "0.70710678,0,0.70710678,0", 2, 0},
               {"z", "0.70710678,0,0,0.70710678", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis);
    const LoadedText loaded =
        LoadExtended(std::string(std::string(kBone) + "AnimationSet { Animation { { B }\n") +
                     "AnimationKey { 0; 1; 0;4;" + c.quaternion + ";;; } } }\n");
    const stXAnimationKey* key = FirstKey(*loaded.scene);
    ASSERT_NE(nullptr, key) << loaded.Listing();
    ASSERT_EQ(1, key->keyCount);
    const Matrix& m = key->matrixKeys[0];
    EXPECT_NEAR(-1.0f, m.m[c.row][c.column], 1e-6f);
    EXPECT_NEAR(1.0f, m.m[c.column][c.row], 1e-6f);
    // The cosine of 90 degrees is 0, so the diagonal of the turned plane vanishes.
    EXPECT_NEAR(0.0f, m.m[c.row][c.row], 1e-6f);
    EXPECT_NEAR(1.0f, m.m[3][3], 1e-6f);
    // Keys turned into matrices are reported under their own kind, even when only one type of key
    // is present.
    EXPECT_TRUE(HasNote(loaded, "animation-tracks"));
  }
}

// Rotation, scale and position keys at different times become one track at the union of their times.
TEST(ExtendedReading, KeysOfThreeTypesMakeOneTrack) {
  // The rotation has keys at 0 and 100, the scale at 50 and the position at 0 and 200. The time 0
  // occurs twice but gives one key, so the track has four. At each of them all three parts are
  // worked out, including those with no key at that time.
  const LoadedText loaded =
      LoadExtended(std::string(kBone) +
                   "AnimationSet { Animation { { B }\n"
                   " AnimationKey rot { 0; 2; 0;4;1,0,0,0;;, 100;4;0.70710678,0,0,0.70710678;;; }\n"
                   " AnimationKey { 1; 1; 50;3;2,2,2;;; }\n"
                   " AnimationKey { 2; 2; 0;3;0,0,0;;, 200;3;10,0,0;;; } } }\n");
  const stXAnimationKey* key = FirstKey(*loaded.scene);
  ASSERT_NE(nullptr, key) << loaded.Listing();
  ASSERT_EQ(4, key->keyCount);
  ASSERT_NE(nullptr, key->keyTimes);
  const int32_t times[4] = {0, 50, 100, 200};
  // The position runs from 0 to 10 over 200 ticks: at 50 it is 10 * 50 / 200 = 2.5 and at 100 it
  // is 5. The scale of 2 must not multiply it, or these would be 5 and 10.
  const float x[4] = {0.0f, 2.5f, 5.0f, 10.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(times[k], key->keyTimes[k]);
    EXPECT_NEAR(x[k], key->matrixKeys[k].m[3][0], 1e-5f) << k;  // position: linear between its keys
  }
  EXPECT_NEAR(2.0f, key->matrixKeys[0].m[0][0], 1e-6f);                    // the scale before its only key
  // Tick 50 lies midway between no turn and 90 degrees. The cosine of 45 degrees is the square
  // root of one half, and the scale doubles it.
  EXPECT_NEAR(2.0f * std::sqrt(0.5f), key->matrixKeys[1].m[0][0], 1e-5f);  // half way: 45 degrees, scaled
  EXPECT_NEAR(-2.0f, key->matrixKeys[2].m[0][1], 1e-5f);                   // 90 degrees about z, scaled
  EXPECT_NEAR(-2.0f, key->matrixKeys[3].m[0][1], 1e-5f);                   // after the last rotation key
}

// The exact reading keeps the key times too, when every time is a whole number.
TEST(ExtendedReading, TheExactReadingKeepsWholeKeyTimes) {
  // The text holds the count of values, the values and the first two closing marks. The lambda
  // below adds ',' between the keys and a third ';' after the last.
  const std::string identity = "16;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;";
  const auto keys = [&](const char* first, const char* second) {
    return std::string(kBone) + "AnimationSet { Animation { { B } AnimationKey { 4; 2; " +
           std::string(first) + ";" + identity + ", " + second + ";" + identity + "; } } }\n";
  };
  // The second time is negative and earlier than the first, and it must be kept as written,
  // neither refused nor sorted.
  const LoadedText whole = LoadText(keys("0", "-10"));
  ASSERT_FALSE(whole.report.HasErrors()) << whole.Listing();
  ASSERT_NE(nullptr, FirstKey(*whole.scene)->keyTimes);
  EXPECT_EQ(-10, FirstKey(*whole.scene)->keyTimes[1]);
  // Whole key times are no extension, so the exact reading has nothing to note.
  EXPECT_TRUE(whole.report.noteKinds.empty());
  const LoadedText fraction = LoadText(keys("0", "1.5"));
  ASSERT_FALSE(fraction.report.HasErrors()) << fraction.Listing();
  // A fraction is no error for the exact reading either, but the track then has no times at all,
  // not even for the key at 0. Code that uses keyTimes has to allow for null.
  EXPECT_EQ(nullptr, FirstKey(*fraction.scene)->keyTimes);
}

}  // namespace
}  // namespace quelvar

namespace quelvar {
namespace {

// An error of the exact reading says whether the extended reading reads what it refused, so that the tools
// can point to it; the extended reading's own errors never say so. Each row checks the exact reading's
// refusal and, when it says so, that the extended reading indeed reads past it.
TEST(ExtendedReading, ExactRefusalsSayWhetherItReadsThem) {
  const std::string quad = "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n";
  // The '%' marks the place of the key type. It must be the only one in the text, since the first
  // one found is replaced.
  const std::string keyOfType = "AnimationSet { Animation { {B} AnimationKey { %; 1; 0;4;1,0,0,0;;; } } }\n";
  // The key has four values, which suits a rotation, type 0. With type 3 the extended reading has
  // to refuse the type itself, so the error must not promise that it reads it.
  const auto withKeyType = [&](const char* type) {
    std::string text = std::string(kBone) + keyOfType;
    text.replace(text.find('%'), 1, type);
    return text;
  };
  // Several rows come in pairs that differ in one point. A ';' in place of ',' is read and a '}'
  // there is not; a ':' inside a name is read, one after a space is not; a string of 170
  // characters is read when it is closed and refused when it runs to the end.
  const struct {
    const char* name;
    std::string body;
    bool extendedReads;
  } cases[] = {
      {"a face of four corners", quad, true},
      {"a rotation key", withKeyType("0"), true},
      {"a key type no reading reads", withKeyType("3"), false},
      {"';' for ',' between vertices", "Mesh { 2; 0;0;0;; 1;0;0;; 0; ; }\n", true},
      {"'}' for ',' between vertices", "Mesh { 2; 0;0;0;} }\n", false},
      {"a number in exponent form", "Mesh { 1; 1.5e-005;0;0;; 0; ; }\n", true},
      {"a number with a '+'", "Mesh { 1; +1.5;0;0;; 0; ; }\n", true},
      {"a byte above 127 in a comment", "// caf\xC3\xA9\nFrame A { Mesh { 0; 0; ; } }\n", true},
      {"a '(' in a name", "Frame A(1) { Mesh { 0; 0; ; } }\n", true},
      {"a ':' in a name", "Frame sdef:arm { Mesh { 0; 0; ; } }\n", true},
      {"a ':' after a name and a space", "Frame sdef :arm { Mesh { 0; 0; ; } }\n", false},
      {"a face colour component outside 0 to 1", "Material { 1;1;1;-0.7436;; 0; 0;0;0;; 0;0;0;; }\n", true},
      {"more materials than the list declares",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;;\n"
       "  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } } }\n",
       true},
      {"a quoted string of 170 characters",
       "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + std::string(170, 'p') + "\"; } }\n",
       true},
      {"a quoted string that runs to the end",
       "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + std::string(170, 'p') + "; } }\n",
       false},
      {"a normal of 1e39",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 1e39;0;0;; 1; 3;0,0,0;; } }\n", true},
      {"a name on a template that takes none",
       "Frame A { FrameTransformMatrix relative { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n", true},
      {"a number for a frame name", "Frame 294 { Mesh { 0; 0; ; } }\n", true},
      {"a word for a number", "Mesh { one; }\n", false},
      {"',' for ';' after an option of 'AnimationOptions'",
       std::string(kBone) + "AnimationSet { Animation { {B} AnimationOptions { 1, 0; } } }\n", true},
      {"';' for ',' between two matrix keys",
       std::string(kBone) + "AnimationSet { Animation { {B} AnimationKey { 4; 2; 0; 16; " +
           testing::kIdentityValues + ";;; 1; 16; " + testing::kIdentityValues + ";;; } } }\n",
       true},
  };
  for (const auto& c : cases) {
    const LoadedText exact = LoadText(c.body);
    const Diagnostic error = exact.FirstError();
    // An empty message means that the exact reading found no error. The row would then test
    // nothing, so the whole test stops here.
    ASSERT_FALSE(error.message.empty()) << c.name;
    EXPECT_EQ(c.extendedReads, error.extendedReads) << c.name << ": " << error.message;
    const LoadedText extended = LoadExtended(c.body);
    // Checked for all rows, with or without an error in the extended reading: a file that it
    // refuses must not be sent back to it.
    EXPECT_FALSE(extended.FirstError().extendedReads) << c.name;
    if (c.extendedReads) {
      const Diagnostic later = extended.FirstError();
      EXPECT_TRUE(later.message.empty() || later.line > error.line ||
                  (later.line == error.line && later.column > error.column))
          << c.name << ": " << extended.Listing();
    }
  }
}

// One rule for every ';' and ',': the extended reading's leniency holds at the marks of every template, also
// those the exact reading and the extended reading used to read alike with the strict mark alone (before,
// 'EffectParamDWord { "p"; 3, }' was refused by both readings while 'Header { 1, 0; 1; }' was read).
TEST(ExtendedReading, ReadsEverySeparatorByOneRule) {
  // The shared text leaves a material open, so most rows add an effect to it and close both the
  // effect and the material.
  const std::string material = testing::kOpenMaterial;
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"a ',' after the value of 'EffectParamDWord'",
       material + "  EffectInstance { \"fx\"; EffectParamDWord { \"p\"; 3, } }\n}\n"},
      {"a ',' after the parameter name of 'EffectParamDWord'",
       material + "  EffectInstance { \"fx\"; EffectParamDWord { \"p\", 3; } }\n}\n"},
      {"a ',' after the effect file name", material + "  EffectInstance { \"fx\", }\n}\n"},
      {"a ',' after the value of 'EffectParamString'",
       material + "  EffectInstance { \"fx\"; EffectParamString { \"p\"; \"v\", } }\n}\n"},
      {"a ',' for ';' in the file header", "Header { 1, 0; 1; }\n"},
      {"a ',' for ';' after an option of 'AnimationOptions'",
       std::string(kBone) + "AnimationSet { Animation { {B} AnimationOptions { 1; 0, } } }\n"},
  };
  for (const auto& c : cases) {
    const LoadedText exact = LoadText(c.body);
    const Diagnostic error = exact.FirstError();
    ASSERT_FALSE(error.message.empty()) << c.name;
    // The exact reading still demands the strict mark, but its error must say that the extended
    // reading takes the other one.
    EXPECT_TRUE(error.extendedReads) << c.name << ": " << error.message;
    const LoadedText extended = LoadExtended(c.body);
    EXPECT_FALSE(extended.report.HasErrors()) << c.name << ": " << extended.Listing();
    // Accepting the mark silently is not enough: the note is what tells that the file departs from
    // the strict form.
    EXPECT_TRUE(HasNote(extended, "separators")) << c.name << ": " << extended.Listing();
  }
  // What is no separator stays refused by both.
  const std::string notAMark = material + "  EffectInstance { \"fx\"; EffectParamDWord { \"p\"; 3 } }\n}\n";
  // In this text a '}' follows the value where ';' is due. It closes a template and separates
  // nothing, so the exact reading must not point to the extended one, which refuses it as well.
  EXPECT_FALSE(LoadText(notAMark).FirstError().extendedReads);
  EXPECT_TRUE(LoadExtended(notAMark).report.HasErrors());
}

}  // namespace
}  // namespace quelvar
