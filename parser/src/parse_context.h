// The parse context of one load, which the loader sets up and every reader takes: the options, the default
// names, the report and the extended reading's tallies, the depth of nesting, the index of materials, the
// records' sources, and the token source the tokens come from (token_source.h).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "parser/diagnostic.h"
#include "parser/read_options.h"
#include "parser/record_sources.h"
#include "parser/tokenizer.h"
#include "token_source.h"

namespace quelvar {

class DefaultNames;
class stXFile;
class stXMaterial;
class stXMesh;

// The kinds of departure from the strict form that the extended reading accepts; each used in a file is
// reported once, as a note, with its first position and its count.
enum class Extension : int32_t {
  Polygons,
  NumberForms,
  WideText,
  HashComments,
  NumbersAsNames,
  Separators,
  TemplateNames,
  AnimationTracks,
  OneMaterialIndex,
  LiftedLimits,
  TicksPerSecond,
  KeyTimes,
  VertexColors,
  DeclData,
  ColonsInNames,
};
inline constexpr int kExtensionCount = 15;

// How often one kind of extension was used in a file, and where first.
struct ExtensionUse {
  int64_t count = 0;
  int64_t extra = 0;  // a second figure the note gives (triangles made, keys made)
  int32_t least = 0;  // the smallest and largest size seen (the corners of split faces)
  int32_t most = 0;
  SourcePosition first;  // of the first use
  std::string detail;    // the first use as a note names it ("10.5 to 11"), for the kinds that name it
};

// Extended reading: the values a mesh's DeclData gives for each vertex (3 a vertex for normals, 2 for
// texture coordinates, 4 for colours; empty where it gives none), kept until the mesh's body ends, and the
// usages the file's DeclData kept and skipped, for its note.
struct DeclVertexData {
  const stXMesh* mesh = nullptr;
  std::vector<float> normals;
  std::vector<float> texCoords;
  std::vector<float> colors;
  std::vector<std::string> keptUsages;
  std::vector<std::string> skippedUsages;
};

// Extended reading: how the faces of a mesh, as the file writes them, became its triangles, for its normals
// and material list, which give one entry per face as written. firstTriangle[f] is the first triangle of
// face f, and its last entry the triangle count; empty when no face of the mesh was split.
struct FaceSplit {
  const stXMesh* mesh = nullptr;
  std::vector<int32_t> firstTriangle;

  // Whether faces of `of` were split; otherwise each face is one triangle.
  bool Splits(const stXMesh* of) const { return mesh == of && !firstTriangle.empty(); }
  // The faces as written, given the mesh's `triangles` when none was split.
  int32_t WrittenFaces(const stXMesh* of, int32_t triangles) const {
    return Splits(of) ? static_cast<int32_t>(firstTriangle.size()) - 1 : triangles;
  }
  // The triangles [FirstTriangle(f), EndTriangle(f)) of written face f, of a mesh it Splits.
  int32_t FirstTriangle(int32_t f) const { return firstTriangle[static_cast<size_t>(f)]; }
  int32_t EndTriangle(int32_t f) const { return firstTriangle[static_cast<size_t>(f) + 1]; }
};

// The parse context of one load: what the dispatch and the readers share while they read one file. The
// tokens come from `tokens`, chosen by the loader; the current token is `token`.
struct stXParser {
  stXFile* file = nullptr;
  TokenSource* tokens = nullptr;  // the loader's, for the length of the parse
  stXToken token;                 // the current token
  bool atEnd = false;             // the source has no further token
  SourcePosition endPosition;     // where the input ended, once atEnd

  ReadOptions options;
  // The counters of the default names, the caller's (never null during a parse).
  DefaultNames* names = nullptr;
  LoadReport* report = nullptr;
  ExtensionUse extensions[kExtensionCount];

  // The face split of the mesh whose body is being read (the mesh reader's), null outside one.
  const FaceSplit* faceSplit = nullptr;
  DeclVertexData declData;

  int32_t depth = 0;  // templates nested inside each other at the current point of the parse
  bool warnedMaterialCounter = false;

  // The file's materials by name in lower case, each name giving the first material of the list that carries
  // it, for the references of material lists; filled up to lastIndexedMaterial, brought up to date at each
  // lookup.
  std::unordered_map<std::string, const stXMaterial*> materialsByName;
  const stXMaterial* lastIndexedMaterial = nullptr;

  // Where the meshes, materials and skin-weight records were read, handed on with the parse's outcome.
  RecordSources recordSources;
};

// The split of `mesh` if it is the one being read, or none.
inline const FaceSplit& FaceSplitOf(const stXParser& parser, const stXMesh* mesh) {
  static const FaceSplit kNone;
  return parser.faceSplit != nullptr && parser.faceSplit->mesh == mesh ? *parser.faceSplit : kNone;
}

// Reads the next token into parser.token and returns it, or returns null at the end of the input and leaves
// the last token current.
inline const stXToken* NextToken(stXParser& parser) {
  return parser.tokens->Next(parser);
}

// The first character of the next token, or NUL at the end of the input; white space and comments are looked
// past. The parser is left as it is.
inline char PeekMark(const stXParser& parser) {
  return parser.tokens->PeekMark(parser);
}

}  // namespace quelvar
