// Loads the fuzzer's bytes as a .x file token by token without any look-ahead, token by token with the
// look-ahead of one number and its mark, and with the lists and frame matrices read ahead, on the loading
// thread and on three, with thresholds so small that short lists are cut into pieces: in both readings every
// way must give the same scene and the same diagnostics.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "parser/list_reading.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "report/json_writer.h"
#include "report/scene_json.h"
#include "scene/stx_file.h"

namespace {

// The scene as JSON and every diagnostic and note kind. Each load numbers its default names from the start,
// so the readings of one input name their records alike.
std::string Reading(std::string_view bytes, bool extended, int32_t threads, bool lookAhead = true) {
  quelvar::ListReading settings;
  settings.threads = threads;
  settings.lookAhead = lookAhead;
  settings.leastItemsAhead = 2;
  settings.leastItems = 2;
  settings.probeItems = 1;
  settings.leastPieceBytes = 8;
  settings.leastMatrixBytes = 8;
  quelvar::RecordingDevice device;
  quelvar::stXFile scene;
  const quelvar::LoadReport report =
      quelvar::LoadXFromMemory(&device, &scene, "/models/fuzz.x", bytes,
                               quelvar::ReadOptions{.extended = extended, .lists = settings});
  quelvar::JsonWriter json;
  quelvar::WriteSceneJson(json, scene);
  std::string text = json.Text();
  for (const quelvar::Diagnostic& d : report.diagnostics) {
    text += "\n" + std::to_string(static_cast<int>(d.severity)) + " " + std::to_string(d.line) + ":" +
            std::to_string(d.column) + " " + std::to_string(d.offset) + " " + d.message;
  }
  for (const std::string& kind : report.noteKinds) {
    text += "\nnote " + kind;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool extended : {false, true}) {
    const std::string tokenByToken = Reading(bytes, extended, 0, false);
    if (Reading(bytes, extended, 0) != tokenByToken || Reading(bytes, extended, 1) != tokenByToken ||
        Reading(bytes, extended, 3) != tokenByToken) {
      std::abort();  // looking or reading ahead changed what the file gives
    }
  }
  return 0;
}
