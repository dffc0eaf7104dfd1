// MeshNormals and MeshTextureCoords: corner normals for a mesh's faces, and one (u, v) pair per vertex. In
// the extended reading a face normal entry of a face that was split into triangles is split the same way, and
// values need only be finite.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lists/list_reader.h"
#include "lists/list_scan.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr int32_t kMaxNormals = 99999;
constexpr int32_t kMaxNormalFaces = 99999;
constexpr int32_t kMaxTexCoords = 99999;

// Limits on values, both strict.
constexpr float kNormalLowest = -99999.0f;
constexpr float kNormalHighest = 999999.0f;
constexpr float kTexCoordLimit = 99999.0f;

constexpr int32_t kNormalBytes = 6;
constexpr int32_t kEntryBytes = 8;
constexpr int32_t kTexCoordBytes = 4;

// A value past the exact reading's range: the extended reading takes any finite one.
bool LiftValueLimit(stXParser& parser, float value) {
  if (!parser.options.extended || !std::isfinite(value)) {
    return false;
  }
  NoteExtension(parser, Extension::LiftedLimits, parser.token.position);
  return true;
}

// The normals of a 'MeshNormals', up to the ';' that ends their list.
std::vector<Vector3> ReadNormalList(stXParser& parser, int32_t normalCount) {
  std::vector<Vector3> normals(static_cast<size_t>(normalCount));
  static constexpr FieldList<3> kNormalList{
      {DecimalField(';', kNormalLowest, kNormalHighest), DecimalField(';', kNormalLowest, kNormalHighest),
       DecimalField(';', kNormalLowest, kNormalHighest)},
      {"the x component", "the y component", "the z component"},
      "normal",
      "',' after normal {} (the template declares {} normals)"};
  static constexpr const char* kAxes[3] = {"x", "y", "z"};
  // Extended reading: a normal with a component that is not finite is replaced by (0, 0, 0), which marks it
  // as not given (the drawing's averages leave it out), and the mesh is read; one warning names the first.
  int32_t notFinite = 0;
  std::string firstNotFinite;
  SourcePosition firstNotFinitePosition;
  bool replaced = false;
  ReadFieldList(
      parser, kNormalList, normalCount,
      [&](int32_t i, int32_t f, float value) {
        if (parser.options.extended && !std::isfinite(value)) {
          if (!replaced && notFinite == 0) {
            firstNotFinite = Phrase("the {} component of normal {} is {}", kAxes[f], i, parser.token.text);
            firstNotFinitePosition = parser.token.position;
          }
          replaced = true;
          return;
        }
        if (!kNormalList.fields[f].Accepts(value) && !LiftValueLimit(parser, value)) {
          FailHere(parser,
                   Phrase("the {} component of normal {} is {}; it must lie between {:.0f} and {:.0f}",
                          kAxes[f], i, parser.token.text, kNormalLowest, kNormalHighest),
                   Refusal::ExtendedReads);  // a value past the range or not finite: read, or replaced
        }
      },
      [&](int32_t i, int32_t f, float value) { ComponentOf(normals[static_cast<size_t>(i)], f) = value; },
      [&](int32_t i) {
        if (replaced) {
          normals[static_cast<size_t>(i)] = Vector3{};
          ++notFinite;
        }
        replaced = false;
      });
  if (notFinite > 0) {
    WarnAt(parser, firstNotFinitePosition,
           Phrase("{} normals have a component that is not finite ({}); each is replaced by (0, 0, 0), which "
                  "marks it as not given",
                  notFinite, firstNotFinite));
  }
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the normal list (the template declares {} normals)",
             normalCount);

  return normals;
}

// The face normal entries of a 'MeshNormals', after its normals, up to the last entry: each gives the
// normals of its face's corners. Entries are counted into numFaceNormals as they complete, so a failed
// entry leaves no face half-filled. Where the mesh's faces were split into triangles, entry f gives the
// corners of face f as written and fills its triangles.
void ReadFaceNormalEntries(stXParser& parser, stXMesh* mesh, const FaceSplit& faceSplit,
                           const std::vector<Vector3>& normals) {
  const int32_t faceCount = ExpectInteger(parser, "the count of face normal entries (a number)");
  CheckCount(parser, faceCount,
             {"face normal entry count", 0, kMaxNormalFaces, "'MeshNormals' holds", "entries"}, 0,
             kEntryBytes);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the count of face normal entries");
  const bool split = faceSplit.Splits(mesh);
  const int32_t writtenFaces = faceSplit.WrittenFaces(mesh, mesh->numFaces);
  const CornerList entries{IntegerField(';', 3, 4, false),
                           IntegerField(',', 0, static_cast<int32_t>(normals.size())),
                           "face normal entry",
                           "normal index",
                           "outside the {} normals given",
                           "',' after face normal entry {} (the template declares {})"};
  // The entries of split faces give more corners than three, each as its face: none is read ahead.
  ReadCornerList(
      parser, entries, faceCount, split ? 0 : std::min(faceCount - 1, writtenFaces),
      [&](int32_t f, int32_t corners) {
        if (!parser.options.extended) {
          FailHere(parser,
                   Phrase("face normal entry {} has {} indices; only triangles are supported", f,
                          NumberAsRead(parser.token, corners).c_str()),
                   corners > 3 ? Refusal::ExtendedReads : Refusal::Plain);
        }
      },
      [&](int32_t f, int32_t corners, SourcePosition position) {
        if (!parser.options.extended) {
          return;
        }
        // An entry gives as many corners as its face; one past the faces is refused before its indexes.
        if (f >= writtenFaces && corners != 3) {
          FailAt(parser, position,
                 Phrase("face normal entry {} has no face: the mesh has {} faces", f, writtenFaces));
        }
        const int32_t faceCorners =
            f < writtenFaces && split ? faceSplit.EndTriangle(f) - faceSplit.FirstTriangle(f) + 2 : 3;
        if (corners != faceCorners) {
          FailAt(
              parser, position,
              Phrase("face normal entry {} has {} indices, but face {} has {}", f, corners, f, faceCorners));
        }
      },
      [&](int32_t f, const int32_t* normalIndex, int32_t corners, SourcePosition position) {
        if (f >= writtenFaces) {
          FailAt(parser, position,
                 Phrase("face normal entry {} has no face: the mesh has {} faces", f, writtenFaces));
        }
        // The triangles of the face, each with the normals of its own corners: a fan from corner 0 as the
        // face.
        const int32_t firstTriangle = split ? faceSplit.FirstTriangle(f) : f;
        for (int32_t t = 0; t + 2 < corners; ++t) {
          stXFace& face = mesh->faces[firstTriangle + t];
          face.normal[0] = normals[static_cast<size_t>(normalIndex[0])];
          face.normal[1] = normals[static_cast<size_t>(normalIndex[t + 1])];
          face.normal[2] = normals[static_cast<size_t>(normalIndex[t + 2])];
        }
        mesh->numFaceNormals = firstTriangle + corners - 2;
      });
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the face normal entries (the template declares {})",
             faceCount);
}

}  // namespace

void ParseMeshNormals(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "MeshNormals", "inside a 'Mesh'");
  auto* mesh = static_cast<stXMesh*>(parent);
  const SourcePosition keyword = parser.token.position;
  ExpectNamelessOpen(parser, "MeshNormals");

  const int32_t normalCount = ExpectInteger(parser, "the normal count (a number)");
  const SourcePosition countPosition = parser.token.position;
  CheckCount(parser, normalCount, {"normal count", 0, kMaxNormals, "'MeshNormals' holds", "normals"}, 0,
             kNormalBytes);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the normal count");
  if (mesh->numFaces <= 0 && normalCount != 0) {
    FailAt(parser, countPosition,
           Phrase("'MeshNormals' gives {} normals to a mesh without faces; it must give 0", normalCount));
  }
  if (mesh->numFaceNormals != 0) {
    FailAt(parser, keyword,
           "a mesh takes the face normals of one 'MeshNormals', and this mesh has them from an earlier one");
  }

  const std::vector<Vector3> normals = ReadNormalList(parser, normalCount);
  ReadFaceNormalEntries(parser, mesh, FaceSplitOf(parser, mesh), normals);
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'MeshNormals'");
}

void ParseMeshTextureCoords(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "MeshTextureCoords", "inside a 'Mesh'");
  auto* mesh = static_cast<stXMesh*>(parent);
  const SourcePosition keyword = parser.token.position;
  ExpectNamelessOpen(parser, "MeshTextureCoords");
  const int32_t count = ExpectInteger(parser, "the texture coordinate count (a number)");
  CheckCount(parser, count,
             {"texture coordinate count", 1, kMaxTexCoords, "'MeshTextureCoords' holds", "pairs"}, 1,
             kTexCoordBytes);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the texture coordinate count");
  if (mesh->texCoords != nullptr) {
    FailAt(parser, keyword,
           "a mesh takes one 'MeshTextureCoords', and this mesh has texture coordinates from an earlier one");
  }
  mesh->texCoords = std::make_unique<Vector2[]>(static_cast<size_t>(count));
  mesh->numTexCoords = count;
  static constexpr FieldList<2> kTexCoordList{{DecimalField(';', -kTexCoordLimit, kTexCoordLimit),
                                               DecimalField(';', -kTexCoordLimit, kTexCoordLimit)},
                                              {"u", "v"},
                                              "texture coordinate",
                                              "',' after texture coordinate {} (the template declares {})"};
  ReadFieldList(
      parser, kTexCoordList, count,
      [&](int32_t i, int32_t f, float value) {
        if (!kTexCoordList.fields[f].Accepts(value) && !LiftValueLimit(parser, value)) {
          FailHere(parser,
                   Phrase("{} of texture coordinate {} is {}; it must lie between {:.0f} and {:.0f}",
                          kTexCoordList.fieldNames[f], i, parser.token.text, -kTexCoordLimit, kTexCoordLimit),
                   std::isfinite(value) ? Refusal::ExtendedReads : Refusal::Plain);
        }
      },
      [&](int32_t i, int32_t f, float value) { ComponentOf(mesh->texCoords[i], f) = value; }, [](int32_t) {});
  ExpectMark(parser, TOKEN_SEMICOLON, false,
             "';' to end the texture coordinates after pair {} (the template declares {})", count - 1, count);
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'MeshTextureCoords'");
}

}  // namespace quelvar
