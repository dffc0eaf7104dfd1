// The read options a program's loads use: the reading and the limit of inflated bytes it was asked for, and
// the threads of the list
// read-ahead, which the QUELVAR_LOAD_THREADS environment variable sets when it holds a whole number from 0
// up (at most 64; 1 reads the lists ahead on the loading thread alone, 0 token by token). The programs read
// the environment here, once, and pass the options to every load.
#pragma once

#include "parser/read_options.h"

namespace quelvar {

ReadOptions ProgramReadOptions(bool extended, uint64_t maxInflatedBytes = kDefaultMaxInflatedBytes);

}  // namespace quelvar
