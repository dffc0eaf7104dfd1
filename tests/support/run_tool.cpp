/*
 * Runs a shell command, reading its standard output through a pipe and its error output from a
 * temporary file, since popen with "r" carries standard output alone.
 */
#include "support/run_tool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quelvar::testing {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ToolRun RunTool(const std::string& program, const std::string& arguments) {
  // mkstemp writes the final name into this array. The shell opens the file by that name, so the
  // descriptor is not needed.
  char errPattern[] = "/tmp/quelvar-tool-err-XXXXXX";
  const int errFile = mkstemp(errPattern);
  close(errFile);
  const std::string command = program + " " + arguments + " 2>" + errPattern;
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    unlink(errPattern);
    return run;
  }
  char buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.out.append(buffer, got);
  }
  // pclose waits for the command to end, so the error file is complete when it is read.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(errPattern);
  unlink(errPattern);
  return run;
}

}  // namespace quelvar::testing
