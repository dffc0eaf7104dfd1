// The default names of unnamed records carry a number of a counter of their kind. The counters belong to
// whoever loads: a program keeps one DefaultNames for its whole run, so the names run on from one file to
// the next; a load given none numbers its records from the start.
//
// A frame (the root frame of each file included) and a material take the next number of their counter (it
// is incremented first: the first are NOFRAMENAME000001 and RandomName000001). An animation set, an
// animation and an animation's frame reference take the counter's number and increment it afterwards (the
// first are NONAME000000, NOANIMNAMESET000000 and NOSKINNAME000000; an animation takes its name's number
// before its frame reference's). A record that its template then names has used up its number all the same.
#pragma once

#include <cstdint>

namespace quelvar {

struct stXAnimation;
class stXAnimSet;
class stXFrame;
class stXMaterial;

// The default names carry six digits; a counter past this shows that a run has used them all up.
inline constexpr int32_t kMaterialCounterLimit = 100000;

class DefaultNames {
 public:
  void NameFrame(stXFrame& frame);
  void NameMaterial(stXMaterial& material);
  void NameAnimSet(stXAnimSet& set);
  void NameAnimation(stXAnimation& animation);

  // The numbers the last named frame and material carry (0 before the first).
  int32_t FrameNumber() const { return frame_; }
  int32_t MaterialNumber() const { return material_; }

 private:
  int32_t frame_ = 0;
  int32_t material_ = 0;
  int32_t animSet_ = 0;
  int32_t animation_ = 0;
  int32_t frameReference_ = 0;
};

}  // namespace quelvar
