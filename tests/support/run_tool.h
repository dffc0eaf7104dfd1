// Runs one of the project's programs as a user does, through the shell, and keeps what it printed.
#pragma once

#include <string>

namespace quelvar::testing {

struct ToolRun {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` (already quoted for the shell).
ToolRun RunTool(const std::string& program, const std::string& arguments);

std::string ReadFile(const std::string& path);

}  // namespace quelvar::testing
