// Texture loading: where a material's texture is looked for, the letter-case fallback, failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/recording_device.h"
#include "prepare/texture_loading.h"
#include "scene/stx_material.h"

namespace quelvar {
namespace {

class TextureFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quelvar-textures-XXXXXX";
    directory_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  void Touch(const std::string& name) { std::ofstream(directory_ + name) << "not an image"; }
  static void Name(stXMaterial& material, const char* textureFileName) {
    SetName(material.textureFileName, textureFileName);
    material.hasTexture = true;
  }
  std::string directory_;
  RecordingDevice device_;
};

TEST(TextureBaseName, KeepsWhatFollowsTheLastBackslash) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"wood.bmp", "wood.bmp"},
      {"maps\\wood.bmp", "wood.bmp"},
      {"..\\shared\\rock.bmp", "rock.bmp"},
      {"maps/wood.bmp", "maps/wood.bmp"},
      {"C:\\a\\b/c.png", "b/c.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.base, TextureBaseName(c.name)) << c.name;
  }
}

TEST_F(TextureFolder, LooksInTheModelsDirectoryWhateverTheNameSays) {
  Touch("wood.bmp");
  stXMaterial material;
  Name(material, "..\\shared\\wood.bmp");
  const TextureOutcome outcome = LoadMaterialTexture(material, &device_, directory_);
  EXPECT_TRUE(outcome.attempted);
  EXPECT_EQ(directory_ + "wood.bmp", outcome.path);
  ASSERT_EQ(1u, device_.Calls().size());
  EXPECT_NE(std::string::npos, device_.Calls()[0].arguments.find(directory_ + "wood.bmp"));
  // The file is not an image: the material keeps no texture, and says why.
  EXPECT_EQ(nullptr, material.texture);
  EXPECT_NE(std::string::npos,
            outcome.problem.find("could not be read as an image: not an image format that can be read"))
      << outcome.problem;
}

TEST(TextureLoading, MakesTheTextureOfARealImageAndReleasesItWithTheMaterial) {
  RecordingDevice device;
  {
    stXMaterial material;
    SetName(material.textureFileName, "textures\\checker.bmp");
    material.hasTexture = true;
    const TextureOutcome outcome =
        LoadMaterialTexture(material, &device, std::string(QUELVAR_SAMPLES_DIR) + "/");
    EXPECT_TRUE(outcome.loaded) << outcome.problem;
    ASSERT_NE(nullptr, material.texture);
    EXPECT_EQ(64, material.texture->Width());
    EXPECT_EQ(64, material.texture->Height());
    EXPECT_EQ(1, device.LiveTextures());
    EXPECT_NE(std::string::npos, device.Calls()[0].arguments.find("checker.bmp\" -> texture 64x64"));
  }
  EXPECT_EQ(0, device.LiveTextures());
}

TEST_F(TextureFolder, FallsBackToTheSameNameInAnotherLetterCase) {
  Touch("lobbyxpos.JPG");
  stXMaterial material;
  Name(material, "LobbyXPos.jpg");
  const TextureOutcome outcome = LoadMaterialTexture(material, &device_, directory_);
  EXPECT_EQ(directory_ + "lobbyxpos.JPG", outcome.path);
  ASSERT_EQ(1u, device_.Calls().size());
}

TEST_F(TextureFolder, TriesTheFileNameAfterAForwardSlashWhenTheNameIsNotFound) {
  Touch("513.jpg");
  Touch("Door.PNG");
  std::filesystem::create_directories(directory_ + "maps");
  Touch("maps/wood.bmp");
  Touch("wood.bmp");
  const struct {
    const char* name;
    std::string path;  // where the texture is made from; empty for none
  } cases[] = {
      {"C:/Users/Joonas/Desktop/gfx/items/513.jpg", directory_ + "513.jpg"},
      {"D:\\art/maps\\door.png", directory_ + "Door.PNG"},  // the letter-case fallback too
      {"maps/wood.bmp", directory_ + "maps/wood.bmp"},      // found as written: nothing changes
      {"C:/gone/missing.jpg", ""},
  };
  for (const auto& c : cases) {
    stXMaterial material;
    Name(material, c.name);
    device_.ClearCalls();
    const TextureOutcome outcome = LoadMaterialTexture(material, &device_, directory_);
    if (c.path.empty()) {
      EXPECT_NE(std::string::npos, outcome.problem.find("not found")) << c.name;
      EXPECT_TRUE(device_.Calls().empty()) << c.name;
      continue;
    }
    EXPECT_EQ(c.path, outcome.path) << c.name;
    ASSERT_EQ(1u, device_.Calls().size()) << c.name;
    EXPECT_NE(std::string::npos, device_.Calls()[0].arguments.find(c.path)) << c.name;
  }
}

TEST_F(TextureFolder, OneListingServesEveryMaterialOfALoad) {
  Touch("Bark.PNG");
  Touch("leaf.png");
  std::filesystem::create_directory(directory_ + "BARK.png");  // not a file: passed over
  TextureDirectory lookup(directory_);
  stXMaterial materials[3];
  Name(materials[0], "bark.png");
  Name(materials[1], "LEAF.PNG");
  Name(materials[2], "stone.png");
  EXPECT_EQ(directory_ + "Bark.PNG", LoadMaterialTexture(materials[0], &device_, lookup).path);
  Touch("Stone.png");  // made after the listing: the letter-case fallback no longer sees it
  EXPECT_EQ(directory_ + "leaf.png", LoadMaterialTexture(materials[1], &device_, lookup).path);
  EXPECT_NE(std::string::npos, LoadMaterialTexture(materials[2], &device_, lookup).problem.find("not found"));
  EXPECT_EQ(2u, device_.Calls().size());
}

TEST_F(TextureFolder, ReportsMissingFilesAndMakesNoCallWithoutATexture) {
  stXMaterial missing;
  Name(missing, "missing.png");
  const TextureOutcome outcome = LoadMaterialTexture(missing, &device_, directory_);
  EXPECT_TRUE(outcome.attempted);
  EXPECT_FALSE(outcome.loaded);
  EXPECT_NE(std::string::npos, outcome.problem.find("not found"));
  stXMaterial untextured;
  EXPECT_FALSE(LoadMaterialTexture(untextured, &device_, directory_).attempted);
  EXPECT_TRUE(device_.Calls().empty());
}

// What is there but is no file is refused without being opened, so a FIFO with no writer does not block the
// load (the test's timeout catches a wait).
TEST_F(TextureFolder, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(0, mkfifo((directory_ + "pipe.png").c_str(), 0600));
  std::filesystem::create_directory(directory_ + "folder.png");
  for (const char* name : {"pipe.png", "folder.png"}) {
    SCOPED_TRACE(name);
    stXMaterial material;
    Name(material, name);
    const TextureOutcome outcome = LoadMaterialTexture(material, &device_, directory_);
    EXPECT_FALSE(outcome.loaded);
    EXPECT_EQ("texture file \"" + directory_ + name + "\" is not a regular file", outcome.problem);
  }
  EXPECT_TRUE(device_.Calls().empty());
}

// A device of its own decoding, which only knows CreateTextureFromFile: the list is loaded through it, one
// call for each file found, in list order.
class SelfDecodingDevice final : public Device {
 public:
  void SetRenderState(RenderState, uint32_t) override {}
  void SetTransform(TransformState, const Matrix&) override {}
  void SetLight(uint32_t, const Light&) override {}
  void LightEnable(uint32_t, bool) override {}
  void SetMaterial(const Material&) override {}
  void SetTexture(uint32_t, Texture*) override {}
  void SetTextureStageState(uint32_t, TextureStageState, uint32_t) override {}
  void SetFVF(uint32_t) override {}
  void DrawPrimitiveUP(PrimitiveType, uint32_t, const void*, uint32_t) override {}
  void DrawIndexedPrimitiveUP(PrimitiveType, uint32_t, uint32_t, uint32_t, const void*, Format, const void*,
                              uint32_t) override {}
  void BeginScene() override {}
  void Clear(uint32_t, uint32_t, uint32_t, float, uint32_t) override {}
  void EndScene() override {}
  void Present() override {}
  void Reset(const PresentParameters&) override {}
  Texture* CreateTextureFromFile(const char* path, std::string& problem) override {
    if (paths.size() == failAfter) {
      throw std::runtime_error("out of texture memory");
    }
    paths.push_back(path);
    problem = "not made";
    return recording.CreateTextureFromFile(path, problem);
  }

  std::vector<std::string> paths;
  size_t failAfter = SIZE_MAX;
  RecordingDevice recording;
};

// Every picture of every image format, a file that is no image, a missing one, a material without a texture
// and two that name the same file: far more files than threads, so that decoding runs ahead of the device.
class TextureList : public TextureFolder {
 protected:
  void SetUp() override {
    TextureFolder::SetUp();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QUELVAR_IMAGE_SEEDS_DIR)) {
      std::filesystem::copy_file(entry.path(), directory_ + entry.path().filename().string());
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    Touch("broken.png");
    names.insert(names.begin() + 3, "broken.png");
    names.insert(names.begin() + 7, "missing.png");
    names.insert(names.begin() + 9, "");
    names.push_back(names.front());
    materials_ = std::vector<stXMaterial>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      if (!names[i].empty()) {
        Name(materials_[i], ("maps\\" + names[i]).c_str());
      }
      materials_[i].next = i + 1 < names.size() ? &materials_[i + 1] : nullptr;
    }
  }
  SelfDecodingDevice selfDecoding_;
  std::vector<stXMaterial> materials_;  // released before the devices that made their textures
};

TEST_F(TextureList, MakesTheTexturesOfAListAsOneByOneInTheSameOrder) {
  RecordingDevice oneByOne;
  std::vector<TextureOutcome> expected;
  std::vector<stXMaterial> alone(materials_.size());
  TextureDirectory aloneLookup(directory_);
  for (size_t i = 0; i < materials_.size(); ++i) {
    Name(alone[i], materials_[i].textureFileName);
    alone[i].hasTexture = materials_[i].hasTexture;
    expected.push_back(LoadMaterialTexture(alone[i], &oneByOne, aloneLookup));
  }

  TextureDirectory lookup(directory_);
  const std::vector<TextureOutcome> outcomes = LoadMaterialTextures(&materials_[0], &device_, lookup);
  ASSERT_EQ(expected.size(), outcomes.size());
  for (size_t i = 0; i < outcomes.size(); ++i) {
    SCOPED_TRACE(materials_[i].textureFileName);
    EXPECT_EQ(expected[i].attempted, outcomes[i].attempted);
    EXPECT_EQ(expected[i].loaded, outcomes[i].loaded);
    EXPECT_EQ(expected[i].path, outcomes[i].path);
    EXPECT_EQ(expected[i].problem, outcomes[i].problem);
    EXPECT_EQ(alone[i].texture != nullptr, materials_[i].texture != nullptr);
  }
  ASSERT_EQ(oneByOne.Calls().size(), device_.Calls().size());
  for (size_t i = 0; i < device_.Calls().size(); ++i) {
    EXPECT_EQ(oneByOne.Calls()[i].Text(), device_.Calls()[i].Text());
  }
  // Not a picture, missing, untextured, refused by its decoder; the rest made, the shared file twice.
  EXPECT_NE(std::string::npos, outcomes[3].problem.find("could not be read as an image"))
      << outcomes[3].problem;
  EXPECT_NE(std::string::npos, outcomes[7].problem.find("not found"));
  EXPECT_FALSE(outcomes[9].attempted);
  EXPECT_EQ(oneByOne.LiveTextures(), device_.LiveTextures());
  EXPECT_EQ(static_cast<int>(materials_.size()) - 4, device_.LiveTextures());
}

TEST_F(TextureList, LoadsThroughADeviceThatDecodesItself) {
  SelfDecodingDevice& device = selfDecoding_;
  TextureDirectory lookup(directory_);
  const std::vector<TextureOutcome> outcomes = LoadMaterialTextures(&materials_[0], &device, lookup);
  std::vector<std::string> found;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].attempted && outcomes[i].path != directory_ + "missing.png") {
      found.push_back(outcomes[i].path);
    }
    EXPECT_EQ(outcomes[i].loaded, materials_[i].texture != nullptr);
  }
  EXPECT_EQ(found, device.paths);
  EXPECT_EQ(static_cast<int>(materials_.size()) - 4, device.recording.LiveTextures());
}

// A failure of the device ends the load with the textures made so far kept by their materials, and stops
// the threads still decoding.
TEST_F(TextureList, PassesOnAFailureOfTheDevice) {
  SelfDecodingDevice& device = selfDecoding_;
  device.failAfter = 20;
  TextureDirectory lookup(directory_);
  EXPECT_THROW(LoadMaterialTextures(&materials_[0], &device, lookup), std::runtime_error);
  EXPECT_EQ(20u, device.paths.size());
  EXPECT_EQ(19, device.recording.LiveTextures());  // the file that is no picture comes among the first 20
}

TEST(ShiftJisToUtf8, ReadsTheNameAsCodePage932) {
  const struct {
    const char* name;
    const char* converted;  // empty for none
  } cases[] = {
      {"maps\\\x95\x5C\x96\xCA.bmp", "maps\\\xE8\xA1\xA8\xE9\x9D\xA2.bmp"},  // the 0x5C of a character
      {"\x83\x65\x83\x4C\x83\x58\x83\x67.BMP", "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88.BMP"},
      {"wood.bmp", ""},      // nothing to convert
      {"wood\x81.bmp", ""},  // not code page 932: a lead byte before '.'
      {"wood\x81", ""},      // a lead byte at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.converted, ShiftJisToUtf8(c.name)) << c.name;
  }
}

// A name written in Shift_JIS, the file named in UTF-8: found by its Shift_JIS reading, exactly and then in
// another letter case; the name as written is tried first.
TEST_F(TextureFolder, TriesTheShiftJisReadingOfANameThatIsNotFound) {
  Touch("\xE8\xA1\xA8\xE9\x9D\xA2.bmp");                          // 表面.bmp
  Touch("\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88.bmp");  // テキスト.bmp
  Touch("\x82\xA0.bmp");                                          // あ.bmp as written
  Touch("\xE3\x81\x82.bmp");                                      // あ.bmp in UTF-8
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"C:\\maps\\\x95\x5C\x96\xCA.bmp", directory_ + "\xE8\xA1\xA8\xE9\x9D\xA2.bmp"},
      {"\x83\x65\x83\x4C\x83\x58\x83\x67.BMP",
       directory_ + "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88.bmp"},
      {"\x82\xA0.bmp", directory_ + "\x82\xA0.bmp"},
  };
  for (const auto& c : cases) {
    stXMaterial material;
    Name(material, c.name);
    EXPECT_EQ(c.path, LoadMaterialTexture(material, &device_, directory_).path) << c.name;
  }
}

TEST_F(TextureFolder, AnEmptyFileIsNamedAsSuch) {
  std::ofstream(directory_ + "blank.bmp").close();
  stXMaterial material;
  Name(material, "blank.bmp");
  const TextureOutcome outcome = LoadMaterialTexture(material, &device_, directory_);
  EXPECT_EQ("texture file \"" + directory_ + "blank.bmp\" is empty (0 bytes)", outcome.problem);
  EXPECT_TRUE(device_.Calls().empty());
}

// The extended reading keeps a texture name of any length whole, and lifts the limits on the path.
TEST_F(TextureFolder, TheExtendedReadingLooksUpANameOfAnyLength) {
  Touch("wood.bmp");
  stXMaterial material;
  material.wholeTextureFileName = "C:\\" + std::string(300, 'd') + "\\wood.bmp";
  SetName(material.textureFileName, material.wholeTextureFileName.substr(0, 127).c_str());
  material.hasTexture = true;
  TextureDirectory extended(directory_, false);
  EXPECT_EQ(directory_ + "wood.bmp", LoadMaterialTexture(material, &device_, extended).path);
  TextureDirectory exact(directory_);
  EXPECT_NE(std::string::npos, LoadMaterialTexture(material, &device_, exact).problem.find("is too long"));
}

TEST_F(TextureFolder, RefusesPathsThatDoNotFit) {
  // A directory of 202 characters: a name of 52 makes the longest path looked up, 254 characters; one more
  // is refused, naming that limit. A name of 127 characters is refused whatever the directory.
  const std::string deep = "/" + std::string(200, 'd') + "/";
  const struct {
    size_t nameLength;
    std::string directory;
    bool fits;
  } cases[] = {{126, deep, false}, {52, deep, true}, {53, deep, false}, {126, "", true}, {127, "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nameLength);
    stXMaterial material;
    const std::string name(c.nameLength, 'n');
    Name(material, name.c_str());
    const TextureOutcome outcome = LoadMaterialTexture(material, &device_, c.directory);
    EXPECT_FALSE(outcome.loaded);
    const std::string tooLong =
        "the texture path \"" + c.directory + name + "\" is too long (at most 254 characters)";
    if (c.fits) {
      EXPECT_NE(tooLong, outcome.problem);
    } else {
      EXPECT_EQ(tooLong, outcome.problem);
    }
  }
  EXPECT_TRUE(device_.Calls().empty());
}

}  // namespace
}  // namespace quelvar
