// One conversion of a loaded scene into the output format its file name asks for, and the writing of the
// files it makes. quelvar-convert calls these for every file; the tests call them too.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "convert/gltf_writer.h"
#include "convert/x_writer.h"

namespace quelvar {

class stXFile;

enum class OutputFormat { Glb, Gltf, X };

struct ConvertTarget {
  OutputFormat format = OutputFormat::Glb;
  XFormat xFormat = XFormat::Text;
  std::string output;  // the path of the output file
};

struct ConvertResult {
  std::vector<std::pair<std::string, std::string>> files;  // paths and bytes; empty after an error
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::string summary;  // what was written, in a few words: "12 nodes, 1 skin, 2 animations"
};

// The format of an output file's name: .glb, .gltf or .x in any letter case; false for another.
bool OutputFormatOf(const std::string& path, OutputFormat& format);

// Converts `file`, loaded from `inputPath` (its textures are looked up beside it).
ConvertResult ConvertScene(const stXFile& file, const std::string& inputPath, const ConvertTarget& target);

// Writes every file of `result`, each replacing what was there. False, with `problem` naming the file and
// the system's reason, at the first that cannot be written.
bool WriteConvertedFiles(const ConvertResult& result, std::string& problem);

}  // namespace quelvar
