#include "prepare/texture_loading.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/ascii_case.h"
#include "platform/device.h"
#include "scene/stx_material.h"

namespace quelvar {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string TextureBaseName(const char* textureFileName) {
  const char* lastBackslash = std::strrchr(textureFileName, '\\');
  return lastBackslash != nullptr ? std::string(lastBackslash + 1) : std::string(textureFileName);
}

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
      if (IsRegularFile(path_ + entry)) {
        return path_ + entry;
      }
    }
  }
  return "";
}

TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, TextureDirectory& directory) {
  TextureOutcome outcome;
  if (!material.hasTexture) {
    return outcome;
  }
  outcome.attempted = true;
  const size_t nameLength = std::strlen(material.textureFileName);
  outcome.path = directory.Path() + TextureBaseName(material.textureFileName);
  if (nameLength >= kNameLength - 1 || directory.Path().size() + nameLength > kMaxTexturePathLength) {
    outcome.problem = "the texture path \"" + outcome.path + "\" is too long (at most " +
                      std::to_string(kMaxTexturePathLength) + " characters)";
    return outcome;
  }
  if (device == nullptr) {
    outcome.problem = "no drawing device to make the texture with";
    return outcome;
  }
  std::string path = outcome.path;
  if (!IsRegularFile(path)) {
    std::string other = directory.FindIgnoringCase(TextureBaseName(material.textureFileName));
    const std::string fileName = TextureFileNameOnly(material.textureFileName);
    if (other.empty() && fileName != TextureBaseName(material.textureFileName)) {
      // A name written with forward slashes ("C:/Users/.../wood.jpg"): its file name alone, beside the model.
      other = IsRegularFile(directory.Path() + fileName) ? directory.Path() + fileName
                                                         : directory.FindIgnoringCase(fileName);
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
    path = other;
    outcome.path = other;
  }
  std::string why;
  material.texture = device->CreateTextureFromFile(path.c_str(), why);
  outcome.loaded = material.texture != nullptr;
  if (!outcome.loaded) {
    outcome.problem = "texture file \"" + path + "\" could not be read as an image: " + why;
  }
  return outcome;
}

TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, const std::string& directory) {
  TextureDirectory lookup(directory);
  return LoadMaterialTexture(material, device, lookup);
}

}  // namespace quelvar
