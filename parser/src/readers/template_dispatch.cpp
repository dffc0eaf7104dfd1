#include "parser/template_dispatch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/ascii_case.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/default_names.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {

namespace {

// The frame on which a new frame or mesh hangs: the root frame for the top level, the parent if it is a
// frame.
stXFrame* HangingFrame(stXBase* parent) {
  switch (parent->GetTypeId()) {
    case kTypeIdFile:
      return &static_cast<stXFile*>(parent)->rootFrame;
    case kTypeIdFrame:
      return static_cast<stXFrame*>(parent);
    default:
      return nullptr;
  }
}

[[noreturn]] void FailMisplaced(stXParser& parser, SourcePosition keyword, const char* what, stXBase* parent,
                                const char* where) {
  FailAt(
      parser, keyword,
      std::string("'") + what + "' cannot stand inside " + DescribeRecord(parent) + "; it belongs " + where);
}

// Frames and meshes are read first and linked afterwards. A record whose reading fails part way is still
// linked with what it holds (its readers keep it consistent), so the user sees everything up to the error.
template <typename Record, typename Reader, typename Link>
void ReadThenLink(stXParser& parser, stXBase* parent, const char* keyword, Reader read, Link link) {
  const SourcePosition keywordPosition = parser.token.position;
  auto record = std::make_unique<Record>();
  stXFrame* hanging = HangingFrame(parent);
  try {
    read(parser, record.get());
  } catch (const ParseAbort&) {
    if (hanging != nullptr) {
      link(hanging, record.release());
    }
    throw;
  } catch (const std::bad_alloc&) {
    // Running out of memory ends the load as an error does; the readers size arrays before their counts.
    if (hanging != nullptr) {
      link(hanging, record.release());
    }
    throw;
  }
  if (hanging == nullptr) {
    FailMisplaced(parser, keywordPosition, keyword, parent,
                  "at the top level of the file or inside a 'Frame'");
  }
  link(hanging, record.release());
}

// Animation sets are linked first and read afterwards. Every set joins the file's one chain, a set written
// inside another after the sets already in it, so no set holds another.
void ReadAnimationSet(stXParser& parser, stXBase* parent) {
  const SourcePosition keywordPosition = parser.token.position;
  auto set = std::make_unique<stXAnimSet>();
  parser.names->NameAnimSet(*set);
  switch (parent->GetTypeId()) {
    case kTypeIdFile: {
      auto* file = static_cast<stXFile*>(parent);
      if (file->firstAnimSet == nullptr) {
        file->firstAnimSet = set.get();
      } else {
        file->firstAnimSet->AppendAnimSet(set.get());
      }
      break;
    }
    case kTypeIdAnimSet:
      static_cast<stXAnimSet*>(parent)->AppendAnimSet(set.get());
      break;
    default:
      FailMisplaced(parser, keywordPosition, "AnimationSet", parent,
                    "at the top level of the file or inside another 'AnimationSet'");
  }
  ParseAnimationSet(parser, set.release());
}

// AnimTicksPerSecond { ticks; }, at the top level: the speed of the animations' key times.
void ParseAnimTicksPerSecond(stXParser& parser, stXBase* parent) {
  if (parent->GetTypeId() != kTypeIdFile) {
    FailMisplaced(parser, parser.token.position, "AnimTicksPerSecond", parent,
                  "at the top level of the file");
  }
  ExpectNamelessOpen(parser, "AnimTicksPerSecond");
  const int32_t ticks = ExpectInteger(parser, "the ticks per second (a number)");
  const SourcePosition position = parser.token.position;
  if (ticks <= 0) {
    FailHere(parser, Phrase("the ticks per second are {}; they must be above 0",
                            NumberAsRead(parser.token, ticks).c_str()));
  }
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the ticks per second");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'AnimTicksPerSecond'");
  parser.file->ticksPerSecond = ticks;
  NoteExtension(parser, Extension::TicksPerSecond, position, 1, ticks);
}

void SkipUnreadTemplate(stXParser& parser, TemplateId id) {
  const std::string keyword = parser.token.text;

  if (id == TemplateId::Unknown) {
    WarnAt(parser, parser.token.position, "unknown template '" + keyword + "'; skipped");
  } else {
    WarnAt(parser, parser.token.position, "template '" + keyword + "' is not read by this viewer; skipped");
  }
  SkipTemplate(parser);
}

void ReadFrame(stXParser& parser, stXBase* parent) {
  ReadThenLink<stXFrame>(parser, parent, "Frame", ParseFrame,
                         [](stXFrame* hanging, stXFrame* frame) { hanging->AddChildFrame(frame); });
}

void ReadMesh(stXParser& parser, stXBase* parent) {
  ReadThenLink<stXMesh>(parser, parent, "Mesh", ParseMesh,
                        [](stXFrame* hanging, stXMesh* mesh) { hanging->AddMesh(mesh); });
}

// Materials are linked first and read afterwards; AddAndParseMaterial does both.
void ReadMaterial(stXParser& parser, stXBase* parent) {
  if (parent->GetTypeId() != kTypeIdFile) {
    FailMisplaced(parser, parser.token.position, "Material", parent,
                  "at the top level of the file or inside a 'MeshMaterialList'");
  }
  AddAndParseMaterial(parser);
}

// An animation key is read only by its animation.
void RefuseAnimationKey(stXParser& parser, stXBase* parent) {
  FailHere(parser,
           "'AnimationKey' may stand only inside an 'Animation', not inside " + DescribeRecord(parent));
}

}  // namespace

const TemplateEntry kTemplateTable[kTemplateCount] = {
    {TemplateId::Template, "template", ParseTemplateDefinition},
    {TemplateId::Header, "Header", ParseHeader},
    {TemplateId::Vector, "Vector", nullptr},
    {TemplateId::Coords2d, "Coords2d", nullptr},
    {TemplateId::Quaternion, "Quaternion", nullptr},
    {TemplateId::Matrix4x4, "Matrix4x4", nullptr},
    {TemplateId::ColorRGBA, "ColorRGBA", nullptr},
    {TemplateId::ColorRGB, "ColorRGB", nullptr},
    {TemplateId::IndexedColor, "IndexedColor", nullptr},
    {TemplateId::Boolean, "Boolean", nullptr},
    {TemplateId::Boolean2d, "Boolean2d", nullptr},
    {TemplateId::Material, "Material", ReadMaterial},
    {TemplateId::TextureFilename, "TextureFilename", ParseTextureFilename},
    {TemplateId::MeshFace, "MeshFace", nullptr},
    {TemplateId::MeshFaceWraps, "MeshFaceWraps", nullptr},
    {TemplateId::MeshTextureCoords, "MeshTextureCoords", ParseMeshTextureCoords},
    {TemplateId::MeshNormals, "MeshNormals", ParseMeshNormals},
    {TemplateId::MeshVertexColors, "MeshVertexColors", nullptr},
    {TemplateId::MeshMaterialList, "MeshMaterialList", ParseMeshMaterialList},
    {TemplateId::Mesh, "Mesh", ReadMesh},
    {TemplateId::FrameTransformMatrix, "FrameTransformMatrix", ParseFrameTransformMatrix},
    {TemplateId::Frame, "Frame", ReadFrame},
    {TemplateId::FloatKeys, "FloatKeys", nullptr},
    {TemplateId::TimedFloatKeys, "TimedFloatKeys", nullptr},
    {TemplateId::AnimationKey, "AnimationKey", RefuseAnimationKey},
    {TemplateId::AnimationOptions, "AnimationOptions", nullptr},
    {TemplateId::Animation, "Animation", ParseAnimation},
    {TemplateId::AnimationSet, "AnimationSet", ReadAnimationSet},
    {TemplateId::SkinWeights, "SkinWeights", ParseSkinWeights},
    {TemplateId::XSkinMeshHeader, "XSkinMeshHeader", ParseXSkinMeshHeader},
    {TemplateId::Xof, "xof", nullptr},
    {TemplateId::VertexDuplicationIndices, "VertexDuplicationIndices", ParseVertexDuplicationIndices},
    {TemplateId::EffectInstance, "EffectInstance", ParseEffectInstance},
    {TemplateId::EffectParamString, "EffectParamString", ParseEffectParamString},
    {TemplateId::EffectParamDWord, "EffectParamDWord", ParseEffectParamDWord},
    {TemplateId::EffectParamFloats, "EffectParamFloats", ParseEffectParamFloats},
    {TemplateId::Patch, "Patch", ParsePatch},
    {TemplateId::PatchMesh, "PatchMesh", ParsePatchMesh},
};

static_assert(static_cast<int32_t>(TemplateId::Frame) == kTypeIdFrame);
static_assert(static_cast<int32_t>(TemplateId::Mesh) == kTypeIdMesh);
static_assert(static_cast<int32_t>(TemplateId::Material) == kTypeIdMaterial);
static_assert(static_cast<int32_t>(TemplateId::AnimationSet) == kTypeIdAnimSet);
static_assert(static_cast<int32_t>(TemplateId::AnimationKey) == kTypeIdAnimationKey);

namespace {

// The row of a keyword, or null for one not in the table.
const TemplateEntry* FindTemplate(const char* keyword) {
  // Only a keyword of the same length can be equal; the lengths rule out nearly every entry at once.
  static const auto kLengths = [] {
    std::array<size_t, kTemplateCount> lengths{};
    for (size_t i = 0; i < kTemplateCount; ++i) {
      lengths[i] = std::strlen(kTemplateTable[i].keyword);
    }
    return lengths;
  }();
  const size_t length = std::strlen(keyword);
  for (size_t i = 0; i < kTemplateCount; ++i) {
    if (kLengths[i] == length && EqualIgnoringAsciiCase(keyword, kTemplateTable[i].keyword)) {
      return &kTemplateTable[i];
    }
  }
  return nullptr;
}

void DispatchTemplate(stXParser& parser, stXBase* parent) {
  const TemplateEntry* entry = FindTemplate(parser.token.text);
  if (parser.options.extended) {
    // Templates the extended reading reads and the exact reading skips.
    if (entry == nullptr && parent->GetTypeId() == kTypeIdFile &&
        EqualIgnoringAsciiCase(parser.token.text, "AnimTicksPerSecond")) {
      ParseAnimTicksPerSecond(parser, parent);
      return;
    }
    // Inside a mesh; elsewhere they are skipped with a warning, as the exact reading skips them.
    const bool inMesh = parent->GetTypeId() == kTypeIdMesh;
    if (inMesh && entry != nullptr && entry->id == TemplateId::MeshVertexColors) {
      ParseMeshVertexColors(parser, parent);
      return;
    }
    if (inMesh && entry == nullptr && EqualIgnoringAsciiCase(parser.token.text, "DeclData")) {
      ParseDeclData(parser, parent);
      return;
    }
  }
  if (entry == nullptr || entry->read == nullptr) {
    SkipUnreadTemplate(parser, entry == nullptr ? TemplateId::Unknown : entry->id);
    return;
  }
  entry->read(parser, parent);
}

}  // namespace

TemplateId LookupTemplateId(const char* keyword) {
  const TemplateEntry* entry = FindTemplate(keyword);
  return entry != nullptr ? entry->id : TemplateId::Unknown;
}

void ParseTemplates(stXParser& parser, stXBase* parent) {
  if (parser.token.kind == TOKEN_CLOSE_BRACE) {
    return;
  }
  // A run begins with a keyword. Only a stray token after a template is skipped; one where the run begins
  // (right after the file header, or after a '}' that closes nothing) ends the load.
  if (parser.token.kind != TOKEN_NAME) {
    FailExpected(parser, &parser.token, "a template keyword");
  }
  const int32_t limit = parser.options.extended ? kMaxExtendedNestingDepth : kMaxNestingDepth;
  if (parser.depth >= limit) {
    FailHere(parser,
             Phrase("templates are nested more than {} levels deep: {} stands at level {}; the file is "
                    "refused",
                    limit, DescribeToken(&parser.token), limit + 1),
             Refusal::ExtendedReads);
  }
  if (parser.depth == kMaxNestingDepth) {
    NoteExtension(parser, Extension::LiftedLimits, parser.token.position);
  }
  ++parser.depth;
  for (;;) {
    if (parser.token.kind == TOKEN_NAME) {
      DispatchTemplate(parser, parent);
    } else {
      // A stray token after a template: skipped as if it opened a template, up to the next '}' that closes
      // nothing after it.
      WarnAt(parser, parser.token.position,
             "expected the keyword of a template, found " + DescribeToken(&parser.token) +
                 "; skipped up to the next unmatched '}'");
      SkipTemplate(parser);
    }
    const stXToken* next = NextToken(parser);
    if (next == nullptr) {
      if (parent->GetTypeId() != kTypeIdFile) {
        FailAt(parser, parser.endPosition,
               "the file ends inside " + DescribeRecord(parent) + "; expected '}'");
      }
      break;
    }
    if (next->kind == TOKEN_CLOSE_BRACE) {
      break;
    }
  }
  --parser.depth;
}

void SkipTemplate(stXParser& parser) {
  const SourcePosition start = parser.token.position;
  std::string keyword;  // empty when the skip starts at a stray token rather than at a keyword
  if (parser.token.kind == TOKEN_NAME) {
    keyword = parser.token.text;
    const stXToken* opening = NextToken(parser);
    if (opening != nullptr &&
        (opening->kind == TOKEN_NAME || (opening->kind == TOKEN_NUMBER && parser.options.extended))) {
      opening = NextToken(parser);  // the template's name
    }
    if (opening == nullptr) {
      FailExpected(parser, nullptr, "'{' to open the skipped template '" + keyword + "'");
    }
  }
  int32_t depth = 0;
  for (;;) {
    parser.tokens->SkipNumberRun(parser);
    const stXToken* token = NextToken(parser);
    if (token == nullptr) {
      const std::string skipped =
          keyword.empty() ? "the stretch skipped from line " + std::to_string(start.line) + ", column " +
                                std::to_string(start.column)
                          : "the skipped template '" + keyword + "' of line " + std::to_string(start.line);
      FailAt(parser, parser.endPosition, "the file ends inside " + skipped + "; expected '}'");
    }
    if (token->kind == TOKEN_CLOSE_BRACE) {
      if (depth == 0) {
        return;
      }
      --depth;
    } else if (token->kind == TOKEN_OPEN_BRACE) {
      ++depth;
    }
  }
}

namespace {

// The texts of a text file's header as exporters write them: "xof", four digits and "txt", "0032" or "0064".
bool IsUsualTextHeader(const std::string& magic, const std::string& format, const std::string& floatSize) {
  const bool digits = format.size() == 7 && std::all_of(format.begin(), format.begin() + 4,
                                                        [](char c) { return c >= '0' && c <= '9'; });
  return magic == "xof" && digits && format.compare(4, 3, "txt") == 0 &&
         (floatSize == "0032" || floatSize == "0064");
}

}  // namespace

void ParseFileHeader(stXParser& parser) {
  const stXToken* magic = parser.atEnd ? nullptr : &parser.token;
  if (magic == nullptr || magic->kind != TOKEN_NAME) {
    FailExpected(parser, magic, "the file header 'xof 0303txt 0032'");
  }
  // The exact reading checks the kinds of the header's tokens only; the extended reading says when their
  // texts are not what a text .x file writes, and reads on.
  const SourcePosition start = magic->position;
  const std::string magicText = magic->text;
  const std::string format =
      Expect(parser, TOKEN_NAME, "the version and format after the magic word (such as 0303txt)").text;
  const std::string floatSize =
      Expect(parser, TOKEN_NUMBER, "the float size after the format (such as 0032)").text;
  if (parser.options.extended && !IsUsualTextHeader(magicText, format, floatSize)) {
    WarnAt(parser, start,
           "the file header is '" + magicText + " " + format + " " + floatSize +
               "', not one such as 'xof 0303txt 0032'; read as a text .x file");
  }
}

void ParseHeader(stXParser& parser, stXBase* parent) {
  if (parent->GetTypeId() != kTypeIdFile) {
    FailMisplaced(parser, parser.token.position, "Header", parent, "at the top level of the file");
  }
  ExpectNamelessOpen(parser, "Header");
  static const char* const kFields[3] = {"major version", "minor version", "flags"};
  for (const char* field : kFields) {
    Expect(parser, TOKEN_NUMBER, "a number for the {} of 'Header'", field);
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the {} of 'Header'", field);
  }
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'Header'");
}

void ParseTemplateDefinition(stXParser& parser, stXBase* parent) {
  if (parent->GetTypeId() != kTypeIdFile) {
    FailMisplaced(parser, parser.token.position, "template", parent, "at the top level of the file");
  }
  Expect(parser, TOKEN_NAME, "the name of the defined template after 'template'");
  Expect(parser, TOKEN_OPEN_BRACE, "'{' after the name of the defined template");
  SkipTemplate(parser);
}

}  // namespace quelvar
