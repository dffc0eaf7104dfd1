/*
 * Gives each new material a numbered default name, advancing the shared counter first so that
 * numbering starts at 1, and releases the material's texture upon destruction.
 */
#include "scene/stx_material.h"

#include "platform/device.h"

namespace quelvar {
namespace {
int32_t materialCounter = 0;
}  // namespace

stXMaterial::stXMaterial() {
  SetName(textureFileName, "");
  materialCounter = NextCounterValue(materialCounter);
  SetNumberedName(name, "RandomName", materialCounter);
}

int32_t stXMaterial::CounterValue() {
  return materialCounter;
}

stXMaterial::~stXMaterial() {
  if (texture != nullptr) {
    texture->Release();
    texture = nullptr;
  }
}

}  // namespace quelvar
