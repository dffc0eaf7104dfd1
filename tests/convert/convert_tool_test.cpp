// quelvar-convert as a user runs it, and the strict text form's numbers, names and limits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "convert/x_writer.h"
#include "parser/number_conversion.h"
#include "pose/timed_playback.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"
#include "support/run_tool.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

// The argument string is passed on as one piece, so each caller puts in its own spaces between
// options and paths.
testing::ToolRun Convert(const std::string& arguments) {
  return testing::RunTool(QUELVAR_CONVERT_PATH, arguments);
}

// A temporary folder for one test's files, made on construction and removed with its contents at
// scope end, so results must be read while the object lives. Don't copy one: each copy's
// destructor would remove the same folder.
class Folder {
 public:
  Folder() {
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/quelvar-convert-tool-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(path_); }
  // Returns a string so that it joins straight into a command line. Since / binds tighter than +,
  // `a + " " + out / name` needs no parentheses.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Held as std::string, not as a character pointer, so that `kSamples + "/cube.x"` concatenates.
const std::string kSamples = QUELVAR_SAMPLES_DIR;
const std::string kFixtures = QUELVAR_FIXTURES_DIR;

TEST(ConvertTool, WritesEachFormatNamedByTheOutput) {
  Folder out;
  for (const char* name : {"column.glb", "column.gltf", "column.x"}) {
    const testing::ToolRun run = Convert(kSamples + "/column.x " + out / name);
    EXPECT_EQ(0, run.status) << run.err;
    // The comparison stops before the first " (", so what the tool reports in parentheses can
    // change without breaking this test.
    EXPECT_EQ(kSamples + "/column.x -> " + out / name, run.out.substr(0, run.out.find(" (")));
  }
  // "glTF" is the four-byte magic that opens a binary glTF file; the JSON form is recognised by
  // its opening brace.
  EXPECT_EQ("glTF", testing::ReadFile(out / "column.glb").substr(0, 4));
  EXPECT_EQ('{', testing::ReadFile(out / "column.gltf").front());
  EXPECT_TRUE(fs::exists(out / "column.bin"));
  EXPECT_TRUE(fs::exists(out / "column-checker.png"));  // the BMP texture, as PNG beside the .gltf
  // 17 characters are the 16-byte header and the newline after it.
  EXPECT_EQ("xof 0303txt 0032\n", testing::ReadFile(out / "column.x").substr(0, 17));
  for (const auto& [form, header] : std::vector<std::pair<std::string, std::string>>{
           {"binary", "xof 0303bin 0032"}, {"compressed", "xof 0303bzip0032"}}) {
    // Both rounds write c.x, so the second also replaces an existing file. The header is compared
    // without a newline, since what follows it in these forms is not text.
    const testing::ToolRun run = Convert("--x-format " + form + " " + kSamples + "/column.x " + out / "c.x");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(header, testing::ReadFile(out / "c.x").substr(0, 16));
  }
}

// One broken input among three makes the exit status 1 but doesn't stop the other conversions.
// Results and the count go to standard output, while the broken file's diagnostics go to standard
// error.
TEST(ConvertTool, ManyFilesIntoAFolderWithALineEachAndACount) {
  Folder out;
  const testing::ToolRun run = Convert("--out-dir " + out.path().string() + " --to glb " + kSamples +
                                       "/cube.x " + kSamples + "/column.x " + kFixtures + "/broken_face.x");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.out.find(kSamples + "/cube.x -> " + out / "cube.glb"));
  EXPECT_NE(std::string::npos, run.out.find(kSamples + "/column.x -> " + out / "column.glb"));
  EXPECT_NE(std::string::npos, run.out.find(kFixtures + "/broken_face.x: not converted: it has an error"));
  EXPECT_NE(std::string::npos, run.out.find("converted 2 of 3 files\n"));
  // The lines come in the order of the files.
  EXPECT_LT(run.out.find("cube.x ->"), run.out.find("column.x ->"));
  EXPECT_NE(std::string::npos, run.err.find(kFixtures + "/broken_face.x:"));
  EXPECT_TRUE(fs::exists(out / "cube.glb"));
  EXPECT_FALSE(fs::exists(out / "broken_face.glb"));
}

// The run keeps one set of default-name counters, so unnamed records are numbered on from file to file, as
// the viewer and quelvar-inspect number them.
TEST(ConvertTool, DefaultNamesRunOnFromFileToFile) {
  Folder in;
  Folder out;
  const std::string unnamedFrame =
      "xof 0303txt 0032\nFrame {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n}\n";
  std::ofstream(in / "a.x") << unnamedFrame;
  std::ofstream(in / "b.x") << unnamedFrame;
  // The order of the inputs matters: a.x takes numbers 1 (root) and 2 (frame), then b.x takes 3
  // and 4.
  const testing::ToolRun run =
      Convert("--out-dir " + out.path().string() + " --to x " + in / "a.x" + " " + in / "b.x");
  ASSERT_EQ(0, run.status) << run.err;
  // Each file's root frame takes a number before its unnamed frame does.
  EXPECT_NE(std::string::npos, testing::ReadFile(out / "a.x").find("Frame NOFRAMENAME000002 {"));
  // With counters restarted for each file this would be 000002 again.
  EXPECT_NE(std::string::npos, testing::ReadFile(out / "b.x").find("Frame NOFRAMENAME000004 {"));
}

TEST(ConvertTool, ARefusedFileWritesNothingAndExitsWithOne) {
  Folder out;
  const testing::ToolRun run = Convert(kFixtures + "/broken_face.x " + out / "b.glb");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find(kFixtures + "/broken_face.x:")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find(": error: "));
  // The output must not exist even as an empty or partial file.
  EXPECT_FALSE(fs::exists(out / "b.glb"));
}

TEST(ConvertTool, AnOutputThatCannotBeWrittenExitsWithTwo) {
  // A folder that is a file: no user, root included, can write below it.
  Folder out;
  std::ofstream(out / "file") << "x";
  // The input is sound here, so status 2 comes from the output side, unlike the status 1 of a file
  // with errors.
  testing::ToolRun run = Convert(kSamples + "/cube.x " + out / "file/cube.glb");
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos,
            run.err.find("quelvar-convert: cannot write " + out / "file/cube.glb" + ": Not a directory"))
      << run.err;
  EXPECT_NE(std::string::npos, run.out.find("not converted: cannot write"));
  // A missing output folder is reported, not created.
  run = Convert("--out-dir " + out / "missing" + " --to glb " + kSamples + "/cube.x");
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.err.find("is not a folder"));
}

// Standard error is compared whole, so an extra line or a changed hint fails the case. The test
// makes no in.x, so the arguments have to be judged before the input is opened.
TEST(ConvertTool, UsageErrorsAreOneLineWithStatusTwo) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "no input file given"},
      {"in.x", "no output file given"},
      {"in.x out.obj", "the output's name must end in .glb, .gltf or .x, not 'out.obj'"},
      {"--x-format binary in.x out.glb", "--x-format goes with .x output"},
      {"--x-format zip in.x out.x", "--x-format takes text, binary or compressed, not 'zip'"},
      {"--to glb in.x", "--to goes with --out-dir DIR"},
      {"--out-dir /tmp in.x", "--out-dir needs --to FORMAT"},
      {"--to obj --out-dir /tmp in.x", "--to takes glb, gltf or x, not 'obj'"},
  };
  for (const Case& c : cases) {
    const testing::ToolRun run = Convert(c.arguments);
    EXPECT_EQ(2, run.status) << c.arguments;
    EXPECT_EQ("quelvar-convert: " + c.message + " (try 'quelvar-convert --help')\n", run.err) << c.arguments;
  }
  EXPECT_EQ(0, Convert("--help").status);
  EXPECT_NE(std::string::npos, Convert("--help").out.find("usage: quelvar-convert"));
  // Position 0 means the output begins with the program's name; finding it further on would not
  // do.
  EXPECT_EQ(0, Convert("--version").out.find("quelvar-convert "));
}

TEST(ConvertTool, AnAnimationSetOfTheNameAskedForOrNone) {
  Folder out;
  testing::ToolRun run = Convert("--animation-set 1 " + kFixtures + "/two_animation_sets.x " + out / "one.x");
  EXPECT_EQ(0, run.status) << run.err;
  const std::string text = testing::ReadFile(out / "one.x");
  // Counts each occurrence of the word in the output, so a template declaration or a record name
  // containing "AnimationSet" would raise the count as well.
  EXPECT_EQ(1u, [&] {
    size_t n = 0;
    for (size_t at = text.find("AnimationSet"); at != std::string::npos;
         at = text.find("AnimationSet", at + 1)) {
      ++n;
    }
    return n;
  }());
  // An unknown name is refused with status 2 and a message that goes on to say what the file has,
  // and no output is left behind.
  run = Convert("--animation-set Nothing " + kFixtures + "/two_animation_sets.x " + out / "none.x");
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.err.find("no animation set 'Nothing'; it has ")) << run.err;
  EXPECT_FALSE(fs::exists(out / "none.x"));
}

TEST(StrictText, FloatsInTheShortestPlainFormThatReadsBack) {
  struct Case {
    float value;
    const char* text;
  };
  // The sign of -0 has to survive, and 1e-6 is written without an exponent. 3.0e10 lies between
  // floats 2048 apart and is stored as 30000001024, so those are the digits expected.
  const Case cases[] = {{0.0f, "0"},
                        {-0.0f, "-0"},
                        {1.0f, "1"},
                        {0.1f, "0.1"},
                        {-2.5f, "-2.5"},
                        {1e-6f, "0.000001"},
                        {123456.7f, "123456.7"},
                        {3.0e10f, "30000001024"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, StrictFloatText(c.value));
  }
  // Any float, the smallest and largest among them, reads back to its own bits through the readings'
  // conversion (a double rounded to float), and holds only the number characters of the text form.
  std::mt19937 random(25);
  // In order: the smallest normal float, the smallest subnormal, and the largest finite value with
  // each sign. The generator's fixed seed gives the same further values on each run, so a failure
  // can be repeated.
  std::vector<float> values = {1.17549435e-38f, 1.4e-45f, 3.4028235e38f, -3.4028235e38f};
  for (int i = 0; i < 200000; ++i) {
    // Random bits rather than random numbers spread the samples evenly over the exponents, so tiny
    // and huge values are both well covered.
    const float v = std::bit_cast<float>(static_cast<uint32_t>(random()));
    // An exponent of all ones, about 1 pattern in 256, is an infinity or a NaN, which has no text
    // form.
    if (std::isfinite(v)) {
      values.push_back(v);
    }
  }
  for (const float v : values) {
    const std::string text = StrictFloatText(v);
    // The permitted characters leave out 'e' and '+', so exponent notation fails here. ASSERT
    // stops at the first bad value instead of reporting thousands.
    ASSERT_EQ(std::string::npos, text.find_first_not_of("-0123456789.")) << text;
    // Bits are compared because 0 and -0 are equal as floats, which would hide a lost sign.
    ASSERT_EQ(std::bit_cast<uint32_t>(v), std::bit_cast<uint32_t>(ParseDecimal(text.data(), text.size())))
        << text;
  }
}

TEST(StrictText, NamesOutsideTheCharacterSetAndCountsPastTheLimits) {
  testing::LoadedText loaded = testing::LoadExtended(
      "Frame \"Bra\xc3\xa7o+1\" { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
      " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n");
  ASSERT_FALSE(loaded.report.HasErrors());
  // Replacement goes byte by byte: the two bytes c3 a7 become two underscores and '+' becomes one,
  // giving Bra__o_1. That is a warning, not an error, so the bytes are still written.
  XWriteResult text = WriteXFile(*loaded.scene, XFormat::Text);
  ASSERT_TRUE(text.errors.empty());
  ASSERT_EQ(1u, text.warnings.size());
  EXPECT_EQ(
      "frame name 'Bra\xc3\xa7o+1' is written 'Bra__o_1': the text form holds only its character set and "
      "126 characters",
      text.warnings[0]);
  const testing::LoadedText exact = testing::LoadText(text.bytes, false);
  EXPECT_FALSE(exact.report.HasErrors());
  EXPECT_STREQ("Bra__o_1", exact.scene->rootFrame.firstChild->name);
  // The binary form keeps the name byte for byte.
  const XWriteResult binary = WriteXFile(*loaded.scene, XFormat::Binary);
  EXPECT_NE(std::string::npos, binary.bytes.find("Bra\xc3\xa7o+1"));

  // A texture coordinate past the text form's range: an error, and nothing written.
  stXMesh& mesh = *loaded.scene->rootFrame.firstChild->firstMesh;
  // The count must match the array allocated next, one coordinate for each of the mesh's three
  // vertices.
  mesh.numTexCoords = 3;
  mesh.texCoords = std::make_unique<Vector2[]>(3);
  mesh.texCoords[1].u = 150000.0f;
  text = WriteXFile(*loaded.scene, XFormat::Text);
  // The message gives the frame's own name, not the replaced one, so the user can find it in the
  // source.
  ASSERT_EQ(1u, text.errors.size());
  EXPECT_EQ("the mesh of frame 'Bra\xc3\xa7o+1' has a texture coordinate outside -99999 to 99999",
            text.errors[0]);
  EXPECT_TRUE(text.bytes.empty());
  // The same coordinate passes in the compressed form: the range belongs to the text form.
  EXPECT_TRUE(WriteXFile(*loaded.scene, XFormat::Compressed).errors.empty());

  // A value that is not a number, which the binary reading lets into a frame matrix: no text for it.
  loaded.scene->rootFrame.firstChild->localMatrix.m[1][2] = std::nanf("");
  // Puts the coordinate back in range, so that the matrix is the single error expected below.
  mesh.texCoords[1].u = 0.0f;
  text = WriteXFile(*loaded.scene, XFormat::Text);
  ASSERT_EQ(1u, text.errors.size());
  EXPECT_EQ("the matrix of frame 'Bra\xc3\xa7o+1' has a value that is not a finite number", text.errors[0]);
}

TEST(StrictText, MaterialsOfOneNameInlineWhereTheirMeshesUseThem) {
  // Two meshes, each with its own material "Paint" written inline: references could not tell them apart.
  const std::string mesh =
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; Material "
      "Paint { C;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n";
  std::string body;
  for (const char* colour : {"0.25", "0.75"}) {
    std::string m = mesh;
    // Replaces the first capital C in the mesh text, so no other may come before the colour's
    // placeholder.
    m.replace(m.find('C'), 1, colour);
    body += "Frame { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } " + m + "}\n";
  }
  const testing::LoadedText source = testing::LoadText(body);
  ASSERT_FALSE(source.report.HasErrors()) << source.Listing();
  const XWriteResult text = WriteXFile(*source.scene, XFormat::Text);
  EXPECT_TRUE(text.warnings.empty());
  const testing::LoadedText back = testing::LoadText(text.bytes, false);
  ASSERT_FALSE(back.report.HasErrors()) << back.Listing();
  const stXMaterial* second = back.scene->firstMaterial->next;
  ASSERT_NE(nullptr, second);
  EXPECT_STREQ("Paint", second->name);
  // 0.25 and 0.75 are exact in binary, so plain equality is enough to tell the two Paints apart.
  EXPECT_EQ(0.75f, second->faceColor.r);
  // In the source, both faces have index 0 within their own list. After loading, the second mesh's
  // face has index 1, the second material of the scene; 0 would mean it had been tied to the first
  // Paint.
  EXPECT_EQ(1, back.scene->rootFrame.firstChild->next->firstMesh->faces[0].materialIndex);
}

}  // namespace
}  // namespace quelvar

namespace quelvar {
namespace {

// The list declares 91 materials but has one face index and one reference, {A}.
TEST(StrictText, AListOfMoreMaterialsThanItsFacesUseKeepsItsCountInEveryForm) {
  // A list may end before the materials it declares; the binary reading wants an entry for each.
  const testing::LoadedText source = testing::LoadText(
      "Material A { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n"
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 91; 1; 0;; {A} } }\n");
  ASSERT_FALSE(source.report.HasErrors()) << source.Listing();
  for (const XFormat format : {XFormat::Text, XFormat::Binary, XFormat::Compressed}) {
    const XWriteResult written = WriteXFile(*source.scene, format);
    const testing::LoadedText back =
        testing::LoadText(written.bytes, false, ReadOptions{.extended = format != XFormat::Text});
    ASSERT_FALSE(back.report.HasErrors()) << back.Listing();
    EXPECT_EQ(91, back.scene->rootFrame.firstMesh->materialList->numMaterials);
    // The declared count survives, yet the 90 entries without a material must not turn into
    // materials of the scene.
    EXPECT_EQ(1, back.scene->MaterialCount());
  }
}

TEST(StrictText, KeysWithoutTimesStayWithoutTimesInEveryForm) {
  // A time that is not a whole number leaves the key record without times; so does what is written of it.
  const testing::LoadedText source = testing::LoadText(
      "Frame Bone { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n"
      "AnimationSet Walk { Animation { {Bone} AnimationKey { 4; 2;\n"
      " 0.5;16;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;,\n 7;16;1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1;;; } } }\n");
  ASSERT_FALSE(source.report.HasErrors()) << source.Listing();
  // One fractional time, 0.5, drops the times of the whole record, although the other key's 7 is a
  // whole number. The checks below rest on this.
  ASSERT_EQ(nullptr, source.scene->firstAnimSet->firstAnimation->key->keyTimes);
  for (const XFormat format : {XFormat::Text, XFormat::Binary, XFormat::Compressed}) {
    const XWriteResult written = WriteXFile(*source.scene, format);
    ASSERT_TRUE(written.errors.empty());
    const testing::LoadedText back =
        testing::LoadText(written.bytes, false, ReadOptions{.extended = format != XFormat::Text});
    ASSERT_FALSE(back.report.HasErrors()) << back.Listing();
    const stXAnimationKey& key = *back.scene->firstAnimSet->firstAnimation->key;
    EXPECT_EQ(2, key.keyCount);
    if (format == XFormat::Text) {
      // Text can carry the fractional time again, so reading it back drops the times just as the
      // source did.
      EXPECT_EQ(nullptr, key.keyTimes);
    } else {
      // The binary forms hold whole times only: they are written decreasing, which plays as none.
      EXPECT_FALSE(HasUsableKeyTimes(key));
    }
    // The second key's thirteenth value is its 1 at row 3, column 0, so the matrices must keep
    // their order and contents even without times.
    EXPECT_EQ(1.0f, key.matrixKeys[1].m[3][0]);
  }
}

}  // namespace
}  // namespace quelvar
