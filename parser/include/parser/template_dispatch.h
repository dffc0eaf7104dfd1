// The template dispatch: reads a run of templates, looks each keyword up in the template table (ignoring
// ASCII case), creates and links the records the table says, hands each template to its reader with the right
// parent, and skips templates this viewer does not read (with a warning).
//
// The reader contract: a reader is called with its keyword as the current token, consumes its template
// through its closing brace and returns with that brace as the current token. Readers of templates that hold
// nested templates call ParseTemplates again, so the parse mirrors the file's nesting; the depth is bounded.
#pragma once

#include <cstdint>

#include "parser/tokenizer.h"

namespace quelvar {

class stXBase;
struct stXParser;

enum class TemplateId : int32_t {
  Unknown = -1,
  Template = 255,
  Header = 1,
  Vector = 2,
  Coords2d = 3,
  Quaternion = 4,
  Matrix4x4 = 5,
  ColorRGBA = 6,
  ColorRGB = 7,
  IndexedColor = 8,
  Boolean = 9,
  Boolean2d = 10,
  Material = 11,
  TextureFilename = 12,
  MeshFace = 13,
  MeshFaceWraps = 14,
  MeshTextureCoords = 15,
  MeshNormals = 16,
  MeshVertexColors = 17,
  MeshMaterialList = 18,
  Mesh = 19,
  FrameTransformMatrix = 20,
  Frame = 21,
  FloatKeys = 22,
  TimedFloatKeys = 23,
  AnimationKey = 24,
  AnimationOptions = 25,
  Animation = 26,
  AnimationSet = 27,
  SkinWeights = 28,
  XSkinMeshHeader = 29,
  Xof = 30,
  VertexDuplicationIndices = 31,
  EffectInstance = 32,
  EffectParamString = 33,
  EffectParamDWord = 34,
  EffectParamFloats = 35,
  Patch = 36,
  PatchMesh = 37,
};

// Reads one template under `parent` by the reader contract above.
using TemplateReader = void (*)(stXParser& parser, stXBase* parent);

// A row of the template table: the keyword's id, the keyword, and its reader, or null for a template this
// viewer does not read (it is skipped with a warning). A new template is one row and its reader.
struct TemplateEntry {
  TemplateId id;
  const char* keyword;
  TemplateReader read;
};

// The 38 keywords in the order they are looked up.
inline constexpr int kTemplateCount = 38;
extern const TemplateEntry kTemplateTable[kTemplateCount];

// Templates nested deeper than this end the load with an error instead of exhausting the stack; the extended
// reading allows the deeper nesting of real exporters' bone hierarchies, still far from the stack's end.
inline constexpr int32_t kMaxNestingDepth = 512;
inline constexpr int32_t kMaxExtendedNestingDepth = 4096;

// The id of the first table keyword equal to `keyword` ignoring ASCII case, or Unknown.
TemplateId LookupTemplateId(const char* keyword);

// Reads a run of templates under `parent`, starting at the current token (a keyword), up to the '}' that ends
// the run (the parent's closing brace) or the end of the input. Entered at a '}', it returns at once; entered
// at any other token that is not a keyword, it ends the load with an error there.
void ParseTemplates(stXParser& parser, stXBase* parent);

// Consumes one template without reading it, braces counted, and returns at its closing brace. A name between
// the keyword and the opening brace is consumed with the keyword.
void SkipTemplate(stXParser& parser);

// The file header, read from the current token: the magic word, the version and format, the float size.
void ParseFileHeader(stXParser& parser);

void ParseHeader(stXParser& parser, stXBase* parent);
void ParseTemplateDefinition(stXParser& parser, stXBase* parent);

}  // namespace quelvar
