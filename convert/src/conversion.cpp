/*
 * Chooses an output format from a file name, turns a loaded scene into the bytes of one or more
 * files in memory, and writes them to disk as a separate step. A conversion goes through the .x
 * writer or the glTF writer and comes back as one kind of result. Errors have to be checked before
 * writing, since a result with errors holds no files and writing it succeeds without doing
 * anything.
 */
#include "convert/conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "parser/loader.h"
#include "platform/ascii_case.h"
#include "scene/stx_file.h"

namespace quelvar {

bool OutputFormatOf(const std::string& path, OutputFormat& format) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a folder: "models.x/tiny" has no extension and is
  // refused.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return false;
  }
  const std::string extension = LowerCaseAscii(path.substr(dot + 1));
  if (extension == "glb") {
    format = OutputFormat::Glb;
  } else if (extension == "gltf") {
    format = OutputFormat::Gltf;
  } else if (extension == "x") {
    format = OutputFormat::X;
  } else {
    return false;
  }
  return true;
}

ConvertResult ConvertScene(const stXFile& file, const std::string& inputPath, const ConvertTarget& target) {
  ConvertResult result;
  if (target.format == OutputFormat::X) {
    XWriteResult written = WriteXFile(file, target.xFormat);
    result.warnings = std::move(written.warnings);
    result.errors = std::move(written.errors);
    if (result.errors.empty()) {
      result.summary = std::to_string(written.bytes.size()) + " bytes, " +
                       (target.xFormat == XFormat::Text     ? "text"
                        : target.xFormat == XFormat::Binary ? "binary"
                                                            : "compressed");
      result.files.emplace_back(target.output, std::move(written.bytes));
    }
    return result;
  }
  const size_t inputSlash = inputPath.find_last_of('/');
  const std::string inputName =
      inputSlash == std::string::npos ? inputPath : inputPath.substr(inputSlash + 1);
  const size_t outputSlash = target.output.find_last_of('/');
  // The folder keeps its slash, so cutting off its length leaves the bare name: "out/tiny.gltf"
  // splits into "out/" and "tiny.gltf". The writer returns bare names, and the folder is put in
  // front of each again below.
  const std::string folder = outputSlash == std::string::npos ? "" : target.output.substr(0, outputSlash + 1);
  GltfOptions options;
  options.binary = target.format == OutputFormat::Glb;
  options.outputName = target.output.substr(folder.size());
  options.sceneName = inputName.substr(0, inputName.find_last_of('.'));
  options.textureDirectory = TextureDirectoryOf(inputPath.c_str());
  GltfOutput output = WriteGltf(file, options);
  result.warnings = std::move(output.warnings);
  for (auto& [name, bytes] : output.files) {
    result.files.emplace_back(folder + name, std::move(bytes));
  }
  const GltfCounts& c = output.counts;
  const auto plural = [](int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  result.summary = plural(c.nodes, "node") + ", " + plural(c.meshes, "mesh") + ", " +
                   plural(c.triangles, "triangle") + ", " + plural(c.materials, "material") + ", " +
                   plural(c.textures, "texture") + ", " + plural(c.skins, "skin") + ", " +
                   plural(c.animations, "animation");
  return result;
}

bool WriteConvertedFiles(const ConvertResult& result, std::string& problem) {
  for (const auto& [path, bytes] : result.files) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      problem = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    // Cleared so that a short write which sets no errno is reported as EIO and not with a stale
    // reason.
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    // Buffered bytes may reach the disk only at fclose, so its failure counts too. It is called
    // even after a failed write, which closes the file, but the write's own error is kept as the
    // reason.
    if (std::fclose(out) != 0 && error == 0) {
      error = errno;
    }
    if (error != 0) {
      problem = "cannot write " + path + ": " + std::strerror(error);
      return false;
    }
  }
  return true;
}

}  // namespace quelvar
