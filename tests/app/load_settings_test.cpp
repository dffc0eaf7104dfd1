#include "app/load_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quelvar {
namespace {

// The programs' loads take the list threads from QUELVAR_LOAD_THREADS when it holds a whole number from 0
// up, and the machine's threads otherwise; the reading asked for passes through.
TEST(ProgramReadOptions, TakeTheListThreadsFromTheEnvironment) {
  const char* saved = std::getenv("QUELVAR_LOAD_THREADS");
  const std::optional<std::string> before =
      saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  struct Case {
    const char* value;  // nullptr: unset
    int32_t threads;
  };
  const int32_t machine = DefaultListThreads();
  for (const Case& c : {Case{nullptr, machine}, Case{"0", 0}, Case{"1", 1}, Case{"7", 7}, Case{"500", 64},
                        Case{"-1", machine}, Case{"3x", machine}, Case{"", machine}}) {
    if (c.value == nullptr) {
      unsetenv("QUELVAR_LOAD_THREADS");
    } else {
      setenv("QUELVAR_LOAD_THREADS", c.value, 1);
    }
    EXPECT_EQ(c.threads, ProgramReadOptions(false).lists.threads) << (c.value ? c.value : "unset");
  }
  EXPECT_TRUE(ProgramReadOptions(true).extended);
  EXPECT_FALSE(ProgramReadOptions(false).extended);
  if (before) {
    setenv("QUELVAR_LOAD_THREADS", before->c_str(), 1);
  } else {
    unsetenv("QUELVAR_LOAD_THREADS");
  }
}

}  // namespace
}  // namespace quelvar
