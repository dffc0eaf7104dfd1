// MeshNormals and MeshTextureCoords: corner normals for a mesh's faces, and one (u, v) pair per vertex.
#include <vector>

#include "reader_support.h"
#include "scene/stx_mesh.h"
#include "template_readers.h"

namespace quelvar {
namespace {

// The error texts in this file spell these limits out as numbers, so both have to change together.
// The same holds for the value limits below.
constexpr int32_t kMaxNormals = 99999;
constexpr int32_t kMaxNormalFaces = 99999;
constexpr int32_t kMaxTexCoords = 99999;

// Limits on values, both strict.
constexpr float kNormalLowest = -99999.0f;
constexpr float kNormalHighest = 999999.0f;
constexpr float kTexCoordLimit = 99999.0f;

}  // namespace

// Reads a list of normals, then one entry per face with three indices into that list, and stores
// the chosen normals in the faces. The faces must already be in the mesh, which ParseMesh ensures
// by reading them before nested templates.
void ParseMeshNormals(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "MeshNormals", "inside a 'Mesh'");
  // The cast relies on RequireParent having turned away a parent of another type.
  auto* mesh = static_cast<stXMesh*>(parent);
  // Kept before '{' is read, so that the error for a repeated template can point at its start. The
  // position of the count is saved below for the same reason.
  const SourcePosition keyword = parser.token.position;
  Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'MeshNormals' (the template takes no name)");

  const int32_t normalCount = ExpectInteger(parser, "the normal count (a number)");
  const SourcePosition countPosition = parser.token.position;
  if (normalCount < 0 || normalCount > kMaxNormals) {
    FailHere(parser, Phrase("normal count %s is out of range; 'MeshNormals' holds 0 to 99999 normals",
                            NumberAsRead(parser.token, normalCount).c_str()));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the normal count");
  if (mesh->numFaces <= 0 && normalCount != 0) {
    FailAt(parser, countPosition,
           Phrase("'MeshNormals' gives %d normals to a mesh without faces; it must give 0", normalCount));
  }
  // The test is on stored entries: an earlier 'MeshNormals' with 0 entries leaves numFaceNormals
  // at 0 and does not trip it.
  if (mesh->numFaceNormals != 0) {
    FailAt(parser, keyword,
           "a mesh takes the face normals of one 'MeshNormals', and this mesh has them from an earlier one");
  }

  // The normals are only needed while the entries are read. Faces receive copies of the values, so
  // nothing refers to this list after the function returns.
  std::vector<Vector3> normals(static_cast<size_t>(normalCount));
  static const char* const kAxes[3] = {"x", "y", "z"};
  const auto inRange = [](float value) { return value > kNormalLowest && value < kNormalHighest; };
  for (int32_t i = 0; i < normalCount; ++i) {
    float* components[3] = {&normals[i].x, &normals[i].y, &normals[i].z};
    for (int axis = 0; axis < 3; ++axis) {
      // A value out of range also makes the short path decline. It is then read again below, where
      // the error can name the component and quote the text as written.
      if (TakeDecimalThen(parser, TOKEN_SEMICOLON, *components[axis], inRange)) {
        continue;
      }
      const float value = ExpectDecimal(parser, "a number for the %s component of normal %d", kAxes[axis], i);
      // Written as a negated range test so that a NaN, for which both comparisons are false, is
      // refused as well. The bounds themselves are refused too: -99999 fails.
      if (!(value > kNormalLowest && value < kNormalHighest)) {
        FailHere(parser, Phrase("the %s component of normal %d is %s; it must lie between -99999 and 999999",
                                kAxes[axis], i, parser.token.text));
      }
      *components[axis] = value;
      Expect(parser, TOKEN_SEMICOLON, "';' after the %s component of normal %d", kAxes[axis], i);
    }
    if (i + 1 < normalCount) {
      Expect(parser, TOKEN_COMMA, "',' after normal %d (the template declares %d normals)", i, normalCount);
    }
  }
  // No ',' follows the last normal, so this one check serves both the filled list and the empty
  // one, which reads as "0;;".
  Expect(parser, TOKEN_SEMICOLON, "';' to end the normal list (the template declares %d normals)",
         normalCount);

  const int32_t faceCount = ExpectInteger(parser, "the count of face normal entries (a number)");
  if (faceCount < 0 || faceCount > kMaxNormalFaces) {
    FailHere(parser,
             Phrase("face normal entry count %s is out of range; 'MeshNormals' holds 0 to 99999 entries",
                    NumberAsRead(parser.token, faceCount).c_str()));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the count of face normal entries");
  // Entries are counted into numFaceNormals as they complete, so a failed entry leaves no face half-filled.
  const auto isTriangle = [](int32_t corners) { return corners == 3; };
  // With 0 normals no index can pass, so any face entry then fails at its first index.
  const auto isNormal = [normalCount](int32_t index) { return index >= 0 && index < normalCount; };
  for (int32_t f = 0; f < faceCount; ++f) {
    int32_t corners;
    // Both paths set this to the position of the index count. It is needed after the three indices
    // have been read, when parser.token has moved on.
    SourcePosition entryPosition;
    if (!TakeIntegerThen(parser, TOKEN_SEMICOLON, corners, isTriangle, &entryPosition)) {
      corners = ExpectInteger(parser, "the index count of face normal entry %d (a number)", f);
      entryPosition = parser.token.position;
      if (corners != 3) {
        FailHere(parser, Phrase("face normal entry %d has %s indices; only triangles are supported", f,
                                NumberAsRead(parser.token, corners).c_str()));
      }
      Expect(parser, TOKEN_SEMICOLON, "';' after the index count of face normal entry %d", f);
    }
    // Indices are gathered here first, so the face is not touched until all three have been
    // checked.
    int32_t normalIndex[3];
    for (int corner = 0; corner < 3; ++corner) {
      if (TakeIntegerThen(parser, corner < 2 ? TOKEN_COMMA : TOKEN_SEMICOLON, normalIndex[corner],
                          isNormal)) {
        continue;
      }
      normalIndex[corner] =
          ExpectInteger(parser, "a number for normal index %d of face normal entry %d", corner, f);
      if (normalIndex[corner] < 0 || normalIndex[corner] >= normalCount) {
        FailHere(parser,
                 Phrase("normal index %d of face normal entry %d is %s, outside the %d normals given", corner,
                        f, NumberAsRead(parser.token, normalIndex[corner]).c_str(), normalCount));
      }
      if (corner < 2) {
        Expect(parser, TOKEN_COMMA, "',' after normal index %d of face normal entry %d", corner, f);
      } else {
        Expect(parser, TOKEN_SEMICOLON, "';' after the third normal index of face normal entry %d", f);
      }
    }
    // Guards the write into mesh->faces. With 2 faces, entries 0 and 1 are stored and entry 2
    // fails here, once its indices have been read. Fewer entries than faces are accepted, and
    // numFaceNormals then tells how many leading faces were filled.
    if (f >= mesh->numFaces) {
      FailAt(parser, entryPosition,
             Phrase("face normal entry %d has no face: the mesh has %d faces", f, mesh->numFaces));
    }
    for (int corner = 0; corner < 3; ++corner) {
      mesh->faces[f].normal[corner] = normals[normalIndex[corner]];
    }
    mesh->numFaceNormals = f + 1;
    if (f + 1 < faceCount) {
      Expect(parser, TOKEN_COMMA, "',' after face normal entry %d (the template declares %d)", f, faceCount);
    }
  }
  Expect(parser, TOKEN_SEMICOLON, "';' to end the face normal entries (the template declares %d)", faceCount);
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'MeshNormals'");
}

// Reads u and v pairs straight into the mesh, with a ';' after each number and a ',' between
// pairs. One pair reads as "1;u;v;;" before the closing brace.
void ParseMeshTextureCoords(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "MeshTextureCoords", "inside a 'Mesh'");
  auto* mesh = static_cast<stXMesh*>(parent);
  const SourcePosition keyword = parser.token.position;
  Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'MeshTextureCoords' (the template takes no name)");
  const int32_t count = ExpectInteger(parser, "the texture coordinate count (a number)");
  // Unlike the normal count, 0 is refused here. The loop below depends on that, because the ';'
  // that ends the list is read inside it, after the last pair.
  if (count <= 0 || count > kMaxTexCoords) {
    FailHere(parser,
             Phrase("texture coordinate count %s is out of range; 'MeshTextureCoords' holds 1 to 99999 "
                    "pairs",
                    NumberAsRead(parser.token, count).c_str()));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the texture coordinate count");
  // The array pointer doubles as the mark that coordinates were already given, so it has to stay
  // null until this template allocates it.
  if (mesh->texCoords != nullptr) {
    FailAt(parser, keyword,
           "a mesh takes one 'MeshTextureCoords', and this mesh has texture coordinates from an earlier one");
  }
  mesh->texCoords = std::make_unique<Vector2[]>(static_cast<size_t>(count));
  mesh->numTexCoords = count;
  // The limit is strict on both sides and must match the explicit check below, which reports what
  // this test declines.
  const auto inRange = [](float value) { return value > -kTexCoordLimit && value < kTexCoordLimit; };
  for (int32_t i = 0; i < count; ++i) {
    float* components[2] = {&mesh->texCoords[i].u, &mesh->texCoords[i].v};
    static const char* const kNames[2] = {"u", "v"};
    for (int c = 0; c < 2; ++c) {
      if (TakeDecimalThen(parser, TOKEN_SEMICOLON, *components[c], inRange)) {
        continue;
      }
      const float value = ExpectDecimal(parser, "a number for %s of texture coordinate %d", kNames[c], i);
      if (!(value > -kTexCoordLimit && value < kTexCoordLimit)) {
        FailHere(parser, Phrase("%s of texture coordinate %d is %s; it must lie between -99999 and 99999",
                                kNames[c], i, parser.token.text));
      }
      *components[c] = value;
      Expect(parser, TOKEN_SEMICOLON, "';' after %s of texture coordinate %d", kNames[c], i);
    }
    if (i + 1 < count) {
      Expect(parser, TOKEN_COMMA, "',' after texture coordinate %d (the template declares %d)", i, count);
    } else {
      Expect(parser, TOKEN_SEMICOLON,
             "';' to end the texture coordinates after pair %d (the template declares %d)", i, count);
    }
  }
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'MeshTextureCoords'");
}

}  // namespace quelvar
