// Real binary and compressed files from other authors' exporters, when their folder is present beside the
// repository: each opens, its token stream reads to its last byte with no error and the token count it is
// known to have, its strings end as the exporters end them, and its meshes, read through the cursor as a
// reader would, have the triangle counts another importer reports for them.
//
// QUELVAR_BINARY_DUMP=FILE (a path, or one relative to the folder) prints the file's tokens with their
// offsets instead, for looking at how an exporter writes its data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "parser/binary_stream.h"
#include "support/binary_x.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct MeshCounts {
  int meshes = 0;
  int64_t vertices = 0;
  int64_t triangles = 0;  // of faces of n corners, n - 2 each
  std::string fault;      // the first value that did not fit a mesh's layout
};

// Reads every Mesh instance's vertex count, vertices, face count and faces through the cursor, checking the
// kind of each value, and skips everything else.
MeshCounts CountMeshes(BinaryStream& stream) {
  MeshCounts counts;
  BinaryCursor cursor(stream);
  bool afterTemplate = false;
  const auto fault = [&counts](const BinaryValue& value, const char* what) {
    if (counts.fault.empty()) {
      counts.fault = "byte " + std::to_string(value.offset) + ": expected " + what;
    }
  };
  while (cursor.Peek().kind != BinaryValueKind::End && cursor.Peek().kind != BinaryValueKind::Invalid) {
    const BinaryValue value = cursor.Take();
    const bool isMesh = value.kind == BinaryValueKind::Name && value.text == "Mesh" && !afterTemplate;
    afterTemplate = value.kind == BinaryValueKind::Mark && value.token == BinaryTokenKind::Template;
    if (!isMesh) {
      continue;
    }
    if (cursor.Peek().kind == BinaryValueKind::Name) {
      cursor.Take();  // the mesh's name
    }
    if (!cursor.NextIsMark(BinaryTokenKind::OpenBrace)) {
      continue;  // a member's type in a template definition, or a reference
    }
    cursor.Take();
    ++counts.meshes;
    if (!cursor.NextIsInteger()) {
      fault(cursor.Peek(), "the vertex count");
      continue;
    }
    const uint32_t vertexCount = cursor.Take().integer;
    counts.vertices += vertexCount;
    for (uint64_t i = 0; i < uint64_t{3} * vertexCount; ++i) {
      if (!cursor.NextIsFloat()) {
        fault(cursor.Peek(), "a vertex coordinate");
        break;
      }
      cursor.Take();
    }
    if (!cursor.NextIsInteger()) {
      fault(cursor.Peek(), "the face count");
      continue;
    }
    const uint32_t faceCount = cursor.Take().integer;
    for (uint32_t face = 0; face < faceCount && cursor.NextIsInteger(); ++face) {
      const uint32_t corners = cursor.Take().integer;
      counts.triangles += corners >= 3 ? corners - 2 : 0;
      for (uint32_t corner = 0; corner < corners; ++corner) {
        if (!cursor.NextIsInteger()) {
          fault(cursor.Peek(), "a face's vertex index");
          break;
        }
        cursor.Take();
      }
    }
  }
  return counts;
}

TEST(BinaryCorpus, EveryFileReadsToItsEndWithItsTokenAndTriangleCounts) {
  const fs::path folder = QUELVAR_BINARY_CORPUS_DIR;
  if (!fs::is_directory(folder)) {
    GTEST_SKIP() << "no binary corpus at " << folder;
  }
  // Tokens as the files write them (a list counts once), and the triangles of every mesh.
  const std::map<std::string, std::pair<int, int64_t>> known = {
      {"assimp/fromtruespace_bin32.x", {39, 6656}},
      {"assimp/test_cube_binary.x", {132, 12}},
      {"assimp/test_cube_compressed.x", {132, 12}},
      {"dxsdk/Dwarf.x", {572, 5270}},
      {"dxsdk/Head_Sad.x", {282, 34560}},
      {"dxsdk/OcclusionBox.x", {29, 19490}},
      {"dxsdk/ball.x", {161, 224}},
      {"dxsdk/bat.x", {4425, 52256}},
      {"dxsdk/car2.x", {604, 47003}},
      {"dxsdk/cube_on_plane.x", {319, 1073}},
      {"dxsdk/mslogo.x", {29, 2668}},
      {"dxsdk/scannerarm.x", {211, 6104}},
      {"dxsdk/vinestart.x", {78, 1392}},
      {"dxsdk/wall_with_pillars.x", {2175, 26078}},
  };
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".x" && extension != ".X")) {
      continue;
    }
    ++files;
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    SCOPED_TRACE(name);
    const std::string file = ReadFile(entry.path());
    ASSERT_TRUE(IsBinaryHeader(file));
    BinaryStream stream;
    BinaryError error;
    ASSERT_TRUE(OpenBinaryStream(file, stream, error)) << "byte " << error.offset << ": " << error.message;

    BinaryTokenReader reader(stream);
    BinaryToken token;
    int tokens = 0;
    while (reader.Next(token)) {
      ++tokens;
      if (token.kind == BinaryTokenKind::String) {
        EXPECT_EQ(token.terminator, BinaryTokenKind::Semicolon) << "at byte " << token.offset;
      }
    }
    ASSERT_FALSE(reader.failed()) << "byte " << reader.error().offset << ": " << reader.error().message;
    EXPECT_EQ(reader.bytesLeft(), 0u);
    EXPECT_EQ(token.kind, BinaryTokenKind::CloseBrace);  // the last token closes the last template

    BinaryStream again;  // a compressed stream is read once
    ASSERT_TRUE(OpenBinaryStream(file, again, error));
    const MeshCounts meshes = CountMeshes(again);
    EXPECT_EQ(meshes.fault, "");
    const auto row = known.find(name);
    if (row == known.end()) {
      ADD_FAILURE() << "a file without its known counts: " << tokens << " tokens, " << meshes.triangles
                    << " triangles";
      continue;
    }
    EXPECT_EQ(tokens, row->second.first);
    EXPECT_EQ(meshes.triangles, row->second.second);
  }
  EXPECT_EQ(files, static_cast<int>(known.size()));
}

TEST(BinaryCorpus, DumpOfTheFileNamedByTheEnvironment) {
  const char* named = std::getenv("QUELVAR_BINARY_DUMP");
  if (named == nullptr) {
    GTEST_SKIP() << "set QUELVAR_BINARY_DUMP to a file to print its tokens";
  }
  fs::path path = named;
  if (!fs::exists(path)) {
    path = fs::path(QUELVAR_BINARY_CORPUS_DIR) / named;
  }
  const std::string file = ReadFile(path);
  BinaryStream stream;
  BinaryError error;
  ASSERT_TRUE(OpenBinaryStream(file, stream, error)) << "byte " << error.offset << ": " << error.message;
  std::cout << testing::DumpBinaryTokens(stream);
}

}  // namespace
}  // namespace quelvar
