// What compressed files and failed allocations may cost: a compressed stream is inflated as it is read, so a
// bomb that declares gigabytes is refused at its first bad token, or has its skipped data read past, with
// the memory of a window; a limit bounds the inflated stream; an allocation that fails ends the load with
// an error that names the size asked for, keeps what was read and leaks nothing. The bombs are made here,
// as small files. The biggest are sized down under the sanitizers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "parser/loader.h"
#include "platform/allocation_failure.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"
#include "support/binary_x.h"
#include "support/positions.h"

namespace quelvar {
namespace {

using testing::BinaryXWriter;
using testing::CompressedZeros;
using testing::UnderSanitizers;
using K = BinaryTokenKind;

struct Outcome {
  LoadReport report;
  int frames = 0;         // the frames below the root
  int64_t vertices = 0;   // of every mesh
  long peakGrowthKb = 0;  // in a child process: the peak memory of the load over the memory before it
};

void Count(const stXFrame* frame, Outcome& outcome) {
  for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
    ++outcome.frames;
    for (const stXMesh* mesh = child->firstMesh; mesh != nullptr; mesh = mesh->next) {
      outcome.vertices += mesh->numVertices;
    }
    Count(child, outcome);
  }
}

Outcome Load(const std::string& bytes, ReadOptions options) {
  Outcome outcome;
  RecordingDevice device;
  stXFile scene;
  outcome.report = LoadXFromMemory(&device, &scene, "/models/m.x", bytes, options);
  Count(&scene.rootFrame, outcome);
  return outcome;
}

long ResidentKb() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The first error's offset and message, and the peak memory the load grew by, from a child process, so that
// the peak is that of this load alone.
struct ChildOutcome {
  int64_t offset = -1;
  char message[512] = {};
  long peakGrowthKb = 0;
  int frames = 0;
};

ChildOutcome LoadInChild(const std::string& bytes, ReadOptions options) {
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    ChildOutcome result;
    const long before = ResidentKb();
    const Outcome outcome = Load(bytes, options);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    result.peakGrowthKb = usage.ru_maxrss - before;
    result.frames = outcome.frames;
    for (const Diagnostic& d : outcome.report.diagnostics) {
      if (d.severity == Severity::Error) {
        result.offset = d.offset;
        std::snprintf(result.message, sizeof result.message, "%s", d.message.c_str());
        break;
      }
    }
    const ssize_t sent = write(channel[1], &result, sizeof result);
    _exit(sent == sizeof result ? 0 : 1);
  }
  close(channel[1]);
  ChildOutcome result;
  const ssize_t received = read(channel[0], &result, sizeof result);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(static_cast<ssize_t>(sizeof result), received);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return result;
}

constexpr uint64_t kGiB = uint64_t{1} << 30;
const ReadOptions kRaisedLimit{.extended = true, .maxInflatedBytes = 8 * kGiB};

// A stream that declares 4 GB of zeros: refused at its first token, which is no token, with one block
// inflated; without a raised limit it is refused at its header, with an error naming the limit and the
// option that raises it.
TEST(CompressedBombs, FourGigabytesOfZerosAreRefusedAtTheirFirstToken) {
  const uint64_t zeros = 0xffffffffu - kBinaryHeaderSize - 32767;
  const std::string bomb = CompressedZeros("", zeros, "");
  ASSERT_LT(bomb.size(), 8u << 20);

  const ChildOutcome raised = LoadInChild(bomb, kRaisedLimit);
  EXPECT_EQ(raised.offset, 16);
  EXPECT_EQ(std::string(raised.message).rfind("unknown token number 0;", 0), 0u) << raised.message;
  if (!UnderSanitizers()) {
    // The file and its copy for the load; nothing of the 4 GB.
    EXPECT_LT(raised.peakGrowthKb, 64 * 1024);
    std::printf("[ figures  ] a %zu KB file declaring 4 GB: the load's peak grew by %ld KB\n",
                bomb.size() / 1024, raised.peakGrowthKb);
  }

  const Outcome limited = Load(bomb, ReadOptions{.extended = true});
  ASSERT_EQ(limited.report.diagnostics.size(), 1u);
  const Diagnostic& error = limited.report.diagnostics[0];
  EXPECT_EQ(error.offset, 16);
  EXPECT_EQ(error.message, "the compressed file declares " + std::to_string(zeros + 16) +
                               " bytes uncompressed, more than the limit of 1073741824 bytes on an inflated "
                               "stream (--max-inflated raises it)");
}

// An unknown template whose float list holds most of a stream of zeros is skipped with the memory of the
// window, and the frame after it is read.
TEST(CompressedBombs, ASkippedTemplateOfZerosCostsAWindowOfTheStream) {
  const uint64_t floats = (UnderSanitizers() ? 4 : 64) * (uint64_t{1} << 20);
  BinaryXWriter head;
  head.Name("Unknown").Token(K::OpenBrace).Token(K::FloatList).U32(static_cast<uint32_t>(floats));
  BinaryXWriter tail;
  tail.Token(K::CloseBrace).Name("Frame").Name("After").Token(K::OpenBrace).Name("FrameTransformMatrix");
  tail.Token(K::OpenBrace).Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Token(K::CloseBrace);
  tail.Token(K::CloseBrace);
  const std::string bomb = CompressedZeros(head.tokens(), 4 * floats, tail.tokens());

  const ChildOutcome outcome = LoadInChild(bomb, kRaisedLimit);
  EXPECT_EQ(outcome.offset, -1) << outcome.message;
  EXPECT_EQ(outcome.frames, 1);
  if (!UnderSanitizers()) {
    EXPECT_LT(outcome.peakGrowthKb, 32 * 1024);
    std::printf("[ figures  ] a %zu KB file skipping %llu MB of floats: the load's peak grew by %ld KB\n",
                bomb.size() / 1024, static_cast<unsigned long long>(4 * floats >> 20), outcome.peakGrowthKb);
  }
  const Outcome again = Load(bomb, kRaisedLimit);
  ASSERT_FALSE(again.report.diagnostics.empty());
  EXPECT_EQ(again.report.diagnostics[0].message, "unknown template 'Unknown'; skipped");
}

// The limit holds for the bytes the stream really holds too, and a stream within it loads.
TEST(CompressedBombs, TheLimitIsTheBytesOfTheInflatedStream) {
  BinaryXWriter frame;
  frame.Name("Frame").Name("F").Token(K::OpenBrace).Name("FrameTransformMatrix").Token(K::OpenBrace);
  frame.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Token(K::CloseBrace).Token(K::CloseBrace);
  const std::string file = testing::CompressedFile(frame.tokens());
  const uint64_t size = frame.tokens().size();
  EXPECT_FALSE(Load(file, ReadOptions{.extended = true, .maxInflatedBytes = size}).report.HasErrors());
  const Outcome refused = Load(file, ReadOptions{.extended = true, .maxInflatedBytes = size - 1});
  ASSERT_TRUE(refused.report.HasErrors());
  EXPECT_NE(refused.report.diagnostics[0].message.find("more than the limit of " + std::to_string(size - 1) +
                                                       " bytes on an inflated stream"),
            std::string::npos)
      << refused.report.diagnostics[0].message;
  EXPECT_EQ(refused.frames, 0);
}

// A frame, then a mesh of 3 vertices and 99999 faces, whose face array (larger than the file in every
// encoding) cannot be had: the load ends at the mesh with the size its faces asked for, keeps the frame
// before it and the mesh's vertices, and (under the leak checker) leaks nothing.
constexpr int kFaces = 99999;

std::string MeshText() {
  std::string text =
      "xof 0303txt 0032\nFrame Kept { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n";
  text += "Frame Body {\n Mesh {\n  3;\n  0;0;0;,\n  1;0;0;,\n  0;1;0;;\n  " + std::to_string(kFaces) + ";\n";
  for (int i = 0; i < kFaces; ++i) {
    text += i + 1 < kFaces ? "3;0,1,2;,\n" : "3;0,1,2;;\n";
  }
  text += " }\n}\n";
  return text;
}

TEST(OutOfMemory, AFailedAllocationEndsTheLoadWithTheSizeAskedFor) {
  const std::string text = MeshText();
  const std::string tokens = testing::BinaryTokensOfText(text);
  const struct {
    const char* name;
    std::string bytes;
    ReadOptions options;
  } cases[] = {
      {"text", text, {}},
      {"text, extended", text, {.extended = true}},
      {"binary", testing::BinaryHeader("bin ") + tokens, {.extended = true}},
      {"compressed", testing::CompressedFile(tokens), {.extended = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 2u << 20);
    Outcome outcome;
    {
      const ScopedAllocationLimit limit(2 << 20);
      outcome = Load(c.bytes, c.options);
    }
    EXPECT_TRUE(outcome.report.outOfMemory);
    ASSERT_TRUE(outcome.report.HasErrors());
    const Diagnostic& error = outcome.report.diagnostics.back();
    EXPECT_EQ(error.message, "out of memory while reading the file: " +
                                 std::to_string(kFaces * sizeof(stXFace)) + " bytes asked for");
    if (error.HasOffset()) {
      EXPECT_GT(error.offset, 16);
      EXPECT_LT(error.offset, static_cast<int64_t>(tokens.size()));
    } else {
      EXPECT_EQ(error.line, 9);  // at the face count's ';', where the faces are sized
      EXPECT_EQ(error.column, 8);
    }
    EXPECT_EQ(outcome.frames, 2);  // the frame before, and the mesh's frame with its mesh
    EXPECT_EQ(outcome.vertices, 3);
    // Without the limit the same bytes load.
    const Outcome whole = Load(c.bytes, c.options);
    EXPECT_FALSE(whole.report.HasErrors()) << whole.report.diagnostics[0].message;
    EXPECT_EQ(whole.vertices, 3);
  }
}

// The file's bytes themselves may not fit: the load says so about the whole file.
TEST(OutOfMemory, AFileWhoseBytesDoNotFitIsRefusedWhole) {
  const std::string text = MeshText();
  const ScopedAllocationLimit limit(text.size() / 2);
  const Outcome outcome = Load(text, {});
  ASSERT_EQ(outcome.report.diagnostics.size(), 1u);
  EXPECT_EQ(outcome.report.diagnostics[0].line, 0);
  EXPECT_EQ(outcome.report.diagnostics[0].message,
            "out of memory while reading the file: " + std::to_string(text.size() + 1) + " bytes asked for");
}

}  // namespace
}  // namespace quelvar
