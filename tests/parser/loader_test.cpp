// Loading a file: reading it whole, the character check, the path and device checks, line ends, NUL bytes and
// the texture directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parser/loader.h"
#include "parser/tokenizer.h"
#include "platform/device.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

using testing::LoadText;

// Checks how the bytes of a file become a scene, from disk through LoadXFile and from a string
// through LoadXFromMemory, and which diagnostic comes out when they cannot. Tests about real paths
// write into a TemporaryFolder and load the path they get back; others go through LoadText, whose
// second argument is false when the text brings its own header or is meant to lack one. The
// character check comes before the search for the header, so a text without a header still reports
// just its refused byte.
constexpr const char* kTriangle =
    "Frame Tri {\n"
    "  Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"
    "         1; 3;0,1,2;; }\n"
    "}\n";

// Each object has a folder of its own, deleted with its contents when the object goes out of
// scope. The paths that Write returns are therefore usable just as long as the object lives.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal. The finished path has 24 characters.
    char pattern[] = "/tmp/quelvar-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. Binary mode keeps the bytes as given, and an existing file
    // of that name is replaced.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(LoadXFile, ReadsAFileFromDiskAndNamesTheSceneAfterIt) {
  TemporaryFolder folder;
  const std::string path = folder.Write("tri.x", std::string(testing::kHeader) + kTriangle);
  RecordingDevice device;
  stXFile scene;
  const LoadReport report = LoadXFile(&device, &scene, path.c_str());
  EXPECT_TRUE(report.diagnostics.empty());
  // The name is the whole path as it was passed in, not just its last part "tri.x".
  EXPECT_STREQ(path.c_str(), scene.name);
  EXPECT_EQ(&device, scene.device);
  ASSERT_NE(nullptr, scene.rootFrame.firstChild);
  EXPECT_STREQ("Tri", scene.rootFrame.firstChild->name);
}

// A FIFO with no writer is refused at once: opening it must not wait for one (the test's timeout catches a
// wait).
TEST(LoadXFile, ReportsFilesThatCannotBeOpened) {
  TemporaryFolder folder;
  const std::string fifo = folder.path() + "/pipe.x";
  // Mode 0600 lets the owner read and write the FIFO, so the refusal comes from the kind of file
  // and not from a missing permission.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  RecordingDevice device;
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {folder.path() + "/missing.x", "cannot open the file: No such file or directory"},
      {folder.path(), "cannot open the file: it is a directory"},
      {fifo, "cannot open the file: it is not a regular file"},
  };
  for (const auto& c : cases) {
    stXFile scene;
    const LoadReport report = LoadXFile(&device, &scene, c.path.c_str());
    EXPECT_FALSE(report.fileOpened) << c.path;
    ASSERT_EQ(1u, report.diagnostics.size()) << c.path;
    EXPECT_EQ(0, report.diagnostics[0].line);
    EXPECT_EQ(c.message, report.diagnostics[0].message) << c.path;
  }
}

// Absolute paths easily pass the 127 characters of the scene's name: a path of any length is read, and the
// name keeps what fits.
TEST(LoadXFile, ReadsPathsOfAnyLength) {
  TemporaryFolder folder;
  const std::string prefix = folder.path() + "/";
  // Fills the path to exactly 127 characters, the longest that is kept whole: the prefix has 25,
  // so 100 letters and the two of ".x" follow.
  const std::string longest = prefix + std::string(127 - prefix.size() - 2, 'p') + ".x";
  ASSERT_EQ(127u, longest.size());
  // Each part stays below the 255 bytes that common file systems allow for one name, so just the
  // total is long: 25 + 101 + 101 + 90 + 2 = 319 characters.
  const std::string nested = std::string(100, 'a') + "/" + std::string(100, 'b') + "/";
  std::filesystem::create_directories(prefix + nested);
  const std::string longer = prefix + nested + std::string(90, 'q') + ".x";
  const std::string body = std::string(testing::kHeader) + kTriangle;
  // Write puts the folder's path in front again, so the prefix is cut off first.
  folder.Write(longest.substr(prefix.size()), body);
  folder.Write(longer.substr(prefix.size()), body);
  RecordingDevice device;

  stXFile whole;
  EXPECT_FALSE(LoadXFile(&device, &whole, longest.c_str()).HasErrors());
  EXPECT_EQ(longest, whole.name);

  for (const ReadOptions options : {ReadOptions{}, ReadOptions{.extended = true}}) {
    stXFile cut;
    const LoadReport report = LoadXFile(&device, &cut, longer.c_str(), options);
    // The message after << is evaluated only when the expectation fails, so diagnostics[0] is not
    // touched while the list is empty.
    EXPECT_FALSE(report.HasErrors()) << report.diagnostics[0].message;
    EXPECT_EQ(longer.substr(0, 127), cut.name);
    ASSERT_NE(nullptr, cut.rootFrame.firstChild);
  }
}

TEST(LoadXFile, NeedsADevice) {
  stXFile scene;
  // The text itself is well formed, which leaves the null device as the sole reason for the error.
  const LoadReport report =
      LoadXFromMemory(nullptr, &scene, "/m/a.x", std::string(testing::kHeader) + kTriangle);
  ASSERT_TRUE(report.HasErrors());
  EXPECT_NE(std::string::npos, report.diagnostics[0].message.find("no drawing device"));
  EXPECT_EQ(nullptr, scene.rootFrame.firstChild);
}

TEST(CharacterCheck, RefusesCharactersOutsideTheTextEncodingWhereverTheyStand) {
  const struct {
    const char* name;
    std::string body;
    int line;
    int column;
    const char* fragment;
  } cases[] = {
      {"plus sign in a number", "Frame A {\n FrameTransformMatrix { 1.0e+003,", 3, 29,
       "character '+' (0x2B)"},
      {"byte above 127 in a comment", "// caf\xC3\xA9\n", 2, 7, "byte 0xC3"},
      {"byte above 127 in a string", "Frame \"\xFC\" {", 2, 8, "byte 0xFC"},
      {"number sign comment", "# old comment\n", 2, 1, "comments start with '//'"},
      {"control character", "Frame A {\x01", 2, 10, "byte 0x01"},
      {"the first of two deep in a long text",
       std::string(200, ' ') + "\n// " + std::string(70, 'a') + "+bbbbb#" + std::string(60, 'c') + "\n", 3,
       74, "character '+' (0x2B)"},
  };
  for (const auto& c : cases) {
    const auto loaded = LoadText(c.body);
    const Diagnostic error = loaded.FirstError();
    EXPECT_EQ(c.line, error.line) << c.name;
    EXPECT_EQ(c.column, error.column) << c.name;
    EXPECT_NE(std::string::npos, error.message.find(c.fragment)) << c.name << ": " << error.message;
    // One diagnostic even where a second refused byte follows, such as 0xA9 after 0xC3 or '#'
    // after '+': the check ends at the first.
    EXPECT_EQ(1u, loaded.report.diagnostics.size()) << c.name;
    EXPECT_EQ(nullptr, loaded.scene->rootFrame.firstChild) << c.name << ": nothing is read";
  }
}

TEST(CharacterCheck, NamesBinaryAndCompressedFiles) {
  // The bytes 0x01 and 0x02 would fail the character check as well, so the kind of file has to be
  // recognised first for this message to appear.
  const auto loaded = LoadText(std::string("xof 0303bin 0032\x01\x02", 18), false);
  EXPECT_NE(std::string::npos, loaded.FirstError().message.find("binary .x file")) << loaded.Listing();
}

// Files that are no .x file at all, refused at their first bytes or at their header, are named by what they
// start with, in both readings; the position is that of the refusal as before.
TEST(CharacterCheck, NamesWhatIsNotAnXFile) {
  const struct {
    const char* name;
    std::string bytes;
    const char* fragment;
  } cases[] = {
      {"a PNG renamed .x", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       "89 50 4E 47 0D 0A 1A 0A, the signature of a PNG image"},
      {"a JPEG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "FF D8 FF E0, the signature of a JPEG image"},
      {"a ZIP archive", std::string("PK\x03\x04\x14\0\0\0", 8), "the signature of a ZIP archive"},
      {"a binary glTF", std::string("glTF\x02\0\0\0", 8), "the signature of a binary glTF model"},
      {"a glTF", "{\n  \"asset\": {\"version\": \"2.0\"}\n}\n",
       "the text '{', which looks like a glTF model"},
      {"an OBJ", "# Blender OBJ File\nmtllib cube.mtl\no Cube\nv 1.0 1.0 -1.0\n",
       "the text '# Blender OBJ File', which looks like a Wavefront OBJ model"},
      {"an OBJ without comments", "v 1.0 1.0 -1.0\nf 1 2 3\n", "which looks like a Wavefront OBJ model"},
      {"some text", "foo bar baz\n", "the text 'foo bar baz'; an .x file starts with a header such as"},
      {"text refused at a character", "hello, this is (not) a model\n", "the text 'hello, this is (not) a"},
      {"unknown bytes", std::string("\x01\x02\x03\x04\x05", 5), "the bytes 01 02 03 04 05"},
  };
  for (const auto& c : cases) {
    for (const bool extended : {false, true}) {
      const auto loaded = LoadText(c.bytes, false, ReadOptions{.extended = extended});
      const std::string message = loaded.FirstError().message;
      EXPECT_EQ(0u, message.find("not an .x file: it starts with ")) << c.name << ": " << message;
      EXPECT_NE(std::string::npos, message.find(c.fragment)) << c.name << ": " << message;
    }
  }
  // The exact reading's refusals keep their messages where the file starts as an .x file, or once its header
  // was read whole: only the file's start is judged.
  EXPECT_NE(std::string::npos, LoadText("xof 0303txt\nFrame {", false)
                                   .FirstError()
                                   .message.find("expected the float size after the format"));
  EXPECT_NE(std::string::npos,
            LoadText("abcd 0303txt 0032\n// caf\xC3\xA9\n", false).FirstError().message.find("byte 0xC3"));
}

// The exact reading compares none of the header's texts; the extended reading reads such a file too, and
// says that its header is not the usual one.
TEST(LoadXFile, ReadsAnUnusualHeaderAndTheExtendedReadingWarnsOfIt) {
  const std::string text = std::string("abcd 0303txt 0032\n") + kTriangle;
  const auto exact = LoadText(text, false);
  EXPECT_TRUE(exact.report.diagnostics.empty()) << exact.Listing();
  ASSERT_NE(nullptr, exact.scene->rootFrame.firstChild);
  const auto extended = LoadText(text, false, ReadOptions{.extended = true});
  ASSERT_EQ(1u, extended.report.diagnostics.size()) << extended.Listing();
  EXPECT_EQ(Severity::Warning, extended.report.diagnostics[0].severity);
  EXPECT_EQ(
      "the file header is 'abcd 0303txt 0032', not one such as 'xof 0303txt 0032'; read as a text .x file",
      extended.report.diagnostics[0].message);
  for (const char* usual : {"xof 0302txt 0064\n", "xof\t0303txt\t0032\n"}) {
    const auto loaded = LoadText(std::string(usual) + kTriangle, false, ReadOptions{.extended = true});
    EXPECT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  }
}

TEST(CharacterCheck, StopsAtTheFirstNul) {
  // Whatever follows a NUL is neither checked nor read.
  const std::string body = std::string(kTriangle) + std::string("\0Frame +\xFF", 10);
  // The body was built with an explicit length because a literal's length would otherwise end at
  // its first NUL, leaving nothing after it to test.
  const auto loaded = LoadText(body);
  EXPECT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  ASSERT_NE(nullptr, loaded.scene->rootFrame.firstChild);
  EXPECT_EQ(nullptr, loaded.scene->rootFrame.firstChild->next);
}

// The check looks at many bytes at once and at the file as it is read in blocks: a refused byte is found
// at every offset within and across those blocks, with its line and column, from memory and from disk, and
// a NUL before it still hides it.
TEST(CharacterCheck, FindsTheFirstRefusedByteAtEveryOffset) {
  TemporaryFolder folder;
  RecordingDevice device;
  constexpr size_t kReadBlock = size_t{256} << 10;
  std::vector<size_t> offsets;
  for (size_t at = 0; at < 200; ++at) {
    offsets.push_back(at);
  }
  for (size_t at = kReadBlock - 70; at < kReadBlock + 70; at += 3) {
    offsets.push_back(at);
  }
  // Text in the set: lines of 39 characters, so lines and columns are checked as well.
  std::string base;
  while (base.size() < kReadBlock + 200) {
    base += "  1.25;-3.5;0.75;,\t abc_XYZ[0]<>\\/\":{}\n";
  }
  // The refused bytes stand after a header line of the same length, so that the file is an .x file whose
  // character check fails (a text without one is refused as no .x file at all, below).
  const std::string header = "xof 0303txt 0032" + std::string(22, ' ') + "\n";
  // Every byte value, where many bytes are looked at together: refused exactly when not in the set.
  for (int value = 1; value < 256; ++value) {
    std::string text = header + base.substr(0, 200);
    text[70] = static_cast<char>(value);
    stXFile scene;
    const LoadReport report = LoadXFromMemory(&device, &scene, "v.x", text);
    const bool refused =
        std::string_view(kFileCharacters).find(static_cast<char>(value)) == std::string::npos;
    ASSERT_FALSE(report.diagnostics.empty());
    EXPECT_EQ(refused, report.diagnostics[0].column == 32 && report.diagnostics[0].line == 2) << value;
  }
  for (const size_t at : offsets) {
    for (const char refused : {'+', '\xFF', '\x01'}) {
      std::string text = header + base;
      text[header.size() + at] = refused;
      text[header.size() + at + 37] = '#';  // a second refused byte after the first
      const int line = static_cast<int>(at / 39) + 2;
      const int column = static_cast<int>(at % 39) + 1;
      stXFile fromMemory;
      const LoadReport memory = LoadXFromMemory(&device, &fromMemory, "m.x", text);
      stXFile fromDisk;
      const LoadReport disk = LoadXFile(&device, &fromDisk, folder.Write("d.x", text).c_str());
      for (const LoadReport* report : {&memory, &disk}) {
        ASSERT_EQ(1u, report->diagnostics.size()) << at;
        EXPECT_EQ(line, report->diagnostics[0].line) << at;
        EXPECT_EQ(column, report->diagnostics[0].column) << at;
        EXPECT_NE(std::string::npos, report->diagnostics[0].message.find(refused == '+'      ? "'+'"
                                                                         : refused == '\x01' ? "0x01"
                                                                                             : "0xFF"))
            << at << ": " << report->diagnostics[0].message;
      }
    }
    // A NUL just before the refused byte ends the text there: the check passes and the header is missing,
    // in a text that is blank or no .x file.
    if (at > 0) {
      std::string text = base;
      text[at - 1] = '\0';
      text[at] = '+';
      stXFile scene;
      const LoadReport report = LoadXFromMemory(&device, &scene, "n.x", text);
      ASSERT_EQ(1u, report.diagnostics.size()) << at;
      const std::string& message = report.diagnostics[0].message;
      EXPECT_TRUE(message.find("expected the file header") != std::string::npos ||
                  message.find("not an .x file: it starts with ") == 0)
          << at << ": " << message;
    }
  }
}

TEST(LoadXFile, ReadsCrLfLineEndsAsLf) {
  std::string crlf;
  for (const char c : std::string(testing::kHeader) + kTriangle) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  const auto unix = LoadText(kTriangle);
  const auto windows = LoadText(crlf, false);
  EXPECT_TRUE(windows.report.diagnostics.empty()) << windows.Listing();
  const stXMesh* a = unix.scene->rootFrame.firstChild->firstMesh;
  const stXMesh* b = windows.scene->rootFrame.firstChild->firstMesh;
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(a->numVertices, b->numVertices);
  EXPECT_EQ(a->vertices[1].x, b->vertices[1].x);
  EXPECT_EQ(a->faces[0].vertexIndex[2], b->faces[0].vertexIndex[2]);

  // Positions count a CR LF pair as one line end.
  const auto broken = LoadText("Frame A {\r\n  Mesh { x", true);
  EXPECT_EQ(3, broken.FirstError().line);
  EXPECT_EQ(10, broken.FirstError().column);
}

// White space and comments before the header are skipped, so all three texts reach their end while
// the header is still expected.
TEST(LoadXFile, RefusesAnEmptyFileAtTheHeader) {
  for (const char* text : {"", "   \n", "// only a comment\n"}) {
    const auto loaded = LoadText(text, false);
    const Diagnostic error = loaded.FirstError();
    EXPECT_NE(std::string::npos, error.message.find("expected the file header")) << text;
    EXPECT_NE(std::string::npos, error.message.find("found the end of the file")) << text;
  }
}

// The fixture's texture name is Shift_JIS in the file and UTF-8 on disk: the extended reading finds it by its
// Shift_JIS reading; the exact reading refuses the byte.
TEST(LoadXFile, FindsATextureNamedInShiftJisByItsUtf8Name) {
  const std::string path = std::string(QUELVAR_FIXTURES_DIR) + "/shift_jis_texture/model.x";
  RecordingDevice device;
  stXFile scene;
  const LoadReport report = LoadXFile(&device, &scene, path.c_str(), ReadOptions{.extended = true});
  EXPECT_FALSE(report.HasErrors());
  ASSERT_NE(nullptr, scene.firstMaterial);
  ASSERT_NE(nullptr, scene.firstMaterial->texture);
  EXPECT_EQ(2, scene.firstMaterial->texture->Width());
  for (const Diagnostic& d : report.diagnostics) {
    EXPECT_NE(Severity::Warning, d.severity) << d.message;
  }
  stXFile exact;
  const LoadReport refused = LoadXFile(&device, &exact, path.c_str());
  ASSERT_TRUE(refused.HasErrors());
  EXPECT_EQ(10, refused.diagnostics.front().line);
  EXPECT_EQ(31, refused.diagnostics.front().column);
}

// Both '/' and '\\' count as separators and the later one decides, as in "/mixed/dir\\tiger.x".
// The separator stays in the result, and a path without one gives an empty directory.
TEST(TextureDirectory, EndsAtTheModelsLastSeparator) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/data/models/tiger.x", "/data/models/"},
      {"/tiger.x", "/"},
      {"models/tiger.x", "models/"},
      {"D:\\data\\tiger.x", "D:\\data\\"},
      {"D:\\tiger.x", "D:\\"},
      {"/mixed/dir\\tiger.x", "/mixed/dir\\"},
      {"tiger.x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.directory, TextureDirectoryOf(c.path)) << c.path;
  }
}

}  // namespace
}  // namespace quelvar
