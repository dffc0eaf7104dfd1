// Texture loading: after a load, every material that names a texture file gets its texture from the directory
// of the .x file, whatever directory the name itself mentions.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelvar {

class Device;
class stXMaterial;

// The longest texture path the lookup builds, in characters, its NUL not counted.
inline constexpr size_t kMaxTexturePathLength = 254;

struct TextureOutcome {
  bool attempted = false;  // the material names a texture
  bool loaded = false;     // and its texture was made
  std::string path;        // where it was looked for
  std::string problem;     // why not, in plain words, when attempted and not loaded
};

// The name's part after its last backslash ("maps\wood.bmp" gives "wood.bmp"); a forward slash stays part of
// it.
std::string TextureBaseName(const char* textureFileName);

// The name's part after its last '/' or '\\' ("C:/maps/wood.bmp" gives "wood.bmp"): where the base name is
// not found, this is tried.
std::string TextureFileNameOnly(const char* textureFileName);

// The directory a model's textures are looked up in, for one load: its path (ending with its separator, or
// empty for the working directory) and, once a texture's exact file has been missing, its entries. They are
// read once, so that the letter-case fallback of many materials costs one listing, not one each.
class TextureDirectory {
 public:
  // `limitedPaths`: the exact reading's limits on the texture name (shorter than 127 characters) and on the
  // path (kMaxTexturePathLength) hold; the extended reading lifts them.
  explicit TextureDirectory(std::string path, bool limitedPaths = true)
      : path_(std::move(path)), limitedPaths_(limitedPaths) {}

  const std::string& Path() const { return path_; }
  bool LimitedPaths() const { return limitedPaths_; }

  // The path of the first entry, in the directory's order, whose name equals `name` ignoring ASCII case and
  // that is a regular file; empty for none.
  std::string FindIgnoringCase(const std::string& name);

 private:
  std::string path_;
  bool limitedPaths_;
  bool listed_ = false;
  std::unordered_map<std::string, std::vector<std::string>> entriesByLowerName_;  // in the directory's order
};

// Where the material's texture is read from: the directory followed by the base name of its file name (the
// whole name, WholeTextureFileName). When that exact file is missing and the name holds bytes from 128 up,
// the name read as Shift_JIS (code page 932) and converted to UTF-8 is tried, since such assets copied onto
// Linux name their files in UTF-8. Then a file of the same name in another letter case in the directory is
// used, since files made on Windows often name their textures so; when neither is there and the name holds
// a forward slash, its file name alone is tried in the directory, exactly and then in another letter case;
// each of these for the name as written and then for its Shift_JIS reading. The outcome is not attempted
// for a material without a texture name; otherwise its `path` is the file found, or, with a `problem` (too
// long, not found, not a regular file), the path first looked for; a file found that is empty has the
// problem that says so. Nothing is opened.
TextureOutcome ResolveTexturePath(const stXMaterial& material, TextureDirectory& directory);

// The name's bytes read as code page 932 (Shift_JIS as Windows writes it) in UTF-8; empty when they are not
// valid code page 932 or hold no byte from 128 up.
std::string ShiftJisToUtf8(const std::string& name);

// Has the device make the texture of the file ResolveTexturePath finds for the material. On failure the
// material keeps a null texture and is drawn untextured.
TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, TextureDirectory& directory);
TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, const std::string& directory);

// Loads the texture of every material of the list from `firstMaterial` on, as LoadMaterialTexture would one
// by one, and returns their outcomes in list order. The paths are resolved in list order; the image files
// are then decoded on several threads (as many as the machine has cores and there are files), and the
// textures made with CreateTextureFromImage in list order, so the device sees the same calls in the same
// order as from LoadMaterialTexture, from the calling thread only.
std::vector<TextureOutcome> LoadMaterialTextures(stXMaterial* firstMaterial, Device* device,
                                                 TextureDirectory& directory);

}  // namespace quelvar
