// Loads the fuzzer's bytes with the extended reading and writes what it read in every form the converter
// writes: glTF, and .x as strict text, binary and compressed. Whatever the scene holds, the writers must
// finish under the sanitizers, and what they write must load again: the text without an error in the exact
// reading, the binary forms without an error in the extended one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "convert/conversion.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "scene/stx_file.h"

namespace {

using namespace quelvar;

void LoadsWithoutAnError(const std::string& bytes, ReadOptions options, const char* form) {
  RecordingDevice device;
  stXFile file;
  const LoadReport report = LoadXFromMemory(&device, &file, "fuzz-written.x", bytes, options);
  for (const Diagnostic& diagnostic : report.diagnostics) {
    if (diagnostic.severity == Severity::Error) {
      std::fprintf(stderr, "the %s written does not load: %s\n", form,
                   FormatDiagnostic("written", diagnostic).c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RecordingDevice device;
  stXFile file;
  const LoadReport report = LoadXFromMemory(&device, &file, "fuzz.x", bytes, ReadOptions{.extended = true});
  if (report.HasErrors()) {
    return 0;
  }
  for (const OutputFormat format : {OutputFormat::Glb, OutputFormat::Gltf}) {
    ConvertTarget target;
    target.format = format;
    target.output = format == OutputFormat::Glb ? "fuzz.glb" : "fuzz.gltf";
    const ConvertResult result = ConvertScene(file, "fuzz.x", target);
    if (result.files.empty()) {
      std::abort();
    }
  }
  const XWriteResult text = WriteXFile(file, XFormat::Text);
  if (text.errors.empty()) {
    LoadsWithoutAnError(text.bytes, ReadOptions{}, "text");
  }
  for (const XFormat format : {XFormat::Binary, XFormat::Compressed}) {
    const XWriteResult binary = WriteXFile(file, format);
    if (!binary.errors.empty()) {
      std::abort();
    }
    LoadsWithoutAnError(binary.bytes, ReadOptions{.extended = true}, "binary form");
  }
  return 0;
}
