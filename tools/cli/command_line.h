// The command-line grammar the tools share: `--name value` and `--name=value`, flags without a value, `--`
// ending the options, `-` standing for a file, and `--help` (`-h`) and `--version` known to every tool. Each
// tool lists its own options as a table of CommandOption, one entry per option; the helpers below make the
// usual kinds (a flag, a count, a text, the toggle letters) in one line each.
//
// Failures are usage errors: ParseCommandLine returns false with one sentence naming the problem, which the
// tool prints with UsageError (one line on stderr, exit status 2).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/camera.h"
#include "render/scene_drawing.h"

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
// The pace of timed playback (--speed X): a number above 0, at most 1000.
CommandOption SpeedOption(float& target);
// The rate of a file's key times (--ticks-per-second N): a whole number from 1 to 1000000.
CommandOption TicksPerSecondOption(uint32_t& target);
// A size in bytes (see byte_size.h): "1073741824", "512M", "2G".
CommandOption SizeOption(const std::string& name, uint64_t& target);
// The letters of the toggles to switch on before the first frame (W P S N B T, either case).
CommandOption TogglesOption(std::string& target);

// The lighting (--lighting classic|studio) and the model's up axis (--up y|z).
CommandOption LightingOption(Lighting& target);
CommandOption UpAxisOption(UpAxis& target);

// `option`, which also sets `given` when it appears on the command line.
CommandOption NoteGiven(CommandOption option, bool& given);

enum class CommandRequest { Run, Help, Version };

// Parses the arguments after the program name against `options`. The arguments that are not options go to
// `operands` in their order. `request` says whether --help or --version was given (the tool then checks
// nothing else). On bad usage returns false with `problem` set.
bool ParseCommandLine(const std::vector<std::string>& arguments, const std::vector<CommandOption>& options,
                      std::vector<std::string>& operands, CommandRequest& request, std::string& problem);

// Prints "PROGRAM: PROBLEM (try 'PROGRAM --help')" on stderr and returns the exit status of bad usage, 2.
int UsageError(const char* program, const std::string& problem);

// Prints "PROGRAM VERSION" on stdout.
void PrintVersion(const char* program);

// Whether `path` ends in `extension` ("png"), after a dot, in any letter case.
bool HasExtension(const std::string& path, const std::string& extension);

}  // namespace quelvar
