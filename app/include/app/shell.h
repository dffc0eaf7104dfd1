// What the frame driver needs of the window system: a high-resolution counter, the window title, the state of
// a key now, the cursor in the window's client area. The desktop shell answers from Qt; tools and tests
// answer from scripts, so the one frame driver runs everywhere.
#pragma once

#include <cstdint>

namespace quelvar {

// Virtual-key codes of the toggle keys and of Escape.
enum VirtualKey : int {
  kKeyB = 0x42,
  kKeyN = 0x4E,
  kKeyP = 0x50,
  kKeyS = 0x53,
  kKeyT = 0x54,
  kKeyW = 0x57,
  kKeyEscape = 0x1B,
};

class Shell {
 public:
  virtual ~Shell() = default;
  virtual int64_t CounterFrequency() = 0;  // counts per second
  virtual int64_t Counter() = 0;
  virtual void SetWindowTitle(const char* title) = 0;
  // Bit 0x80 is set while the key is held.
  virtual uint32_t KeyState(int virtualKey) = 0;
  virtual void CursorPosition(int32_t* x, int32_t* y) = 0;
};

}  // namespace quelvar
