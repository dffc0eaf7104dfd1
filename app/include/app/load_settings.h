// The read options of a program's loads, the one place where a program's environment reaches a load.
#pragma once

#include "parser/read_options.h"

namespace quelvar {

// The reading and the limit of inflated bytes the program was asked for, and the threads of the list
// read-ahead, which the QUELVAR_LOAD_THREADS environment variable sets when it holds a whole number from 0 up
// (one larger than 64 counts as 64; 1 reads the lists ahead on the loading thread alone, 0 token by token);
// otherwise the default of ReadOptions. Reads the environment at each call: a program calls it once and
// passes the options to every load.
ReadOptions ProgramReadOptions(bool extended, uint64_t maxInflatedBytes = kDefaultMaxInflatedBytes);

}  // namespace quelvar
