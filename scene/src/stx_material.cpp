/*
 * Empties a material's names at construction and releases its texture, if any, at destruction.
 */
#include "scene/stx_material.h"

#include "platform/device.h"

namespace quelvar {

stXMaterial::stXMaterial() {
  SetName(textureFileName, "");
  SetName(name, "");
}

stXMaterial::~stXMaterial() {
  if (texture != nullptr) {
    texture->Release();
    texture = nullptr;
  }
}

}  // namespace quelvar
