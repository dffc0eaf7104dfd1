// Material, TextureFilename and MeshMaterialList: the file's materials and each face's material.
//
// Every material of a file, top-level or written inline in a material list, is on the file's firstMaterial
// list, where its index is its position; faces refer to materials only by that index.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "lists/list_reader.h"
#include "parser/template_dispatch.h"
#include "platform/ascii_case.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/default_names.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr int32_t kMaxListMaterials = 999;
constexpr int32_t kMaxFaceIndexes = 99999;
// Face material numbers stay below this, although a list may declare up to 999 materials. The extended
// reading takes numbers up to the count the list declares.
constexpr int32_t kMaterialNumberLimit = 100;
constexpr int32_t kMaterialEntryBytes = 3;  // "{a}"
constexpr int32_t kFaceIndexBytes = 2;

// Reads a colour's components. With `checkRange` each must lie between 0 and 1: the exact reading refuses
// one outside, the extended reading clamps it into the range (one that is not a number becomes 1) and says
// so in one warning for the colour, naming the first.
void ReadColorComponents(stXParser& parser, float* components, int count, const char* colour, bool checkRange,
                         const char* material = "") {
  static const char* const kNames[4] = {"red", "green", "blue", "alpha"};
  int clamped = 0;
  std::string first;
  SourcePosition firstPosition;
  for (int c = 0; c < count; ++c) {
    float value = ExpectDecimal(parser, "a number for the {} of the {}", kNames[c], colour);
    if (checkRange && !(value >= 0.0f && value <= 1.0f)) {
      if (!parser.options.extended) {
        FailHere(parser,
                 Phrase("the {} of the {} is {}; it must lie between 0 and 1", kNames[c], colour,
                        parser.token.text),
                 Refusal::ExtendedReads);
      }
      const float within = value < 0.0f ? 0.0f : 1.0f;
      if (clamped++ == 0) {
        first = Phrase("the {} is {}, taken as {}", kNames[c], parser.token.text, within);
        firstPosition = parser.token.position;
      }
      value = within;
    }
    if (components != nullptr) {
      components[c] = value;
    }
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the {} of the {}", kNames[c], colour);
  }
  if (clamped > 0) {
    WarnAt(parser, firstPosition,
           Phrase("the {} of material '{}' has {} components outside 0 to 1, clamped into it: {}", colour,
                  material, clamped, first));
  }
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to close the {} (its values end with ';;')", colour);
}

// The first material of the file's list whose name equals `name` ignoring ASCII case. The list is indexed by
// name in list order, keeping the first material of each name, so a lookup gives what a scan from the head
// gives without scanning: a file of many materials and many references would otherwise cost their product.
// Every material on the list already has its final name when a reference is read (a material's name is the
// first token of its template), so an indexed name never changes.
const stXMaterial* FindMaterialByName(stXParser& parser, const char* name) {
  const stXMaterial* material =
      parser.lastIndexedMaterial == nullptr ? parser.file->firstMaterial : parser.lastIndexedMaterial->next;
  for (; material != nullptr; material = material->next) {
    parser.materialsByName.try_emplace(LowerCaseAscii(material->name), material);
    parser.lastIndexedMaterial = material;
  }
  const auto found = parser.materialsByName.find(LowerCaseAscii(name));
  return found == parser.materialsByName.end() ? nullptr : found->second;
}

// Reads one entry of a material list, or returns null at a '}' that ends the list early.
const stXMaterial* ReadListEntry(stXParser& parser, int32_t slot, int32_t declared) {
  const stXToken* token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_SEMICOLON) {
    token = NextToken(parser);  // one ';' may stand before each entry
  }
  if (token == nullptr) {
    FailExpected(parser, nullptr,
                 Phrase("material {} of the list: 'Material', a reference in braces or '}}'", slot));
  }
  switch (token->kind) {
    case TOKEN_NAME: {
      if (!EqualIgnoringAsciiCase(token->text, "Material")) {
        FailExpected(parser, token,
                     Phrase("material {} of the list: 'Material', a reference in braces or '}}'", slot));
      }
      return AddAndParseMaterial(parser);
    }
    case TOKEN_OPEN_BRACE: {
      const stXToken* reference = NextToken(parser);
      if (!IsNameHere(parser, reference)) {
        FailExpected(parser, reference, "the name of a material inside the braces of a reference",
                     RefusalOfName(parser, reference));
      }
      const stXToken& name = *reference;
      const stXMaterial* found = FindMaterialByName(parser, name.text);
      if (found == nullptr) {
        FailHere(parser, Phrase("no material named {} has been read before this reference (names are matched "
                                "ignoring case, among the materials above it in the file)",
                                DescribeToken(&name).c_str()));
      }
      Expect(parser, TOKEN_CLOSE_BRACE, "'}}' to close the reference to material '{}'", found->name);
      return found;
    }
    case TOKEN_CLOSE_BRACE:
      return nullptr;
    default:
      FailExpected(
          parser, token,
          Phrase("material {} of the {} the list declares: 'Material', a reference in braces or '}}'", slot,
                 declared));
  }
}

// The face material numbers of a material list, with where each number is first used (to point at it when
// the list does not give that material). In the extended reading a number may reach past the fixed limit up
// to `numberLimit`.
struct FaceMaterialNumbers {
  std::vector<int32_t> numbers;
  std::vector<SourcePosition> firstUse;
};

FaceMaterialNumbers ReadFaceMaterialNumbers(stXParser& parser, int32_t indexCount, int32_t materialCount,
                                            int32_t numberLimit) {
  FaceMaterialNumbers read;
  std::vector<int32_t>& numbers = read.numbers;
  numbers.resize(static_cast<size_t>(indexCount));
  std::vector<SourcePosition>& firstUse = read.firstUse;
  firstUse.resize(static_cast<size_t>(numberLimit));
  std::vector<bool> used(static_cast<size_t>(numberLimit));
  // Not read ahead: the first use of each number keeps its position.
  ReadIntegerList(
      parser, indexCount, "the material number of face {}", IntegerField(',', 0, kMaterialNumberLimit), false,
      [&](int32_t k, int32_t number) {
        if (number >= 0 && number < numberLimit) {
          NoteExtension(parser, Extension::LiftedLimits, parser.token.position);
          return;
        }
        if (parser.options.extended) {
          FailHere(parser, Phrase("face material number {} of face {} is out of range; the list declares {} "
                                  "materials",
                                  NumberAsRead(parser.token, number).c_str(), k, materialCount));
        }
        FailHere(parser,
                 Phrase("face material number {} of face {} is out of range; it must lie between 0 and {}",
                        NumberAsRead(parser.token, number).c_str(), k, kMaterialNumberLimit - 1),
                 number >= 0 && number < materialCount ? Refusal::ExtendedReads : Refusal::Plain);
      },
      [&](int32_t k, int32_t number, SourcePosition position) {
        numbers[static_cast<size_t>(k)] = number;
        if (!used[static_cast<size_t>(number)]) {
          used[static_cast<size_t>(number)] = true;
          firstUse[static_cast<size_t>(number)] = position;
        }
      });
  if (indexCount == 0) {
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the empty list of face material numbers");
  }
  return read;
}

// The materials of a material list, each a 'Material' or a reference in braces: the file-wide index of each
// slot that a face can name goes to `slotIndex`, and `given` counts them. The extended reading reads more
// materials than the list declares, with a warning, and counts them all. Returns whether the list's '}' has
// been read (the list ended before its count, or after the extra materials).
bool ReadListMaterials(stXParser& parser, stXMaterialList* list, int32_t materialCount,
                       SourcePosition materialCountPosition, std::vector<int32_t>& slotIndex,
                       int32_t& given) {
  const auto numberLimit = static_cast<int32_t>(slotIndex.size());
  bool endedEarly = false;
  given = 0;
  for (int32_t slot = 0; slot < materialCount; ++slot) {
    const stXMaterial* entry = ReadListEntry(parser, slot, materialCount);
    if (entry == nullptr) {
      endedEarly = true;
      break;
    }
    if (slot < numberLimit) {
      slotIndex[static_cast<size_t>(slot)] = entry->index;
    }
    ++given;
  }
  if (!endedEarly && parser.options.extended && PeekMark(parser) != '}') {
    // More materials than the list declares: exporters count some of them only. All are read, and the
    // count is what is there.
    for (int32_t slot = materialCount;; ++slot) {
      const stXMaterial* entry = ReadListEntry(parser, slot, materialCount);
      if (entry == nullptr) {
        endedEarly = true;  // the '}' that closes the list has been read
        break;
      }
      if (slot < numberLimit) {
        slotIndex[static_cast<size_t>(slot)] = entry->index;
      }
      ++given;
    }
    if (given > materialCount) {
      WarnAt(parser, materialCountPosition,
             Phrase("the material list declares {} materials but holds {}; all {} are read", materialCount,
                    given, given));
      list->numMaterials = given;
    }
  }
  return endedEarly;
}

// Checks the count of face material numbers against the mesh's faces as written and gives each face its
// material: where the extended reading split faces into triangles, each triangle takes its face's number; it
// also lets one number stand for every face, and a shorter list repeat its last number (with a warning).
void StoreFaceMaterials(stXParser& parser, stXMesh* mesh, const FaceSplit& faceSplit, stXMaterialList* list,
                        const std::vector<int32_t>& numbers, const std::vector<int32_t>& slotIndex,
                        SourcePosition indexCountPosition) {
  const auto indexCount = static_cast<int32_t>(numbers.size());
  const bool split = faceSplit.Splits(mesh);
  const int32_t writtenFaces = faceSplit.WrittenFaces(mesh, mesh->numFaces);
  if (indexCount > 0 && indexCount != writtenFaces) {
    const bool repeatLast = parser.options.extended && indexCount < writtenFaces;
    if (!repeatLast) {
      FailAt(parser, indexCountPosition,
             Phrase("the material list gives {} face indexes, but the mesh has {} faces", indexCount,
                    writtenFaces),
             indexCount < writtenFaces ? Refusal::ExtendedReads : Refusal::Plain);
    }
    if (indexCount == 1) {
      NoteExtension(parser, Extension::OneMaterialIndex, indexCountPosition);
    } else {
      WarnAt(parser, indexCountPosition,
             Phrase("the material list gives {} face indexes, but the mesh has {} faces; the last one stands "
                    "for the other {}",
                    indexCount, writtenFaces, writtenFaces - indexCount));
    }
  }
  // One index per triangle: a face's number for each of its triangles, the last number for faces past the
  // list's end.
  const int32_t storedCount = indexCount > 0 ? mesh->numFaces : 0;
  list->faceIndexes = std::make_unique<int32_t[]>(static_cast<size_t>(storedCount));
  list->numFaceIndexes = storedCount;
  for (int32_t f = 0; f < (indexCount > 0 ? writtenFaces : 0); ++f) {
    const int32_t index =
        slotIndex[static_cast<size_t>(numbers[static_cast<size_t>(std::min(f, indexCount - 1))])];
    const int32_t first = split ? faceSplit.FirstTriangle(f) : f;
    const int32_t end = split ? faceSplit.EndTriangle(f) : f + 1;
    for (int32_t t = first; t < end; ++t) {
      list->faceIndexes[t] = index;
      mesh->faces[t].materialIndex = index;
    }
  }
}

// The list's face indexes give one material number per face as the file writes the faces; then come the
// materials, and each face takes the material of its number.
void ReadMaterialList(stXParser& parser, stXMesh* mesh, stXMaterialList* list) {
  ExpectNamelessOpen(parser, "MeshMaterialList");
  const int32_t materialCount = ExpectInteger(parser, "the material count (a number)");
  const SourcePosition materialCountPosition = parser.token.position;
  CheckCount(parser, materialCount,
             {"material count", 1, kMaxListMaterials, "a material list declares", "materials"}, 1,
             kMaterialEntryBytes);
  list->numMaterials = materialCount;
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the material count");
  const int32_t indexCount = ExpectInteger(parser, "the face index count (a number)");
  const SourcePosition indexCountPosition = parser.token.position;
  CheckCount(parser, indexCount,
             {"face index count", 0, kMaxFaceIndexes, "a material list holds", "face indexes"}, 0,
             kFaceIndexBytes);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the face index count");
  // Where each material number may reach, and the file-wide index of each list slot that a face can name.
  const int32_t numberLimit =
      parser.options.extended ? std::max(kMaterialNumberLimit, materialCount) : kMaterialNumberLimit;
  const FaceMaterialNumbers read = ReadFaceMaterialNumbers(parser, indexCount, materialCount, numberLimit);
  const std::vector<int32_t>& numbers = read.numbers;
  const std::vector<SourcePosition>& firstUse = read.firstUse;

  std::vector<int32_t> slotIndex(static_cast<size_t>(numberLimit), -1);
  int32_t given = 0;
  const bool endedEarly =
      ReadListMaterials(parser, list, materialCount, materialCountPosition, slotIndex, given);
  for (int32_t k = 0; k < indexCount; ++k) {
    const int32_t number = numbers[static_cast<size_t>(k)];
    if (slotIndex[static_cast<size_t>(number)] < 0) {
      FailAt(parser, firstUse[static_cast<size_t>(number)],
             Phrase("face {} uses material number {}, but the material list gives only {} materials", k,
                    number, given));
    }
  }
  StoreFaceMaterials(parser, mesh, FaceSplitOf(parser, mesh), list, numbers, slotIndex, indexCountPosition);
  if (!endedEarly) {
    const stXToken* token = NextToken(parser);
    if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
      // Another material where the list should end: the extended reading reads it too.
      const bool entry = token != nullptr &&
                         (token->kind == TOKEN_OPEN_BRACE ||
                          (token->kind == TOKEN_NAME && EqualIgnoringAsciiCase(token->text, "Material")));
      FailExpected(parser, token,
                   Phrase("'}}' to close 'MeshMaterialList' after its {} materials", materialCount),
                   entry ? Refusal::ExtendedReads : Refusal::Plain);
    }
  }
}

}  // namespace

stXMaterial* AddAndParseMaterial(stXParser& parser) {
  stXMaterial* material = parser.file->AddMaterial();
  parser.names->NameMaterial(*material);
  parser.recordSources[material].position = parser.token.position;
  if (parser.names->MaterialNumber() >= kMaterialCounterLimit && !parser.warnedMaterialCounter) {
    // Default names have six digits; past them a name simply has more, which nothing in a scene relies on.
    parser.warnedMaterialCounter = true;
    WarnAt(
        parser, parser.token.position,
        Phrase(
            "this run has made more than {} materials; default material names now carry more than six digits",
            kMaterialCounterLimit - 1));
  }
  ParseMaterial(parser, material);
  return material;
}

void ParseMaterial(stXParser& parser, stXMaterial* material) {
  assert(material != nullptr && material->GetTypeId() == kTypeIdMaterial);
  RequireFileWithDevice(parser, "Material");
  const stXToken* token = NextToken(parser);
  if (IsNameHere(parser, token)) {
    CopyName(parser, material->name, sizeof material->name, kNameLength - 1, "material name");
    Expect(parser, TOKEN_OPEN_BRACE, "'{{' after the material name '{}'", material->name);
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "a material name or '{' after 'Material'", RefusalOfName(parser, token));
  }
  float faceColor[4];
  ReadColorComponents(parser, faceColor, 4, "face colour", true, material->name);
  material->faceColor = ColorValue{faceColor[0], faceColor[1], faceColor[2], faceColor[3]};
  material->power = ExpectDecimal(parser, "a number for the power of the material");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the power of the material");
  float specular[3];
  ReadColorComponents(parser, specular, 3, "specular colour", false);
  material->specularColor = ColorValue{specular[0], specular[1], specular[2], 1.0f};
  float emissive[3];
  ReadColorComponents(parser, emissive, 3, "emissive colour", false);
  material->emissiveColor = ColorValue{emissive[0], emissive[1], emissive[2], 1.0f};
  token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    ParseTemplates(parser, material);
    if (parser.token.kind != TOKEN_CLOSE_BRACE) {
      FailExpected(parser, &parser.token, "'}' to close the material");
    }
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    FailExpected(
        parser, token,
        Phrase("a nested template or '}}' after the emissive colour of material '{}'", material->name));
  }
}

void ParseTextureFilename(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMaterial, "TextureFilename", "inside a 'Material'");
  RequireFileWithDevice(parser, "TextureFilename");
  auto* material = static_cast<stXMaterial*>(parent);
  const SourcePosition keyword = parser.token.position;
  if (!EqualIgnoringAsciiCase(parser.token.text, "TextureFilename")) {
    FailHere(parser, "expected 'TextureFilename', found " + DescribeToken(&parser.token));
  }
  ExpectNamelessOpen(parser, "TextureFilename");
  const stXToken& name = Expect(parser, TOKEN_NAME, "the texture file name (a quoted string)");
  if (name.length < 1) {
    if (!parser.options.extended) {
      FailHere(parser,
               Phrase("expected a texture file name of 1 to {} characters, found the empty string \"\"",
                      kNameLength - 1),
               Refusal::ExtendedReads);
    }
    // Exporters write "" for a material without a texture.
    WarnAt(parser, name.position,
           Phrase("the texture file name of material '{}' is empty; it is drawn without a texture",
                  material->name));
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the texture file name");
    Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'TextureFilename'");
    return;
  }
  if (material->hasTexture) {
    FailAt(
        parser, keyword,
        Phrase("a material takes one 'TextureFilename', and material '{}' already has the texture file name "
               "\"{}\"",
               material->name, material->textureFileName));
  }
  if (parser.options.extended && static_cast<size_t>(name.length) >= kNameLength) {
    // Kept whole, and as much as the record's name holds.
    std::memset(material->textureFileName, 0, sizeof material->textureFileName);
    std::memcpy(material->textureFileName, name.text, sizeof material->textureFileName - 1);
  } else {
    CopyName(parser, material->textureFileName, sizeof material->textureFileName, kNameLength,
             "texture file name");
  }
  material->wholeTextureFileName.assign(name.text, static_cast<size_t>(name.length));
  material->hasTexture = true;
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the texture file name");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'TextureFilename'");
}

void ParseMeshMaterialList(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "MeshMaterialList", "inside a 'Mesh'");
  RequireFileWithDevice(parser, "MeshMaterialList");
  auto* mesh = static_cast<stXMesh*>(parent);
  if (mesh->materialList != nullptr) {
    FailHere(parser, "the mesh already has a material list; a mesh takes one 'MeshMaterialList'");
  }
  mesh->materialList = std::make_unique<stXMaterialList>();
  try {
    ReadMaterialList(parser, mesh, mesh->materialList.get());
  } catch (const ParseAbort&) {
    // A list that did not complete would give faces list-local numbers; the mesh keeps no material list
    // instead. The materials it created stay on the file's list.
    mesh->materialList.reset();
    throw;
  }
}

}  // namespace quelvar
