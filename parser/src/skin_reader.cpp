// SkinWeights, XSkinMeshHeader and VertexDuplicationIndices: the skin of a mesh. Only the weights are kept;
// the other two templates are checked and set aside.
#include "reader_support.h"
#include "scene/stx_mesh.h"
#include "template_readers.h"

namespace quelvar {
namespace {

// Reads three templates found inside a mesh, token by token, through shared helpers that check
// each mark and number. Each reader first checks its parent, then consumes everything from the
// opening brace to its own closing brace, so the tokens must be taken in exactly the written
// order. Skin weights end up in a record attached to the mesh, while the other two readers leave
// nothing behind in it.
constexpr int32_t kMaxWeights = 99999;
// Bone vertex indices stay below this whatever the mesh's vertex count; skinning checks them against the
// mesh.
constexpr int32_t kSkinVertexIndexLimit = 10000;
constexpr int32_t kMaxDuplicationIndices = 4999;

}  // namespace

void ParseSkinWeights(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "SkinWeights", "inside a 'Mesh'");
  auto* mesh = static_cast<stXMesh*>(parent);
  // The record joins the mesh before its body is read, so a failure further on leaves it there
  // partly filled.
  auto* record = new stXSkinWeights;
  mesh->AddSkinWeights(record);
  // Must come before the first Expect, which moves parser.token on from the keyword.
  parser.recordSources[record].position = parser.token.position;

  Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'SkinWeights' (the template takes no name)");
  Expect(parser, TOKEN_NAME, "the name of the bone's frame (a quoted string)");
  // Copied before the next token is read, because a text token points into a buffer that the
  // tokenizer reuses.
  CopyName(parser, record->boneName, sizeof record->boneName, kBoneNameLength - 1, "bone name");
  Expect(parser, TOKEN_SEMICOLON, "';' after the bone name '%s'", record->boneName);
  const int32_t count = ExpectInteger(parser, "the weight count (a number)");
  // Must precede the allocations: a negative count cast to size_t would become an enormous size.
  if (count <= 0 || count > kMaxWeights) {
    FailHere(parser, Phrase("weight count %s is out of range; 'SkinWeights' holds 1 to 99999 weights",
                            NumberAsRead(parser.token, count).c_str()));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the weight count");
  // make_unique zero-fills both arrays, so numWeights matches them even while the lists are still
  // being read.
  record->vertexIndices = std::make_unique<int32_t[]>(static_cast<size_t>(count));
  record->weights = std::make_unique<float[]>(static_cast<size_t>(count));
  record->numWeights = count;
  // The first lambda decides, the second reports a refused index and the third stores an accepted
  // one: 9999 passes, 10000 is refused.
  ReadIntegerList(
      parser, count, "vertex index %d of the skin weights",
      [](int32_t index) { return index >= 0 && index < kSkinVertexIndexLimit; },
      [&](int32_t k, int32_t index) {
        FailHere(parser, Phrase("vertex index %d of the skin weights is %s; it must lie between 0 and 9999",
                                k, NumberAsRead(parser.token, index).c_str()));
      },
      [&](int32_t k, int32_t index, SourcePosition) { record->vertexIndices[k] = index; });
  // Weight k belongs to vertex index k, so both lists share one count.
  ReadDecimalList(parser, count, "weight %d of the skin weights",
                  [&](int32_t k, float weight) { record->weights[k] = weight; });
  // Filled locally and assigned once all sixteen values are read, so the record never holds half a
  // matrix.
  Matrix offset;
  ReadDecimalList(parser, 16, "value %d of the offset matrix",
                  [&](int32_t k, float value) { offset.At(k) = value; });
  record->offsetMatrix = offset;
  // The list reader has taken the first ';' of the closing ';;'; this takes the second.
  Expect(parser, TOKEN_SEMICOLON, "';' to close the offset matrix (its values end with ';;')");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'SkinWeights'");
}

void ParseXSkinMeshHeader(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "XSkinMeshHeader", "inside a 'Mesh'");
  Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'XSkinMeshHeader' (the template takes no name)");
  static const char* const kFields[3] = {"the most weights a vertex has", "the most weights a face has",
                                         "the bone count"};
  // The numbers may have any value, as only their token kind is checked.
  for (const char* field : kFields) {
    Expect(parser, TOKEN_NUMBER, "a number for %s in 'XSkinMeshHeader'", field);
    Expect(parser, TOKEN_SEMICOLON, "';' after %s in 'XSkinMeshHeader'", field);
  }
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'XSkinMeshHeader'");
}

void ParseVertexDuplicationIndices(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "VertexDuplicationIndices", "inside a 'Mesh'");
  Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'VertexDuplicationIndices' (the template takes no name)");
  const int32_t count = ExpectInteger(parser, "the index count (a number)");
  if (count <= 0 || count > kMaxDuplicationIndices) {
    FailHere(parser,
             Phrase("index count %s is out of range; 'VertexDuplicationIndices' holds 1 to 4999 indices",
                    NumberAsRead(parser.token, count).c_str()));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the index count");
  Expect(parser, TOKEN_NUMBER, "the vertex count before duplication (a number)");
  Expect(parser, TOKEN_SEMICOLON, "';' after the vertex count before duplication");
  // The empty callback drops each index, so only the form and the number of entries matter.
  ReadNumberList(parser, count, "duplication index %d", [](int32_t, const stXToken&) {});
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'VertexDuplicationIndices'");
}

}  // namespace quelvar
