// Every input under tests/regressions, each once a crash, a sanitizer report, a slow path or a wrong message,
// found by fuzzing or by review: it loads and is played as the viewer plays a file (pose ticks and a frame
// with every toggle on, against a recording device), every diagnostic points inside it, and it gives the
// outcome listed here. A new input joins the list with its outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/frame_driver.h"
#include "app/scripted_shell.h"
#include "parser/loader.h"
#include "platform/direct3d.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "support/positions.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  const char* file;
  int line;  // of the first error; 0 when the file loads without one
  int column;
  const char* fragment;
};

const Outcome kOutcomes[] = {
    {"binary-header-after-a-nul.x", 1, 6, "this is a binary .x file (format 'bin ')"},
    {"count-past-32-bits.x", 5, 2, "vertex count 4294967299 (read as 2147483647) is out of range"},
    {"face-order-many-exchanges.x", 0, 0, ""},
    {"material-references-many.x", 0, 0, ""},
    {"quoted-string-line-break.x", 5, 3,
     "expected the vertex count (a number), found \"first line\\nsecond line\""},
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(Regressions, EveryInputLoadsPlaysAndGivesItsOutcome) {
  std::set<std::string> listed;
  for (const Outcome& outcome : kOutcomes) {
    listed.insert(outcome.file);
  }
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(QUELVAR_REGRESSIONS_DIR)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".x") {
      continue;
    }
    EXPECT_EQ(1u, listed.count(name)) << name << " has no outcome listed";
    const std::string bytes = ReadBytes(entry.path());
    AppState app;
    SetupDevice(app, [](uint32_t) { return std::make_unique<RecordingDirect3D>(); });
    app.scene = std::make_unique<stXFile>();
    // Loaded from memory under a short name, as the path of a checkout may pass the path length limit.
    const LoadReport report =
        LoadXFromMemory(app.device.get(), app.scene.get(), ("/models/" + name).c_str(), bytes);
    EXPECT_EQ("", testing::DiagnosticOutside(bytes, report)) << name;

    const Diagnostic* error = nullptr;
    for (const Diagnostic& d : report.diagnostics) {
      if (d.severity == Severity::Error) {
        error = &d;
        break;
      }
    }
    const auto outcome = std::find_if(std::begin(kOutcomes), std::end(kOutcomes),
                                      [&](const Outcome& o) { return name == o.file; });
    if (outcome != std::end(kOutcomes)) {
      if (outcome->line == 0) {
        EXPECT_EQ(nullptr, error) << name << ": " << error->message;
      } else if (error == nullptr) {
        ADD_FAILURE() << name << " loads without the error it should give";
      } else {
        EXPECT_EQ(outcome->line, error->line) << name;
        EXPECT_EQ(outcome->column, error->column) << name;
        EXPECT_NE(std::string::npos, error->message.find(outcome->fragment))
            << name << ": " << error->message;
      }
    }

    SetAnimationTime(0.0f);
    for (int tick = 0; tick < 12; ++tick) {
      UpdatePose(app.scene.get(), tick == 11);
    }
    app.wireframe = app.paused = app.skipAnimationKeys = true;
    app.showNormals = app.showBones = app.translucent = true;
    ScriptedShell shell;
    RenderFrame(app, shell);
    ++replayed;
  }
  EXPECT_EQ(static_cast<int>(std::size(kOutcomes)), replayed) << "a listed input is missing";
}

}  // namespace
}  // namespace quelvar
