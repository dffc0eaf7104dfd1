// The JSON view of loads and scenes: the project's stable machine-readable view, read by other programs and
// by the project's own tests. Field names are the records' own; later fields are added, never renamed.
#pragma once

#include "parser/diagnostic.h"
#include "report/json_writer.h"

namespace quelvar {

class stXFile;

// SCENE = { "name", "currentKey", "rootFrame", "materials", "animationSets" }
void WriteSceneJson(JsonWriter& json, const stXFile& scene);

// { "path", "ok", "diagnostics", "animationTime", "scene" }: one entry of the "files" array. The animation
// time is the process-wide one after this file's load (and pose updates). A null `scene` (a file that could
// not be opened) is written "scene": null.
void WriteLoadJson(JsonWriter& json, const char* path, const LoadReport& report, const stXFile* scene,
                   float animationTime);

}  // namespace quelvar
