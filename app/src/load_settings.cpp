/*
 * Builds the options of one read from the caller's choices and the environment's thread count.
 */
#include "app/load_settings.h"

#include <algorithm>
#include <cstdlib>

namespace quelvar {

ReadOptions ProgramReadOptions(bool extended, uint64_t maxInflatedBytes) {
  ReadOptions options;
  options.extended = extended;
  options.maxInflatedBytes = maxInflatedBytes;
  if (const char* variable = std::getenv("QUELVAR_LOAD_THREADS"); variable != nullptr) {
    char* end = nullptr;
    const long threads = std::strtol(variable, &end, 10);
    // Trailing text, as in "4x", or a negative number keeps the default; 100 becomes 64.
    if (end != variable && *end == '\0' && threads >= 0) {
      options.lists.threads = static_cast<int32_t>(std::min(threads, 64L));
    }
  }
  return options;
}

}  // namespace quelvar
