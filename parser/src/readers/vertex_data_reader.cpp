// MeshVertexColors and DeclData, read in the extended reading only (the exact reading skips both with a
// warning): a colour for each vertex, and the packed vertex elements a DeclData carries, of which the
// normals, the first texture coordinates and the colours fill what the mesh does not already have.
//
// DeclData gives one value per vertex for each element; the mesh's other templates may follow it, so what it
// carries is kept in the parser and given to the mesh when the mesh's body ends (ApplyDeclData), where it
// fills only what no other template gave.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr int32_t kVertexColorBytes = 10;  // "0;0;0;0;0;;,"
constexpr int32_t kElementBytes = 8;       // "2;0;3;0;,"
constexpr int32_t kDwordBytes = 2;         // "0,"

// Clamps a colour component into 0 to 1; one that is not a number becomes 1. Returns whether it changed.
bool ClampComponent(float& value) {
  if (value >= 0.0f && value <= 1.0f) {
    return false;
  }
  value = value < 0.0f ? 0.0f : 1.0f;
  return true;
}

// A number and the ';' after it, read by the fast path where it applies; `position`, when given, receives
// where the number stands.
int32_t ReadIntegerField(stXParser& parser, const char* what, int32_t i, SourcePosition* position = nullptr) {
  int32_t value;
  static constexpr ListField kAnyInteger{ListField::kInteger, ';', true, false, 0.0f, 0.0f, 0, 0};
  if (TakeIntegerThen(parser, TOKEN_SEMICOLON, value, kAnyInteger, position)) {
    return value;
  }
  value = ExpectInteger(parser, "a number for {} {}", what, i);
  if (position != nullptr) {
    *position = parser.token.position;
  }
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after {} {}", what, i);
  return value;
}

float ReadDecimalField(stXParser& parser, const char* what, int32_t i) {
  float value;
  if (TakeDecimalThen(parser, TOKEN_SEMICOLON, value)) {
    return value;
  }
  value = ExpectDecimal(parser, "a number for {} of vertex colour {}", what, i);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after {} of vertex colour {}", what, i);
  return value;
}

// The marks after an item's last value that close it and part it from the next: `canonical` as the format
// writes them (";," between vertex colours, ";;" after the last). Exporters leave one out or double one
// ("a;," and "a;" before the '}'); the items are counted, so any run of ';' and ',' is read, and one other
// than the canonical is noted, where the source writes separators at all.
void ReadItemEnd(stXParser& parser, std::string_view canonical) {
  std::string run;
  SourcePosition at = CurrentPosition(parser);
  for (char next = PeekMark(parser); next == ';' || next == ','; next = PeekMark(parser)) {
    NextToken(parser);
    if (run.empty()) {
      at = parser.token.position;
    }
    run += next;
  }
  if (parser.tokens->WritesSeparators() && run != canonical) {
    NoteExtension(parser, Extension::Separators, at);
  }
}

// The mesh's colour array, made on first use with every vertex opaque white.
ColorValue* VertexColors(stXMesh& mesh) {
  if (mesh.vertexColors == nullptr && mesh.numVertices > 0) {
    mesh.vertexColors = std::make_unique<ColorValue[]>(static_cast<size_t>(mesh.numVertices));
    std::fill_n(mesh.vertexColors.get(), mesh.numVertices, ColorValue{1.0f, 1.0f, 1.0f, 1.0f});
  }
  return mesh.vertexColors.get();
}

// ---- DeclData ----

// The element types of a vertex declaration, as the format numbers them, and the DWORDs each takes.
enum DeclType : int32_t {
  kFloat1 = 0,
  kFloat2 = 1,
  kFloat3 = 2,
  kFloat4 = 3,
  kColor = 4,  // a D3DCOLOR: 8-bit B, G, R, A from the lowest byte up
  kUbyte4 = 5,
  kShort2 = 6,
  kShort4 = 7,
  kUbyte4N = 8,
  kShort2N = 9,
  kShort4N = 10,
  kUshort2N = 11,
  kUshort4N = 12,
  kUdec3 = 13,
  kDec3N = 14,
  kFloat16x2 = 15,
  kFloat16x4 = 16,
  kDeclTypeCount = 17,
};

constexpr int32_t kDwordsOfType[kDeclTypeCount] = {1, 2, 3, 4, 1, 1, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 2};

// The usages the mesh can hold.
constexpr int32_t kUsageNormal = 3;
constexpr int32_t kUsageTexCoord = 5;
constexpr int32_t kUsageColor = 10;

const char* UsageName(int32_t usage) {
  // clang-format off
  static const char* const kNames[] = {
      "position", "blend weight", "blend indices", "normal", "point size", "texture coordinate", "tangent",
      "binormal", "tessellation factor", "transformed position", "colour", "fog", "depth", "sample"};
  // clang-format on
  return usage >= 0 && usage < static_cast<int32_t>(std::size(kNames)) ? kNames[usage] : "unknown usage";
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
  const uint32_t exponent = (half >> 10) & 0x1F;
  const uint32_t mantissa = half & 0x3FF;
  if (exponent == 0) {
    const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);  // zero or subnormal
    return sign != 0 ? -magnitude : magnitude;
  }
  if (exponent == 31) {
    return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));  // an infinity or a NaN
  }
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// The four values of an element of `type` starting at `words` (unused ones 0, and 1 for the fourth), as the
// device reads them into a shader's register.
void DecodeElement(int32_t type, const uint32_t* words, float (&out)[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  const auto byte = [&](int k) { return static_cast<float>((words[0] >> (8 * k)) & 0xFF); };
  const auto shortAt = [&](int k) {
    return static_cast<float>(static_cast<int16_t>((words[k / 2] >> (16 * (k % 2))) & 0xFFFF));
  };
  const auto ushortAt = [&](int k) { return static_cast<float>((words[k / 2] >> (16 * (k % 2))) & 0xFFFF); };
  switch (type) {
    case kFloat1:
    case kFloat2:
    case kFloat3:
    case kFloat4:
      for (int k = 0; k <= type; ++k) {
        out[k] = std::bit_cast<float>(words[k]);
      }
      break;
    case kColor:
      out[0] = byte(2) / 255.0f;
      out[1] = byte(1) / 255.0f;
      out[2] = byte(0) / 255.0f;
      out[3] = byte(3) / 255.0f;
      break;
    case kUbyte4:
    case kUbyte4N:
      for (int k = 0; k < 4; ++k) {
        out[k] = type == kUbyte4 ? byte(k) : byte(k) / 255.0f;
      }
      break;
    case kShort2:
    case kShort4:
      for (int k = 0; k < (type == kShort2 ? 2 : 4); ++k) {
        out[k] = shortAt(k);
      }
      break;
    case kShort2N:
    case kShort4N:
      for (int k = 0; k < (type == kShort2N ? 2 : 4); ++k) {
        out[k] = std::max(shortAt(k) / 32767.0f, -1.0f);
      }
      break;
    case kUshort2N:
    case kUshort4N:
      for (int k = 0; k < (type == kUshort2N ? 2 : 4); ++k) {
        out[k] = ushortAt(k) / 65535.0f;
      }
      break;
    case kUdec3:
      for (int k = 0; k < 3; ++k) {
        out[k] = static_cast<float>((words[0] >> (10 * k)) & 0x3FF);
      }
      break;
    case kDec3N:
      for (int k = 0; k < 3; ++k) {
        // A 10-bit two's complement number, from -511 to 511.
        const auto value = static_cast<int32_t>(((words[0] >> (10 * k)) & 0x3FF) << 22) >> 22;
        out[k] = std::max(static_cast<float>(value) / 511.0f, -1.0f);
      }
      break;
    case kFloat16x2:
    case kFloat16x4:
      for (int k = 0; k < (type == kFloat16x2 ? 2 : 4); ++k) {
        out[k] = HalfToFloat(static_cast<uint16_t>((words[k / 2] >> (16 * (k % 2))) & 0xFFFF));
      }
      break;
    default:
      break;
  }
}

// A DWORD as the text writes it: its digits (an optional '-' before them, for the DWORD of the negative
// number), up to the first other character; past 32 bits it is held at 0xFFFFFFFF.
uint32_t DwordOfText(const char* text, int32_t length) {
  const bool negative = length > 0 && text[0] == '-';
  uint64_t value = 0;
  for (int32_t i = negative ? 1 : 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), 0xFFFFFFFFull);
  }
  return negative ? static_cast<uint32_t>(0 - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
}

uint32_t DwordOf(const stXToken& token) {
  if (token.held == HeldValue::Integer) {
    return token.heldInteger;
  }
  if (token.held == HeldValue::Float || token.exponentForm) {
    return static_cast<uint32_t>(IntegerOf(token));
  }
  return DwordOfText(token.text, token.length);
}

// Reads `count` DWORDs separated by ',' and ended by ';' into `data`.
void ReadDwordList(stXParser& parser, int32_t count, std::vector<uint32_t>& data) {
  static constexpr fmt::format_string<int32_t> kItem = "DWORD {} of the vertex data";
  for (int32_t k = 0; k < count; ++k) {
    NumberAndMark ahead;
    if (TakeWrittenNumber(parser, k + 1 < count ? ',' : ';', ahead)) {
      data[static_cast<size_t>(k)] = DwordOfText(ahead.number, ahead.length);
      if (k + 1 < count) {
        TakeDoubledSeparator(parser);
      }
      continue;
    }
    data[static_cast<size_t>(k)] = DwordOf(ExpectListNumber(parser, kItem, k));
    ExpectListMark(parser, kItem, k, count);
  }
}

void AddUsage(std::vector<std::string>& usages, std::string usage) {
  if (std::find(usages.begin(), usages.end(), usage) == usages.end()) {
    usages.push_back(std::move(usage));
  }
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

struct DeclElement {
  int32_t type = 0;
  int32_t method = 0;
  int32_t usage = 0;
  int32_t usageIndex = 0;
  int32_t offset = 0;  // in DWORDs within a vertex
};

}  // namespace

void ParseMeshVertexColors(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "MeshVertexColors", "inside a 'Mesh'");
  auto* mesh = static_cast<stXMesh*>(parent);
  const SourcePosition keyword = parser.token.position;
  ExpectNamelessOpen(parser, "MeshVertexColors");
  const int32_t count = ExpectInteger(parser, "the vertex colour count (a number)");
  RequireCountFits(parser, count, kVertexColorBytes, "vertex colour count");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the vertex colour count");
  ColorValue* colors = VertexColors(*mesh);
  static const char* const kComponents[4] = {"the red", "the green", "the blue", "the alpha"};
  int32_t outside = 0;
  int32_t clamped = 0;
  std::string firstOutside;
  std::string firstClamped;
  SourcePosition outsidePosition;
  SourcePosition clampedPosition;
  int32_t stored = 0;
  for (int32_t i = 0; i < count; ++i) {
    SourcePosition indexPosition;
    const int32_t index = ReadIntegerField(parser, "the vertex index of vertex colour", i, &indexPosition);
    float components[4];
    for (int k = 0; k < 4; ++k) {
      components[k] = ReadDecimalField(parser, kComponents[k], i);
      const float written = components[k];
      if (ClampComponent(components[k]) && clamped++ == 0) {
        firstClamped = Phrase("{} of vertex colour {} is {}", kComponents[k], i, written);
        clampedPosition = indexPosition;
      }
    }
    ReadItemEnd(parser, i + 1 < count ? ";," : ";;");
    if (index < 0 || index >= mesh->numVertices) {
      if (outside++ == 0) {
        firstOutside = Phrase("vertex colour {} names vertex {}", i, index);
        outsidePosition = indexPosition;
      }
      continue;
    }
    colors[index] = ColorValue{components[0], components[1], components[2], components[3]};
    ++stored;
  }
  if (count == 0) {
    ReadItemEnd(parser, ";");  // the ';' of an empty list
  }
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'MeshVertexColors'");
  if (outside > 0) {
    WarnAt(
        parser, outsidePosition,
        Phrase(
            "{} vertex colours name vertices outside the mesh's {} vertices and are dropped; the first: {}",
            outside, mesh->numVertices, firstOutside));
  }
  if (clamped > 0) {
    WarnAt(parser, clampedPosition,
           Phrase("{} vertex colour components lie outside 0 to 1 and are clamped into it; the first: {}",
                  clamped, firstClamped));
  }
  NoteExtension(parser, Extension::VertexColors, keyword, 1, stored);
}

void ParseDeclData(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdMesh, "DeclData", "inside a 'Mesh'");
  auto* mesh = static_cast<stXMesh*>(parent);
  const SourcePosition keyword = parser.token.position;
  ExpectNamelessOpen(parser, "DeclData");
  const int32_t elementCount = ExpectInteger(parser, "the vertex element count (a number)");
  RequireCountFits(parser, elementCount, kElementBytes, "vertex element count");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the vertex element count");
  std::vector<DeclElement> elements(static_cast<size_t>(elementCount));
  int32_t stride = 0;
  for (int32_t e = 0; e < elementCount; ++e) {
    DeclElement& element = elements[static_cast<size_t>(e)];
    element.type = ReadIntegerField(parser, "the type of vertex element", e);
    if (element.type < 0 || element.type >= kDeclTypeCount) {
      FailHere(parser,
               Phrase("vertex element {} has the type {}, which is not a vertex element type (0 to {})", e,
                      element.type, kDeclTypeCount - 1));
    }
    element.method = ReadIntegerField(parser, "the method of vertex element", e);
    element.usage = ReadIntegerField(parser, "the usage of vertex element", e);
    element.usageIndex = ReadIntegerField(parser, "the usage index of vertex element", e);
    element.offset = stride;
    stride += kDwordsOfType[element.type];
    ReadItemEnd(parser, e + 1 < elementCount ? "," : ";");
  }
  if (elementCount == 0) {
    ReadItemEnd(parser, ";");  // the ';' of an empty list
  }
  const int32_t dwordCount = ExpectInteger(parser, "the DWORD count (a number)");
  const SourcePosition dwordCountPosition = parser.token.position;
  RequireCountFits(parser, dwordCount, kDwordBytes, "DWORD count");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the DWORD count");
  std::vector<uint32_t> data(static_cast<size_t>(dwordCount));
  ReadDwordList(parser, dwordCount, data);
  if (dwordCount == 0) {
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the empty vertex data");
  }
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'DeclData'");

  if (static_cast<int64_t>(stride) * mesh->numVertices != dwordCount) {
    WarnAt(parser, dwordCountPosition,
           Phrase("'DeclData' gives {} DWORDs, but its {} vertex elements take {} for each of the mesh's {} "
                  "vertices; it is skipped",
                  dwordCount, elementCount, stride, mesh->numVertices));
    return;
  }
  // The elements the mesh can hold, the first of each usage; what the mesh has from other templates by the
  // end of its body stays. The others are named in the note.
  DeclVertexData& pending = parser.declData;
  pending.mesh = mesh;
  pending.normals.clear();
  pending.texCoords.clear();
  pending.colors.clear();
  for (const DeclElement& element : elements) {
    std::vector<float>* target = nullptr;
    int32_t values = 0;
    if (element.usage == kUsageNormal && element.usageIndex == 0 && pending.normals.empty()) {
      target = &pending.normals;
      values = 3;
    } else if (element.usage == kUsageTexCoord && element.usageIndex == 0 && pending.texCoords.empty()) {
      target = &pending.texCoords;
      values = 2;
    } else if (element.usage == kUsageColor && element.usageIndex == 0 && pending.colors.empty()) {
      target = &pending.colors;
      values = 4;
    }
    // Named with its index where another index of the usage is read.
    const bool indexed =
        element.usage == kUsageNormal || element.usage == kUsageTexCoord || element.usage == kUsageColor;
    const std::string usage = indexed ? Phrase("{} {}", UsageName(element.usage), element.usageIndex)
                                      : std::string(UsageName(element.usage));
    if (target == nullptr) {
      AddUsage(pending.skippedUsages, usage);
      continue;
    }
    AddUsage(pending.keptUsages, usage);
    target->reserve(static_cast<size_t>(values) * static_cast<size_t>(mesh->numVertices));
    for (int32_t v = 0; v < mesh->numVertices; ++v) {
      float decoded[4];
      DecodeElement(element.type,
                    data.data() + static_cast<size_t>(v) * static_cast<size_t>(stride) +
                        static_cast<size_t>(element.offset),
                    decoded);
      target->insert(target->end(), decoded, decoded + values);
    }
  }
  NoteExtension(parser, Extension::DeclData, keyword);
  std::string& detail = parser.extensions[static_cast<int>(Extension::DeclData)].detail;
  detail.clear();
  if (!pending.keptUsages.empty()) {
    detail = "their " + Joined(pending.keptUsages) + " elements are read where the mesh has no others";
  }
  if (!pending.skippedUsages.empty()) {
    detail += (detail.empty() ? "their " : "; their ") + Joined(pending.skippedUsages) +
              " elements are skipped (a mesh takes normal 0, texture coordinate 0 and colour 0)";
  }
}

void ApplyDeclData(stXParser& parser, stXMesh* mesh) {
  DeclVertexData& pending = parser.declData;
  if (pending.mesh != mesh) {
    return;
  }
  const auto n = static_cast<size_t>(mesh->numVertices);
  if (!pending.normals.empty() && mesh->numFaceNormals == 0 && mesh->numFaces > 0) {
    // A normal for each vertex: each face corner takes its vertex's.
    for (int32_t f = 0; f < mesh->numFaces; ++f) {
      stXFace& face = mesh->faces[f];
      for (int j = 0; j < 3; ++j) {
        const auto v = static_cast<size_t>(face.vertexIndex[j]);
        if (v < n) {
          const float* normal = &pending.normals[3 * v];
          face.normal[j] = Vector3{normal[0], normal[1], normal[2]};
          if (!std::isfinite(normal[0]) || !std::isfinite(normal[1]) || !std::isfinite(normal[2])) {
            face.normal[j] = Vector3{};  // as a normal of MeshNormals that is not finite
          }
        }
      }
    }
    mesh->numFaceNormals = mesh->numFaces;
  }
  if (!pending.texCoords.empty() && mesh->texCoords == nullptr && n > 0) {
    mesh->texCoords = std::make_unique<Vector2[]>(n);
    for (size_t v = 0; v < n; ++v) {
      mesh->texCoords[v] = Vector2{pending.texCoords[2 * v], pending.texCoords[2 * v + 1]};
    }
    mesh->numTexCoords = mesh->numVertices;
  }
  if (!pending.colors.empty() && mesh->vertexColors == nullptr && n > 0) {
    ColorValue* colors = VertexColors(*mesh);
    for (size_t v = 0; v < n; ++v) {
      float c[4] = {pending.colors[4 * v], pending.colors[4 * v + 1], pending.colors[4 * v + 2],
                    pending.colors[4 * v + 3]};
      for (float& component : c) {
        ClampComponent(component);
      }
      colors[v] = ColorValue{c[0], c[1], c[2], c[3]};
    }
  }
  pending.mesh = nullptr;
  pending.normals.clear();
  pending.texCoords.clear();
  pending.colors.clear();
}

}  // namespace quelvar
