// Tables of malformed inputs for the template readers: each case is a whole file after the header line, the
// place of the one error it must give and a fragment of that error's message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/load_text.h"

namespace quelvar::testing {

struct ErrorCase {
  const char* name;
  std::string input;
  int line;  // line 2 is the first line of `input`
  int column;
  const char* fragment;
};

// Expects the load's first error at the given line and column, with the fragment in its message.
inline void ExpectErrorAt(const LoadedText& loaded, int line, int column, const char* fragment,
                          const char* what = "") {
  const Diagnostic error = loaded.FirstError();
  EXPECT_EQ(line, error.line) << what << "\n" << loaded.Listing();
  EXPECT_EQ(column, error.column) << what << "\n" << loaded.Listing();
  EXPECT_NE(std::string::npos, error.message.find(fragment)) << what << ": " << error.message;
}

// Loads the case and expects its error, and no other diagnostic: an error ends the load, and nothing before
// it was worth a warning.
inline void ExpectOnlyError(const ErrorCase& c) {
  const LoadedText loaded = LoadText(c.input);
  ExpectErrorAt(loaded, c.line, c.column, c.fragment, c.name);
  EXPECT_EQ(1u, loaded.report.diagnostics.size()) << c.name << "\n" << loaded.Listing();
}

}  // namespace quelvar::testing
