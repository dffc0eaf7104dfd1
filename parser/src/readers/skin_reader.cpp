// SkinWeights, XSkinMeshHeader and VertexDuplicationIndices: the skin of a mesh. Only the weights are kept;
// the other two templates are checked and set aside. In the extended reading a weight that names a vertex
// outside the mesh is dropped with a warning, and duplication indices that do not match their counts are
// skipped whole with a warning (nothing reads them).
#include <algorithm>
#include <vector>

#include "lists/list_reader.h"
#include "lists/list_scan.h"
#include "parser/template_dispatch.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr int32_t kMaxWeights = 99999;
// Bone vertex indices stay below this whatever the mesh's vertex count; skinning checks them against the
// mesh.
constexpr int32_t kSkinVertexIndexLimit = 10000;
constexpr int32_t kMaxDuplicationIndices = 4999;
constexpr int32_t kWeightBytes = 4;  // "0," and "1,"

// Extended reading: the template's numbers are counted up to its closing brace; when they are not the
// declared count and the vertex count before duplication, plus that many indices, the template is skipped
// whole with a warning (a count past the fixed limit is read when the indices are all there). Nothing reads
// the indices, so either way nothing is kept.
void SkipMismatchedDuplicationIndices(stXParser& parser) {
  const SourcePosition keyword = parser.token.position;
  ExpectNamelessOpen(parser, "VertexDuplicationIndices");
  int64_t numbers = 0;
  int64_t declared = -1;
  int32_t depth = 0;
  for (;;) {
    const stXToken* token = NextToken(parser);
    if (token == nullptr) {
      FailAt(parser, parser.endPosition, "the file ends inside 'VertexDuplicationIndices'; expected '}'");
    }
    if (token->kind == TOKEN_CLOSE_BRACE) {
      if (depth == 0) {
        break;
      }
      --depth;
    } else if (token->kind == TOKEN_OPEN_BRACE) {
      ++depth;
    } else if (token->kind == TOKEN_NUMBER) {
      if (numbers == 0) {
        declared = IntegerOf(*token);
      }
      ++numbers;
    }
  }
  if (declared > kMaxDuplicationIndices && numbers == declared + 2) {
    // Held whole, so bounded by the file: a limit the extended reading lifts.
    NoteExtension(parser, Extension::LiftedLimits, keyword);
  } else if (declared <= 0 || numbers != declared + 2) {
    WarnAt(parser, keyword,
           Phrase("'VertexDuplicationIndices' declares {} indices but holds {}; skipped (nothing reads them)",
                  static_cast<long long>(declared), static_cast<long long>(numbers > 2 ? numbers - 2 : 0)));
  }
}

}  // namespace

void ParseSkinWeights(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "SkinWeights", "inside a 'Mesh'");
  auto* mesh = static_cast<stXMesh*>(parent);
  auto* record = new stXSkinWeights;
  mesh->AddSkinWeights(record);
  parser.recordSources[record].position = parser.token.position;

  ExpectNamelessOpen(parser, "SkinWeights");
  Expect(parser, TOKEN_NAME, "the name of the bone's frame (a quoted string)");
  CopyName(parser, record->boneName, sizeof record->boneName, kBoneNameLength - 1, "bone name");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the bone name '{}'", record->boneName);
  const int32_t count = ExpectInteger(parser, "the weight count (a number)");
  CheckCount(parser, count, {"weight count", 1, kMaxWeights, "'SkinWeights' holds", "weights"}, 0,
             kWeightBytes);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the weight count");
  record->vertexIndices = std::make_unique<int32_t[]>(static_cast<size_t>(count));
  record->weights = std::make_unique<float[]>(static_cast<size_t>(count));
  record->numWeights = count;
  const bool extended = parser.options.extended;
  const int32_t numVertices = mesh->numVertices;
  // Extended reading: which weights name a vertex of the mesh; the others are dropped after the weights.
  std::vector<bool> kept(extended ? static_cast<size_t>(count) : 0);
  // The form of an index: within the fixed limit, and in the extended reading a vertex of the mesh; the
  // others are read token by token, and refused, dropped or noted there.
  const ListField indexField =
      IntegerField(',', 0, extended ? std::min(kSkinVertexIndexLimit, numVertices) : kSkinVertexIndexLimit);
  ReadIntegerList(
      parser, count, "vertex index {} of the skin weights", indexField, true,
      [&](int32_t k, int32_t index) {
        if (!extended) {
          FailHere(parser,
                   Phrase("vertex index {} of the skin weights is {}; it must lie between 0 and {}", k,
                          NumberAsRead(parser.token, index).c_str(), kSkinVertexIndexLimit - 1),
                   Refusal::ExtendedReads);  // dropped, with a warning
        }
      },
      [&](int32_t k, int32_t index, SourcePosition position) {
        record->vertexIndices[k] = index;
        if (!extended) {
          return;
        }
        kept[static_cast<size_t>(k)] = index >= 0 && index < numVertices;
        if (!kept[static_cast<size_t>(k)]) {
          WarnAt(
              parser, position,
              Phrase("vertex index {} of the skin weights of bone '{}' names vertex {}, outside the mesh's "
                     "{} vertices; the weight is dropped",
                     k, record->boneName, index, numVertices));
        } else if (index >= kSkinVertexIndexLimit) {
          NoteExtension(parser, Extension::LiftedLimits, position);
        }
      });
  if (count == 0) {
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the empty list of vertex indices");
  }
  ReadDecimalList(parser, count, "weight {} of the skin weights", DecimalField(','), true,
                  [&](int32_t k, float weight) { record->weights[k] = weight; });
  if (count == 0) {
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the empty list of weights");
  }
  Matrix offset;
  ReadDecimalList(parser, 16, "value {} of the offset matrix", DecimalField(','), false,
                  [&](int32_t k, float value) { offset.At(k) = value; });
  record->offsetMatrix = offset;
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to close the offset matrix (its values end with ';;')");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'SkinWeights'");
  if (extended) {
    int32_t keep = 0;
    for (int32_t k = 0; k < count; ++k) {
      if (kept[static_cast<size_t>(k)]) {
        record->vertexIndices[keep] = record->vertexIndices[k];
        record->weights[keep] = record->weights[k];
        ++keep;
      }
    }
    record->numWeights = keep;
  }
}

void ParseXSkinMeshHeader(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "XSkinMeshHeader", "inside a 'Mesh'");
  ExpectNamelessOpen(parser, "XSkinMeshHeader");
  static const char* const kFields[3] = {"the most weights a vertex has", "the most weights a face has",
                                         "the bone count"};
  for (const char* field : kFields) {
    Expect(parser, TOKEN_NUMBER, "a number for {} in 'XSkinMeshHeader'", field);
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after {} in 'XSkinMeshHeader'", field);
  }
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'XSkinMeshHeader'");
}

void ParseVertexDuplicationIndices(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "VertexDuplicationIndices", "inside a 'Mesh'");
  if (parser.options.extended) {
    SkipMismatchedDuplicationIndices(parser);
    return;
  }
  try {
    Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'VertexDuplicationIndices' (the template takes no name)");
    const int32_t count = ExpectInteger(parser, "the index count (a number)");
    CheckCount(parser, count,
               {"index count", 1, kMaxDuplicationIndices, "'VertexDuplicationIndices' holds", "indices"});
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the index count");
    Expect(parser, TOKEN_NUMBER, "the vertex count before duplication (a number)");
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the vertex count before duplication");
    ReadNumberList(parser, count, "duplication index {}", [](int32_t, const stXToken&) {});
    Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'VertexDuplicationIndices'");
  } catch (const ParseAbort&) {
    // The extended reading reads past any of these indices, which nothing uses, unless the file ends inside.
    if (!parser.atEnd) {
      parser.report->diagnostics.back().extendedReads = true;
    }
    throw;
  }
}

}  // namespace quelvar
