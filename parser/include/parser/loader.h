// LoadXFile turns one .x file in the text encoding into the contents of a fresh stXFile: it reads the whole
// file, refuses files with characters outside the text encoding's set, reads the file header and every
// template through the template dispatch.
//
// The caller owns the stXFile and the device; the file keeps a non-owning copy of the device for textures.
// The outcome is the report: every diagnostic of the load, in the order found. After an error the scene holds
// what was read before it, in a state that posing and drawing accept.
#pragma once

#include <string>
#include <string_view>

#include "parser/diagnostic.h"
#include "parser/read_options.h"

namespace quelvar {

class Device;
class stXFile;

// The longest path the scene's name holds whole, in characters. Longer paths are read too; the name keeps
// their first 127 characters.
inline constexpr size_t kMaxPathLength = 127;

// `options` chooses the exact reading (the default) or the extended one; see read_options.h.
LoadReport LoadXFile(Device* device, stXFile* file, const char* path, ReadOptions options = {});

// The same load from bytes in memory; `path` names the file (for its name and its texture directory).
LoadReport LoadXFromMemory(Device* device, stXFile* file, const char* path, std::string_view bytes,
                           ReadOptions options = {});

// The directory textures are looked up in: the path up to and including its last '/' or '\', or empty for a
// bare file name (textures are then looked up in the working directory).
std::string TextureDirectoryOf(const char* path);

}  // namespace quelvar
