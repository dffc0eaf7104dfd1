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

// The scene as JSON and every diagnostic and note kind. Default names are numbered across the whole run (and
// messages name them): the digits after them are dropped, and so is the warning of the material counter.
std::string Reading(std::string_view bytes, bool extended, int32_t threads, bool lookAhead = true) {
  quelvar::ListReading settings;
  settings.threads = threads;
  settings.lookAhead = lookAhead;
  settings.leastItemsAhead = 2;
  settings.leastItems = 2;
  settings.probeItems = 1;
  settings.leastPieceBytes = 8;
  settings.leastMatrixBytes = 8;
  quelvar::SetListReading(settings);
  quelvar::RecordingDevice device;
  quelvar::stXFile scene;
  const quelvar::LoadReport report = quelvar::LoadXFromMemory(&device, &scene, "/models/fuzz.x", bytes,
                                                              quelvar::ReadOptions{.extended = extended});
  quelvar::JsonWriter json;
  quelvar::WriteSceneJson(json, scene);
  std::string text = json.Text();
  for (const quelvar::Diagnostic& d : report.diagnostics) {
    // The one warning that depends on the run's history, not on the file: it comes once the process has made
    // 100,000 materials, which a long fuzzing run does part way through the readings of one input.
    if (d.message.starts_with("this run has made more than")) {
      continue;
    }
    text += "\n" + std::to_string(static_cast<int>(d.severity)) + " " + std::to_string(d.line) + ":" +
            std::to_string(d.column) + " " + std::to_string(d.offset) + " " + d.message;
  }
  for (const std::string& kind : report.noteKinds) {
    text += "\nnote " + kind;
  }
  for (const char* prefix : {"RandomName", "NOANIMNAMESET", "NOSKINNAME", "NONAME", "NOFRAMENAME"}) {
    const std::string name(prefix);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size())) {
      const size_t digits = text.find_first_not_of("0123456789", at + name.size());
      text.erase(at + name.size(), digits - (at + name.size()));
    }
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
