/*
 * Turns the texture names stored in materials into textures and reports, per material, how that
 * went. A name is first resolved to a regular file in the texture directory, falling back to a
 * match that ignores case and then to the bare file name. The outcome carries the state between
 * steps: attempted with an empty problem means a file was found, and only then is the device asked
 * for a texture. The list version resolves every path before any decoding starts, then stores
 * results through the same helper as the single version.
 */
#include "prepare/texture_loading.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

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

TextureOutcome ResolveTexturePath(const stXMaterial& material, TextureDirectory& directory) {
  TextureOutcome outcome;
  if (!material.hasTexture) {
    return outcome;
  }
  outcome.attempted = true;
  const size_t nameLength = std::strlen(material.textureFileName);
  outcome.path = directory.Path() + TextureBaseName(material.textureFileName);
  // The length is that of the stored name with its folders, not of the base name kept in
  // outcome.path.
  if (nameLength >= kNameLength - 1 || directory.Path().size() + nameLength > kMaxTexturePathLength) {
    outcome.problem = "the texture path \"" + outcome.path + "\" is too long (at most " +
                      std::to_string(kMaxTexturePathLength) + " characters)";
    return outcome;
  }
  // The exact spelling is tried first, so the folder is listed only after a miss.
  if (IsRegularFile(outcome.path)) {
    return outcome;
  }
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
  outcome.path = other;
  return outcome;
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
