// The fixed limits of the exact reading: for each, the input at the limit loads and the input one step past
// it is refused with a message that names the limit the check enforces, so a message cannot drift from its
// constant unseen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/load_text.h"

namespace quelvar {
namespace {

using testing::LoadText;

// The reserve guards against a negative `n`, which would turn into a huge size when cast; the loop
// then adds nothing and the result is empty.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) {
    out += text;
  }
  return out;
}

// `n` items written `item` separated by ',' and closed by `last` (the last item with its closing marks), or
// `empty` for none.
std::string List(int n, const std::string& item, const std::string& last, const std::string& empty = "") {
  // List(3, "0", "0;") gives "0,0,0;". `last` is a full item with its closing marks, so Repeat
  // writes one item fewer than `n`.
  return n == 0 ? empty : Repeat(item + ",", n - 1) + last;
}

// The most faces a mesh may have. Cases that count entries per face cap their mesh with it, so
// that the mesh itself stays within its limit.
constexpr int kMostFaces = 99999;

// A mesh of one vertex and `faces` triangles on it, with `nested` templates after the face list.
std::string Mesh(int faces, const std::string& nested) {
  // The corners all point at vertex 0, the only one, so any number of faces is valid. With no
  // faces the list is just its closing ';'.
  return "Mesh { 1; 0;0;0;; " + std::to_string(faces) + "; " + List(faces, "3;0,0,0;", "3;0,0,0;;", ";") +
         " " + nested + " }";
}

const std::string kMaterial = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";
// An identity matrix with its closing ';;'. A key that uses it adds one more mark: ',' when
// another key follows, ';' after the last.
const std::string kMatrix = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;";

// One limit, tested by building the same text twice, with `at` and with `past`, so the two inputs
// differ in nothing but that parameter and what follows from it.
struct LimitCase {
  const char* name;
  // Takes text rather than a number, so a value such as 999998.9 reaches the file exactly as
  // written.
  std::function<std::string(const std::string&)> body;  // the file's body for a count or value
  const char* at;                                       // the last one the check takes
  const char* past;                                     // the first one it refuses
  const char* message;                                  // the refusal of `past`
};

TEST(Limits, EachMessageNamesTheLimitItsCheckEnforces) {
  // Used by the rows whose parameter is a count or a length; rows that test a value paste the text
  // as it is.
  const auto count = [](const std::string& n) { return std::stoi(n); };
  const LimitCase cases[] = {
      {"vertices",
       [&](const std::string& n) {
         // The list really holds as many vertices as it declares, so a refusal comes from the
         // limit and not from a list that ends early.
         return "Mesh { " + n + "; " + List(count(n), "0;0;0;", "0;0;0;;", ";") + " 0;; }";
       },
       "99999", "100000", "vertex count 100000 is out of range; a mesh holds 0 to 99999 vertices"},
      {"faces", [&](const std::string& n) { return Mesh(count(n), ""); }, "99999", "100000",
       "face count 100000 is out of range; a mesh holds 0 to 99999 faces"},
      {"normals",
       [&](const std::string& n) {
         return Mesh(
             1, "MeshNormals { " + n + "; " + List(count(n), "0;0;1;", "0;0;1;;", ";") + " 1; 3;0,0,0;; }");
       },
       "99999", "100000", "normal count 100000 is out of range; 'MeshNormals' holds 0 to 99999 normals"},
      {"face normal entries",
       [&](const std::string& n) {
         // At 100000 entries the mesh is held to 99999 faces. Without the cap the face count would
         // be refused first, and the message would be about faces, not entries.
         return Mesh(std::min(count(n), kMostFaces), "MeshNormals { 1; 0;0;1;; " + n + "; " +
                                                         List(count(n), "3;0,0,0;", "3;0,0,0;;", ";") + " }");
       },
       "99999", "100000",
       "face normal entry count 100000 is out of range; 'MeshNormals' holds 0 to 99999 entries"},
      {"normal component",
       [&](const std::string& v) { return Mesh(1, "MeshNormals { 1; 0;0;" + v + ";; 1; 3;0,0,0;; }"); },
       "999998.9", "999999", "the z component of normal 0 is 999999; it must lie between -99999 and 999999"},
      {"negative normal component",
       [&](const std::string& v) { return Mesh(1, "MeshNormals { 1; " + v + ";0;0;; 1; 3;0,0,0;; }"); },
       "-99998.9", "-99999", "the x component of normal 0 is -99999; it must lie between -99999 and 999999"},
      {"texture coordinates",
       [&](const std::string& n) {
         // No text for an empty list is passed, since the template takes at least one pair.
         return Mesh(1, "MeshTextureCoords { " + n + "; " + List(count(n), "0;0;", "0;0;;") + " }");
       },
       "99999", "100000",
       "texture coordinate count 100000 is out of range; 'MeshTextureCoords' holds 1 to 99999 pairs"},
      {"texture coordinate value",
       [&](const std::string& v) { return Mesh(1, "MeshTextureCoords { 1; " + v + ";0;; }"); }, "99998.9",
       "99999", "u of texture coordinate 0 is 99999; it must lie between -99999 and 99999"},
      {"list materials",
       [&](const std::string& n) {
         return Mesh(1, "MeshMaterialList { " + n + "; 1; 0; " + Repeat(kMaterial, count(n)) + " }");
       },
       "999", "1000", "material count 1000 is out of range; a material list declares 1 to 999 materials"},
      {"face indexes",
       [&](const std::string& n) {
         // The face count is capped as for the normal entries, so that the list's own count is the
         // first thing out of range.
         return Mesh(std::min(count(n), kMostFaces), "MeshMaterialList { 1; " + n + "; " +
                                                         List(count(n), "0", "0;") + " " + kMaterial + " }");
       },
       "99999", "100000",
       "face index count 100000 is out of range; a material list holds 0 to 99999 face indexes"},
      {"face material number",
       [&](const std::string& k) {
         // With 100 materials, 99 still names one of them and 100 is the first that does not.
         return Mesh(1, "MeshMaterialList { 100; 1; " + k + "; " + Repeat(kMaterial, 100) + " }");
       },
       "99", "100", "face material number 100 of face 0 is out of range; it must lie between 0 and 99"},
      {"skin weights",
       [&](const std::string& n) {
         // The mesh stands in a frame called b because the weights name that bone. Indices and
         // weights are two lists of the same length, so both grow with `n`.
         return "Frame b { " +
                Mesh(1, "SkinWeights { \"b\"; " + n + "; " + List(count(n), "0", "0;") + " " +
                            List(count(n), "1", "1;") + " " + kMatrix + " }") +
                " }";
       },
       "99999", "100000", "weight count 100000 is out of range; 'SkinWeights' holds 1 to 99999 weights"},
      {"skin vertex index",
       [&](const std::string& i) {
         // The mesh has one vertex, yet 9999 loads: the exact reading holds this index to the
         // fixed range 0 to 9999, not to the mesh's vertex count.
         return "Frame b { " + Mesh(1, "SkinWeights { \"b\"; 1; " + i + "; 1; " + kMatrix + " }") + " }";
       },
       "9999", "10000", "vertex index 0 of the skin weights is 10000; it must lie between 0 and 9999"},
      {"duplication indices",
       [&](const std::string& n) {
         return Mesh(1, "VertexDuplicationIndices { " + n + "; 1; " + List(count(n), "0", "0;") + " }");
       },
       "4999", "5000",
       "index count 5000 is out of range; 'VertexDuplicationIndices' holds 1 to 4999 indices"},
      {"keys",
       [&](const std::string& n) {
         std::string keys;
         for (int i = 0; i < count(n); ++i) {
           // Key i has time i. The matrix already ends in ';;', so the last key closes with ';;;'
           // and the others with ';;,'.
           keys += std::to_string(i) + "; 16; " + kMatrix + (i + 1 < count(n) ? "," : ";");
         }
         return "Frame A { Mesh {0;;0;;} }\nAnimationSet { Animation { AnimationKey { 4; " + n + "; " + keys +
                " } { A } } }";
       },
       "9999", "10000", "key count 10000 is out of range; an 'AnimationKey' holds 1 to 9999 keys"},
      {"key value",
       [&](const std::string& v) {
         // The tested value takes the place of the matrix's first number, which is why the message
         // speaks of value 0 of key 0.
         return "Frame A { Mesh {0;;0;;} }\nAnimationSet { Animation { AnimationKey { 4; 1; 0; 16; " + v +
                ",0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; } { A } } }";
       },
       "9999998", "9999999", "value 0 of key 0 is 9999999; it must lie between -999999 and 9999999"},
      {"effect floats",
       [&](const std::string& n) {
         return "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; EffectInstance { \"e\"; EffectParamFloats { "
                "\"p\"; " +
                n + "; " + List(count(n), "0", "0;") + " } } }";
       },
       "99", "100", "the float count of 'EffectParamFloats' is 100; it must lie between 1 and 99"},
      {"patch indices",
       [&](const std::string& n) {
         return Mesh(1, "Patch { " + n + "; " + List(count(n), "0", "0;") + " }");
       },
       "999", "1000", "the control index count of 'Patch' is 1000; it must lie between 1 and 999"},
      {"word",
       [&](const std::string& n) { return "Frame " + std::string(count(n), 'a') + " { Mesh {0;;0;;} }"; },
       "126", "127", "a word may hold at most 126 characters; this one is longer"},
      {"quoted string",
       [&](const std::string& n) {
         return "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + std::string(count(n), 'a') +
                "\"; } }";
       },
       "126", "127",
       "a quoted string may hold at most 126 characters; this one is longer (is its closing '\"' "
       "missing?)"},
  };
  for (const LimitCase& c : cases) {
    const auto at = LoadText(c.body(c.at));
    // Warnings are allowed at the limit; what counts is that nothing is refused.
    EXPECT_FALSE(at.report.HasErrors()) << c.name << " at " << c.at << ":\n" << at.Listing();
    const auto past = LoadText(c.body(c.past));
    // The whole message is compared, so changing a limit without its wording, or the reverse,
    // fails here. Since it is the first error that counts, an input that trips some other check
    // earlier fails its row too.
    EXPECT_EQ(c.message, past.FirstError().message) << c.name << " past the limit:\n" << past.Listing();
  }
}

}  // namespace
}  // namespace quelvar
