// How a file is read. The exact reading (the default) takes the format's strict form and refuses everything
// else with a diagnostic at the first departure. The extended reading accepts what real exporters write as
// well: polygons, every animation key type, numbers in exponent notation, text outside the format's
// character set in comments, strings and names, separators written one for another, names on templates that
// take none, and counts and values past the fixed limits up to what the data itself bounds. Each kind of
// departure it accepts is reported once per file as a note. Both readings are the same parser; each extension
// is a branch at the check it relaxes.
//
// The memory of a load follows what the file holds: counts are checked against the bytes that remain before
// anything is sized from them, and a compressed file is inflated as it is read, within `maxInflatedBytes`.
#pragma once

#include <cstdint>

#include "parser/list_reading.h"

namespace quelvar {

// The most bytes a compressed file's inflated token stream may hold unless the caller says otherwise: 1 GiB.
inline constexpr uint64_t kDefaultMaxInflatedBytes = uint64_t{1} << 30;

struct ReadOptions {
  bool extended = false;
  // A compressed file that declares or holds more bytes of tokens than this is refused at its header.
  uint64_t maxInflatedBytes = kDefaultMaxInflatedBytes;
  // How the long lists of a text file are read (the same scene and diagnostics whatever it says).
  ListReading lists = {};
};

}  // namespace quelvar
