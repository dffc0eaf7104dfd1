// Writing a scene back as a .x file: the strict text form that the exact reading accepts, the binary
// encoding, and the binary encoding compressed in MSZip blocks. The three forms carry the same templates
// from the same records: the materials at the top level (faces name them by reference), the frames with
// their matrices and meshes (vertices, triangles, corner normals, texture coordinates, vertex colours, the
// material list, skin weights), the file's ticks per second and every animation set with its matrix keys.
// Reading what was written gives the records it was written from.
//
// The text form holds only what the exact reading takes: names and strings in its character set, counts
// and values inside its limits. A character outside the set is written as '_' (a warning names the record);
// a count or value past a limit cannot be written strictly and is an error, after which nothing is written
// (the binary forms, read with the extended reading, hold them). MeshVertexColors and AnimTicksPerSecond,
// which only the extended reading reads, are written too, so that nothing is lost; the exact reading reads
// past them with a warning.
//
// Called by quelvar-convert and the tests; it only reads the scene.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelvar {

class stXFile;

enum class XFormat { Text, Binary, Compressed };

struct XWriteResult {
  std::string bytes;                  // the whole file; empty when `errors` is not
  std::vector<std::string> warnings;  // what the file holds otherwise than the records
  std::vector<std::string> errors;    // why the scene cannot be written in this form
};

XWriteResult WriteXFile(const stXFile& file, XFormat format);

// A name as the text form writes it: each byte outside the text encoding's character set, and a double
// quote, becomes '_'.
std::string StrictTextName(std::string_view name);

// A float in the shortest plain decimal form (no exponent) that the readings convert back to the same
// float: "0.1", "-2", "0.000001".
std::string StrictFloatText(float value);

// The MSZip form of a binary file's token stream: the "bzip" header, the size of the file uncompressed, and
// blocks of at most 32 KB deflated with zlib, each with the blocks before it as its dictionary.
std::string CompressBinaryX(std::string_view binaryFile);

}  // namespace quelvar
