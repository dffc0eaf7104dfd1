// A device that needs no GPU and no display: it keeps every call made through the Device interface, in order,
// so tests can assert on what the drawing code did and the inspection tool can print a trace.
#pragma once

#include "platform/device.h"

namespace quelvar {

class RecordingDevice final : public Device {
 public:
  RecordingDevice();
  ~RecordingDevice() override;
};

}  // namespace quelvar
