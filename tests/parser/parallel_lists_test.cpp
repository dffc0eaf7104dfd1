// The long lists read ahead, on one thread and on several: a file of long lists, with a fault or an irregular
// form planted in turn at every item of each list (its start, its middle, the points where it is cut into
// pieces and its end), must give the same scene, diagnostics and notes as the reading token by token, in
// both readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "parser/list_reading.h"
#include "report/json_writer.h"
#include "report/scene_json.h"
#include "scene/stx_animation.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

using testing::LoadedText;
using testing::LoadText;

constexpr int kItems = 40;

// The lists of the file, each written one item to a line.
enum List { kVertices, kFaces, kNormals, kEntries, kTexCoords, kSkinIndices, kWeights, kKeys, kListCount };

const char* const kListNames[kListCount] = {"vertices",  "faces",        "normals", "entries",
                                            "texcoords", "skin indices", "weights", "keys"};

struct Planted {
  List list = kVertices;
  int item = -1;  // none when negative
  std::function<std::string(const std::string&)> change;
  int countChange = 0;  // added to the list's count
};

std::string Decimal(int i, int salt) {
  const int value = (i * 7919 + salt * 104729) % 20001 - 10000;
  return std::to_string(value / 1000) + "." + std::to_string(100000 + std::abs(value) % 1000 * 97).substr(1);
}

std::string Item(List list, int i, bool last) {
  const std::string n = std::to_string(i);
  const std::string next = std::to_string((i + 1) % kItems);
  const std::string far = std::to_string((i + 17) % kItems);
  switch (list) {
    case kVertices:
    case kNormals:
      return Decimal(i, list) + ";" + Decimal(i, list + 1) + ";" + Decimal(i, list + 2) +
             (last ? ";;" : ";,");
    case kFaces:
    case kEntries:
      return "3;" + n + "," + next + "," + far + (last ? ";;" : ";,");
    case kTexCoords:
      return Decimal(i, 9) + ";" + Decimal(i, 10) + (last ? ";;" : ";,");
    case kSkinIndices:
      return n + (last ? ";" : ",");
    case kWeights:
      return "0." + std::to_string(100 + i % 900) + (last ? ";" : ",");
    case kKeys: {
      std::string key = std::to_string(i * 160) + ";16;";
      for (int j = 0; j < 16; ++j) {
        key += j == 0 ? "" : ",";
        key += Decimal(i, 20 + j);
      }
      return key + (last ? ";;;" : ";;,");
    }
    default:
      return "";
  }
}

std::string ListText(List list, const Planted& planted, const char* indent) {
  const int count = kItems + (planted.list == list ? planted.countChange : 0);
  std::string text = std::string(indent) + std::to_string(count) + ";\n";
  for (int i = 0; i < kItems; ++i) {
    std::string item = Item(list, i, i + 1 == kItems);
    if (planted.list == list && planted.item == i) {
      item = planted.change(item);
    }
    text += indent + item + "\n";
  }
  return text;
}

std::string FileText(const Planted& planted) {
  std::string text =
      "Frame Root {\n Frame Bone {\n  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n }\n Mesh "
      "Body {\n";
  text += ListText(kVertices, planted, " ") + ListText(kFaces, planted, " ");
  text += " MeshNormals {\n" + ListText(kNormals, planted, "  ") + ListText(kEntries, planted, "  ") + " }\n";
  text += " MeshTextureCoords {\n" + ListText(kTexCoords, planted, "  ") + " }\n";
  std::string skin = ListText(kSkinIndices, planted, "  ");
  // The weights follow the indices without a count of their own.
  const std::string weights = ListText(kWeights, planted, "  ");
  skin += weights.substr(weights.find('\n') + 1);
  text += " SkinWeights {\n  \"Bone\";\n" + skin + "  1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n }\n";
  text += " }\n}\nAnimationSet Walk {\n Animation {\n  {Bone}\n  AnimationKey {\n   4;\n";
  text += ListText(kKeys, planted, "   ") + "  }\n }\n}\n";
  return text;
}

std::string SceneJson(const stXFile& scene) {
  JsonWriter json;
  WriteSceneJson(json, scene);
  return testing::WithoutDefaultNameNumbers(json.Text());
}

struct Reading {
  std::string scene;
  std::string diagnostics;
};

// `threads` 0 reads the lists token by token, with the look-ahead of one number and its mark where
// `lookAhead`, and without any where not: the plain reading the others are compared with.
Reading Read(const std::string& text, bool extended, int32_t threads, bool lookAhead = true) {
  ListReading settings;
  settings.threads = threads;
  settings.lookAhead = lookAhead;
  settings.leastItemsAhead = 8;
  settings.leastItems = 8;
  settings.probeItems = 3;
  settings.leastPieceBytes = 64;
  settings.leastMatrixBytes = 64;
  const LoadedText loaded = LoadText(text, true, ReadOptions{.extended = extended, .lists = settings});
  Reading reading{SceneJson(*loaded.scene), loaded.Listing()};
  for (const std::string& kind : loaded.report.noteKinds) {
    reading.diagnostics += "note kind " + kind + "\n";
  }
  return reading;
}

class ParallelLists : public ::testing::Test {};

// Compares the readings of `planted` token by token without any look-ahead, with the look-ahead of one
// number and its mark (0 threads) and read ahead, in both readings; returns whether the exact reading found
// an error, for the cases that must fail.
bool ExpectSameReadings(const std::string& text, const std::string& what,
                        std::initializer_list<int32_t> threadCounts = {0, 1, 2, 7}) {
  bool failed = false;
  for (const bool extended : {false, true}) {
    const Reading alone = Read(text, extended, 0, false);
    for (const int32_t threads : threadCounts) {
      const Reading ahead = Read(text, extended, threads);
      EXPECT_EQ(ahead.diagnostics, alone.diagnostics)
          << what << (extended ? ", extended reading" : "") << ", " << threads << " threads";
      EXPECT_TRUE(ahead.scene == alone.scene) << what << (extended ? ", extended reading" : "") << ", "
                                              << threads << " threads: the scenes differ";
    }
    if (!extended) {
      failed = alone.diagnostics.find(": error: ") != std::string::npos;
    }
  }
  return failed;
}

struct Change {
  const char* name;
  std::function<std::string(const std::string&)> change;
};

std::vector<Change> Changes() {
  const auto replaceFirst = [](const std::string& item, const std::string& from, const std::string& to) {
    const size_t at = item.find(from);
    return at == std::string::npos ? item : item.substr(0, at) + to + item.substr(at + from.size());
  };
  std::vector<Change> changes = {
      {"a letter in a number", [](const std::string& item) { return std::string("q").append(item, 1); }},
      {"a comment after the item", [](const std::string& item) { return item + " // 1;2;3;,"; }},
      {"a CR LF line end", [](const std::string& item) { return item + "\r"; }},
      {"a lone CR line end", [](const std::string& item) { return item + "\r  "; }},
      {"a number in exponent form", [&](const std::string& item) { return replaceFirst(item, ";", "e+0;"); }},
      {"a doubled separator", [&](const std::string& item) { return replaceFirst(item, ",", ",,"); }},
      {"a value out of range", [](const std::string& item) { return "12345678" + item; }},
      {"a hash comment", [](const std::string& item) { return item + " # note"; }},
      {"the item split over lines",
       [&](const std::string& item) { return replaceFirst(item, ";", "\n ;\t"); }},
      {"a fraction in an integer", [&](const std::string& item) { return replaceFirst(item, ",", ".5,"); }},
      // A mark of the exact reading, part of a word in the extended reading.
      {"a colon after a number", [&](const std::string& item) { return replaceFirst(item, ";", ":"); }},
      // In the keys, a time that is not whole: kept, rounded, by every path.
      {"a fraction in the first number",
       [&](const std::string& item) { return replaceFirst(item, ";", ".5;"); }},
  };
  return changes;
}

// One list a test, so that the lists' cases run side by side and each stays short in a sanitizer build.
class ParallelListsOfOneKind : public ParallelLists, public ::testing::WithParamInterface<int> {};

TEST_P(ParallelListsOfOneKind, ReadAsTokenByTokenWhateverStandsInTheList) {
  const int list = GetParam();
  // Every item: the list's start and the items read before it is cut, the items about the points where it
  // is cut into seven pieces, its middle and its last items.
  for (const Change& change : Changes()) {
    for (int item = 0; item < kItems; ++item) {
      ExpectSameReadings(
          FileText(Planted{static_cast<List>(list), item, change.change}),
          std::string(change.name) + " at item " + std::to_string(item) + " of the " + kListNames[list],
          {0, 1, 7});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryList, ParallelListsOfOneKind, ::testing::Range(0, static_cast<int>(kListCount)),
                         [](const ::testing::TestParamInfo<int>& param) {
                           std::string name = kListNames[param.param];
                           for (char& c : name) {
                             c = c == ' ' ? '_' : c;
                           }
                           return name;
                         });

TEST_F(ParallelLists, CountsThatMissTheirListsFailWhereTheyDoTokenByToken) {
  for (int list = 0; list < kListCount; ++list) {
    if (list == kWeights) {
      continue;  // the weights take the indices' count
    }
    for (const int change : {-1, 1, -20}) {
      const bool failed =
          ExpectSameReadings(FileText(Planted{static_cast<List>(list), -1, nullptr, change}),
                             "count changed by " + std::to_string(change) + " in the " + kListNames[list]);
      EXPECT_TRUE(failed) << kListNames[list] << ", count changed by " << change;
    }
  }
}

TEST_F(ParallelLists, AWellFormedFileReadsTheSame) {
  EXPECT_FALSE(ExpectSameReadings(FileText(Planted{}), "the file as written"));
  EXPECT_EQ(LoadText(FileText(Planted{})).Listing(), "(no diagnostics)\n");
}

// A face of four corners, and its normal entry, at the start, the points where the lists are cut and the end:
// the extended reading splits it on every path, its indexes looked ahead as a triangle's are, and the exact
// reading refuses it where it does token by token. A fault in a polygon's indexes fails at the same token.
TEST_F(ParallelLists, APolygonAmongTheFacesReadsAsTokenByToken) {
  const auto quad = [](const std::string& item) { return "4;" + item.substr(2, item.size() - 4) + ",0;,"; };
  const auto quadLast = [](const std::string& item) {
    return "4;" + item.substr(2, item.size() - 4) + ",0;;";
  };
  struct Fault {
    const char* what;
    std::function<std::string(const std::string&)> change;
    const char* extended;  // in the extended reading's listing
  };
  const std::vector<Fault> faults = {
      {"as written", [](const std::string& item) { return item; }, "split into 2 triangles"},
      {"an index out of range",
       [](const std::string& item) { return item.substr(0, item.size() - 3) + "99;,"; },
       "is 99, outside the mesh's 40 vertices"},
      {"a ';' between its indexes",
       [](const std::string& item) { return item.substr(0, item.size() - 4) + ";0;,"; },
       "note kind separators"},
  };
  for (const auto& [what, fault, extended] : faults) {
    for (const int item : {0, 1, 5, 20, 33, kItems - 1}) {
      const bool last = item + 1 == kItems;
      const std::string face = Item(kFaces, item, last);
      const std::string polygon = last ? quadLast(face) : fault(quad(face));
      std::string text = FileText(Planted{kFaces, item, [&](const std::string&) { return polygon; }});
      // The entry of the same face, in the normals, gives the same corners.
      const size_t entries = text.find(" MeshNormals");
      const size_t at = text.find("\n  " + face + "\n", entries);
      ASSERT_NE(std::string::npos, at);
      text.replace(at + 3, face.size(), last ? quadLast(face) : quad(face));
      EXPECT_TRUE(
          ExpectSameReadings(text, std::string("a polygon, ") + what + ", at face " + std::to_string(item)));
      const std::string listing = Read(text, true, 7).diagnostics;
      EXPECT_NE(std::string::npos, listing.find(last ? "split into 2 triangles" : extended))
          << what << ": " << listing;
    }
  }
}

// Four position keys at times 0, 10.5, 15 and 20, once written plainly and once with a comment after each
// time: every path keeps the four keys, at the nearest ticks.
TEST_F(ParallelLists, AKeyTimeThatIsNotWholeKeepsEveryKeyOnEveryPath) {
  for (const char* comment : {"", " // t"}) {
    std::string text =
        "Frame B { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n"
        "AnimationSet { Animation { {B} AnimationKey { 2; 4;\n";
    const char* const times[4] = {"0", "10.5", "15", "20"};
    for (int k = 0; k < 4; ++k) {
      text += std::string(times[k]) + ";" + comment + "\n3;" + std::to_string(k) + ",0,0;;" +
              (k < 3 ? ",\n" : ";\n");
    }
    text += "} } }\n";
    ExpectSameReadings(text, std::string("four keys") + comment);  // the exact reading refuses position keys
    for (const int32_t threads : {0, 1, 7}) {
      for (const bool lookAhead : {false, true}) {
        ListReading settings;
        settings.threads = threads;
        settings.lookAhead = lookAhead;
        settings.leastItemsAhead = 2;
        settings.leastItems = 2;
        settings.probeItems = 1;
        const LoadedText loaded = LoadText(text, true, ReadOptions{.extended = true, .lists = settings});
        const stXAnimationKey* key = loaded.scene->firstAnimSet->firstAnimation->key;
        ASSERT_NE(nullptr, key) << loaded.Listing();
        ASSERT_EQ(4, key->keyCount) << threads << " threads" << comment;
        ASSERT_NE(nullptr, key->keyTimes);
        EXPECT_EQ((std::vector<int32_t>{0, 11, 15, 20}),
                  std::vector<int32_t>(key->keyTimes.get(), key->keyTimes.get() + 4))
            << threads << " threads" << comment;
      }
    }
  }
}

// Frames of a matrix each, the matrix on a line of its own; `change` is made to matrix `planted`. A matrix
// written in a comment and one behind a comment stand among them.
std::string FramesText(int planted, const std::function<std::string(const std::string&)>& change) {
  std::string text = "Frame Root {\n FrameTransformMatrix {\n  1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n }\n";
  for (int f = 0; f < 60; ++f) {
    std::string values;
    for (int k = 0; k < 16; ++k) {
      values += k == 0 ? "" : ",";
      values += Decimal(f, k);
    }
    values += ";;";
    if (f == planted) {
      values = change(values);
    }
    text += " Frame F" + std::to_string(f) + " {\n";
    if (f == 20) {
      text += "  // FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n";
    }
    text += f == 30 ? "  FrameTransformMatrix // {\n {\n" : "  FrameTransformMatrix {\n";
    text += "   " + values + "\n  }\n }\n";
  }
  return text + "}\n";
}

TEST_F(ParallelLists, FrameMatricesReadAheadReadAsTokenByToken) {
  EXPECT_FALSE(ExpectSameReadings(FramesText(-1, nullptr), "the frames as written"));
  const std::vector<Change> changes = Changes();
  for (const Change& change : changes) {
    for (const int planted : {0, 1, 20, 29, 30, 31, 59}) {
      ExpectSameReadings(FramesText(planted, change.change),
                         std::string(change.name) + " in matrix " + std::to_string(planted));
    }
  }
  const auto cut = [](const std::string& values) { return values.substr(0, values.size() - 1); };
  const auto semicolons = [](const std::string& values) {
    std::string changed = values;
    std::replace(changed.begin(), changed.end(), ',', ';');
    return changed;
  };
  for (const int planted : {0, 31, 59}) {
    EXPECT_TRUE(ExpectSameReadings(FramesText(planted, cut), "a matrix closed by one ';'"));
    ExpectSameReadings(FramesText(planted, semicolons), "a matrix of ';' between its values");
  }
}

}  // namespace
}  // namespace quelvar
