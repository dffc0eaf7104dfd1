// Mesh: the vertex list and the triangle list, then the templates nested in the mesh.
#include <cassert>
#include <memory>

#include "parser/template_dispatch.h"
#include "reader_support.h"
#include "scene/stx_mesh.h"
#include "template_readers.h"

namespace quelvar {
namespace {

// The same limit is written out as 99999 in the error text of ReadVertices, so a change here needs
// a change there. The face limit below is tied to ReadFaces in the same way.
constexpr int32_t kMaxMeshVertices = 99999;
constexpr int32_t kMaxMeshFaces = 99999;

// Reads the count, then x, y and z for each vertex, with a ';' after every coordinate and a ','
// between vertices. The last vertex is therefore followed by two semicolons, its own and that of
// the list: one vertex reads as "1;x;y;z;;" and an empty list as "0;;".
void ReadVertices(stXParser& parser, stXMesh* mesh) {
  const int32_t count = ExpectInteger(parser, "the vertex count (a number)");
  // The code below relies on FailHere not returning: a negative count cast to size_t would ask for
  // an enormous array.
  if (count < 0 || count > kMaxMeshVertices) {
    FailHere(parser, Phrase("vertex count %s is out of range; a mesh holds 0 to 99999 vertices",
                            NumberAsRead(parser.token, count).c_str()));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the vertex count");
  mesh->vertices = std::make_unique<Vector3[]>(static_cast<size_t>(count));
  // This must be set before ReadFaces runs, since vertex indices are checked against it.
  mesh->numVertices = count;
  static const char* const kAxes[3] = {"x", "y", "z"};
  for (int32_t i = 0; i < count; ++i) {
    float* coordinates[3] = {&mesh->vertices[i].x, &mesh->vertices[i].y, &mesh->vertices[i].z};
    for (int axis = 0; axis < 3; ++axis) {
      // The short path takes the number and its ';' together. When it declines, the lines below
      // read the same number again step by step to give a precise error, so a declined take must
      // leave the input where it was.
      if (TakeDecimalThen(parser, TOKEN_SEMICOLON, *coordinates[axis])) {
        continue;
      }
      *coordinates[axis] =
          ExpectDecimal(parser, "a number for the %s coordinate of vertex %d", kAxes[axis], i);
      Expect(parser, TOKEN_SEMICOLON, "';' after the %s coordinate of vertex %d", kAxes[axis], i);
    }
    if (i + 1 < count) {
      Expect(parser, TOKEN_COMMA, "',' after vertex %d (the mesh declares %d vertices)", i, count);
    }
  }
  if (count > 0) {
    Expect(parser, TOKEN_SEMICOLON,
           "';' to end the vertex list after vertex %d (the mesh declares %d vertices)", count - 1, count);
  } else {
    Expect(parser, TOKEN_SEMICOLON, "';' to end the empty vertex list");
  }
}

// Faces are counted into numFaces as they complete, so a mesh whose face list fails part way holds only
// whole triangles with checked indices.
void ReadFaces(stXParser& parser, stXMesh* mesh) {
  // One triangle reads as "1;3;0,1,2;;": the index count, three indices split by commas, the ';'
  // of the face and the ';' of the list.
  const int32_t count = ExpectInteger(parser, "the face count (a number)");
  if (count < 0 || count > kMaxMeshFaces) {
    FailHere(parser, Phrase("face count %s is out of range; a mesh holds 0 to 99999 faces",
                            NumberAsRead(parser.token, count).c_str()));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the face count");
  mesh->faces = std::make_unique<stXFace[]>(static_cast<size_t>(count));
  mesh->numFaces = 0;
  const int32_t numVertices = mesh->numVertices;
  const auto isTriangle = [](int32_t corners) { return corners == 3; };
  // This test must keep the same bounds as the explicit check further down. With 4 vertices,
  // indices 0 to 3 pass, and 4 falls through to the slower path, which reports it.
  const auto isVertex = [numVertices](int32_t index) { return index >= 0 && index < numVertices; };
  for (int32_t f = 0; f < count; ++f) {
    int32_t corners;
    if (!TakeIntegerThen(parser, TOKEN_SEMICOLON, corners, isTriangle)) {
      corners = ExpectInteger(parser, "the index count of face %d (a number)", f);
      if (corners != 3) {
        FailHere(parser, Phrase("face %d has %s indices; only triangles are supported (triangulate the mesh "
                                "when exporting it)",
                                f, NumberAsRead(parser.token, corners).c_str()));
      }
      Expect(parser, TOKEN_SEMICOLON, "';' after the index count of face %d", f);
    }
    stXFace& face = mesh->faces[f];
    for (int corner = 0; corner < 3; ++corner) {
      // The separator depends on the corner: ',' follows the first two indices and ';' the third.
      if (TakeIntegerThen(parser, corner < 2 ? TOKEN_COMMA : TOKEN_SEMICOLON, face.vertexIndex[corner],
                          isVertex)) {
        continue;
      }
      const int32_t index = ExpectInteger(parser, "a number for vertex index %d of face %d", corner, f);
      if (index < 0 || index >= mesh->numVertices) {
        FailHere(parser, Phrase("vertex index %d of face %d is %s, outside the mesh's %d vertices", corner, f,
                                NumberAsRead(parser.token, index).c_str(), mesh->numVertices));
      }
      face.vertexIndex[corner] = index;
      if (corner < 2) {
        Expect(parser, TOKEN_COMMA, "',' after vertex index %d of face %d", corner, f);
      } else {
        Expect(parser, TOKEN_SEMICOLON, "';' after the third vertex index of face %d", f);
      }
    }
    mesh->numFaces = f + 1;
    if (f + 1 < count) {
      Expect(parser, TOKEN_COMMA, "',' after face %d (the mesh declares %d faces)", f, count);
    }
  }
  if (count > 0) {
    Expect(parser, TOKEN_SEMICOLON, "';' to end the face list after face %d (the mesh declares %d faces)",
           count - 1, count);
  } else {
    Expect(parser, TOKEN_SEMICOLON, "';' to end the empty face list");
  }
}

}  // namespace

// Vertices are read before faces, and both before nested templates, because each stage checks its
// input against the counts left by the one before.
void ParseMesh(stXParser& parser, stXMesh* mesh) {
  assert(mesh != nullptr && mesh->GetTypeId() == kTypeIdMesh);
  stXParser::RecordSource& source = parser.recordSources[mesh];
  // Taken before NextToken moves parser.token on, so the record points at the token that was
  // current on entry.
  source.position = parser.token.position;
  const stXToken* token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    // Meshes carry no name; the one written is only kept to name the mesh in later warnings.
    source.name = token->text;
    Expect(parser, TOKEN_OPEN_BRACE, "'{' after the mesh name");
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "a mesh name or '{' after 'Mesh'");
  }
  ReadVertices(parser, mesh);
  ReadFaces(parser, mesh);
  // One token decides how the mesh ends: a name starts nested templates and '}' closes the mesh.
  // The pointer is tested for null before its kind is read.
  token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    ParseTemplates(parser, mesh);
    // ParseTemplates has moved past the token read above, so the closing brace is looked for in
    // parser.token and not through the older pointer.
    if (parser.token.kind != TOKEN_CLOSE_BRACE) {
      FailExpected(parser, &parser.token, "'}' to close the mesh");
    }
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    FailExpected(parser, token, "a nested template or '}' after the face list of the mesh");
  }
}

}  // namespace quelvar
