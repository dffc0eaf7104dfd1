// The command lines of quelvar-inspect and quelvar-render: one-line usage errors with status 2, --version,
// values joined with '=', the .png name of a picture and the reason a picture could not be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/byte_size.h"
#include "support/run_tool.h"

namespace quelvar {
namespace {

using testing::RunTool;
using testing::ToolRun;

const std::string kInspect = QUELVAR_INSPECT_PATH;
const std::string kRender = QUELVAR_RENDER_PATH;
const std::string kModel = std::string(QUELVAR_SAMPLES_DIR) + "/column.x";

// One rejected command line. `problem` is only the middle of the expected message: the loop puts
// the program's name before it and the --help hint after it.
struct UsageCase {
  // Bound to kInspect or kRender, not copied; both are globals and outlive the table.
  const std::string& program;
  std::string arguments;
  std::string problem;
};

// Runs each bad command line through the shell and compares the whole of stderr, so a second
// message or a changed word fails the test. Names such as a.x need not exist: the expected output
// is the usage error alone, with nothing about opening a file.
TEST(CommandLine, ABadUsageIsOneLineNamingTheProblem) {
  const UsageCase cases[] = {
      {kInspect, "--bogus " + kModel, "unknown option '--bogus'"},
      {kInspect, "-x " + kModel, "unknown option '-x'"},
      {kInspect, "", "no file given"},
      {kInspect, "--json --summary " + kModel, "--json, --summary and --trace cannot be combined"},
      {kInspect, "--ticks=-1 " + kModel, "--ticks needs a count of 0 or more, not '-1'"},
      {kInspect, "--json=yes " + kModel, "--json takes no value"},
      {kInspect, "--ticks", "--ticks needs a value N"},
      {kInspect, "--frames 2 " + kModel, "--frames and --trace-vertices go with --trace"},
      {kInspect, "--toggles=WX " + kModel, "--toggles takes the letters W P S N B T, not 'X'"},
      {kInspect, "--lighting studio " + kModel, "--lighting and --up go with --trace"},
      {kInspect, "--trace --lighting=bright " + kModel, "--lighting needs classic or studio, not 'bright'"},
      {kRender, "--up x --out o.png " + kModel, "--up needs y or z, not 'x'"},
      {kRender, "--frames 0 --out o.png " + kModel, "--frames needs a count of 1 or more, not '0'"},
      {kRender, "--out o.jpg " + kModel, "--out needs a file name ending in .png, not 'o.jpg'"},
      {kRender, "--out=png " + kModel, "--out needs a file name ending in .png, not 'png'"},
      {kRender, "--size=0x5 --out o.png " + kModel,
       "--size needs WIDTHxHEIGHT between 1x1 and 8192x8192, not '0x5'"},
      {kRender, "--size 64x --out o.png " + kModel,
       "--size needs WIDTHxHEIGHT between 1x1 and 8192x8192, not '64x'"},
      {kRender, "--out o.png", "no model given"},
      {kRender, kModel, "no --out file given"},
      {kRender, "--out o.png a.x b.x", "one model at a time"},
      {kRender, "--time -1 --out o.png " + kModel, "--time needs seconds from 0 to 1000000, not '-1'"},
      {kRender, "--time=1e3 --out o.png " + kModel, "--time needs seconds from 0 to 1000000, not '1e3'"},
      {kRender, "--speed 2 --out o.png " + kModel, "--speed goes with --timed"},
      {kRender, "--ticks-per-second 0 --out o.png " + kModel,
       "--ticks-per-second needs a whole number from 1 to 1000000, not '0'"},
      {kRender, "--thumbnail 0 a.x o.png", "--thumbnail needs a size from 1 to 2048, not '0'"},
      {kRender, "--thumbnail 128 a.x", "--thumbnail takes SIZE MODEL.x OUT and no other option"},
      {kRender, "--thumbnail 128 --fit a.x o.png", "--thumbnail takes SIZE MODEL.x OUT and no other option"},
      {kInspect, "--ticks-per-second=x " + kModel,
       "--ticks-per-second needs a whole number from 1 to 1000000, not 'x'"},
      {kInspect, "--max-inflated 0 " + kModel,
       "--max-inflated needs a size in bytes of 1 or more, or with K, M or G (such as 2G), not '0'"},
      {kRender, "--max-inflated=1.5G --out o.png " + kModel,
       "--max-inflated needs a size in bytes of 1 or more, or with K, M or G (such as 2G), not '1.5G'"},
  };
  for (const UsageCase& usage : cases) {
    // The message starts with the program's plain name, while `program` holds the path it is run
    // by.
    const std::string name = usage.program == kInspect ? "quelvar-inspect" : "quelvar-render";
    const ToolRun run = RunTool(usage.program, usage.arguments);
    EXPECT_EQ(2, run.status) << name << " " << usage.arguments;
    // For "-x" the inspect tool must print exactly: quelvar-inspect: unknown option '-x' (try
    // 'quelvar-inspect --help'), and a line break.
    EXPECT_EQ(name + ": " + usage.problem + " (try '" + name + " --help')\n", run.err)
        << name << " " << usage.arguments;
    EXPECT_EQ("", run.out) << name << " " << usage.arguments;
  }
}

// The sizes --max-inflated and the viewer's setting take, and how the viewer writes them back.
TEST(CommandLine, ASizeIsBytesOrANumberOfKiBMiBOrGiB) {
  // The accepted texts cover upper and lower case, short and long units, and a space before the
  // unit. The last one, 9999999999G, is about 1.07e19 bytes: a uint64_t could still hold that, yet
  // it must be refused.
  const struct {
    const char* text;
    uint64_t bytes;  // 0 for a text refused
  } cases[] = {
      {"1073741824", 1073741824},
      {"512M", 512u << 20},
      {"2G", uint64_t{2} << 30},
      {"2gib", uint64_t{2} << 30},
      {"1 GiB", uint64_t{1} << 30},
      {"64k", 64u << 10},
      {"100 bytes", 100},
      {"7B", 7},
      {"0", 0},
      {"-1", 0},
      {"1T", 0},
      {"G", 0},
      {"1.5G", 0},
      {"", 0},
      {"5GX", 0},
      {"9999999999G", 0},
  };
  for (const auto& c : cases) {
    uint64_t bytes = 0;
    // The return value must be true exactly for the rows with a nonzero size, so "0" counts as
    // refused along with the malformed texts.
    EXPECT_EQ(ParseByteSize(c.text, bytes), c.bytes != 0) << c.text;
    if (c.bytes != 0) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
      uint64_t again = 0;
      // Whatever FormatByteSize writes must parse back to the same count, so the two functions
      // have to change together: a new unit in the output needs the parser to read it.
      EXPECT_TRUE(ParseByteSize(FormatByteSize(bytes), again)) << FormatByteSize(bytes);
      EXPECT_EQ(again, bytes);
    }
  }
  // 2^30 bytes come out as one whole GiB; 1000 is less than one KiB and is written in bytes.
  EXPECT_EQ(FormatByteSize(uint64_t{1} << 30), "1 GiB");
  EXPECT_EQ(FormatByteSize(1000), "1000 bytes");
}

TEST(CommandLine, VersionAndHelpNeedNothingElse) {
  // The first pair is spelled out because the list's element type is deduced from it; bare braces
  // alone would give the compiler no type.
  for (const auto& [program, name] : {std::pair{kInspect, "quelvar-inspect"}, {kRender, "quelvar-render"}}) {
    const ToolRun version = RunTool(program, "--version");
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(std::string(name) + " " + QUELVAR_EXPECTED_VERSION + "\n", version.out);
    EXPECT_EQ("", version.err);
    // The last form shows that help wins over other checks: without --help, "--frames 2" is a
    // usage error for the inspect tool, which wants --trace with it.
    for (const char* help : {"--help", "-h", "--frames 2 --help"}) {
      const ToolRun run = RunTool(program, help);
      EXPECT_EQ(0, run.status) << name << " " << help;
      // find giving 0 means that the output begins with the usage line, not merely that it
      // contains it.
      EXPECT_EQ(0u, run.out.find(std::string("usage: ") + name)) << name << " " << help;
    }
  }
}

TEST(CommandLine, AValueJoinedWithAnEqualsSignIsTheSameAsOneThatFollows) {
  const ToolRun joined = RunTool(kInspect, "--ticks=25 --json " + kModel);
  const ToolRun separate = RunTool(kInspect, "--ticks 25 --json " + kModel);
  // Needed beside the comparison below: two runs that both failed with empty output would also
  // compare equal.
  EXPECT_EQ(0, joined.status) << joined.err;
  EXPECT_EQ(separate.out, joined.out);
}

// Gives each test a new folder under /tmp, made before the test body and removed after it, also
// when an assertion ended the body early.
class RenderOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quelvar-render-test-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
  }
  // For a symbolic link in the folder, rm removes the link and leaves its target, here /dev/full,
  // alone.
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string folder_;
};

TEST_F(RenderOutput, WritesAPngOfTheSizeAskedForUnderAnyCaseOfItsName) {
  // The upper-case ending must be accepted as .png, and the file must appear under the name
  // exactly as given.
  const std::string out = folder_ + "/column.PNG";
  const ToolRun run = RunTool(kRender, "--size=64x48 --frames=2 --out=" + out + " " + kModel);
  ASSERT_EQ(0, run.status) << run.err;
  const std::string png = testing::ReadFile(out);
  // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, and 4 each of
  // width and height. Checking first keeps substr(16, 8) from throwing on a short file.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ("\x89PNG\r\n\x1a\n", png.substr(0, 8));
  // The length 8 is passed because the bytes start with a NUL, which would otherwise end the
  // string at once. PNG stores the numbers high byte first: 0x40 is 64 and 0x30 is 48.
  EXPECT_EQ(std::string("\0\0\0\x40\0\0\0\x30", 8), png.substr(16, 8)) << "IHDR width 64, height 48";
}

TEST_F(RenderOutput, AFailedWriteSaysWhy) {
  // The name ends in .png, so the option is accepted and the failure comes from the write itself.
  const std::string missing = folder_ + "/no-such-folder/o.png";
  ToolRun run = RunTool(kRender, "--size 8x8 --out " + missing + " " + kModel);
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("quelvar-render: cannot write " + missing + ": No such file or directory\n", run.err);

  // A full disk: every write fails, which the encoder's own file writing would not notice.
  const std::string full = folder_ + "/full.png";
  // The link gives /dev/full a name ending in .png, since --out refuses other names as bad usage.
  // Opening it succeeds and the writes then fail for lack of space, a different path from the
  // missing folder above.
  ASSERT_EQ(0, symlink("/dev/full", full.c_str()));
  run = RunTool(kRender, "--size 8x8 --out " + full + " " + kModel);
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("quelvar-render: cannot write " + full + ": No space left on device\n", run.err);
}

}  // namespace
}  // namespace quelvar
