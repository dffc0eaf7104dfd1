// Every failed check of the file header, the dispatch, frames and meshes, and the messages of the other
// readers that name list items, refuse a second template of a kind or show a number as read: where each
// points and what it says. Each input is a whole file after the header line, so line 2 is the first line of
// the input.
#include <gtest/gtest.h>

#include <string>

#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

#include "support/load_text.h"

namespace quelvar {
namespace {

// A row of the tables below: the input text, the position its error must have, and a piece of the
// message. ExpectError loads the input and compares the row with the error that FirstError gives.
// Lines and columns count from 1. The fragment is looked for anywhere in the message, so a row can
// quote only the part that matters to it, such as "found '{'", while the name serves the failure
// output alone.
struct ErrorCase {
  const char* name;
  std::string input;
  int line;
  int column;
  const char* fragment;
};

void ExpectError(const ErrorCase& c, bool withHeader = true) {
  const auto loaded = testing::LoadText(c.input, withHeader);
  const Diagnostic error = loaded.FirstError();
  EXPECT_EQ(c.line, error.line) << c.name << "\n" << loaded.Listing();
  EXPECT_EQ(c.column, error.column) << c.name << "\n" << loaded.Listing();
  EXPECT_NE(std::string::npos, error.message.find(c.fragment)) << c.name << ": " << error.message;
}

TEST(Diagnostics, FileHeader) {
  const ErrorCase cases[] = {
      {"no magic", "{ }", 1, 1,
       "not an .x file: it starts with the text '{ }', which looks like JSON; an .x file starts with a "
       "header "
       "such as 'xof 0303txt 0032'"},
      {"magic alone", "xof\n", 2, 1,
       "expected the version and format after the magic word (such as 0303txt), found the end of the file"},
      {"no format", "xof ;", 1, 5,
       "expected the version and format after the magic word (such as 0303txt), found ';'"},
      {"no float size", "xof 0303txt\n", 2, 1,
       "expected the float size after the format (such as 0032), found the end of the file"},
      {"float size a name", "xof 0303txt float", 1, 13, "found 'float'"},
  };
  for (const ErrorCase& c : cases) {
    ExpectError(c, false);
  }
}

TEST(Diagnostics, Dispatch) {
  const ErrorCase cases[] = {
      {"Header inside a frame", "Frame A {\n  Header { 1; 0; 1; }\n}", 3, 3,
       "'Header' cannot stand inside a 'Frame'; it belongs at the top level of the file"},
      {"Header with a name", "Header H { 1; 0; 1; }", 2, 8,
       "expected '{' after 'Header' (the template takes no name), found 'H'"},
      {"Header field not a number", "Header { 1; x; 1; }", 2, 13,
       "expected a number for the minor version of 'Header', found 'x'"},
      {"Header separator", "Header { 1, 0; 1; }", 2, 11,
       "expected ';' after the major version of 'Header', found ','"},
      {"Header not closed", "Header { 1; 0; 1; 2; }", 2, 19, "expected '}' to close 'Header', found '2'"},
      {"definition inside a frame", "Frame A { template T { } }", 2, 11,
       "'template' cannot stand inside a 'Frame'"},
      {"definition without a name", "template { }", 2, 10,
       "expected the name of the defined template after 'template', found '{'"},
      {"definition without a brace", "template T ;", 2, 12,
       "expected '{' after the name of the defined template, found ';'"},
      {"AnimationKey at the top level", "AnimationKey { 4; }", 2, 1,
       "'AnimationKey' may stand only inside an 'Animation', not inside the top level of the file"},
      {"end inside a frame", "Frame A {\n  Mesh {0;;0;;}\n", 4, 1,
       "the file ends inside a 'Frame'; expected '}'"},
      {"end inside a skipped template", "Frame A { MeshVertexColors { 1;", 2, 32,
       "the file ends inside the skipped template 'MeshVertexColors' of line 2; expected '}'"},
      {"end after a skipped keyword", "Unknown", 2, 8,
       "expected '{' to open the skipped template 'Unknown', found the end of the file"},
  };
  for (const ErrorCase& c : cases) {
    ExpectError(c);
  }
}

// The rules for a frame's name, its body and its matrix. A frame's body must begin with a template
// keyword, so an empty body, a reference and a number are all refused at the first token after the
// brace.
TEST(Diagnostics, Frames) {
  // Matrix elements are named by row and column from 1. In the row without separators the first 0,
  // at column 36, is taken as the mark after the 1 and the next 0 as element (1,2); the third
  // passes as a mark again, so the '}' at column 42 is met where element (1,3) is due. With
  // fifteen values the first ';' is the mark after element (4,3) and the second, at column 64, is
  // found in place of element (4,4).
  const ErrorCase cases[] = {
      {"frame name a number", "Frame 294 { }", 2, 7,
       "expected a frame name or '{' after 'Frame', found '294'"},
      {"brace after the name", "Frame A ; }", 2, 9, "expected '{' after the frame name 'A', found ';'"},
      {"empty frame", "Frame A {}", 2, 10,
       "expected the keyword of a template inside frame 'A' (a frame's body may not be empty), found '}'"},
      {"frame body begins with a reference", "Frame A { { Ref } }", 2, 11, "found '{'"},
      {"frame body begins with a number", "Frame A { 1; }", 2, 11, "found '1'"},
      {"frame inside a mesh", "Mesh { 0;;0;; Frame A { Mesh {0;;0;;} } }", 2, 15,
       "'Frame' cannot stand inside a 'Mesh'; it belongs at the top level of the file or inside a 'Frame'"},
      {"matrix at the top level", "FrameTransformMatrix { 1; }", 2, 1,
       "'FrameTransformMatrix' cannot stand inside the top level of the file; it belongs inside a 'Frame'"},
      {"matrix inside a mesh", "Mesh { 0;;0;; FrameTransformMatrix { 1; } }", 2, 15,
       "cannot stand inside a 'Mesh'"},
      {"matrix with a name", "Frame A { FrameTransformMatrix relative { 1; } }", 2, 32,
       "expected '{' after 'FrameTransformMatrix' (the template takes no name), found 'relative'"},
      {"matrix value in exponent notation", "Frame A { FrameTransformMatrix { 1e-006, } }", 2, 34,
       "expected a number for element (1,1) of the frame matrix, found '1e-006'"},
      {"matrix values without separators", "Frame A { FrameTransformMatrix { 1 0 0 0 } }", 2, 42,
       "expected a number for element (1,3) of the frame matrix, found '}'"},
      {"matrix short of values", "Frame A { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,1;; } }", 2,
       64, "expected a number for element (4,4) of the frame matrix, found ';'"},
      {"matrix with one semicolon", "Frame A { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1; } }",
       2, 67, "expected ';' to close the frame matrix (the sixteen values end with ';;'), found '}'"},
      {"matrix not closed", "Frame A { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; ; } }", 2, 68,
       "expected '}' to close 'FrameTransformMatrix', found ';'"},
      {"end inside the matrix", "Frame A { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1", 2, 65,
       "expected ',' or ';' after element (4,4) of the frame matrix, found the end of the file"},
  };
  for (const ErrorCase& c : cases) {
    ExpectError(c);
  }
}

// Counts, separators and index ranges of a mesh. The declared count decides which mark is due
// after a vertex: ',' while more follow and ';' after the last. Two rows therefore fail at the
// same column 17 for opposite reasons, one with ';' where ',' is due and one with ',' where ';' is
// due.
TEST(Diagnostics, Meshes) {
  // The count 4294967299 is 2 to the power 32 plus 3. It must be held at 2147483647 and refused;
  // cut down to 32 bits it would become 3 and pass as a valid count. Vertex indices count from 0,
  // so with 3 vertices the index 3 is already outside, and the error points at the index itself,
  // not at its face.
  const ErrorCase cases[] = {
      {"no brace", "Mesh ; }", 2, 6, "expected a mesh name or '{' after 'Mesh', found ';'"},
      {"no brace after the name", "Mesh Box ; }", 2, 10, "expected '{' after the mesh name, found ';'"},
      {"vertex count a name", "Mesh { n; }", 2, 8, "expected the vertex count (a number), found 'n'"},
      {"vertex count too large", "Mesh { 100000; }", 2, 8,
       "vertex count 100000 is out of range; a mesh holds 0 to 99999 vertices"},
      {"vertex count negative", "Mesh { -1; }", 2, 8, "vertex count -1 is out of range"},
      {"vertex count past 32 bits", "Mesh { 4294967299; }", 2, 8,
       "vertex count 4294967299 (read as 2147483647) is out of range"},
      {"semicolon after the vertex count", "Mesh { 1, }", 2, 9,
       "expected ';' after the vertex count, found ','"},
      {"coordinate missing", "Mesh { 1; 0;0;; }", 2, 15,
       "expected a number for the z coordinate of vertex 0, found ';'"},
      {"coordinate separator", "Mesh { 1; 0,0;0;; }", 2, 12,
       "expected ';' after the x coordinate of vertex 0, found ','"},
      {"comma between vertices", "Mesh { 2; 0;0;0;; 1;1;1;; }", 2, 17,
       "expected ',' after vertex 0 (the mesh declares 2 vertices), found ';'"},
      {"more vertices than declared", "Mesh { 1; 0;0;0;, 1;1;1;; }", 2, 17,
       "expected ';' to end the vertex list after vertex 0 (the mesh declares 1 vertices), found ','"},
      {"face count too large", "Mesh { 0;; 100000; }", 2, 12,
       "face count 100000 is out of range; a mesh holds 0 to 99999 faces"},
      {"quad", "Mesh { 4; 0;0;0;,1;0;0;,1;1;0;,0;1;0;; 1; 4;0,1,2,3;; }", 2, 43,
       "face 0 has 4 indices; only triangles are supported"},
      {"index count a name", "Mesh { 0;; 1; three; }", 2, 15,
       "expected the index count of face 0 (a number), found 'three'"},
      {"index equal to the vertex count", "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,3;; }", 2, 42,
       "vertex index 2 of face 0 is 3, outside the mesh's 3 vertices"},
      {"negative index", "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;-1,1,2;; }", 2, 38,
       "vertex index 0 of face 0 is -1"},
      {"indices separated by semicolons", "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0;1;2;; }", 2, 39,
       "expected ',' after vertex index 0 of face 0, found ';'"},
      {"third index without semicolon", "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2,; }", 2, 43,
       "expected ';' after the third vertex index of face 0, found ','"},
      {"face list not ended", "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2; }", 2, 45,
       "expected ';' to end the face list after face 0 (the mesh declares 1 faces), found '}'"},
      {"reference after the faces", "Mesh { 0;; 0;; { Red } }", 2, 16,
       "expected a nested template or '}' after the face list of the mesh, found '{'"},
      {"mesh inside a material list parent", "Mesh { 0;; 0;; Mesh {0;;0;;} }", 2, 16,
       "'Mesh' cannot stand inside a 'Mesh'; it belongs at the top level of the file or inside a 'Frame'"},
      {"end inside the vertices", "Mesh { 2; 0;0;0;,", 2, 18,
       "expected a number for the x coordinate of vertex 1, found the end of the file"},
      {"end inside nested templates", "Mesh { 0;; 0;; MeshFaceWraps { 0; }", 2, 36,
       "the file ends inside a 'Mesh'; expected '}'"},
  };
  for (const ErrorCase& c : cases) {
    ExpectError(c);
  }
}

// Messages of the other readers that name list items, refuse a second template of a kind, or show what a
// number was read as.
TEST(Diagnostics, ListsRepeatsAndNumbersAsRead) {
  const std::string material = "Material M {1;1;1;1;;0;0;0;0;;0;0;0;; ";
  // A repeated template is refused at its keyword, even when the second 'MeshNormals' declares
  // nothing ("0;; 0;;"). A count that is not whole is shown both as written and as read, since "0
  // is out of range" would not match the 0.5 in the file. A line break inside a quoted string is
  // written out as \n, which keeps the message on one line.
  const ErrorCase cases[] = {
      {"list item", material + "EffectParamFloats { \"p\"; 3; 1.0, 2.0; } }", 2, 75,
       "expected ',' after float 1 of 'EffectParamFloats' (the list holds 3), found ';'"},
      {"last list item", "Mesh { 0;; 0;; VertexDuplicationIndices { 2; 2; 0, 1, } }", 2, 53,
       "expected ';' after duplication index 1, the last of the 2, found ','"},
      {"count of a patch", material + "EffectParamFloats { \"p\"; 100; } }", 2, 64,
       "the float count of 'EffectParamFloats' is 100; it must lie between 1 and 99"},
      {"count read as less", "AnimationSet { Animation { AnimationKey { 4; 0.5; } } }", 2, 46,
       "key count 0.5 (read as 0) is out of range; an 'AnimationKey' holds 1 to 9999 keys"},
      {"second texture coordinates",
       "Mesh { 0;; 0;; MeshTextureCoords { 1; 0;0;; } MeshTextureCoords { 1; 0;0;; } }", 2, 47,
       "a mesh takes one 'MeshTextureCoords', and this mesh has texture coordinates from an earlier one"},
      {"second face normals",
       "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } "
       "MeshNormals { 0;; 0;; } }",
       2, 86,
       "a mesh takes the face normals of one 'MeshNormals', and this mesh has them from an earlier one"},
      {"second texture", material + "TextureFilename { \"a.bmp\"; } TextureFilename { \"b.bmp\"; } }", 2, 68,
       "a material takes one 'TextureFilename', and material 'M' already has the texture file name "
       "\"a.bmp\""},
      {"empty texture name", material + "TextureFilename { \"\"; } }", 2, 57,
       "expected a texture file name of 1 to 127 characters, found the empty string \"\""},
      {"line break in a quoted string", "Mesh { \"two\nlines\"; }", 2, 8,
       "expected the vertex count (a number), found \"two\\nlines\""},
  };
  for (const ErrorCase& c : cases) {
    ExpectError(c);
  }
}

// Numbers and the mark after them, in the shapes that are read together and the ones that are not: each
// error must point where a token-by-token reading points.
TEST(Diagnostics, NumbersAndTheirMarks) {
  const std::string material = "Material M { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; }\n";
  const std::string triangle = "Mesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n";
  // Sixteen values with the closing ";;" included, so rows add no mark of their own after it.
  const std::string identity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;";
  const ErrorCase cases[] = {
      {"a number glued to a letter", "Mesh {\n 1;\n 1.0x;2;3;;\n}", 4, 2,
       "expected a number for the x coordinate of vertex 0, found '1.0x'"},
      {"a comment between a number and its mark", "Mesh {\n 1;\n 1.0 // c\n ;2;3;;\n 1;\n 3;0,0,7;;\n}", 7, 8,
       "vertex index 2 of face 0 is 7, outside the mesh's 1 vertices"},
      {"CR and CR LF line ends", "Mesh {\r\n 1;\r 1;2;3;;\r\n 1;\n 3;0,0,-1;;\n}", 6, 8,
       "vertex index 2 of face 0 is -1"},
      {"a number of 126 characters", "Mesh {\n 1;\n " + std::string(126, '1') + ";2;3;;\n 1;\n 3;0,0,1;;\n}",
       6, 8, "vertex index 2 of face 0 is 1"},
      {"a number of 127 characters", "Mesh {\n 1;\n " + std::string(127, '1') + ";2;3;;\n}", 4, 2,
       "a word may hold at most 126 characters"},
      {"a face material number out of range",
       material + triangle + " MeshMaterialList {\n  1;\n  1;\n  100;\n  {M}\n }\n}", 13, 3,
       "face material number 100 of face 0 is out of range; it must lie between 0 and 99"},
      {"a skin vertex index out of range",
       triangle + " SkinWeights {\n  \"B\";\n  2;\n  0,\n  10000;\n  1,1;\n  " + identity + "\n }\n}", 13, 3,
       "vertex index 1 of the skin weights is 10000; it must lie between 0 and 9999"},
      {"a normal component out of range", triangle + " MeshNormals {\n  1;\n  0;1000000;0;;\n", 11, 5,
       "the y component of normal 0 is 1000000; it must lie between -99999 and 999999"},
      {"the last value of a matrix key out of range",
       "Frame F { FrameTransformMatrix { " + identity +
           " } }\nAnimationSet { Animation { {F}\n AnimationKey { 4; 1;\n  "
           "0;16;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,"
           "99999999;;;\n } } }",
       5, 38, "value 15 of key 0 is 99999999; it must lie between -999999 and 9999999"},
      {"a matrix key of 15 values",
       "Frame F { FrameTransformMatrix { " + identity +
           " } }\nAnimationSet { Animation { {F}\n AnimationKey { 4; 1;\n  0;15;",
       5, 5, "key 0 has 15 values; a matrix key has 16"},
  };
  for (const ErrorCase& c : cases) {
    ExpectError(c);
  }
}

// After an error the scene still holds what was read up to that point. The skin weights declare
// two indices but write "5 7" without a mark, so the reading stops at the 7 in column 56, and the
// 5 must already be stored in the mesh's record.
TEST(Diagnostics, AListThatFailsAtAMarkKeepsTheNumbersBeforeIt) {
  const auto loaded = testing::LoadText(
      "Frame F { FrameTransformMatrix { 2 x 0 y 0 z 0 w 0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
      "Mesh { 1; 0;0;0;; 1; 3;0,0,0;; SkinWeights { \"F\"; 2; 5 7; } } }");
  const Diagnostic error = loaded.FirstError();
  EXPECT_EQ(3, error.line);
  EXPECT_EQ(56, error.column);
  EXPECT_NE(std::string::npos,
            error.message.find("expected ',' after vertex index 0 of the skin weights (the list holds 2)"))
      << error.message;
  const stXFrame* frame = loaded.scene->rootFrame.firstChild;
  // The ASSERT checks end the test on a null pointer, because the lines after them read through
  // it.
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(2.0f, frame->localMatrix.m[0][0]) << "any token separates the values of a frame matrix";
  ASSERT_NE(nullptr, frame->firstMesh);
  ASSERT_NE(nullptr, frame->firstMesh->skinWeights);
  EXPECT_EQ(5, frame->firstMesh->skinWeights->vertexIndices[0]);
}

}  // namespace
}  // namespace quelvar
