// quelvar-inspect as a user runs it: exit status, diagnostics on stderr, the tree, the summary and the JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/json_writer.h"
#include "scene/stx_mesh.h"
#include "support/binary_x.h"
#include "support/json_value.h"
#include "support/positions.h"
#include "support/run_tool.h"

namespace quelvar {
namespace {

using testing::BinaryXWriter;
using testing::JsonValue;
using testing::ToolRun;

constexpr size_t kMaxIndentLevelsOfTheTool = kMaxIndentLevels;

// The arguments are one string, spaces between them included, and no quoting is added here.
ToolRun Inspect(const std::string& arguments) {
  return testing::RunTool(QUELVAR_INSPECT_PATH, arguments);
}

// kGood and kBroken are built from kFixtures while the program starts. Constants of one source
// file are initialised in the order they are written, so kFixtures has to stay first.
const std::string kFixtures = QUELVAR_FIXTURES_DIR;
const std::string kGood = kFixtures + "/frames_and_mesh.x";
const std::string kBroken = kFixtures + "/broken_face.x";

TEST(Inspect, PrintsTheTreeOfAGoodFile) {
  const ToolRun run = Inspect(kGood);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_NE(std::string::npos, run.out.find("frame 'Root'"));
  // The matrix prints row by row, so the move of 2.5 along y is the second number of the last row,
  // element 3 * 4 + 1 = 13 of the same matrix in the JSON.
  EXPECT_NE(std::string::npos, run.out.find("localMatrix [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 2.5 0 1]"));
  EXPECT_NE(std::string::npos, run.out.find("mesh 0: 3 vertices, 1 faces"));
  EXPECT_NE(std::string::npos, run.out.find("vertices (0, 0, 0) (1, 0, 0) (0, 1, 0.1)"));
}

TEST(Inspect, PrintsDiagnosticsWhereEditorsFindThem) {
  // The broken file comes first, so the status of 1 has to survive the good file after it.
  // Comparing the whole of stderr also shows that the good file adds nothing to it.
  const ToolRun run = Inspect(kBroken + " " + kGood);
  EXPECT_EQ(1, run.status);
  // Three vertices allow the indices 0 to 2, so 3 is the first value outside.
  EXPECT_EQ(kBroken + ":10:11: error: vertex index 2 of face 0 is 3, outside the mesh's 3 vertices\n",
            run.err);
}

TEST(Inspect, ExitsWithTwoForBadUsageOrAFileThatCannotBeOpened) {
  // The missing file comes first, so the tree on stdout can only come from carrying on after the
  // failure.
  const ToolRun missing = Inspect(kFixtures + "/no-such-file.x " + kGood);
  EXPECT_EQ(2, missing.status);
  EXPECT_NE(std::string::npos, missing.err.find("no-such-file.x: error: cannot open the file"));
  EXPECT_NE(std::string::npos, missing.out.find("frame 'Root'")) << "the other files are still loaded";

  // No file is named, which would be bad usage in a normal run; a request for help returns before
  // that check.
  const ToolRun help = Inspect("--help");
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("usage: quelvar-inspect"));
}

// What cannot be opened, a missing file or a folder, has no scene to print: only its error says something.
TEST(Inspect, PrintsNoSceneForAFileThatCannotBeOpened) {
  const std::string missing = kFixtures + "/no-such-file.x";
  for (const std::string& path : {missing, kFixtures}) {
    const ToolRun tree = Inspect(path);
    EXPECT_EQ(2, tree.status);
    EXPECT_EQ("", tree.out) << path;
    EXPECT_NE(std::string::npos, tree.err.find(path + ": error: cannot open the file")) << tree.err;
    const ToolRun trace = Inspect("--trace " + path);
    EXPECT_EQ(std::string::npos, trace.out.find("frame 1:")) << trace.out;
    EXPECT_EQ(0u, trace.out.find("# " + path + "\n"));
  }
  // In JSON the file is listed with its error and a null scene; the next file's names run on as before.
  const ToolRun run = Inspect("--json " + missing + " " + kGood);
  JsonValue json;
  std::string error;
  ASSERT_TRUE(JsonValue::Parse(run.out, json, error)) << error;
  EXPECT_FALSE(json["files"][0]["ok"].boolean());
  EXPECT_TRUE(json["files"][0]["scene"].IsNull());
  EXPECT_EQ(1u, json["files"][0]["diagnostics"].size());
  const ToolRun alone = Inspect("--json " + kGood);
  JsonValue good;
  ASSERT_TRUE(JsonValue::Parse(alone.out, good, error)) << error;
  const std::string rootAlone = good["files"][0]["scene"]["rootFrame"]["name"].string();
  const std::string rootAfter = json["files"][1]["scene"]["rootFrame"]["name"].string();
  EXPECT_EQ(std::stoi(rootAlone.substr(11)) + 1, std::stoi(rootAfter.substr(11)));
}

// Three materials naming one missing texture are one warning with their count, and so is an unknown
// template written twice; the JSON keeps every occurrence as a diagnostic of its own.
TEST(Inspect, PrintsEachWarningOnceForItsCause) {
  const std::string path = kFixtures + "/repeated_warnings.x";
  const ToolRun run = Inspect("--summary " + path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(path + ":42:1: warning: unknown template 'FrameCamera'; skipped (2 times, the first here)\n" +
                path + ":48:1: warning: unknown template 'FrameLight'; skipped\n" + path +
                ": warning: material 'Red': texture file \"" + kFixtures +
                "/missing.png\" not found; drawn untextured (3 materials)\n" + path +
                ": warning: material 'Grey': texture file \"" + kFixtures +
                "/other.png\" not found; drawn untextured\n",
            run.err);
  const ToolRun json = Inspect("--json " + path);
  EXPECT_EQ(run.err, json.err);
  JsonValue value;
  std::string error;
  ASSERT_TRUE(JsonValue::Parse(json.out, value, error)) << error;
  const JsonValue& diagnostics = value["files"][0]["diagnostics"];
  ASSERT_EQ(7u, diagnostics.size());
  EXPECT_EQ(45, diagnostics[1]["line"].number());
  EXPECT_EQ("unknown template 'FrameCamera'; skipped", diagnostics[1]["message"].string());
  EXPECT_EQ(0u, diagnostics[4]["message"].string().find("material 'Green': "));
}

// A refusal of the exact reading at something the extended reading reads says so, with the option to ask
// for it; the render tool prints the diagnostics the same way.
TEST(Inspect, PointsToTheExtendedReadingWhereItReadsTheRefusal) {
  const std::string quad = kFixtures + "/broken_quad_face.x";
  const std::string refusal = quad +
                              ":12:3: error: face 0 has 4 indices; only triangles are supported (triangulate "
                              "the mesh when exporting it) (the extended reading, --extended, reads this)\n";
  const ToolRun exact = Inspect("--summary " + quad);
  EXPECT_EQ(1, exact.status);
  EXPECT_EQ(refusal, exact.err);
  const ToolRun extended = Inspect("--summary --extended " + quad);
  EXPECT_EQ(0, extended.status);
  EXPECT_EQ(std::string::npos, extended.err.find("--extended")) << extended.err;
  // The JSON's message stays the refusal's own.
  const ToolRun json = Inspect("--json " + quad);
  JsonValue value;
  std::string error;
  ASSERT_TRUE(JsonValue::Parse(json.out, value, error)) << error;
  EXPECT_EQ("face 0 has 4 indices; only triangles are supported (triangulate the mesh when exporting it)",
            value["files"][0]["diagnostics"][0]["message"].string());
  const ToolRun render = testing::RunTool(QUELVAR_RENDER_PATH,
                                          "--size 32x32 --out " + ::testing::TempDir() + "/quad.png " + quad);
  EXPECT_EQ(refusal, render.err);
}

TEST(Inspect, SummarisesEachFileOnOneLine) {
  const ToolRun run = Inspect("--summary " + kGood + " " + kBroken);
  EXPECT_EQ(1, run.status);
  // The good file counts two frames, Root and its unnamed child; the scene's own rootFrame above
  // them is left out. A refused file still reports what its scene holds: the three vertices are
  // there, but no face.
  EXPECT_EQ(kGood + ": ok, frames 2, meshes 1, vertices 3, faces 1, materials 0, animationSets 0\n" +
                kBroken +
                ": refused at 10:11, frames 1, meshes 1, vertices 3, faces 0, materials 0, animationSets 0\n",
            run.out);
  const ToolRun missing = Inspect("--summary " + kFixtures + "/no-such-file.x");
  EXPECT_EQ(2, missing.status);
  // The outcome of a file that cannot be opened is on stdout with the other summary lines, and has
  // no counts.
  EXPECT_EQ(kFixtures + "/no-such-file.x: cannot open\n", missing.out);
}

TEST(Inspect, WritesTheScenesAsJson) {
  // The good file is given twice so that the default frame names of two loads in one process can
  // be compared at the end.
  const ToolRun run = Inspect("--json " + kGood + " " + kGood + " " + kBroken);
  EXPECT_EQ(1, run.status);
  JsonValue json;
  std::string error;
  // An ASSERT stops the test here, since every check below reads from the parsed value.
  ASSERT_TRUE(JsonValue::Parse(run.out, json, error)) << error;
  ASSERT_EQ(3u, json["files"].size());

  const JsonValue& first = json["files"][0];
  EXPECT_EQ(kGood, first["path"].string());
  EXPECT_TRUE(first["ok"].boolean());
  EXPECT_EQ(0u, first["diagnostics"].size());
  const JsonValue& scene = first["scene"];
  EXPECT_EQ(kGood, scene["name"].string());
  EXPECT_EQ(0, scene["currentKey"].number());
  EXPECT_EQ(0u, scene["materials"].size());
  EXPECT_EQ(0u, scene["animationSets"].size());
  const JsonValue& root = scene["rootFrame"]["children"][0];
  EXPECT_EQ("Root", root["name"].string());
  EXPECT_EQ(2.5, root["localMatrix"][13].number());
  EXPECT_EQ(16u, root["bindMatrix"].size());
  const JsonValue& mesh = root["children"][0]["meshes"][0];
  EXPECT_EQ(3, mesh["numVertices"].number());
  // The JSON number is read as a double, and the double nearest to 0.1 differs from 0.1f widened
  // to double. Narrowing it first makes the exact comparison valid.
  EXPECT_EQ(0.1f, static_cast<float>(mesh["vertices"][2][2].number()));
  EXPECT_EQ(1, mesh["numFaces"].number());
  // Null stands for a single thing the mesh lacks, such as a material, a normal or a material
  // list, while a list without entries is written as an empty array.
  EXPECT_TRUE(mesh["faces"][0]["materialIndex"].IsNull());
  EXPECT_TRUE(mesh["faces"][0]["normal"].IsNull());
  EXPECT_EQ(2, mesh["faces"][0]["vertexIndex"][2].number());
  EXPECT_EQ(0, mesh["numTexCoords"].number());
  EXPECT_EQ(0u, mesh["texCoords"].size());
  EXPECT_TRUE(mesh["materialList"].IsNull());
  EXPECT_EQ(0u, mesh["skinWeights"].size());

  // The default names run on from one file to the next, as in the viewer: each load makes a root frame, a
  // named frame and an unnamed one.
  const std::string firstUnnamed = root["children"][0]["name"].string();
  const std::string secondUnnamed =
      json["files"][1]["scene"]["rootFrame"]["children"][0]["children"][0]["name"].string();
  // A default name is the eleven letters of NOFRAMENAME and six digits, 17 in all, so substr(11)
  // leaves the number.
  ASSERT_EQ(17u, firstUnnamed.size());
  // If the first load took the numbers 1 to 3, the second takes 4 to 6. The unnamed frame has the
  // same place in both, so its numbers differ by 3.
  EXPECT_EQ(std::stoi(firstUnnamed.substr(11)) + 3, std::stoi(secondUnnamed.substr(11)));

  const JsonValue& broken = json["files"][2];
  EXPECT_FALSE(broken["ok"].boolean());
  ASSERT_EQ(1u, broken["diagnostics"].size());
  EXPECT_EQ("error", broken["diagnostics"][0]["severity"].string());
  EXPECT_EQ(10, broken["diagnostics"][0]["line"].number());
  EXPECT_EQ(11, broken["diagnostics"][0]["column"].number());
}

// A binary file has no lines: its diagnostics name the byte of the token at fault, in every view.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/quelvar-inspect-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::string path_;
};

// Frames 4095 deep, given twice: the JSON of each is a few MB, since the levels past the indentation's
// limit indent no further, and both files are written.
TEST(Inspect, WritesTheJsonOfADeepFileInProportionToItsScene) {
  constexpr int kDepth = 4095;
  std::string text = "xof 0303txt 0032\n";
  for (int i = 0; i < kDepth; ++i) {
    text += "Frame F" + std::to_string(i) + " {\n";
  }
  text += "FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n";
  for (int i = 0; i < kDepth; ++i) {
    text += "}\n";
  }
  const TemporaryFolder folder;
  const std::string deep = folder.File("deep.x", text);
  const ToolRun run = Inspect("--extended --json " + deep + " " + deep);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_LT(run.out.size(), 2 * 8u << 20);
  EXPECT_EQ(run.out.find(std::string(2 * kMaxIndentLevelsOfTheTool + 1, ' ')), std::string::npos);
  size_t files = 0;
  for (size_t at = run.out.find("\"path\": "); at != std::string::npos;
       at = run.out.find("\"path\": ", at + 1)) {
    ++files;
  }
  EXPECT_EQ(2u, files);
  EXPECT_EQ(run.out.substr(run.out.size() - 4), "]\n}\n");
  std::printf("[ figures  ] frames %d deep: %zu bytes of JSON for each file\n", kDepth, run.out.size() / 2);
}

// A file whose load runs out of memory (its faces need more than the process may have) is reported with
// the size its faces asked for; the next file is loaded as if alone, and the exit status is 1.
TEST(Inspect, GoesOnToTheNextFileAfterOneThatRunsOutOfMemory) {
  if (testing::UnderSanitizers()) {
    GTEST_SKIP() << "the sanitizers reserve their shadow memory past any data limit";
  }
  // A mesh of 8 million faces on 3 vertices, in a compressed file of a few hundred KB: 32 bytes of stream
  // for each face, over 50 bytes of records.
  constexpr uint32_t kFaces = 8000000;
  BinaryXWriter head;
  head.Name("Mesh").Token(BinaryTokenKind::OpenBrace).Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  head.Token(BinaryTokenKind::IntegerList).U32(1 + 4 * kFaces).U32(kFaces);
  std::string faces;
  for (uint32_t f = 0; f < kFaces; ++f) {
    faces += std::string("\x03\0\0\0\0\0\0\0\x01\0\0\0\x02\0\0\0", 16);
  }
  BinaryXWriter tail;
  tail.Token(BinaryTokenKind::CloseBrace);
  const TemporaryFolder folder;
  const std::string big =
      folder.File("big.x", testing::CompressedFile(head.tokens() + faces + tail.tokens()));
  // 300 MB of data for the process: the faces' 400 MB do not fit, the program and the small file do.
  const ToolRun run = testing::RunTool("ulimit -d 300000; " + std::string(QUELVAR_INSPECT_PATH),
                                       "--extended --summary " + big + " " + kGood);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_NE(run.err.find(big + ": byte "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": error: out of memory while reading the file: " +
                         std::to_string(kFaces * sizeof(stXFace)) + " bytes asked for"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(kGood + ": ok, "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(big + ": refused at byte "), std::string::npos) << run.out;
}

// A binary file has no lines: its diagnostics name the byte of the token at fault, in every view.
TEST(Inspect, PointsAtTheByteOfABinaryFile) {
  const std::string binary = kFixtures + "/broken_binary.x";
  // The text is kept apart from its position because stderr puts the path and byte before it,
  // while the JSON holds it alone in "message".
  const std::string message = "expected a number for the z coordinate of vertex 0, found NAME 'MeshNormals'";
  const ToolRun run = Inspect("--extended " + binary);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(binary + ": byte 72: error: " + message + "\n", run.err);

  const ToolRun summary = Inspect("--extended --summary " + binary);
  EXPECT_NE(std::string::npos, summary.out.find(binary + ": refused at byte 72, ")) << summary.out;

  const ToolRun asJson = Inspect("--extended --json " + binary);
  JsonValue json;
  std::string error;
  ASSERT_TRUE(JsonValue::Parse(asJson.out, json, error)) << error;
  const JsonValue& diagnostic = json["files"][0]["diagnostics"][0];
  // Line and column are 0 when the position is a byte offset, so a reader of the JSON has to take
  // "offset" for such files.
  EXPECT_EQ(0, diagnostic["line"].number());
  EXPECT_EQ(0, diagnostic["column"].number());
  EXPECT_EQ(72, diagnostic["offset"].number());
  EXPECT_EQ(message, diagnostic["message"].string());
  EXPECT_FALSE(json["files"][0]["diagnostics"].size() > 1);

  const ToolRun exact = Inspect(binary);
  EXPECT_NE(std::string::npos, exact.err.find(binary + ":1:17: error: byte 0x01 is not allowed"))
      << exact.err;
  EXPECT_NE(std::string::npos,
            exact.err.find("this is a binary .x file (format 'bin '), which the extended reading reads"))
      << exact.err;
}

TEST(Inspect, TicksThePoseBeforeWritingTheScene) {
  const std::string column = std::string(QUELVAR_SAMPLES_DIR) + "/column.x";
  const ToolRun run = Inspect("--ticks 25 --json " + column);
  EXPECT_EQ(0, run.status) << run.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(JsonValue::Parse(run.out, json, error)) << error;
  const JsonValue& file = json["files"][0];
  // 25 ticks of a tenth of a key, held in single precision: key 2.
  EXPECT_NEAR(2.5, file["animationTime"].number(), 1e-6);
  EXPECT_EQ(2, file["scene"]["currentKey"].number());
  const JsonValue& base = file["scene"]["rootFrame"]["children"][0];
  EXPECT_EQ(-37.5, base["poseMatrix"][13].number());
  const JsonValue& bone1 = base["children"][0];
  ASSERT_EQ("Bone1", bone1["name"].string());
  // Key 2 turns Bone1 by 0.45 radian about Z.
  EXPECT_NEAR(0.900447, bone1["poseMatrix"][0].number(), 1e-6);
  // These are cos 0.45 = 0.900447 and sin 0.45 = 0.434966, the first two numbers of the matrix's
  // first row.
  EXPECT_NEAR(0.434966, bone1["poseMatrix"][1].number(), 1e-6);
  // The bind matrix must not follow the pose: its first element is still 1 after the ticks have
  // turned the bone.
  EXPECT_EQ(1, bone1["bindMatrix"][0].number());
  EXPECT_EQ(-12.5, bone1["bindMatrix"][13].number());
}

TEST(Inspect, PlaysTheAnimationSetAskedForTimedOrInPlainSteps) {
  const std::string sets = kFixtures + "/two_animation_sets.x";
  // The pose of the frame 'Mover' after the ticks: x from the set 'walk', y from 'run'.
  const auto moved = [&](const std::string& options, int& status) {
    const ToolRun run = Inspect("--json " + options + " " + sets);
    status = run.status;
    JsonValue json;
    std::string error;
    EXPECT_TRUE(JsonValue::Parse(run.out, json, error)) << options << ": " << error << run.err;
    const JsonValue& pose = json["files"][0]["scene"]["rootFrame"]["children"][0]["poseMatrix"];
    return std::make_pair(pose[12].number(), pose[13].number());
  };
  const struct {
    const char* options;
    double x, y;
  } cases[] = {
      {"--ticks 15", 48, 0},                      // the first set, plainly: key 1 of 'walk'
      {"--ticks 15 --animation-set run", 0, 20},  // key 1 of 'run'
      {"--ticks 15 --animation-set 1", 0, 20},    // the same set by its number from 0
      {"--ticks 15 --animation-set 0", 48, 0},
      {"--ticks 30 --timed", 24, 0},            // half a second of 'walk': halfway
      {"--ticks 15 --timed --speed 2", 24, 0},  // a quarter of a second at twice the pace
      // 'run' numbers its keys as frames (0 to 20 ticks) and the file gives no rate: 30 ticks a second,
      // so a sixth of a second is 5 ticks, halfway to key 1; at a rate chosen, as chosen.
      {"--ticks 10 --timed --animation-set run", 0, 15},
      {"--ticks 1 --timed --speed 0.0625 --animation-set run --ticks-per-second 4800", 0, 15},
      {"--ticks 1 --timed --animation-set run --ticks-per-second=300", 0, 15},
  };
  for (const auto& c : cases) {
    int status = -1;
    const auto [x, y] = moved(c.options, status);
    EXPECT_EQ(0, status) << c.options;
    EXPECT_NEAR(c.x, x, 1e-4) << c.options;
    EXPECT_NEAR(c.y, y, 1e-4) << c.options;
  }

  // The rate of each file played is told on stderr, with why it was chosen.
  const ToolRun rates = Inspect("--summary --ticks 1 --animation-set run " + sets);
  EXPECT_NE(
      std::string::npos,
      rates.err.find(sets + ": 'run' loops in 0.67 s; 30 ticks per second: the file gives none, and at 4800 "
                            "a second its longest "
                            "animation would last 0.004 s, so its key times are taken as frames at 30 a "
                            "second\n"))
      << rates.err;
  EXPECT_NE(std::string::npos,
            Inspect("--summary --ticks 1 " + sets)
                .err.find(sets + ": 'walk' loops in 1.00 s; 4800 ticks per second: the file gives none, "
                                 "and this is the format's usual rate\n"));
  EXPECT_NE(std::string::npos,
            Inspect("--summary --ticks 1 --ticks-per-second 60 " + sets)
                .err.find(sets + ": 'walk' loops in 80.00 s; 60 ticks per second, as chosen\n"));

  const ToolRun missing = Inspect("--animation-set jog " + sets + " " + kGood);
  EXPECT_EQ(2, missing.status);
  EXPECT_NE(
      std::string::npos,
      missing.err.find(sets + ": no animation set named or numbered 'jog'; the file has 2 (numbered from "
                              "0): 'walk', 'run'\n"))
      << missing.err;
  EXPECT_NE(std::string::npos, missing.out.find("frame 'Root'")) << "the other files are still loaded";
  EXPECT_EQ(2, Inspect("--trace --animation-set 2 " + sets).status);
  for (const char* usage :
       {"--speed 2 ", "--timed --speed 0 ", "--timed --speed fast ", "--animation-set ",
        "--ticks-per-second 0 ", "--ticks-per-second 1.5 ", "--ticks-per-second 1000001 "}) {
    EXPECT_EQ(2, Inspect(std::string(usage) + sets).status) << usage;
  }
}

TEST(Inspect, TracesTheDeviceCallsOfFrames) {
  const std::string column = std::string(QUELVAR_SAMPLES_DIR) + "/column.x";
  const ToolRun run = Inspect("--trace --frames 2 --trace-vertices --toggles nb " + column);
  EXPECT_EQ(0, run.status) << run.err;
  // A position of 0 means that the output starts with this text, not just that it contains it.
  EXPECT_EQ(0u, run.out.find("# " + column + "\nsetup: SetRenderState D3DRS_LIGHTING(137), 0\n"));
  EXPECT_NE(std::string::npos, run.out.find("load: CreateTextureFromFile \""));
  EXPECT_NE(std::string::npos,
            run.out.find("frame 1: title \"Quelvar Demo - Parser/Drawer-FPS:-,  TimeStep:0.00\"\n"));
  EXPECT_NE(std::string::npos,
            run.out.find("frame 2: title \"Quelvar Demo - Parser/Drawer-FPS:-,  TimeStep:0.02\"\n"));
  EXPECT_NE(std::string::npos, run.out.find("frame 2: SetRenderState D3DRS_CULLMODE(22), D3DCULL_CCW(3)\n"));
  // After the primitive type come the lowest vertex index, 0, the number of vertices, 16, and the
  // number of triangles, 24. The vertex line below the call is there because of --trace-vertices.
  EXPECT_NE(
      std::string::npos,
      run.out.find("frame 1: DrawIndexedPrimitiveUP D3DPT_TRIANGLELIST(4), 0, 16, 24, D3DFMT_INDEX32(102), "
                   "stride 148\n    vertex 0: position ("));
  // Bones are drawn because of the "b" in --toggles nb, which also shows that lower-case letters
  // are taken.
  EXPECT_NE(std::string::npos, run.out.find(" color 0xFFFF00FF\n")) << "the bones are drawn";
  EXPECT_TRUE(run.out.ends_with("frame 2: EndScene\nframe 2: Present\n"))
      << "the trace ends with the last frame";

  // As the next argument is taken whatever it looks like, -1 arrives as the value of --frames and
  // fails its minimum of 0, and --ticks takes the path and finds no number in it.
  for (const char* usage : {"--frames 2 ", "--trace --toggles X ", "--trace --frames -1 ", "--ticks "}) {
    EXPECT_EQ(2, Inspect(std::string(usage) + column).status) << usage;
  }
}

// More files than are ever loaded at once, so that later files are parsed while earlier ones are still being
// prepared: what is printed must be what each file prints alone, in the order given, and the default names
// must count on from one file to the next in that order.
TEST(Inspect, PrintsManyFilesInTheirOrderAsEachAlone) {
  const std::string column = std::string(QUELVAR_SAMPLES_DIR) + "/column.x";  // textured
  const std::string missing = kFixtures + "/no-such-file.x";
  std::vector<std::string> files;
  for (int round = 0; round < 6; ++round) {
    for (const std::string& file : {column, kBroken, kGood, missing}) {
      files.push_back(file);
    }
  }
  std::string arguments;
  std::string expectedErr;
  std::string expectedSummary;
  for (const std::string& file : files) {
    arguments += " " + file;
    // Each file is run in a process of its own to build the expected text. This works for
    // summaries because they hold counts and no default names, whose numbers depend on the files
    // loaded before.
    const ToolRun alone = Inspect("--summary " + file);
    expectedErr += alone.err;
    expectedSummary += alone.out;
  }
  const ToolRun summary = Inspect("--summary" + arguments);
  // Files with errors (1) and files that cannot be opened (2) are mixed here, and the run ends
  // with the higher status.
  EXPECT_EQ(2, summary.status);
  EXPECT_EQ(expectedErr, summary.err);
  EXPECT_EQ(expectedSummary, summary.out);
  EXPECT_NE(std::string::npos, summary.out.find(column + ": ok,"));

  const ToolRun tree = Inspect(arguments);
  // The expected text came from --summary runs, so this also checks that diagnostics are the same
  // in the tree view.
  EXPECT_EQ(expectedErr, tree.err);
  int last = 0;
  int names = 0;
  for (size_t at = tree.out.find("NOFRAMENAME"); at != std::string::npos;
       at = tree.out.find("NOFRAMENAME", at + 1)) {
    const int number = std::stoi(tree.out.substr(at + 11, 6));
    // The comparison is strict, so a number used twice fails as well as one out of order.
    EXPECT_LT(last, number) << "at " << at;
    last = number;
    ++names;
  }
  // Six rounds with three names each make 18. Without this lower bound the loop above would pass
  // on a tree with no default names.
  EXPECT_LE(18, names);
  size_t textures = 0;
  for (size_t at = tree.out.find("(64x64)"); at != std::string::npos; at = tree.out.find("(64x64)", at + 1)) {
    ++textures;
  }
  // The column sample appears once in each of the six rounds, and each copy has one texture of
  // this size.
  EXPECT_EQ(6u, textures) << "every copy of the sample has its texture";
}

}  // namespace
}  // namespace quelvar
