// quelvar-render and time: a moment drawn with --time against the pose timed playback reaches there, a
// sequence of frames from one process, a paused first frame in the model's first pose, and the thumbnails
// a file manager asks for, run as a file manager runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "support/corpus_files.h"
#include "support/run_tool.h"

namespace quelvar {
namespace {

using testing::ReadFile;
using testing::RunTool;
using testing::ToolRun;

const std::string kRender = QUELVAR_RENDER_PATH;
const std::string kColumn = std::string(QUELVAR_SAMPLES_DIR) + "/column.x";
const std::string kCorpus = QUELVAR_CORPUS_DIR;
const std::string kThumbnailer = std::string(QUELVAR_SOURCE_DIR) + "/dist/quelvar.thumbnailer";

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

Image Decoded(const std::string& path) {
  Image image;
  std::string problem;
  EXPECT_TRUE(LoadImageFile(path, image, problem)) << path << ": " << problem;
  return image;
}

// How many pixels of two pictures of one size differ by more than `tolerance` in a channel.
int DifferingPixels(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) {
    return a.width * a.height + 1;
  }
  int differing = 0;
  for (size_t p = 0; p < a.rgba.size(); p += 4) {
    for (size_t c = 0; c < 4; ++c) {
      if (std::abs(a.rgba[p + c] - b.rgba[p + c]) > tolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

class RenderPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quelvar-playback-test-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Draws `model` with `options` into a picture of the folder named `name`, and decodes it.
  Image Render(const std::string& options, const std::string& model, const std::string& name) {
    const std::string out = folder_ + "/" + name + ".png";
    const ToolRun run = RunTool(kRender, options + " --out " + out + " " + Quoted(model));
    EXPECT_EQ(0, run.status) << options << ": " << run.err;
    return Decoded(out);
  }

  std::string folder_;
};

TEST_F(RenderPlayback, TimeDrawsThePoseTimedPlaybackReachesThere) {
  // Frames of 1/60 s: 30 steps after the first reach 0.5 s, 48 reach 0.8 s (the column sways over 1.17 s).
  for (const auto& [seconds, frames] : {std::pair{"0.5", 31}, {"0.8", 49}}) {
    const Image played = Render("--size 96x96 --timed --frames " + std::to_string(frames), kColumn, "played");
    const Image drawn = Render(std::string("--size 96x96 --time ") + seconds, kColumn, "drawn");
    EXPECT_LE(DifferingPixels(played, drawn, 8), 4) << seconds;
  }
  const Image start = Render("--size 96x96 --timed", kColumn, "start");
  EXPECT_EQ(0, DifferingPixels(start, Render("--size 96x96 --time 0", kColumn, "zero"), 0));
  EXPECT_GT(DifferingPixels(start, Render("--size 96x96 --time 0.3", kColumn, "later"), 8), 50)
      << "the column has swayed";
  // A rate chosen plays the keys faster: at 9600 ticks a second 0.25 s reaches what 4800 reach at 0.5 s.
  EXPECT_LE(DifferingPixels(Render("--size 96x96 --time 0.25 --ticks-per-second 9600", kColumn, "fast"),
                            Render("--size 96x96 --time 0.5", kColumn, "usual"), 8),
            4);
}

TEST_F(RenderPlayback, ASequenceWritesEveryFrameFromOneProcess) {
  const ToolRun run =
      RunTool(kRender, "--size 64x64 --timed --frames 12 --out " + folder_ + "/sway-{frame}.png " + kColumn);
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("wrote " + folder_ + "/sway-01.png to " + folder_ + "/sway-12.png (64x64, 12 frames)\n", run.out);
  for (const int frame : {1, 7, 12}) {
    char name[32];
    std::snprintf(name, sizeof name, "/sway-%02d.png", frame);
    // Each picture of the sequence is the last of a run of as many frames.
    EXPECT_EQ(ReadFile(folder_ + name),
              ReadFile((Render("--size 64x64 --timed --frames " + std::to_string(frame), kColumn, "alone"),
                        folder_ + "/alone.png")))
        << frame;
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) {
    ++files;
  }
  EXPECT_EQ(13u, files);
}

TEST_F(RenderPlayback, PausedFromTheStartASkinnedModelIsDrawnInItsFirstPose) {
  std::vector<std::string> models = {kColumn};
  if (!kCorpus.empty() && std::filesystem::exists(kCorpus + "/dxsdk/tiny.x")) {
    models.push_back(kCorpus + "/dxsdk/tiny.x");
  }
  for (const std::string& model : models) {
    for (const std::string playback : {"", " --timed"}) {
      const Image playing = Render("--fit --size 120x160" + playback, model, "playing");
      const Image paused = Render("--fit --size 120x160 --toggles P" + playback, model, "paused");
      EXPECT_EQ(0, DifferingPixels(playing, paused, 0)) << model << playback;
    }
  }
}

// The thumbnailer's Exec line with its fields filled in, as a file manager fills them.
std::string ExecLine(int size, const std::string& in, const std::string& out) {
  std::ifstream entry(kThumbnailer);
  std::string line;
  std::string exec;
  while (std::getline(entry, line)) {
    if (line.rfind("Exec=", 0) == 0) {
      exec = line.substr(5);
    }
  }
  EXPECT_EQ("quelvar-render --thumbnail %s %i %o", exec);
  const auto fill = [&](const std::string& field, const std::string& value) {
    exec.replace(exec.find(field), field.size(), value);
  };
  fill("%s", std::to_string(size));
  fill("%i", Quoted(in));
  fill("%o", Quoted(out));
  return exec;
}

TEST_F(RenderPlayback, TheThumbnailerRunsAsAFileManagerRunsIt) {
  const std::string entry = ReadFile(kThumbnailer);
  EXPECT_NE(std::string::npos, entry.find("[Thumbnailer Entry]\n"));
  EXPECT_NE(std::string::npos, entry.find("\nTryExec=quelvar-render\n"));
  EXPECT_NE(std::string::npos, entry.find("\nMimeType=model/x-directx;\n"));

  // No display, a home that cannot be written to, the program found on the PATH; the work folder and the
  // home must stay empty, and the output folder hold the thumbnail alone.
  const std::string home = folder_ + "/home";
  const std::string work = folder_ + "/work";
  const std::string out = folder_ + "/out";
  for (const std::string& dir : {home, work, out}) {
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  }
  ASSERT_EQ(0, chmod(home.c_str(), 0555));
  const std::string program = std::filesystem::path(kRender).parent_path().string();
  const std::string environment = "cd " + Quoted(work) +
                                  " && env -i PATH=" + Quoted(program + ":/usr/bin:/bin") +
                                  " HOME=" + Quoted(home) + " ";

  std::vector<std::string> models = {kColumn, std::string(QUELVAR_SAMPLES_DIR) + "/cube.x"};
  for (const std::filesystem::path& file :
       testing::XFilesBelow({kCorpus.c_str(), QUELVAR_BINARY_CORPUS_DIR})) {
    models.push_back(file.string());
  }
  int written = 0;
  for (const std::string& model : models) {
    const std::string thumbnail = out + "/thumbnail.png";
    const ToolRun run = RunTool("", environment + ExecLine(128, model, thumbnail));
    EXPECT_EQ("", run.out) << model;
    if (run.status == 1) {
      // A model with an error gets no thumbnail, and the error is told.
      EXPECT_FALSE(std::filesystem::exists(thumbnail)) << model;
      EXPECT_NE(std::string::npos, run.err.find(": error: ")) << model << ": " << run.err;
      continue;
    }
    ASSERT_EQ(0, run.status) << model << ": " << run.err;
    EXPECT_EQ("", run.err) << model;
    const Image image = Decoded(thumbnail);
    ASSERT_EQ(128, image.width) << model;
    ASSERT_EQ(128, image.height) << model;
    const std::string png = ReadFile(thumbnail);
    EXPECT_EQ(6, png[25]) << model << ": colour type RGBA";
    EXPECT_EQ(0, image.rgba[3]) << model << ": the corner is transparent";
    ++written;
    std::filesystem::remove(thumbnail);
    EXPECT_TRUE(std::filesystem::is_empty(out)) << model;
    EXPECT_TRUE(std::filesystem::is_empty(home)) << model;
    EXPECT_TRUE(std::filesystem::is_empty(work)) << model;
  }
  EXPECT_GE(written, 2);

  // The sample column fills the middle of its thumbnail, opaque there.
  RunTool("", environment + ExecLine(64, kColumn, out + "/column.png"));
  const Image column = Decoded(out + "/column.png");
  ASSERT_EQ(64, column.width);
  int opaque = 0;
  for (size_t p = 3; p < column.rgba.size(); p += 4) {
    opaque += column.rgba[p] == 255 ? 1 : 0;
  }
  EXPECT_GT(opaque, 64 * 64 / 20);
  ASSERT_EQ(0, chmod(home.c_str(), 0755));
}

}  // namespace
}  // namespace quelvar
