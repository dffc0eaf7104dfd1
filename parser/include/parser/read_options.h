// How a file is read. The exact reading (the default) takes the format's strict form and refuses everything
// else with a diagnostic at the first departure. The extended reading accepts what real exporters write as
// well: polygons, every animation key type, numbers in exponent notation, text outside the format's
// character set in comments, strings and names, separators written one for another, names on templates that
// take none, and counts and values past the fixed limits up to what the data itself bounds. Each kind of
// departure it accepts is reported once per file as a note. Both readings are the same parser; each extension
// is a branch at the check it relaxes.
#pragma once

#include "parser/list_reading.h"

namespace quelvar {

struct ReadOptions {
  bool extended = false;
  // How the long lists of a text file are read (the same scene and diagnostics whatever it says).
  ListReading lists;
};

}  // namespace quelvar
