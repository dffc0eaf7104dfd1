#include "prepare/texture_loading.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/device.h"
#include "scene/stx_material.h"

namespace quelvar {
namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) {
      return false;
    }
  }
  return *a == *b;
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The entry of `directory` whose name equals `name` ignoring ASCII case, or empty.
std::string FindIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
  if (folder == nullptr) {
    return "";
  }
  std::string found;
  while (const dirent* entry = ::readdir(folder)) {
    if (EqualIgnoringAsciiCase(entry->d_name, name.c_str()) && IsRegularFile(directory + entry->d_name)) {
      found = directory + entry->d_name;
      break;
    }
  }
  ::closedir(folder);
  return found;
}

}  // namespace

std::string TextureBaseName(const char* textureFileName) {
  const char* lastBackslash = std::strrchr(textureFileName, '\\');
  return lastBackslash != nullptr ? std::string(lastBackslash + 1) : std::string(textureFileName);
}

TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, const std::string& directory) {
  TextureOutcome outcome;
  if (!material.hasTexture) {
    return outcome;
  }
  outcome.attempted = true;
  const size_t nameLength = std::strlen(material.textureFileName);
  outcome.path = directory + TextureBaseName(material.textureFileName);
  if (nameLength >= 127 || directory.size() + nameLength >= 255) {
    outcome.problem = "the texture path \"" + outcome.path + "\" is too long (at most 254 characters)";
    return outcome;
  }
  if (device == nullptr) {
    outcome.problem = "no drawing device to make the texture with";
    return outcome;
  }
  std::string path = outcome.path;
  if (!IsRegularFile(path)) {
    const std::string other = FindIgnoringCase(directory, TextureBaseName(material.textureFileName));
    if (other.empty()) {
      outcome.problem = "texture file \"" + outcome.path + "\" not found";
      return outcome;
    }
    path = other;
    outcome.path = other;
  }
  material.texture = device->CreateTextureFromFile(path.c_str());
  outcome.loaded = material.texture != nullptr;
  if (!outcome.loaded) {
    outcome.problem = "texture file \"" + path + "\" could not be read as an image";
  }
  return outcome;
}

}  // namespace quelvar
