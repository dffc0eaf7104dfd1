/*
 * Gives records placeholder names made of a fixed prefix and a running number, with a separate
 * counter for each kind of name, so the numbers follow the order of the calls.
 */
#include "scene/default_names.h"

#include "scene/stx_animation.h"
#include "scene/stx_frame.h"
#include "scene/stx_material.h"

namespace quelvar {
namespace {

// Counters wrap instead of overflowing; no run gets near that.
int32_t Next(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

}  // namespace

void DefaultNames::NameFrame(stXFrame& frame) {
  // Counts first: from a counter of 0 the name is NOFRAMENAME000001.
  frame_ = Next(frame_);
  SetNumberedName(frame.name, "NOFRAMENAME", frame_);
}

void DefaultNames::NameMaterial(stXMaterial& material) {
  material_ = Next(material_);
  SetNumberedName(material.name, "RandomName", material_);
}

void DefaultNames::NameAnimSet(stXAnimSet& set) {
  // Names first, then counts: from a counter of 0 the name is NONAME000000.
  SetNumberedName(set.name, "NONAME", animSet_);
  animSet_ = Next(animSet_);
}

void DefaultNames::NameAnimation(stXAnimation& animation) {
  SetNumberedName(animation.name, "NOANIMNAMESET", animation_);
  animation_ = Next(animation_);
  SetNumberedName(animation.frameName, "NOSKINNAME", frameReference_);
  frameReference_ = Next(frameReference_);
}

}  // namespace quelvar
