// Texture loading: where a material's texture is looked for, the letter-case fallback, failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
