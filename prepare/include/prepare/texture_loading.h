// Texture loading: after a load, every material that names a texture file gets its texture from the directory
// of the .x file, whatever directory the name itself mentions.
#pragma once

#include <string>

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

// Looks the material's texture up as `directory` followed by the base name of its file name (the directory
// ends with its separator, or is empty for the working directory), and has the device make it. When that
// exact file is missing, a file of the same name in another letter case in the directory is used, since files
// made on Windows often name their textures so. On failure the material keeps a null texture and is drawn
// untextured.
TextureOutcome LoadMaterialTexture(stXMaterial& material, Device* device, const std::string& directory);

}  // namespace quelvar
