// The .x writers on real files: every corpus file the extended reading loads, written in the strict text
// form, in the binary encoding and compressed, reads back to the records it was written from. The text
// loads in the exact reading without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/x_writer.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "report/json_writer.h"
#include "report/scene_json.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/corpus_files.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

const ReadOptions kExtended{.extended = true};

struct Loaded {
  std::unique_ptr<RecordingDevice> device = std::make_unique<RecordingDevice>();
  std::unique_ptr<stXFile> scene = std::make_unique<stXFile>();
  LoadReport report;
};

// Loaded from memory under `path`, so that the textures are looked up where the source's are.
Loaded LoadBytes(const std::string& path, const std::string& bytes, ReadOptions options) {
  Loaded loaded;
  loaded.report = LoadXFromMemory(loaded.device.get(), loaded.scene.get(), path.c_str(), bytes, options);
  return loaded;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The records as the JSON view shows them, with what it leaves out (the material's power and its specular
// and emissive colours, the vertex colours) added, and the default-name numbers made equal.
std::string Records(const stXFile& scene) {
  JsonWriter json;
  WriteSceneJson(json, scene);
  std::ostringstream more;
  for (const stXMaterial* m = scene.firstMaterial; m != nullptr; m = m->next) {
    more << m->power << ' ' << m->specularColor.r << ' ' << m->specularColor.g << ' ' << m->specularColor.b
         << ' ' << m->emissiveColor.r << ' ' << m->emissiveColor.g << ' ' << m->emissiveColor.b << '\n';
  }
  std::vector<const stXFrame*> frames = {&scene.rootFrame};
  while (!frames.empty()) {
    const stXFrame* frame = frames.back();
    frames.pop_back();
    for (const stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
      if (mesh->vertexColors != nullptr) {
        for (int32_t i = 0; i < mesh->numVertices; ++i) {
          const ColorValue& c = mesh->vertexColors[i];
          more << c.r << ' ' << c.g << ' ' << c.b << ' ' << c.a << '\n';
        }
      }
    }
    for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
      frames.push_back(child);
    }
  }
  return testing::WithoutDefaultNameNumbers(json.Text() + more.str());
}

// The names of the records as the text form writes them.
void WriteNamesStrictly(stXFrame* frame) {
  SetName(frame->name, StrictTextName(frame->name).c_str());
  for (stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
    for (stXSkinWeights* skin = mesh->skinWeights; skin != nullptr; skin = skin->next) {
      SetName(skin->boneName, StrictTextName(skin->boneName).c_str());
    }
  }
  for (stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
    WriteNamesStrictly(child);
  }
}

void WriteNamesStrictly(stXFile& scene) {
  WriteNamesStrictly(&scene.rootFrame);
  for (stXMaterial* m = scene.firstMaterial; m != nullptr; m = m->next) {
    SetName(m->name, StrictTextName(m->name).c_str());
    SetName(m->textureFileName, StrictTextName(m->textureFileName).c_str());
    if (!m->wholeTextureFileName.empty()) {
      m->wholeTextureFileName = StrictTextName(m->wholeTextureFileName);
    }
  }
  for (stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next) {
    SetName(set->name, StrictTextName(set->name).c_str());
    for (stXAnimation* a = set->firstAnimation; a != nullptr; a = a->next) {
      SetName(a->name, StrictTextName(a->name).c_str());
      SetName(a->frameName, StrictTextName(a->frameName).c_str());
    }
  }
}

// Skin-weight records of no weight, which the text form leaves out.
void WithoutEmptySkinWeights(stXFrame* frame) {
  for (stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
    stXSkinWeights** link = &mesh->skinWeights;
    while (*link != nullptr) {
      stXSkinWeights* record = *link;
      if (record->numWeights < 1) {
        *link = record->next;
        delete record;
      } else {
        link = &record->next;
      }
    }
  }
  for (stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
    WithoutEmptySkinWeights(child);
  }
}

// What the exact reading leaves out of the text written: the ticks per second and the vertex colours,
// which only the extended reading reads.
void WithoutExtendedOnlyRecords(stXFrame* frame) {
  for (stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
    mesh->vertexColors.reset();
  }
  for (stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
    WithoutExtendedOnlyRecords(child);
  }
}

// The first line where two record listings differ, with the two lines, or empty when they are equal.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string lineA, lineB;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) {
      return "";
    }
    if (!moreA || !moreB || lineA != lineB) {
      return "line " + std::to_string(line) + ":\n  source:  " + (moreA ? lineA : "(end)") +
             "\n  written: " + (moreB ? lineB : "(end)");
    }
  }
}

std::vector<fs::path> CorpusFiles() {
  return testing::XFilesBelow({QUELVAR_CORPUS_DIR, QUELVAR_BINARY_CORPUS_DIR});
}

TEST(XRoundTrip, EveryCorpusFileGivesItsRecordsInTheThreeForms) {
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  int checked = 0;
  std::vector<std::string> beyondText;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::string bytes = ReadFile(path);
    Loaded source = LoadBytes(path.string(), bytes, kExtended);
    if (source.report.HasErrors()) {
      continue;  // refused: nothing to convert
    }
    ++checked;
    const std::string records = Records(*source.scene);
    for (const XFormat format : {XFormat::Binary, XFormat::Compressed}) {
      const XWriteResult written = WriteXFile(*source.scene, format);
      ASSERT_TRUE(written.errors.empty()) << written.errors.front();
      const Loaded back = LoadBytes(path.string(), written.bytes, kExtended);
      ASSERT_FALSE(back.report.HasErrors()) << FormatDiagnostic("", back.report.diagnostics.front());
      EXPECT_EQ("", FirstDifference(records, Records(*back.scene)))
          << (format == XFormat::Binary ? "binary" : "compressed");
    }
    const XWriteResult text = WriteXFile(*source.scene, XFormat::Text);
    if (!text.errors.empty()) {
      // A scene past the strict form's limits (counts the extended reading lifts) is not written as text;
      // the error says which limit.
      EXPECT_NE(std::string::npos, text.errors.front().find("the text form"));
      EXPECT_TRUE(text.bytes.empty());
      beyondText.push_back(path.filename().string() + ": " + text.errors.front());
      continue;
    }
    if (!text.warnings.empty()) {
      WriteNamesStrictly(*source.scene);
      WithoutEmptySkinWeights(&source.scene->rootFrame);
    }
    const Loaded extended = LoadBytes(path.string(), text.bytes, kExtended);
    ASSERT_FALSE(extended.report.HasErrors());
    EXPECT_EQ("", FirstDifference(Records(*source.scene), Records(*extended.scene)))
        << "text, in the extended reading";
    const Loaded exact = LoadBytes(path.string(), text.bytes, ReadOptions{});
    for (const Diagnostic& d : exact.report.diagnostics) {
      ASSERT_NE(d.severity, Severity::Error) << FormatDiagnostic("written", d);
      if (d.topic == DiagnosticTopic::Format) {
        EXPECT_TRUE(d.message.find("AnimTicksPerSecond") != std::string::npos ||
                    d.message.find("MeshVertexColors") != std::string::npos)
            << FormatDiagnostic("written", d);
      }
    }
    source.scene->ticksPerSecond = 0;
    WithoutExtendedOnlyRecords(&source.scene->rootFrame);
    EXPECT_EQ("", FirstDifference(Records(*source.scene), Records(*exact.scene)))
        << "text, in the exact reading";
  }
  EXPECT_GT(checked, 60);
  EXPECT_LT(beyondText.size(), 5u);
  for (const std::string& file : beyondText) {
    std::printf("not in the text form: %s\n", file.c_str());
  }
}

TEST(XRoundTrip, AMaterialListThatNoFaceUsesKeepsItsCountInTheBinaryForms) {
  // Meshes without faces whose lists declare 999 materials: the binary reading holds a declared count to
  // the bytes that follow, so the writer gives such a list its entries too.
  const fs::path source = fs::path(QUELVAR_REGRESSIONS_DIR) / "material-references-many.x";
  const Loaded loaded = LoadBytes(source.string(), ReadFile(source), kExtended);
  ASSERT_FALSE(loaded.report.HasErrors());
  for (const XFormat format : {XFormat::Binary, XFormat::Compressed}) {
    const XWriteResult written = WriteXFile(*loaded.scene, format);
    ASSERT_TRUE(written.errors.empty());
    const Loaded again = LoadBytes(source.string(), written.bytes, kExtended);
    ASSERT_FALSE(again.report.HasErrors()) << again.report.diagnostics.front().message;
    int meshes = 0;
    for (const stXMesh* mesh = again.scene->rootFrame.firstMesh; mesh != nullptr; mesh = mesh->next) {
      ASSERT_NE(nullptr, mesh->materialList);
      EXPECT_EQ(999, mesh->materialList->numMaterials);
      ++meshes;
    }
    EXPECT_EQ(10, meshes);
  }
}

}  // namespace
}  // namespace quelvar
