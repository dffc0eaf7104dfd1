// A material of the file: the face colour, a texture file name and, after texture loading, the texture it
// owns. Materials live on the stXFile's firstMaterial list, top-level ones and those written inside a
// material list alike, and faces refer to them only by index, their position on that list.
//
// A material is made with an empty name; the load gives it its name or a default one (scene/default_names.h).
#pragma once

#include <string>

#include "platform/matrix.h"
#include "scene/stx_base.h"

namespace quelvar {

class Texture;

class stXMaterial : public stXBase {
 public:
  stXMaterial();
  ~stXMaterial() override;

  int32_t GetTypeId() const override { return kTypeIdMaterial; }

  int32_t index = -1;
  char name[kNameLength];
  stXMaterial* next = nullptr;
  ColorValue faceColor;
  // The rest of the Material template, kept for the lightings and writers that use them (the defined drawing
  // uses the face colour only); alpha 1 in both colours.
  float power = 0.0f;
  ColorValue specularColor;
  ColorValue emissiveColor;
  bool hasTexture = false;
  char textureFileName[kNameLength];
  // The texture file name whole, as the file writes it, set with hasTexture: the same as textureFileName,
  // but for a name longer than it holds (only the extended reading reads one), of which textureFileName keeps
  // the first 127 characters.
  std::string wholeTextureFileName;
  Texture* texture = nullptr;  // owned; released by the destructor
};

// The material's texture file name whole: wholeTextureFileName, or textureFileName for a record whose name
// was written there alone.
inline const char* WholeTextureFileName(const stXMaterial& material) {
  return material.wholeTextureFileName.empty() ? material.textureFileName
                                               : material.wholeTextureFileName.c_str();
}

}  // namespace quelvar
