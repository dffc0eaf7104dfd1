// LoadXFile turns one .x file in the text encoding into the contents of a fresh stXFile: it reads the whole
// file, refuses files with characters outside the text encoding's set, reads the file header and every
// template through the template dispatch, then prepares what was read: the textures, the faces in the order
// of their materials, and the check of what the drawing will show.
//
// The caller owns the stXFile and the device; the file keeps a non-owning copy of the device for textures.
// The outcome is the report: every diagnostic of the load, in the order found. After an error the scene holds
// what was read before it, in a state that posing and drawing accept.
//
// The load is also offered as its two steps, ParseXFile and PrepareXFile, so that a caller with several files
// can prepare one while it parses the next. The parse numbers the default names of unnamed records with the
// counters of `names` (scene/default_names.h), which the caller owns: a caller that wants the names to run on
// from one file to the next passes the same counters to each parse, in the order of the files, one parse at a
// time; without them a load numbers its records from the start. The preparation touches only its own scene,
// the device and the files of the textures, so preparations of different scenes on different devices may run
// on any threads at once.
#pragma once

#include <string>
#include <string_view>

#include "parser/diagnostic.h"
#include "parser/read_options.h"
#include "parser/record_sources.h"

namespace quelvar {

class DefaultNames;
class Device;
class stXFile;

// The longest path the scene's name holds whole, in characters. Longer paths are read too; the name keeps
// their first 127 characters.
inline constexpr size_t kMaxPathLength = 127;

// `options` chooses the exact reading (the default) or the extended one; see read_options.h.
LoadReport LoadXFile(Device* device, stXFile* file, const char* path, ReadOptions options = {},
                     DefaultNames* names = nullptr);

// What ParseXFile hands to PrepareXFile: the diagnostics of the parse and what the preparation needs of it.
// The scene it names is the caller's, as is the device the scene keeps.
struct ParsedXFile {
  LoadReport report;  // not finished: PrepareXFile adds its diagnostics and finishes it
  stXFile* file = nullptr;
  std::string path;
  // Whether the parse read the text (false when the file could not be read, had no device, or held a
  // character outside the set), and so whether there is something to prepare.
  bool toPrepare = false;
  RecordSources recordSources;  // where the records were read, for the checks of the preparation
};

// The first step of LoadXFile: reads the file and its templates into `file`. The scene is not ready to draw
// until PrepareXFile has run.
ParsedXFile ParseXFile(Device* device, stXFile* file, const char* path, ReadOptions options = {},
                       DefaultNames* names = nullptr);

// The second step: loads the textures of the parsed scene through its device, orders its faces by material,
// checks what the drawing will show, and returns the whole report, as LoadXFile does.
LoadReport PrepareXFile(ParsedXFile parsed);

// The same load from bytes in memory; `path` names the file (for its name and its texture directory).
LoadReport LoadXFromMemory(Device* device, stXFile* file, const char* path, std::string_view bytes,
                           ReadOptions options = {}, DefaultNames* names = nullptr);

// The directory textures are looked up in: the path up to and including its last '/' or '\', or empty for a
// bare file name (textures are then looked up in the working directory).
std::string TextureDirectoryOf(const char* path);

}  // namespace quelvar
