// EffectInstance, its parameters, Patch and PatchMesh: checked token by token and consumed, so files that use
// them load, with effects and patches left out of the scene. Nothing is kept.
#include <cstring>

#include "parser/template_dispatch.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/stx_base.h"

namespace quelvar {
namespace {

// The bound is inclusive: ReadCount accepts 99 floats and refuses 100.
constexpr int32_t kMaxEffectFloats = 99;
constexpr int32_t kMaxPatchCount = 999;  // control indices, patch mesh vertices and patches

// Shared by the four effect templates, which call it before they read a token, so one standing
// outside a material is refused before its body is looked at. The keyword only serves the message.
void RequireMaterialParent(stXParser& parser, const stXBase* parent, const char* keyword) {
  RequireParent(parser, parent, kTypeIdMaterial, keyword, "inside a 'Material'");
}

// "{ name ;" opening every effect parameter.
void ReadParameterName(stXParser& parser, const char* keyword) {
  ExpectNamelessOpen(parser, keyword);
  Expect(parser, TOKEN_NAME, "the parameter name in '{}' (a quoted string)", keyword);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the parameter name in '{}'", keyword);
}

// Reads a count and the ';' behind it. Zero and negative counts are refused as well as those above
// the limit, so with a highest of 99 the values 1 and 99 pass while 0 and 100 fail. Callers rely
// on a result of at least 1.
int32_t ReadCount(stXParser& parser, const char* what, int32_t highest) {
  const int32_t count = ExpectInteger(parser, "the {} (a number)", what);
  if (count <= 0 || count > highest) {
    // This comes before the ';' is read because the message quotes the number from parser.token,
    // which must still be the count.
    FailHere(parser, Phrase("the {} is {}; it must lie between 1 and {}", what,
                            NumberAsRead(parser.token, count).c_str(), highest));
  }
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the {}", what);
  return count;
}

}  // namespace

// One token is read past the file name to choose the path: a name is the keyword of the first
// parameter, and '}' ends an instance without parameters. Each parameter then comes back through
// the template dispatch to its own function below.
void ParseEffectInstance(stXParser& parser, stXBase* parent) {
  RequireMaterialParent(parser, parent, "EffectInstance");
  ExpectNamelessOpen(parser, "EffectInstance");
  Expect(parser, TOKEN_NAME, "the effect file name in 'EffectInstance' (a quoted string)");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the effect file name");
  const stXToken* token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    // The parameters belong to the material, so they are read with the material as their parent.
    ParseTemplates(parser, parent);
    // ParseTemplates leaves the token that stopped it in parser.token, so the brace is tested
    // there. Reading another token would skip past it.
    if (parser.token.kind != TOKEN_CLOSE_BRACE) {
      FailExpected(parser, &parser.token, "'}' to close 'EffectInstance'");
    }
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    // A null token means there was nothing left to read, so it is tested before its kind is.
    FailExpected(parser, token, "an effect parameter or '}' inside 'EffectInstance'");
  }
}

void ParseEffectParamString(stXParser& parser, stXBase* parent) {
  RequireMaterialParent(parser, parent, "EffectParamString");
  ReadParameterName(parser, "EffectParamString");
  Expect(parser, TOKEN_NAME, "the value of 'EffectParamString' (a quoted string)");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the value of 'EffectParamString'");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'EffectParamString'");
}

void ParseEffectParamDWord(stXParser& parser, stXBase* parent) {
  RequireMaterialParent(parser, parent, "EffectParamDWord");
  ReadParameterName(parser, "EffectParamDWord");
  // Only the kind of token is checked; the value is not converted, as nothing uses it.
  Expect(parser, TOKEN_NUMBER, "the value of 'EffectParamDWord' (a number)");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the value of 'EffectParamDWord'");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'EffectParamDWord'");
}

void ParseEffectParamFloats(stXParser& parser, stXBase* parent) {
  RequireMaterialParent(parser, parent, "EffectParamFloats");
  ReadParameterName(parser, "EffectParamFloats");
  const int32_t count = ReadCount(parser, "float count of 'EffectParamFloats'", kMaxEffectFloats);
  // The empty callback drops each value while the list reader still consumes it along with its
  // marks, so the next token must be the closing brace.
  ReadNumberList(parser, count, "float {} of 'EffectParamFloats'", [](int32_t, const stXToken&) {});
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'EffectParamFloats'");
}

// Patches and patch meshes may stand in any template, so their parent is not checked.
void ParsePatch(stXParser& parser, stXBase* /*parent*/) {
  // Reading starts at the '{' because the keyword has already been consumed, whether by the
  // dispatch or by ParsePatchMesh, which calls this function directly.
  ExpectNamelessOpen(parser, "Patch");
  const int32_t count = ReadCount(parser, "control index count of 'Patch'", kMaxPatchCount);
  ReadNumberList(parser, count, "control index {} of 'Patch'", [](int32_t, const stXToken&) {});
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'Patch'");
}

// The name is optional: if the first token is a name, the '{' must follow it, otherwise that token
// must itself be the '{'.
void ParsePatchMesh(stXParser& parser, stXBase* parent) {
  const stXToken* token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    Expect(parser, TOKEN_OPEN_BRACE, "'{' after the patch mesh name");
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "a patch mesh name or '{' after 'PatchMesh'");
  }
  // Patch mesh vertices separate their coordinates with commas and close each with one ';'.
  const int32_t vertexCount = ReadCount(parser, "vertex count of 'PatchMesh'", kMaxPatchCount);
  for (int32_t i = 0; i < vertexCount; ++i) {
    Expect(parser, TOKEN_NUMBER, "a number for the x coordinate of patch mesh vertex {}", i);
    ExpectMark(parser, TOKEN_COMMA, false, "',' after the x coordinate of patch mesh vertex {}", i);
    Expect(parser, TOKEN_NUMBER, "a number for the y coordinate of patch mesh vertex {}", i);
    ExpectMark(parser, TOKEN_COMMA, false, "',' after the y coordinate of patch mesh vertex {}", i);
    Expect(parser, TOKEN_NUMBER, "a number for the z coordinate of patch mesh vertex {}", i);
    ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the z coordinate of patch mesh vertex {}", i);
    // The mark after a vertex's own ';' depends on its position. Two vertices read as
    // "1,2,3;,4,5,6;;": a ',' follows vertex 0 and a second ';' ends the list after vertex 1. That
    // last mark is read inside the loop, which works because the count is never zero.
    if (i + 1 < vertexCount) {
      ExpectMark(parser, TOKEN_COMMA, true, "',' after patch mesh vertex {} (the template declares {})", i,
                 vertexCount);
    } else {
      ExpectMark(parser, TOKEN_SEMICOLON, false,
                 "';' to end the patch mesh vertices (the template declares {})", vertexCount);
    }
  }
  const int32_t patchCount = ReadCount(parser, "patch count of 'PatchMesh'", kMaxPatchCount);
  for (int32_t p = 0; p < patchCount; ++p) {
    const stXToken& keyword = Expect(parser, TOKEN_NAME, "'Patch' for patch {} of the patch mesh", p);
    // The comparison is case-sensitive, so "patch" is refused.
    if (std::strcmp(keyword.text, "Patch") != 0) {
      FailExpected(parser, &keyword,
                   Phrase("'Patch' (written exactly so) for patch {} of the patch mesh", p));
    }
    // Each call consumes its patch up to and including the '}', so the next pass expects the
    // following 'Patch' keyword with no separator between them.
    ParsePatch(parser, parent);
  }
  // A patch beyond the declared count is refused here, since its keyword stands where the brace
  // must be.
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'PatchMesh'");
}

}  // namespace quelvar
