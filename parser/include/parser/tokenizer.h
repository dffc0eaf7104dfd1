// The tokenizer cuts the text of a .x file into words, quoted strings and five punctuation marks, one token
// per call of NextToken. White space and "//" comments separate tokens and are dropped; a NUL byte ends the
// input.
//
// In the extended reading the tokenizer also checks the characters (the exact reading checks the whole file
// before the first token): comments and quoted strings may hold any byte from 0x20 up and TAB, CR and LF,
// words may hold bytes from 0x80 up, a '#' starts a comment to the end of its line, and a word written as a
// number in exponent notation or with a leading '+' is a number.
//
// A binary file (extended reading only) has its own token source behind the same NextToken: the loader sets
// the parser's `binary` cursor, and each value of the stream becomes one token of the kinds below (a NAME or
// a STRING a name, each element of an integer or float list a number, the marks '{', '}', ',' and ';' the
// same marks), so the template dispatch and the readers read both encodings alike. A binary number keeps the
// value the stream holds beside a text written for messages; a binary position is a byte offset.
//
// A token's text lives in the parser's word buffer and stays valid only until the next call: readers copy
// what they keep. No token costs an allocation, but for a quoted string of the extended reading longer than
// the buffer. A word longer than 126 characters, a string that long in the exact reading, or a lone '/', is
// a format error: the tokenizer records it in the load's report and abandons the load by throwing
// ParseAbort.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "parser/binary_stream.h"
#include "parser/diagnostic.h"
#include "parser/read_options.h"

namespace quelvar {

class BinaryCursor;
class DefaultNames;
class stXFile;
struct MatrixTable;
class stXMaterial;
class stXMesh;

// Thrown after an error has been recorded in the load's report; only the loader catches it.
struct ParseAbort {};

enum TokenKind : int32_t {
  TOKEN_NONE = -1,
  TOKEN_NAME = 0,
  TOKEN_NUMBER = 1,
  TOKEN_OPEN_BRACE = 2,
  TOKEN_CLOSE_BRACE = 3,
  TOKEN_COMMA = 4,
  TOKEN_SEMICOLON = 5,
  TOKEN_COLON = 6,
};

// The characters a file may hold, the characters that end a word, the characters of a number.
inline constexpr const char kFileCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890\\,.:;{} \t\r\n<>-\"[]_/";
inline constexpr const char kDelimiters[] = "{},;: \r\n\t";
inline constexpr const char kNumberCharacters[] = "-0123456789.";

// The punctuation marks, in the order of their kinds from TOKEN_OPEN_BRACE to TOKEN_COLON.
inline constexpr const char kMarks[] = "{},;:";

// The kind of a punctuation mark (one of kMarks), and the mark of a punctuation kind (NUL for another kind).
constexpr TokenKind KindOfMark(char mark) {
  int32_t i = 0;
  while (kMarks[i] != mark && kMarks[i + 1] != '\0') {
    ++i;
  }
  return static_cast<TokenKind>(TOKEN_OPEN_BRACE + i);
}
constexpr char MarkOf(TokenKind kind) {
  return kind >= TOKEN_OPEN_BRACE && kind <= TOKEN_COLON ? kMarks[kind - TOKEN_OPEN_BRACE] : '\0';
}

// Whether text[at] ends a line: a LF, or a CR not followed by a LF (CR LF is one line end, counted at its
// LF). The character after `at` must be readable (the text ends with a NUL).
constexpr bool EndsLine(const char* text, int32_t at) {
  return text[at] == '\n' || (text[at] == '\r' && text[at + 1] != '\n');
}

// Skips spaces, TABs and line ends from `pos`, adding one to `line` and moving `lineStart` after each line
// end (as EndsLine counts them); returns where the next other character stands.
constexpr int32_t SkipWhiteSpace(const char* text, int32_t pos, int32_t& line, int32_t& lineStart) {
  for (;; ++pos) {
    const char c = text[pos];
    if (c == ' ' || c == '\t') {
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (EndsLine(text, pos)) {
        ++line;
        lineStart = pos + 1;
      }
      continue;
    }
    return pos;
  }
}

// The longest word or quoted string, in characters.
inline constexpr int kMaxTokenLength = 126;

// Membership in a set of characters given as a NUL-terminated string, looked up in a table. NUL is in no set.
class CharacterSet {
 public:
  explicit constexpr CharacterSet(const char* members) {
    for (const char* c = members; *c != '\0'; ++c) {
      contains_[static_cast<unsigned char>(*c)] = true;
    }
  }
  constexpr bool Contains(char c) const { return contains_[static_cast<unsigned char>(c)]; }

 private:
  bool contains_[256] = {};
};

struct stXToken {
  TokenKind kind = TOKEN_NONE;
  const char* text = nullptr;  // NUL-terminated; null for punctuation and before the first token
  int32_t length = 0;          // characters of text
  bool quoted = false;         // the text came from a quoted string
  SourcePosition position;     // where the token starts
  // Extended reading only: a number with an exponent or a leading '+', which the exact number rules (digits,
  // '-' and '.') do not read.
  bool exponentForm = false;
  // Binary files: the stream's token the value came from (None for a text token) and, for a number, the
  // value it holds; IntegerOf and DecimalOf read these, the text is only for messages.
  BinaryTokenKind binaryToken = BinaryTokenKind::None;
  bool binaryFloat = false;  // the number is a float of a FLOAT_LIST, not a 32-bit integer
  uint32_t binaryInteger = 0;
  float binaryDecimal = 0.0f;
};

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

// The parser context of one load.
struct stXParser {
  stXFile* file = nullptr;
  const char* text = nullptr;  // the file's bytes up to its first NUL, followed by a NUL
  int32_t size = 0;            // bytes in text before that NUL
  int32_t pos = 0;             // next character the tokenizer looks at
  stXToken token;              // the current token

  // Where the tokenizer stands, for diagnostics: the line of `pos` and the index at which that line starts.
  int32_t line = 1;
  int32_t lineStart = 0;
  bool atEnd = false;          // NextToken has found no further token
  SourcePosition endPosition;  // where the input ended, once atEnd

  ReadOptions options;
  // The counters of the default names, the caller's (never null during a parse).
  DefaultNames* names = nullptr;
  // The readers' fast paths that look ahead in the text (PeekNumberAndMark, the frame matrices read ahead):
  // off, every number and mark is read by NextToken, the plain way the tests compare the fast ones with.
  bool lookAhead = true;
  // A binary file's token source, owned by the loader; null for a text file (and then `text` is read).
  BinaryCursor* binary = nullptr;
  ExtensionUse extensions[kExtensionCount];
  // For the extended reading's messages about bytes it refuses: what the header says the encoding is.
  std::string encodingHint;

  // Extended reading: how the faces of the mesh being read were split into triangles, for its normals and
  // material list, which give one entry per face as written. faceFirstTriangle[f] is the first triangle of
  // face f, and its last entry the triangle count; empty when no face of that mesh was split.
  const void* splitMesh = nullptr;
  std::vector<int32_t> faceFirstTriangle;
  DeclVertexData declData;

  int32_t depth = 0;  // templates nested inside each other at the current point of the parse
  bool warnedMaterialCounter = false;
  LoadReport* report = nullptr;

  // The file's materials by name in lower case, each name giving the first material of the list that carries
  // it, for the references of material lists; filled up to lastIndexedMaterial, brought up to date at each
  // lookup.
  std::unordered_map<std::string, const stXMaterial*> materialsByName;
  const stXMaterial* lastIndexedMaterial = nullptr;

  // Where the meshes, materials and skin-weight records of the file were read (the keyword of each), and the
  // name a mesh was given in the file (the record keeps none), for the checks after the load.
  struct RecordSource {
    SourcePosition position;
    std::string name;
  };
  std::unordered_map<const void*, RecordSource> recordSources;

  // The frame matrices of the rest of the text, read ahead on several threads at the first one (see
  // list_scan.h); null before it.
  std::shared_ptr<MatrixTable> matrixTable;

  char wordBuffer[kMaxTokenLength + 2] = {};
  // Extended reading: a quoted string longer than the word buffer holds is kept whole here, and its token's
  // text points into it.
  std::string longText;
};

// Reads the next token into parser.token and returns it, or returns null at the end of the input and leaves
// the last token current.
const stXToken* NextToken(stXParser& parser);

// Whether `text` is a number as exporters write it, which the extended reading reads: an optional sign,
// digits with an optional fraction (or a fraction alone), an optional exponent ("1.5e-005", "+2", "2E+03").
bool IsExponentFormNumber(const char* text, int32_t length);

// The commonest pair of tokens in a file's data, a number and the punctuation mark after it, found ahead by
// PeekNumberAndMark.
struct NumberAndMark {
  const char* number = nullptr;  // the number's characters in the text, not NUL-terminated
  int32_t length = 0;
  SourcePosition numberPosition;
  char mark = '\0';
  SourcePosition markPosition;
  // Where the tokenizer stands after the mark.
  int32_t pos = 0;
  int32_t line = 0;
  int32_t lineStart = 0;
};

// Looks at what follows for white space, a word of number characters, white space and the punctuation mark
// `mark` (any of the five when `mark` is NUL), without a comment, and returns true with what it found in
// `ahead`. For anything else it returns false. Either way the parser is left as it is. The readers use it to
// read well-formed data quickly, and read token by token, with their diagnostics, where it does not apply.
bool PeekNumberAndMark(const stXParser& parser, char mark, NumberAndMark& ahead);

// The first character of the next token, or NUL at the end of the input; white space and comments are looked
// past. The parser is left as it is.
char PeekMark(const stXParser& parser);

// Leaves the parser as the two calls of NextToken that read `ahead` would: the mark is the current token.
void TakeNumberAndMark(stXParser& parser, const NumberAndMark& ahead);

}  // namespace quelvar
