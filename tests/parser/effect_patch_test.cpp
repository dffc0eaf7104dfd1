// Effect and patch templates: read to their end and kept nowhere, so a file that uses them loads as if they
// were not there; where they may stand, the limits of their counts, and where each malformed one is reported.
#include <gtest/gtest.h>

#include <string>

#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/error_cases.h"
#include "support/load_text.h"
#include "support/x_text.h"

namespace quelvar {
namespace {

using testing::ErrorCase;
using testing::ExpectOnlyError;
using testing::kOpenMaterial;
using testing::kOpenTriangle;
using testing::LoadText;

// The vertices of a patch mesh, ready for its patch count.
constexpr const char* kPatchMeshVertices = "PatchMesh { 2; 0,0,0;, 1,0,0;; ";

// Returns the text of two materials, either with effect templates or without them. The rest of the
// text is identical, so any difference between the two loaded scenes must come from the effect
// templates.
std::string Materials(bool withEffects) {
  // Parameters stand both inside an instance and directly in the material, since both places are
  // allowed.
  const std::string effects = withEffects ? "  EffectInstance {\n"
                                            "    \"shiny.fx\";\n"
                                            "    EffectParamString { \"Texture\"; \"wood.bmp\"; }\n"
                                            // Names may be bare words; the numbers are not converted.
                                            "    EffectParamDWord { Passes; 2; }\n"
                                            "    EffectParamFloats { \"Tint\"; 3; 0.5, 1.2.3, -; }\n"
                                            "  }\n"
                                            "  EffectParamFloats { \"Gloss\"; 1; 0.5; }\n"
                                          : "";
  // The smallest instance, a file name without parameters, placed last so that the material's
  // closing brace comes right after it.
  const std::string plain = withEffects ? "  EffectInstance { \"plain.fx\"; }\n" : "";
  // The texture name follows the effect templates on purpose: if their reading stopped too early
  // or ran too far, the texture would be lost or an error reported.
  return "Material Shiny {\n"
         "  0.5;0.25;0.125;1;; 10; 1;1;1;; 0;0;0;;\n" +
         effects +
         "  TextureFilename { \"wood.bmp\"; }\n"
         "}\n"
         "Material Plain {\n"
         "  0;1;0;1;; 1; 0;0;0;; 0;0;0;;\n" +
         plain + "}\n";
}

// Loads both texts and walks the two material lists side by side. Neither load may produce a
// diagnostic, so reading an effect template must not leave even a note behind.
TEST(EffectInstance, IsReadAndLeavesTheMaterialAsItWas) {
  const auto with = LoadText(Materials(true));
  const auto without = LoadText(Materials(false));
  ASSERT_TRUE(with.report.diagnostics.empty()) << with.Listing();
  ASSERT_TRUE(without.report.diagnostics.empty()) << without.Listing();
  // The loop below stops at the end of the shorter list, so a lost material would go unnoticed
  // there; the counts have to be settled first.
  ASSERT_EQ(2, with.scene->MaterialCount());
  ASSERT_EQ(2, without.scene->MaterialCount());
  const stXMaterial* a = with.scene->firstMaterial;
  const stXMaterial* b = without.scene->firstMaterial;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    EXPECT_STREQ(b->name, a->name);
    EXPECT_EQ(b->index, a->index);
    // Exact comparison of floats is right here, because both values are converted from the same
    // characters.
    EXPECT_EQ(b->faceColor.r, a->faceColor.r) << a->name;
    EXPECT_EQ(b->faceColor.g, a->faceColor.g) << a->name;
    EXPECT_EQ(b->faceColor.b, a->faceColor.b) << a->name;
    EXPECT_EQ(b->faceColor.a, a->faceColor.a) << a->name;
    EXPECT_EQ(b->hasTexture, a->hasTexture) << a->name;
    EXPECT_STREQ(b->textureFileName, a->textureFileName);
  }
  // The loop only compares one load with the other and would pass if both had lost the texture.
  // This check ties the result to the name in the text.
  EXPECT_STREQ("wood.bmp", with.scene->firstMaterial->textureFileName);
}

// Puts patches at the top level, in a frame, in a mesh and in patch meshes, then checks that the
// scene holds just what the remaining templates describe: one frame with one mesh.
TEST(Patches, AreReadWhereverTheyStandAndAddNothing) {
  std::string indices;
  // Builds "0,1,...,998", which is 999 indices, the largest count a patch may have. The comma goes
  // before every item but the first, so that the semicolon added below directly follows the last
  // number.
  for (int i = 0; i < 999; ++i) {
    if (i > 0) {
      indices += ',';
    }
    indices += std::to_string(i);
  }
  // Inside a patch mesh the patches follow one another without a mark between them. The last patch
  // mesh has a single vertex and a patch that repeats index 0 three times, which is accepted too.
  const auto loaded = LoadText(
      "PatchMesh Cloth { 2; 0,0,0;, 1,0,0;; 1; Patch { 2; 0,1; } }\n"
      "Patch { 999; " +
      indices +
      "; }\n"
      "Frame F {\n"
      "  Patch { 1; 0; }\n"
      "  Mesh { 0;;0;; Patch { 1; 0; } }\n"
      "  PatchMesh { 1; 0.5,-1,2;; 2; Patch { 1; 0; } Patch { 3; 0,0,0; } }\n"
      "}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  // Taken by reference, so the checks look at the scene's own root frame and not at a copy.
  const stXFrame& root = loaded.scene->rootFrame;
  // A top-level patch mesh must not turn into a mesh of the root frame.
  EXPECT_EQ(nullptr, root.firstMesh);
  ASSERT_NE(nullptr, root.firstChild);
  // Frame F is the only child; neither the named patch mesh before it nor the loose patch has
  // become a frame.
  EXPECT_EQ(nullptr, root.firstChild->next);
  EXPECT_EQ(nullptr, root.firstChild->firstChild);
  ASSERT_NE(nullptr, root.firstChild->firstMesh);
  // The one mesh of F is the empty one from the text. The patch mesh beside it would show up here
  // as a second entry if it were kept.
  EXPECT_EQ(nullptr, root.firstChild->firstMesh->next);
  EXPECT_EQ(nullptr, loaded.scene->firstMaterial);
  EXPECT_EQ(nullptr, loaded.scene->firstAnimSet);
}

// Though the contents of effect templates are not kept, their form is still checked: place,
// missing name, quoted strings, marks, counts and closing brace. Each row breaks one of these and
// expects the error at the token where the form fails.
TEST(EffectTemplates, ReportEachMalformedTemplateAtItsFault) {
  const ErrorCase cases[] = {
      {"instance at the top level", "EffectInstance { \"fx\"; }", 2, 1,
       "'EffectInstance' cannot stand inside the top level of the file; it belongs inside a 'Material'"},
      {"instance inside a mesh", std::string(kOpenTriangle) + "EffectInstance { \"fx\"; }\n}", 3, 1,
       "'EffectInstance' cannot stand inside a 'Mesh'"},
      {"dword parameter inside a frame", "Frame F {\n  EffectParamDWord { \"n\"; 1; }\n}", 3, 3,
       "'EffectParamDWord' cannot stand inside a 'Frame'"},
      {"string parameter at the top level", "EffectParamString { \"s\"; \"v\"; }", 2, 1,
       "'EffectParamString' cannot stand inside the top level of the file"},
      {"floats parameter inside a mesh", std::string(kOpenTriangle) + "EffectParamFloats { \"f\"; 1; 0; }\n}",
       3, 1, "'EffectParamFloats' cannot stand inside a 'Mesh'"},
      {"instance with a name", std::string(kOpenMaterial) + "  EffectInstance E { \"fx\"; }\n}", 3, 18,
       "expected '{' after 'EffectInstance' (the template takes no name), found 'E'"},
      {"effect file a number", std::string(kOpenMaterial) + "  EffectInstance { 12; }\n}", 3, 20,
       "expected the effect file name in 'EffectInstance' (a quoted string), found '12'"},
      {"effect file without semicolon", std::string(kOpenMaterial) + "  EffectInstance { \"fx\" }\n}", 3, 25,
       "expected ';' after the effect file name, found '}'"},
      {"number after the effect file", std::string(kOpenMaterial) + "  EffectInstance { \"fx\"; 1 }\n}", 3,
       26, "expected an effect parameter or '}' inside 'EffectInstance', found '1'"},
      {"string parameter with a name",
       std::string(kOpenMaterial) + "  EffectParamString P { \"s\"; \"v\"; }\n}", 3, 21,
       "expected '{' after 'EffectParamString' (the template takes no name), found 'P'"},
      {"string value a number", std::string(kOpenMaterial) + "  EffectParamString { \"s\"; 1; }\n}", 3, 28,
       "expected the value of 'EffectParamString' (a quoted string), found '1'"},
      {"dword value a name", std::string(kOpenMaterial) + "  EffectParamDWord { \"d\"; one; }\n}", 3, 27,
       "expected the value of 'EffectParamDWord' (a number), found 'one'"},
      {"dword not closed", std::string(kOpenMaterial) + "  EffectParamDWord { \"d\"; 1; ; }\n}", 3, 30,
       "expected '}' to close 'EffectParamDWord', found ';'"},
      {"float count 100", std::string(kOpenMaterial) + "  EffectParamFloats { \"f\"; 100; }\n}", 3, 28,
       "is 100; it must lie between 1 and 99"},
      {"float count 0", std::string(kOpenMaterial) + "  EffectParamFloats { \"f\"; 0; }\n}", 3, 28,
       "is 0; it must lie between 1 and 99"},
      {"fewer floats than the count",
       std::string(kOpenMaterial) + "  EffectParamFloats { \"f\"; 3; 1, 2; }\n}", 3, 35,
       "(the list holds 3), found ';'"},
      {"more floats than the count",
       std::string(kOpenMaterial) + "  EffectParamFloats { \"f\"; 2; 1, 2, 3; }\n}", 3, 35,
       "the last of the 2, found ','"},
      {"float a name", std::string(kOpenMaterial) + "  EffectParamFloats { \"f\"; 1; x; }\n}", 3, 31,
       "found 'x'"},
      {"end inside an instance",
       std::string(kOpenMaterial) + "EffectInstance { \"fx\"; EffectParamDWord { \"d\"; 1; }", 3, 52,
       "the file ends inside"},
  };
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

// Covers both a patch on its own and the patch mesh around it. All three counts, for control
// indices, vertices and patches, must lie between 1 and 999, and each is tried with 0 and 1000,
// the nearest values outside.
TEST(Patches, ReportEachMalformedTemplateAtItsFault) {
  // A patch mesh separates the coordinates of a vertex with commas, unlike a mesh, so "0;0;0;,"
  // fails at its first semicolon, column 17. A vertex ends with ';' and then needs a ',' before
  // the next one, which is why "0,0,0; 1" fails at the 1 in column 23. Rows built on
  // kPatchMeshVertices start their own text at column 32, as that piece is 31 characters long. The
  // patch count is binding: with 2 declared and one given, the closing brace at column 53 stands
  // where patch 1 should begin.
  const ErrorCase cases[] = {
      {"patch with a name", "Patch P { 1; 0; }", 2, 7,
       "expected '{' after 'Patch' (the template takes no name), found 'P'"},
      {"1000 control indices", "Patch { 1000; }", 2, 9,
       "the control index count of 'Patch' is 1000; it must lie between 1 and 999"},
      {"no control indices", "Patch { 0; }", 2, 9,
       "the control index count of 'Patch' is 0; it must lie between 1 and 999"},
      {"control indices separated by semicolons", "Patch { 2; 0; 1; }", 2, 13,
       "(the list holds 2), found ';'"},
      {"patch not closed", "Patch { 1; 0; ; }", 2, 15, "expected '}' to close 'Patch', found ';'"},
      {"patch mesh name then no brace", "PatchMesh PM ; }", 2, 14,
       "expected '{' after the patch mesh name, found ';'"},
      {"no patch mesh vertices", "PatchMesh { 0; }", 2, 13,
       "the vertex count of 'PatchMesh' is 0; it must lie between 1 and 999"},
      {"1000 patch mesh vertices", "PatchMesh { 1000; }", 2, 13,
       "the vertex count of 'PatchMesh' is 1000; it must lie between 1 and 999"},
      {"vertices in the Mesh style", "PatchMesh { 2; 0;0;0;, 1;0;0;; 1; Patch { 2; 0,1; } }", 2, 17,
       "expected ',' after the x coordinate of patch mesh vertex 0, found ';'"},
      {"vertices not separated", "PatchMesh { 2; 0,0,0; 1,0,0;; 1; Patch { 2; 0,1; } }", 2, 23,
       "expected ',' after patch mesh vertex 0 (the template declares 2), found '1'"},
      {"no patches", std::string(kPatchMeshVertices) + "0; }", 2, 32,
       "the patch count of 'PatchMesh' is 0; it must lie between 1 and 999"},
      {"1000 patches", std::string(kPatchMeshVertices) + "1000; }", 2, 32,
       "the patch count of 'PatchMesh' is 1000; it must lie between 1 and 999"},
      {"lower-case patch", std::string(kPatchMeshVertices) + "1; patch { 2; 0,1; } }", 2, 35,
       "expected 'Patch' (written exactly so) for patch 0 of the patch mesh, found 'patch'"},
      {"fewer patches than the count", std::string(kPatchMeshVertices) + "2; Patch { 2; 0,1; } }", 2, 53,
       "expected 'Patch' for patch 1 of the patch mesh, found '}'"},
      {"comma between patches",
       std::string(kPatchMeshVertices) + "2; Patch { 2; 0,1; } , Patch { 2; 0,1; } }", 2, 53, "found ','"},
      {"bad patch inside a patch mesh", std::string(kPatchMeshVertices) + "1; Patch { 1000; } }", 2, 43,
       "the control index count of 'Patch' is 1000; it must lie between 1 and 999"},
      {"patch mesh not closed", std::string(kPatchMeshVertices) + "1; Patch { 2; 0,1; } ; }", 2, 53,
       "expected '}' to close 'PatchMesh', found ';'"},
      {"end inside a patch mesh", std::string(kPatchMeshVertices) + "1; Patch { 2; 0,1; }", 2, 52,
       "expected '}' to close 'PatchMesh', found the end of the file"},
  };
  for (const ErrorCase& c : cases) {
    ExpectOnlyError(c);
  }
}

}  // namespace
}  // namespace quelvar
