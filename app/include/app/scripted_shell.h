// A shell for runs without a window (the tools): the clock advances by one fixed step a frame, the cursor
// stays at (0, 0) and no key is ever held. The last title set is kept.
#pragma once

#include <string>

#include "app/shell.h"

namespace quelvar {

class ScriptedShell final : public Shell {
 public:
  static constexpr int64_t kFrequency = 1000000;
  static constexpr int64_t kStep = kFrequency / 60;  // 1/60 s a frame

  int64_t CounterFrequency() override { return kFrequency; }
  int64_t Counter() override {
    const int64_t now = counter_;
    counter_ += kStep;
    return now;
  }
  void SetWindowTitle(const char* title) override { title_ = title; }
  uint32_t KeyState(int) override { return 0; }
  void CursorPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  const std::string& Title() const { return title_; }

 private:
  int64_t counter_ = 0;
  std::string title_;
};

}  // namespace quelvar
