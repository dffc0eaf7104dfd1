// Mesh: the vertex list and the triangle list, then the templates nested in the mesh. The extended reading
// also takes polygons, each split into a fan of triangles from its first corner.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "lists/list_reader.h"
#include "lists/list_scan.h"
#include "parser/template_dispatch.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr int32_t kMaxMeshVertices = 99999;
constexpr int32_t kMaxMeshFaces = 99999;
// The fewest characters an item can be written in ("0;0;0;," and "3;0,0,0;,"): what a count needs of the
// rest of the text in the extended reading.
constexpr int32_t kVertexBytes = 6;
constexpr int32_t kFaceBytes = 8;
constexpr int32_t kCornerBytes = 2;

void ReadVertices(stXParser& parser, stXMesh* mesh) {
  const int32_t count = ExpectInteger(parser, "the vertex count (a number)");
  CheckCount(parser, count, {"vertex count", 0, kMaxMeshVertices, "a mesh holds", "vertices"}, 0,
             kVertexBytes);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the vertex count");
  mesh->vertices = std::make_unique<Vector3[]>(static_cast<size_t>(count));
  mesh->numVertices = count;
  static constexpr FieldList<3> kVertexList{{DecimalField(';'), DecimalField(';'), DecimalField(';')},
                                            {"the x coordinate", "the y coordinate", "the z coordinate"},
                                            "vertex",
                                            "',' after vertex {} (the mesh declares {} vertices)"};
  ReadFieldList(
      parser, kVertexList, count, [](int32_t, int32_t, float) {},
      [&](int32_t i, int32_t f, float value) { ComponentOf(mesh->vertices[i], f) = value; }, [](int32_t) {});
  if (count > 0) {
    ExpectMark(parser, TOKEN_SEMICOLON, false,
               "';' to end the vertex list after vertex {} (the mesh declares {} vertices)", count - 1,
               count);
  } else {
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the empty vertex list");
  }
}

// Faces are counted into numFaces as they complete, so a mesh whose face list fails part way holds only
// whole triangles with checked indices. The extended reading splits a face of n > 3 corners into the n - 2
// triangles (0,1,2), (0,2,3), ... of a fan from its first corner, which keeps the winding; the face array
// then grows as the triangles come, and `split` records the split for the mesh's normals and material list.
void ReadFaces(stXParser& parser, stXMesh* mesh, FaceSplit& split) {
  const int32_t count = ExpectInteger(parser, "the face count (a number)");
  CheckCount(parser, count, {"face count", 0, kMaxMeshFaces, "a mesh holds", "faces"}, 0, kFaceBytes);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the face count");
  mesh->faces = std::make_unique<stXFace[]>(static_cast<size_t>(count));
  mesh->numFaces = 0;
  int32_t capacity = count;
  split.mesh = mesh;
  std::vector<int32_t>& firstTriangle = split.firstTriangle;
  const CornerList faces{IntegerField(';', 3, 4, false),
                         IntegerField(',', 0, mesh->numVertices),
                         "face",
                         "vertex index",
                         "outside the mesh's {} vertices",
                         "',' after face {} (the mesh declares {} faces)"};
  ReadCornerList(
      parser, faces, count, count - 1,
      [&](int32_t f, int32_t corners) {
        if (!parser.options.extended) {
          FailHere(parser,
                   Phrase("face {} has {} indices; only triangles are supported (triangulate the mesh "
                          "when exporting it)",
                          f, NumberAsRead(parser.token, corners).c_str()),
                   corners > 3 ? Refusal::ExtendedReads : Refusal::Plain);
        }
        if (corners < 3) {
          FailHere(parser, Phrase("face {} has {} indices; a face has at least 3", f,
                                  NumberAsRead(parser.token, corners).c_str()));
        }
        RequireCountFits(parser, corners, kCornerBytes, "index count");
      },
      [](int32_t, int32_t, SourcePosition) {},
      [&](int32_t f, const int32_t* corners, int32_t cornerCount, SourcePosition position) {
        const int32_t triangles = cornerCount - 2;
        if (mesh->numFaces + triangles > capacity) {
          // Only after a polygon has taken more room than the count gave.
          capacity = std::max(capacity * 2, mesh->numFaces + triangles);
          auto grown = std::make_unique<stXFace[]>(static_cast<size_t>(capacity));
          std::copy_n(mesh->faces.get(), mesh->numFaces, grown.get());
          mesh->faces = std::move(grown);
        }
        for (int32_t t = 0; t < triangles; ++t) {
          stXFace& face = mesh->faces[mesh->numFaces + t];
          face.vertexIndex[0] = corners[0];
          face.vertexIndex[1] = corners[t + 1];
          face.vertexIndex[2] = corners[t + 2];
        }
        if (triangles == 1) {
          if (!firstTriangle.empty()) {
            firstTriangle.push_back(mesh->numFaces + 1);
          }
          mesh->numFaces += 1;
          return;
        }
        if (firstTriangle.empty()) {
          // Every face before this one was a triangle.
          firstTriangle.resize(static_cast<size_t>(f) + 1);
          for (int32_t k = 0; k <= f; ++k) {
            firstTriangle[static_cast<size_t>(k)] = k;
          }
        }
        mesh->numFaces += triangles;
        firstTriangle.push_back(mesh->numFaces);
        NoteExtension(parser, Extension::Polygons, position, 1, triangles, cornerCount);
      });
  if (count > 0) {
    ExpectMark(parser, TOKEN_SEMICOLON, false,
               "';' to end the face list after face {} (the mesh declares {} faces)", count - 1, count);
  } else {
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the empty face list");
  }
}

}  // namespace

void ParseMesh(stXParser& parser, stXMesh* mesh) {
  assert(mesh != nullptr && mesh->GetTypeId() == kTypeIdMesh);
  RecordSource& source = parser.recordSources[mesh];
  source.position = parser.token.position;
  const stXToken* token = NextToken(parser);
  if (IsNameHere(parser, token)) {
    // Meshes carry no name; the one written is only kept to name the mesh in later warnings.
    source.name = token->text;
    Expect(parser, TOKEN_OPEN_BRACE, "'{' after the mesh name");
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "a mesh name or '{' after 'Mesh'", RefusalOfName(parser, token));
  }
  ReadVertices(parser, mesh);
  FaceSplit split;
  ReadFaces(parser, mesh, split);
  token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    // The split is the mesh's templates' to read while its body lasts; a mesh does not stand in a mesh.
    parser.faceSplit = &split;
    try {
      ParseTemplates(parser, mesh);
    } catch (...) {
      parser.faceSplit = nullptr;
      throw;
    }
    parser.faceSplit = nullptr;
    if (parser.token.kind != TOKEN_CLOSE_BRACE) {
      FailExpected(parser, &parser.token, "'}' to close the mesh");
    }
    ApplyDeclData(parser, mesh);
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    FailExpected(parser, token, "a nested template or '}' after the face list of the mesh");
  }
}

}  // namespace quelvar
