// The command-line grammar of every program, the viewer's and the tools': `--name value` and `--name=value`,
// flags without a value, `--` ending the options, `-` standing for a file, and `--help` (`-h`) and
// `--version` known to every program. Each program lists its own options as a table of CommandOption; the
// makers below give the kinds every program may take (a flag, a count, a text, a size in bytes) in one line
// each.
//
// Failures are usage errors: ParseCommandLine returns false with one sentence naming the problem, which the
// program prints with UsageError (one line on stderr, exit status 2).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quelvar {

// Takes an option's value (empty for a flag). Returns false with `problem` set when the value is refused.
using OptionAction = std::function<bool(const std::string& value, std::string& problem)>;

struct CommandOption {
  std::string name;       // with its dashes: "--frames"
  std::string valueName;  // how the help names the value ("N"); empty for a flag, which takes none
  OptionAction apply;
};

// A flag that sets `target` to true.
CommandOption FlagOption(const std::string& name, bool& target);
// A whole number of at least `minimum`, in decimal.
CommandOption CountOption(const std::string& name, int& target, int minimum);
// Any text, stored as given.
CommandOption TextOption(const std::string& name, const std::string& valueName, std::string& target);
// A size in bytes (see byte_size.h): "1073741824", "512M", "2G".
CommandOption SizeOption(const std::string& name, uint64_t& target);

// `option`, which also sets `given` when it appears on the command line.
CommandOption NoteGiven(CommandOption option, bool& given);

enum class CommandRequest { Run, Help, Version };

// Takes an operand, an argument that is not an option, as it comes. Returns false with `problem` set when it
// is refused (the parse then stops there).
using OperandAction = std::function<bool(const std::string& operand, std::string& problem)>;

// Parses the arguments after the program name against `options`, from first to last, handing each operand to
// `takeOperand` in its turn. `request` says whether --help or --version was given, the first of them when
// both were (the program then checks nothing else); the arguments after them are parsed all the same. On
// bad usage returns false with `problem` set, for the first argument at fault.
bool ParseCommandLine(const std::vector<std::string>& arguments, const std::vector<CommandOption>& options,
                      const OperandAction& takeOperand, CommandRequest& request, std::string& problem);

// The same, with the operands appended to `operands` in their order.
bool ParseCommandLine(const std::vector<std::string>& arguments, const std::vector<CommandOption>& options,
                      std::vector<std::string>& operands, CommandRequest& request, std::string& problem);

// Prints "PROGRAM: PROBLEM (try 'PROGRAM --help')" on stderr and returns the exit status of bad usage, 2.
int UsageError(const char* program, const std::string& problem);

// Whether `path` ends in `extension` ("png"), after a dot, in any letter case.
bool HasExtension(const std::string& path, const std::string& extension);

}  // namespace quelvar
