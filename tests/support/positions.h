// Checks on where diagnostics point, shared by the tests that load arbitrary or cut-off text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parser/diagnostic.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUELVAR_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELVAR_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace quelvar::testing {

// Empty when every diagnostic with a position names a place in `text`: a byte of one of its lines, or the end
// of a line, where an error about a missing token points. Otherwise the first diagnostic that does not. Lines
// end as the tokenizer counts them (LF, CR LF, a lone CR), and the text ends at its first NUL. A binary
// file's byte offsets must lie inside it, or for a compressed file inside the size it declares.
std::string DiagnosticOutside(std::string_view text, const LoadReport& report);

// True in builds with the address sanitizer, where big cases are sized down.
constexpr bool UnderSanitizers() {
#if defined(QUELVAR_TEST_ADDRESS_SANITIZER)
  return true;
#else
  return false;
#endif
}

}  // namespace quelvar::testing
