// One loaded .x file: the root of the scene. It embeds the root frame, on which top-level frames and meshes
// hang, and heads the file's list of materials and its chain of animation sets, owning all three. It keeps a
// non-owning copy of the drawing device for texture loading.
//
// Destruction order: the animation sets, then the materials (releasing their textures), then the frame tree.
#pragma once

#include "scene/stx_base.h"
#include "scene/stx_frame.h"

namespace quelvar {

class Device;
class stXAnimSet;
class stXMaterial;

class stXFile : public stXBase {
 public:
  stXFile();
  ~stXFile() override;

  int32_t GetTypeId() const override { return kTypeIdFile; }

  // Constructs a material, appends it to the firstMaterial list and numbers it with its position there.
  stXMaterial* AddMaterial();

  // Number of materials on the firstMaterial list.
  int32_t MaterialCount() const { return materialCount_; }

  stXFrame rootFrame;
  stXAnimSet* firstAnimSet = nullptr;
  stXMaterial* firstMaterial = nullptr;
  int32_t currentKey = 0;
  stXAnimSet* currentAnimSet = nullptr;
  Device* device = nullptr;
  char name[kNameLength];
  // The speed of the animation keys' times from the file's AnimTicksPerSecond, read by the extended reading
  // only; 0 when not given (timed playback then uses the format's usual 4800).
  int32_t ticksPerSecond = 0;
  // Whether the file was read with the extended reading, whose counts and indexes are bounded by the data
  // rather than by the format's fixed limits; the drawing takes its bounds from here.
  bool extendedReading = false;

 private:
  stXMaterial* lastMaterial_ = nullptr;
  int32_t materialCount_ = 0;
};

}  // namespace quelvar
