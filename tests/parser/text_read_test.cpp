// A large file's bytes are read, and copied from memory, in parts side by side: the text must come out as if
// read in one go, whatever the number of threads, and the character check must name the first byte outside
// the text encoding's characters even when a later part holds one too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"
#include "scene/stx_frame.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

// 13 MB: 130,000 comment lines of 100 bytes after the header (so line n + 1 of the file is comment line n),
// with a frame named after its line at line 1 and every 32,500 lines after it, spread over the parts of the
// read.
std::string LargeText(const std::vector<std::pair<int, int>>& plusSigns = {}) {
  std::string text = testing::kHeader;
  for (int line = 1; line <= 130000; ++line) {
    std::string content = "// " + std::string(90, 'a');
    if (line % 32500 == 1) {
      content = "Frame L" + std::to_string(line) + " {";
    } else if (line % 32500 == 2) {
      content = " FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }";
    } else if (line % 32500 == 3) {
      content = "}";
    }
    content.resize(99, ' ');
    for (const auto& [plusLine, column] : plusSigns) {
      if (plusLine == line) {
        content[static_cast<size_t>(column - 1)] = '+';
      }
    }
    text += content + "\n";
  }
  return text;
}

struct Loaded {
  LoadReport report;
  std::vector<std::string> frames;
};

// Loads `text` from a file or from memory, with the given threads.
Loaded Load(const std::string& text, bool fromFile, int32_t threads) {
  RecordingDevice device;
  stXFile scene;
  ReadOptions options;
  options.lists.threads = threads;
  Loaded loaded;
  if (fromFile) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quelvar-text-read-" + std::to_string(getpid()) + ".x"))
            .string();
    std::ofstream(path, std::ios::binary) << text;
    loaded.report = LoadXFile(&device, &scene, path.c_str(), options);
    std::filesystem::remove(path);
  } else {
    loaded.report = LoadXFromMemory(&device, &scene, "large.x", text, options);
  }
  for (const stXFrame* frame = scene.rootFrame.firstChild; frame != nullptr; frame = frame->next) {
    loaded.frames.push_back(frame->name);
  }
  return loaded;
}

TEST(LargeTextRead, ReadsEveryPartInPlace) {
  const std::string text = LargeText();
  const std::vector<std::string> expected = {"L1", "L32501", "L65001", "L97501"};
  for (const bool fromFile : {true, false}) {
    for (const int32_t threads : {1, 3, 16}) {
      const Loaded loaded = Load(text, fromFile, threads);
      EXPECT_FALSE(loaded.report.HasErrors()) << fromFile << " " << threads;
      EXPECT_EQ(loaded.frames, expected) << "from a file: " << fromFile << ", threads " << threads;
    }
  }
}

TEST(LargeTextRead, NamesTheFirstCharacterOutsideTheSetWhicheverPartHoldsIt) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> plusSigns;  // comment line and column
    int line;                                    // of the file, the header being line 1
    int column;
  } cases[] = {
      {"in the last part alone", {{129000, 50}}, 129001, 50},
      {"in a middle part and the last", {{70000, 7}, {120000, 3}}, 70001, 7},
      {"in the first part and a later one", {{5, 99}, {100000, 1}}, 6, 99},
  };
  for (const auto& c : cases) {
    const std::string text = LargeText(c.plusSigns);
    for (const bool fromFile : {true, false}) {
      for (const int32_t threads : {1, 16}) {
        const Loaded loaded = Load(text, fromFile, threads);
        ASSERT_FALSE(loaded.report.diagnostics.empty()) << c.name;
        const Diagnostic& error = loaded.report.diagnostics.front();
        EXPECT_EQ(error.line, c.line) << c.name << ", threads " << threads << ", from a file: " << fromFile;
        EXPECT_EQ(error.column, c.column) << c.name << ", threads " << threads;
        EXPECT_NE(error.message.find("character '+'"), std::string::npos) << error.message;
      }
    }
  }
}

}  // namespace
}  // namespace quelvar
