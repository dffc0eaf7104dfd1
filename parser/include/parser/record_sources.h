// Where the records of a parsed file were read: what the checks after the parse point their warnings at.
// Filled by the parse and handed on with what it read (ParsedXFile); keyed by the record's address.
#pragma once

#include <string>
#include <unordered_map>

#include "parser/diagnostic.h"

namespace quelvar {

// The position of a mesh's, a material's or a skin-weight record's keyword, and the name a mesh was given in
// the file (the record keeps none).
struct RecordSource {
  SourcePosition position;
  std::string name;
};

using RecordSources = std::unordered_map<const void*, RecordSource>;

}  // namespace quelvar
