#include "prepare/texture_loading.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "parallel_decoding.h"
#include "platform/ascii_case.h"
#include "platform/device.h"
#include "scene/stx_material.h"

namespace quelvar {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The outcome for the file found at `path`: an empty one is named as such, since no decoder can say more of
// it than that it holds no image.
TextureOutcome& Found(TextureOutcome& outcome, std::string path) {
  outcome.path = std::move(path);
  struct stat status {};
  if (::stat(outcome.path.c_str(), &status) == 0 && status.st_size == 0) {
    outcome.problem = "texture file \"" + outcome.path + "\" is empty (0 bytes)";
  }
  return outcome;
}

}  // namespace

// Cuts at backslashes only: "art\wood.jpg" gives "wood.jpg", while "art/wood.jpg" stays whole and
// so is looked for in a subfolder of the texture directory.
std::string TextureBaseName(const char* textureFileName) {
  const char* lastBackslash = std::strrchr(textureFileName, '\\');
  return lastBackslash != nullptr ? std::string(lastBackslash + 1) : std::string(textureFileName);
}

// Cuts after whichever separator comes last, so "a/b\c.png" gives "c.png"; a name without
// separators comes back unchanged.
std::string TextureFileNameOnly(const char* textureFileName) {
  const char* separator = std::strrchr(textureFileName, '\\');
  const char* slash = std::strrchr(textureFileName, '/');
  if (slash != nullptr && (separator == nullptr || slash > separator)) {
    separator = slash;
  }
  return separator != nullptr ? std::string(separator + 1) : std::string(textureFileName);
}

std::string TextureDirectory::FindIgnoringCase(const std::string& name) {
  if (!listed_) {
    // Set before the folder is opened, so a folder that cannot be read is not tried again and
    // simply yields no matches.
    listed_ = true;
    if (DIR* folder = ::opendir(path_.empty() ? "." : path_.c_str())) {
      while (const dirent* entry = ::readdir(folder)) {
        entriesByLowerName_[LowerCaseAscii(entry->d_name)].push_back(entry->d_name);
      }
      ::closedir(folder);
    }
  }
  const auto found = entriesByLowerName_.find(LowerCaseAscii(name));
  if (found != entriesByLowerName_.end()) {
    for (const std::string& entry : found->second) {
      // The path and the entry are joined as they stand, so a non-empty path_ has to end with its
      // separator. Entries differing only in case share one list, and the first regular file in it
      // wins.
      if (IsRegularFile(path_ + entry)) {
        return path_ + entry;
      }
    }
  }
  return "";
}

std::string ShiftJisToUtf8(const std::string& name) {
  if (std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return "";
  }
  const iconv_t converter = ::iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return "";
  }
  // A character of code page 932 takes at most 3 bytes in UTF-8, and one of 2 bytes at most 3 too.
  std::string converted(3 * name.size() + 1, '\0');
  char* in = const_cast<char*>(name.data());
  size_t inLeft = name.size();
  char* out = converted.data();
  size_t outLeft = converted.size();
  const size_t result = ::iconv(converter, &in, &inLeft, &out, &outLeft);
  ::iconv_close(converter);
  if (result == static_cast<size_t>(-1) || inLeft != 0) {
    return "";
  }
  converted.resize(converted.size() - outLeft);
  return converted;
}

TextureOutcome ResolveTexturePath(const stXMaterial& material, TextureDirectory& directory) {
  TextureOutcome outcome;
  if (!material.hasTexture) {
    return outcome;
  }
  outcome.attempted = true;
  const std::string written = WholeTextureFileName(material);
  outcome.path = directory.Path() + TextureBaseName(written.c_str());
  if (directory.LimitedPaths() && (written.size() >= kNameLength - 1 ||
                                   directory.Path().size() + written.size() > kMaxTexturePathLength)) {
    outcome.problem = "the texture path \"" + outcome.path + "\" is too long (at most " +
                      std::to_string(kMaxTexturePathLength) + " characters)";
    return outcome;
  }
  if (IsRegularFile(outcome.path)) {
    return Found(outcome, outcome.path);
  }
  // The name as written, then its Shift_JIS reading: first exactly, then by the fallbacks.
  std::vector<std::string> names{written};
  if (std::string converted = ShiftJisToUtf8(written); !converted.empty() && converted != written) {
    const std::string path = directory.Path() + TextureBaseName(converted.c_str());
    if (IsRegularFile(path)) {
      return Found(outcome, path);
    }
    names.push_back(std::move(converted));
  }
  std::string other;
  for (const std::string& name : names) {
    const std::string baseName = TextureBaseName(name.c_str());
    other = directory.FindIgnoringCase(baseName);
    const std::string fileName = TextureFileNameOnly(name.c_str());
    if (other.empty() && fileName != baseName) {
      // A name written with forward slashes ("C:/Users/.../wood.jpg"): its file name alone, beside the model.
      other = IsRegularFile(directory.Path() + fileName) ? directory.Path() + fileName
                                                         : directory.FindIgnoringCase(fileName);
    }
    if (!other.empty()) {
      break;
    }
  }
  if (other.empty()) {
    // Something that is there but is no file (a directory, a FIFO, a device) is named as such; it is never
    // opened, so a FIFO cannot make the load wait for a writer.
    struct stat status {};
    const bool exists = ::stat(outcome.path.c_str(), &status) == 0;
    outcome.problem =
        "texture file \"" + outcome.path + (exists ? "\" is not a regular file" : "\" not found");
    return outcome;
  }
  return Found(outcome, other);
}

namespace {

// The device's answer for a found file, in the outcome.
void KeepTexture(stXMaterial& material, Texture* texture, const std::string& why, TextureOutcome& outcome) {
  material.texture = texture;
  outcome.loaded = texture != nullptr;
  if (!outcome.loaded) {
    outcome.problem = "texture file \"" + outcome.path + "\" could not be read as an image: " + why;
  }
}

bool IsFound(const TextureOutcome& outcome) {
  return outcome.attempted && outcome.problem.empty();
}

}  // namespace

TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, TextureDirectory& directory) {
  TextureOutcome outcome = ResolveTexturePath(material, directory);
  if (!IsFound(outcome)) {
    return outcome;
  }
  if (device == nullptr) {
    outcome.problem = "no drawing device to make the texture with";
    return outcome;
  }
  std::string why;
  KeepTexture(material, device->CreateTextureFromFile(outcome.path.c_str(), why), why, outcome);
  return outcome;
}

std::vector<TextureOutcome> LoadMaterialTextures(stXMaterial* firstMaterial, Device* device,
                                                 TextureDirectory& directory) {
  // Every path first, in list order, since the directory's listing is shared; then the found files, decoded
  // on several threads and made into textures in list order.
  std::vector<TextureOutcome> outcomes;
  std::vector<stXMaterial*> foundMaterials;
  // Positions, not pointers, because outcomes may reallocate as it grows. With four materials of
  // which the second and fourth are found, this holds 1 and 3.
  std::vector<size_t> foundOutcomes;
  std::vector<std::string> foundPaths;
  for (stXMaterial* material = firstMaterial; material != nullptr; material = material->next) {
    TextureOutcome& outcome = outcomes.emplace_back(ResolveTexturePath(*material, directory));
    // Recording a problem here makes the next test fail, so without a device nothing is decoded
    // and the callback below never runs.
    if (IsFound(outcome) && device == nullptr) {
      outcome.problem = "no drawing device to make the texture with";
    }
    if (IsFound(outcome)) {
      foundMaterials.push_back(material);
      foundOutcomes.push_back(outcomes.size() - 1);
      foundPaths.push_back(outcome.path);
    }
  }
  // The callback runs on this thread before the call returns, so it may write materials and
  // outcomes without a lock.
  DecodeImageFilesInOrder(
      foundPaths, DecodingThreadCount(foundPaths.size()), [&](size_t i, DecodedImageFile& file) {
        std::string why = file.problem;
        Texture* texture =
            device->CreateTextureFromImage(foundPaths[i].c_str(), file.decoded ? &file.image : nullptr, why);
        KeepTexture(*foundMaterials[i], texture, why, outcomes[foundOutcomes[i]]);
      });
  return outcomes;
}

TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, const std::string& directory) {
  TextureDirectory lookup(directory);
  return LoadMaterialTexture(material, device, lookup);
}

}  // namespace quelvar
