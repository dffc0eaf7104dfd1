// Binary and compressed files through the loader in the extended reading: the same content written as text
// and as a binary stream gives the same scene; hostile streams end with an error at a byte offset inside the
// input; the exact reading refuses them and says which reading reads them; real files, and the text corpus
// rewritten into binary, load as they should.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "parser/binary_stream.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "report/json_writer.h"
#include "report/scene_json.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_frame.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/binary_x.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;
using testing::BinaryHeader;
using testing::BinaryTokensOfText;
using testing::BinaryXWriter;
using testing::CompressedFile;
using testing::LoadedText;
using testing::LoadText;
using K = BinaryTokenKind;

const ReadOptions kExtended{.extended = true};

// The scene as JSON, with the numbers of the default names left out.
std::string SceneJson(const stXFile& scene) {
  JsonWriter json;
  WriteSceneJson(json, scene);
  return testing::WithoutDefaultNameNumbers(json.Text());
}

LoadedText LoadBytes(const std::string& bytes, ReadOptions options = kExtended) {
  return LoadText(bytes, false, options);
}

// The three binary forms of a text file: 32-bit floats, 64-bit floats, and compressed in small blocks, so
// that a block refers back into the ones before it.
struct BinaryForm {
  const char* name;
  std::string file;
};

std::vector<BinaryForm> BinaryFormsOf(const std::string& text) {
  return {{"bin 0032", BinaryHeader("bin ", 4) + BinaryTokensOfText(text, 4)},
          {"bin 0064", BinaryHeader("bin ", 8) + BinaryTokensOfText(text, 8)},
          {"bzip 0032", CompressedFile(BinaryTokensOfText(text, 4), 4, 256)}};
}

// Loads the text and each binary form of it, and expects the same scene and the same diagnostics but for
// their positions.
void ExpectSameSceneAsText(const std::string& name, const std::string& text) {
  SCOPED_TRACE(name);
  const LoadedText fromText = LoadText(text, false, kExtended);
  ASSERT_FALSE(fromText.report.HasErrors()) << fromText.Listing();
  const std::string expected = SceneJson(*fromText.scene);
  for (const BinaryForm& form : BinaryFormsOf(text)) {
    SCOPED_TRACE(form.name);
    const LoadedText fromBinary = LoadBytes(form.file);
    EXPECT_FALSE(fromBinary.report.HasErrors()) << fromBinary.Listing();
    EXPECT_EQ(SceneJson(*fromBinary.scene), expected);
    // Notes of separators are the text's own; the binary stream writes none.
    std::vector<std::string> textKinds;
    for (const std::string& kind : fromText.report.noteKinds) {
      if (kind != "separators") {
        textKinds.push_back(kind);
      }
    }
    EXPECT_EQ(fromBinary.report.noteKinds, textKinds);
    EXPECT_EQ(fromBinary.WarningCount(), fromText.WarningCount()) << fromBinary.Listing();
  }
}

constexpr const char* kSquareMesh =
    "Mesh Square {\n"
    " 4; -1.0;-1.0;0.0;, 1.0;-1.0;0.0;, 1.0;1.0;0.0;, -1.0;1.0;0.0;;\n"
    " 2; 3;0,1,2;, 3;0,2,3;;\n";

struct SceneCase {
  const char* name;
  std::string text;
};

TEST(BinaryReading, GivesTheSceneTheSameContentGivesInText) {
  const std::string header = testing::kHeader;
  const SceneCase cases[] = {
      {"frame with a matrix",
       header + "Frame Root {\n FrameTransformMatrix { 1.0,0,0,0, 0,0.5,0,0, 0,0,2.25,0, 3,-4,5.125,1;; }\n"
                " Frame Child { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,1,0,1;; } }\n}\n"},
      {"mesh with normals, texture coordinates and a material list",
       header + "Material Shared { 0.5;0.5;0.5;1.0;; 4.0; 1;1;1;; 0;0;0;; }\n" + "Frame F {\n" + kSquareMesh +
           " MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
           " MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }\n"
           " MeshMaterialList { 2; 2; 0, 1;;\n"
           "  Material Red { 1.0;0.0;0.0;1.0;; 8.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;;\n"
           "   TextureFilename { \"maps\\\\red.bmp\"; } }\n"
           "  { Shared }\n }\n}\n}\n"},
      {"skinned mesh",
       header + "Frame Body {\n" + kSquareMesh +
           " XSkinMeshHeader { 2; 4; 2; }\n"
           " SkinWeights { \"Arm\"; 2; 0, 1; 0.25, 0.75; 1,0,0,0,0,1,0,0,0,0,1,0,0.5,0,0,1;; }\n"
           " SkinWeights { \"Leg\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n}\n"
           " Frame Arm { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1;; } }\n"
           " Frame Leg { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,-1,0,1;; } }\n}\n"},
      {"animation of each key type",
       header +
           "Frame Arm { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n"
           "AnimationSet Wave {\n"
           " Animation Rotate { { Arm } AnimationOptions { 1; 0; }\n"
           "  AnimationKey { 0; 2; 0; 4; 1.0, 0.0, 0.0, 0.0;;, 4800; 4; 0.7071, 0.0, 0.7071, 0.0;;; } }\n"
           " Animation Scale { { Arm } AnimationKey { 1; 2; 0; 3; 1,1,1;;, 9600; 3; 2,2,2;;; } }\n"
           " Animation Move { { Arm } AnimationKey { 2; 1; 0; 3; 0.5,-0.5,2;;; } }\n"
           " Animation Whole { AnimationKey { 4; 2;\n"
           "  0; 16; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;,\n"
           "  4800; 16; 1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1;;; } { Arm } }\n}\n"},
      {"header, template definitions and an unread template",
       header +
           "template Coords2d {\n <F6F23F44-7686-11cf-8F52-0040333594A3>\n FLOAT u;\n FLOAT v;\n}\n"
           "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
           " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n [...]\n}\n"
           "template Fixed { <00000000-0000-0000-0000-000000000000> array FLOAT values[16]; "
           "[Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>] }\n"
           "Header { 1; 0; 1; }\n"
           "Frame F {\n" +
           kSquareMesh + " MeshVertexColors { 1; 0; 1.0;0.0;0.0;1.0;;; }\n}\n}\n"},
      {"vertex colours and DeclData",
       header + "Frame F {\n" + kSquareMesh +
           " MeshVertexColors { 2; 0; 1.0;0.0;0.0;1.0;;, 3; 0.0;0.0;1.0;0.5;;; }\n"
           " DeclData { 2; 2;0;3;0;, 1;0;5;0;; 20;\n"
           "  0,0,3212836864, 0,0, 0,0,3212836864, 1065353216,0,\n"
           "  0,0,3212836864, 1065353216,1065353216, 0,0,3212836864, 0,1065353216; }\n}\n}\n"},
  };
  for (const SceneCase& c : cases) {
    ExpectSameSceneAsText(c.name, c.text);
  }
}

// A key time is a DWORD kept as the signed number of its bits: -1 written in text and the DWORD 0xFFFFFFFF
// of a binary stream (which the text 4294967295 becomes) are the same time.
TEST(BinaryReading, AKeyTimeOfMinusOneIsTheDwordOfAllOnes) {
  const auto keys = [](const char* time) {
    return std::string(testing::kHeader) +
           "Frame Arm { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n"
           "AnimationSet { Animation { { Arm } AnimationKey { 2; 2; " +
           time + "; 3; 0,0,0;;, 160; 3; 1,2,3;;; } } }\n";
  };
  const LoadedText text = LoadText(keys("-1"), false, kExtended);
  ASSERT_FALSE(text.report.HasErrors()) << text.Listing();
  const std::string dword = BinaryTokensOfText(keys("4294967295"));
  ASSERT_NE(dword.find(std::string("\xff\xff\xff\xff", 4)), std::string::npos);
  for (const std::string& file : {BinaryHeader("bin ") + dword, CompressedFile(dword)}) {
    const LoadedText binary = LoadBytes(file);
    ASSERT_FALSE(binary.report.HasErrors()) << binary.Listing();
    EXPECT_EQ(SceneJson(*binary.scene), SceneJson(*text.scene));
    const stXAnimationKey* key = binary.scene->firstAnimSet->firstAnimation->key;
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->keyCount, 2);
    EXPECT_EQ(key->keyTimes[0], -1);
    EXPECT_EQ(key->keyTimes[1], 160);
  }
  const LoadedText wrapped = LoadText(keys("4294967295"), false, kExtended);
  EXPECT_EQ(SceneJson(*wrapped.scene), SceneJson(*text.scene));
}

// What a real binary file may hold that the format's limits refused: a normal component that is NaN (the
// normal is replaced, the model read) and a texture name past 126 characters (kept whole).
TEST(BinaryReading, ANanNormalAndALongStringAreRead) {
  const std::string path = "C:\\textures\\" + std::string(160, 'p') + "\\wood.bmp";
  BinaryXWriter out;
  out.Name("Material").Name("M").Token(K::OpenBrace).Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  out.Name("TextureFilename").Token(K::OpenBrace).String(path).Token(K::CloseBrace).Token(K::CloseBrace);
  out.Name("Mesh").Token(K::OpenBrace).Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  out.Integers({1, 3, 0, 1, 2});
  out.Name("MeshNormals").Token(K::OpenBrace).Integers({2}).Floats({0, 0, 1, std::nan(""), 0, 0});
  out.Integers({1, 3, 0, 1, 0}).Token(K::CloseBrace).Token(K::CloseBrace);
  const LoadedText loaded = LoadBytes(out.File());
  ASSERT_FALSE(loaded.report.HasErrors()) << loaded.Listing();
  EXPECT_EQ(loaded.scene->firstMaterial->wholeTextureFileName, path);
  const stXMesh* mesh = loaded.scene->rootFrame.firstMesh;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->numFaceNormals, 1);
  EXPECT_EQ(mesh->faces[0].normal[0].z, 1.0f);
  EXPECT_EQ(mesh->faces[0].normal[1].x, 0.0f);
  EXPECT_NE(
      loaded.Listing().find("1 normals have a component that is not finite (the x component of normal 1 "
                            "is nan)"),
      std::string::npos)
      << loaded.Listing();
}

TEST(BinaryReading, ReadsTheFixtureOfEveryTemplateAsItsText) {
  std::ifstream in(fs::path(QUELVAR_FIXTURES_DIR) / "every_template.x", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  ExpectSameSceneAsText("every_template.x", text.str());
}

// What the readers make of a stream, whoever split its lists: a mesh written with one list per member reads
// as the mesh written with one list for all of them.
TEST(BinaryReading, ListsSplitAnywhereReadAlike) {
  const auto mesh = [](bool split) {
    BinaryXWriter out;
    out.Name("Frame").Name("F").Token(K::OpenBrace).Name("Mesh").Token(K::OpenBrace);
    if (split) {
      out.Integers({3})
          .Floats({0, 0, 0})
          .Floats({1, 0})
          .Floats({0, 0, 1, 0})
          .Integers({1, 3})
          .Integers({0, 1, 2});
    } else {
      out.Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Integers({1, 3, 0, 1, 2});
    }
    out.Token(K::CloseBrace).Token(K::CloseBrace);
    return out.File();
  };
  const LoadedText whole = LoadBytes(mesh(false));
  const LoadedText split = LoadBytes(mesh(true));
  ASSERT_FALSE(whole.report.HasErrors()) << whole.Listing();
  EXPECT_FALSE(split.report.HasErrors()) << split.Listing();
  EXPECT_EQ(SceneJson(*split.scene), SceneJson(*whole.scene));
  ASSERT_NE(whole.scene->rootFrame.firstChild, nullptr);
  EXPECT_EQ(whole.scene->rootFrame.firstChild->firstMesh->numFaces, 1);
}

// A hostile or broken stream: where the load stops and why, as the user reads it.
struct HostileCase {
  const char* name;
  std::string file;
  int64_t offset;
  const char* fragment;
};

TEST(BinaryReading, RefusesHostileStreamsAtTheOffsetOfTheFault) {
  const auto file = [](const BinaryXWriter& writer) { return writer.File(); };
  const auto frameThen = [] {
    BinaryXWriter out;
    out.Name("Frame").Name("F").Token(K::OpenBrace);  // at 16, 27 and 34: the body starts at 36
    return out;
  };
  const HostileCase cases[] = {
      {"truncated inside a list",
       file(frameThen()
                .Name("Mesh")
                .Token(K::OpenBrace)
                .Integers({1})
                .Raw(std::string("\x07\x00\x09\x00\x00\x00", 6) + std::string(8, '\0'))),
       58, "FLOAT_LIST of 9 floats needs 36 bytes"},
      {"unknown token number", file(frameThen().U16(4)), 36, "unknown token number 4"},
      {"string without its terminator", file(frameThen().Token(K::String).U32(2).Raw("ab").U16(10)), 44,
       "is not ended by ';' or ','"},
      {"vertex count past the stream",
       file(frameThen().Name("Mesh").Token(K::OpenBrace).Integers({1000000}).Floats({0, 0, 0})), 54,
       "vertex count 1000000 does not fit in the rest of the file"},
      {"vertex count within the limit but past the stream",
       file(frameThen().Name("Mesh").Token(K::OpenBrace).Integers({99999}).Floats({0, 0, 0})), 54,
       "vertex count 99999 does not fit in the rest of the file"},
      {"key count within the limit but past the stream",
       file(BinaryXWriter()
                .Name("AnimationSet")
                .Token(K::OpenBrace)  // at 34
                .Name("Animation")
                .Token(K::OpenBrace)  // at 51
                .Name("AnimationKey")
                .Token(K::OpenBrace)  // at 71: the list's header at 73, its values from 79
                .Integers({0, 9000, 0, 3})),
       83, "key count 9000 does not fit in the rest of the file"},
      {"weight count past the stream",
       file(frameThen()
                .Name("Mesh")
                .Token(K::OpenBrace)
                .Integers({3})
                .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
                .Integers({1, 3, 0, 1, 2})
                .Name("SkinWeights")
                .Token(K::OpenBrace)
                .String("Bone")
                .Integers({2000000000, 0})),
       163, "weight count 2000000000 does not fit in the rest of the file"},
      {"a member of the wrong kind",
       file(frameThen().Name("Mesh").Token(K::OpenBrace).Integers({1}).Floats({0, 0}).Name("MeshNormals")),
       72, "expected a number for the z coordinate of vertex 0, found NAME 'MeshNormals'"},
      {"a count of the wrong kind", file(frameThen().Name("Mesh").Token(K::OpenBrace).String("three")), 48,
       "expected the vertex count (a number), found STRING \"three\""},
      {"a name too long for a name", file(frameThen().Name(std::string(200, 'a'))), 36,
       "NAME of 200 bytes; a name may hold at most 126 characters"},
      {"a control byte in a name", file(frameThen().Name(std::string("a\x01", 2))), 36,
       "NAME holds byte 0x01 at its byte 1"},
      {"the end inside a frame", file(frameThen().Name("FrameTransformMatrix").Token(K::OpenBrace)), 64,
       "expected a number for element (1,1) of the frame matrix, found the end of the file"},
      {"a header of another float size", "xof 0303bin 0016", 12, "the header's float size is '0016'"},
      {"a compressed block that does not inflate",
       BinaryHeader("bzip") + std::string("\x20\x00\x00\x00\x10\x00\x0c\x00"
                                          "CK"
                                          "\xff\xff\xff\xff\xff\xff\xff\xff"
                                          "\xff\xff",
                                          20),
       20, "inflate"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedText loaded = LoadBytes(c.file);
    const Diagnostic error = loaded.FirstError();
    EXPECT_NE(error.message.find(c.fragment), std::string::npos) << loaded.Listing();
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(error.column, 0);
    EXPECT_EQ(error.offset, c.offset) << error.message;
  }
}

// Every prefix of a file, each in a buffer of its own so the sanitizer sees any read past its end: the load
// ends with one error, at an offset no further than the end of what was given (of the stream inflated, for
// a compressed file), and never reads what the prefix does not hold.
TEST(BinaryReading, EveryTruncatedPrefixEndsWithAnErrorInsideTheInput) {
  const std::string text =
      std::string(testing::kHeader) + "Frame F {\n" + kSquareMesh +
      " MeshMaterialList { 1; 2; 0, 0;; Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } }\n}\n}\n";
  const std::string tokens = BinaryTokensOfText(text);
  const std::string files[] = {BinaryHeader("bin ") + tokens, CompressedFile(tokens, 4, 64)};
  for (const std::string& whole : files) {
    ASSERT_FALSE(LoadBytes(whole).report.HasErrors()) << LoadBytes(whole).Listing();
    const int64_t streamEnd = static_cast<int64_t>(kBinaryHeaderSize + tokens.size());
    // Shorter than 12 bytes, a file does not say that it is binary, and is read as text.
    for (size_t size = 12; size < whole.size(); ++size) {
      const bool compressed = whole.compare(8, 4, "bzip") == 0;
      if (size == kBinaryHeaderSize && !compressed) {
        continue;  // a header without tokens is an empty file
      }
      const LoadedText loaded = LoadBytes(whole.substr(0, size));
      const Diagnostic error = loaded.FirstError();
      ASSERT_FALSE(error.message.empty()) << "prefix of " << size << " bytes loads without an error";
      const int64_t limit =
          compressed ? std::max(streamEnd, static_cast<int64_t>(size)) : static_cast<int64_t>(size);
      EXPECT_TRUE(error.HasOffset() && error.offset <= limit)
          << "prefix of " << size << " bytes: " << loaded.Listing();
    }
  }
}

TEST(BinaryReading, TheExactReadingNamesTheEncodingAndTheReadingThatReadsIt) {
  const std::string tokens = BinaryTokensOfText(std::string(testing::kHeader) + "Frame F { Frame G { } }\n");
  const struct {
    std::string file;
    const char* what;
  } cases[] = {{BinaryHeader("bin ") + tokens, "this is a binary .x file"},
               {CompressedFile(tokens), "this is a compressed binary .x file"}};
  for (const auto& c : cases) {
    const LoadedText loaded = LoadBytes(c.file, ReadOptions{});
    const std::string message = loaded.FirstError().message;
    EXPECT_NE(message.find(c.what), std::string::npos) << message;
    EXPECT_NE(message.find("the extended reading reads"), std::string::npos) << message;
    EXPECT_EQ(loaded.scene->rootFrame.firstChild, nullptr);
  }
}

int64_t TrianglesOf(const stXFrame& frame) {
  int64_t triangles = 0;
  for (const stXMesh* mesh = frame.firstMesh; mesh != nullptr; mesh = mesh->next) {
    triangles += mesh->numFaces;
  }
  for (const stXFrame* child = frame.firstChild; child != nullptr; child = child->next) {
    triangles += TrianglesOf(*child);
  }
  return triangles;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Real binary and compressed files: each loads without an error in the extended reading, with the triangle
// count the widely used importer reports for it (its face count after triangulation).
TEST(BinaryReading, RealFilesLoadWithTheTriangleCountsOfTheirImporter) {
  const fs::path folder = QUELVAR_BINARY_CORPUS_DIR;
  if (!fs::is_regular_file(folder / "assimp-info.tsv")) {
    GTEST_SKIP() << "no binary corpus at " << folder;
  }
  std::ifstream table(folder / "assimp-info.tsv");
  std::string line;
  std::getline(table, line);
  std::vector<std::string> columns;
  for (std::stringstream header(line); std::getline(header, line, '\t');) {
    columns.push_back(line);
  }
  const auto facesColumn = std::find(columns.begin(), columns.end(), "faces") - columns.begin();
  ASSERT_LT(static_cast<size_t>(facesColumn), columns.size());
  int files = 0;
  while (std::getline(table, line)) {
    std::vector<std::string> fields;
    for (std::stringstream row(line); std::getline(row, line, '\t');) {
      fields.push_back(line);
    }
    if (fields.size() <= static_cast<size_t>(facesColumn)) {
      continue;
    }
    SCOPED_TRACE(fields[0]);
    ++files;
    RecordingDevice device;
    stXFile scene;
    const fs::path path = folder / fields[0];
    const LoadReport report = LoadXFile(&device, &scene, path.c_str(), kExtended);
    for (const Diagnostic& d : report.diagnostics) {
      EXPECT_NE(d.severity, Severity::Error) << "byte " << d.offset << ": " << d.message;
    }
    EXPECT_EQ(TrianglesOf(scene.rootFrame), std::stoll(fields[static_cast<size_t>(facesColumn)]));
  }
  EXPECT_EQ(files, 14);
}

// Every text file of the corpus that the extended reading reads cleanly, rewritten into the binary and the
// compressed encoding, gives the scene of the text.
TEST(BinaryReading, TheTextCorpusRewrittenIntoBinaryGivesTheSameScenes) {
  const fs::path folder = QUELVAR_CORPUS_DIR;
  if (!fs::is_directory(folder)) {
    GTEST_SKIP() << "no corpus at " << folder;
  }
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".x" && extension != ".X")) {
      continue;
    }
    const std::string text = ReadFile(entry.path());
    if (IsBinaryHeader(text)) {
      continue;
    }
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    RecordingDevice device;
    stXFile fromText;
    const LoadReport textReport = LoadXFromMemory(&device, &fromText, path.c_str(), text, kExtended);
    if (textReport.HasErrors()) {
      continue;
    }
    const std::string expected = SceneJson(fromText);
    const std::string tokens = BinaryTokensOfText(text);
    for (const std::string& file : {BinaryHeader("bin ") + tokens, CompressedFile(tokens)}) {
      stXFile fromBinary;
      const LoadReport binaryReport = LoadXFromMemory(&device, &fromBinary, path.c_str(), file, kExtended);
      EXPECT_FALSE(binaryReport.HasErrors()) << binaryReport.diagnostics.front().message;
      EXPECT_TRUE(SceneJson(fromBinary) == expected) << "the scenes differ";
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace quelvar
