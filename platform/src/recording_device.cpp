#include "platform/recording_device.h"

namespace quelvar {

RecordingDevice::RecordingDevice() = default;
RecordingDevice::~RecordingDevice() = default;

}  // namespace quelvar
