#include "scene/stx_file.h"

#include "list_append.h"
#include "scene/stx_animation.h"
#include "scene/stx_material.h"

namespace quelvar {

stXFile::stXFile() {
  SetName(name, "NOFILENAMESET");
}

stXFile::~stXFile() {
  delete firstAnimSet;  // the first set deletes the rest of the chain
  firstAnimSet = nullptr;
  currentAnimSet = nullptr;
  device = nullptr;  // not ours: the renderer releases the device
  DeleteList(firstMaterial);
  // rootFrame is destroyed after this body, as the last step.
}

stXMaterial* stXFile::AddMaterial() {
  auto* material = new stXMaterial();
  AppendToList(firstMaterial, lastMaterial_, material);
  material->index = materialCount_;
  ++materialCount_;
  return material;
}

}  // namespace quelvar
