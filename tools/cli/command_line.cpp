/*
 * Turns command line arguments into settings. Each option builder pairs a name and a value name
 * with an apply function that checks the text and stores the result in a variable of the caller,
 * and ParseCommandLine looks up each argument in a list of such options and calls the match. The
 * options hold references, so those variables must outlive them. Values are stored as they are
 * met: a repeated option overwrites the earlier value, and a failure leaves the options before it
 * applied. Failures return false with a sentence in `problem`, in the form UsageError prints.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include "app/byte_size.h"
#include "app/frame_driver.h"
#include "app/playback_options.h"
#include "version.h"

namespace quelvar {

// The empty value name marks a flag: ParseCommandLine then takes no following argument and refuses
// "--name=value".
CommandOption FlagOption(const std::string& name, bool& target) {
  return {name, "", [&target](const std::string&, std::string&) {
            target = true;
            return true;
          }};
}

// The name and minimum are captured by copy because the function runs long after this call
// returns; only the target is a reference.
CommandOption CountOption(const std::string& name, int& target, int minimum) {
  return {name, "N", [name, &target, minimum](const std::string& value, std::string& problem) {
            int count = 0;
            const auto result = std::from_chars(value.data(), value.data() + value.size(), count);
            // from_chars stops at the first character it cannot use, so the end pointer must be
            // checked too: "12x" parses as 12 but leaves the x. Empty text and numbers too large
            // for an int set an error code.
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || count < minimum) {
              problem =
                  name + " needs a count of " + std::to_string(minimum) + " or more, not '" + value + "'";
              return false;
            }
            target = count;
            return true;
          }};
}

CommandOption TextOption(const std::string& name, const std::string& valueName, std::string& target) {
  return {name, valueName, [&target](const std::string& value, std::string&) {
            target = value;
            return true;
          }};
}

CommandOption SpeedOption(float& target) {
  return {"--speed", "X", [&target](const std::string& value, std::string& problem) {
            if (!ParseSpeed(value, target)) {
              problem = "--speed needs a number above 0 and at most 1000, not '" + value + "'";
              return false;
            }
            return true;
          }};
}

CommandOption TicksPerSecondOption(uint32_t& target) {
  return {"--ticks-per-second", "N", [&target](const std::string& value, std::string& problem) {
            uint32_t rate = 0;
            const auto result = std::from_chars(value.data(), value.data() + value.size(), rate);
            // Parsing into an unsigned type makes from_chars refuse a minus sign, so "-5" fails
            // here rather than wrapping to a huge rate.
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || rate < 1 ||
                rate > 1000000) {
              problem = "--ticks-per-second needs a whole number from 1 to 1000000, not '" + value + "'";
              return false;
            }
            target = rate;
            return true;
          }};
}

CommandOption SizeOption(const std::string& name, uint64_t& target) {
  return {name, "SIZE", [name, &target](const std::string& value, std::string& problem) {
            if (!ParseByteSize(value, target)) {
              problem = name + " needs a size in bytes of 1 or more, or with K, M or G (such as 2G), not '" +
                        value + "'";
              return false;
            }
            return true;
          }};
}

CommandOption TogglesOption(std::string& target) {
  return {"--toggles", "LETTERS", [&target](const std::string& value, std::string& problem) {
            for (const char letter : value) {
              if (!IsToggleLetter(letter)) {
                problem = std::string("--toggles takes the letters W P S N B T, not '") + letter + "'";
                return false;
              }
            }
            // Stored only once every letter has passed, so a bad letter leaves the target as it
            // was. An empty value passes the loop and clears the target.
            target = value;
            return true;
          }};
}

CommandOption LightingOption(Lighting& target) {
  return {"--lighting", "classic|studio", [&target](const std::string& value, std::string& problem) {
            if (value != "classic" && value != "studio") {
              problem = "--lighting needs classic or studio, not '" + value + "'";
              return false;
            }
            target = value == "studio" ? Lighting::Studio : Lighting::Classic;
            return true;
          }};
}

CommandOption UpAxisOption(UpAxis& target) {
  return {"--up", "y|z", [&target](const std::string& value, std::string& problem) {
            if (value != "y" && value != "z") {
              problem = "--up needs y or z, not '" + value + "'";
              return false;
            }
            target = value == "z" ? UpAxis::Z : UpAxis::Y;
            return true;
          }};
}

// Wraps an option so the caller can tell a value that was given from a default that happens to
// equal it. The flag is set before the value is checked, so it is true even when the value is
// refused.
CommandOption NoteGiven(CommandOption option, bool& given) {
  option.apply = [apply = std::move(option.apply), &given](const std::string& value, std::string& problem) {
    given = true;
    return apply(value, problem);
  };
  return option;
}

// Operands are appended to what the vector already holds, while the request is reset. Parsing goes
// on after --help or --version, so a bad option later in the line still fails.
bool ParseCommandLine(const std::vector<std::string>& arguments, const std::vector<CommandOption>& options,
                      std::vector<std::string>& operands, CommandRequest& request, std::string& problem) {
  request = CommandRequest::Run;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument count as operands. "-5" does not: it is looked up as an
    // option unless "--" came before.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" carries its value; "--name value" takes the next argument, whatever it looks like.
    const size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    // For "--size=64x64" the equals sign is at 6 and the name is "--size". Without one, npos makes
    // substr take the whole argument.
    const std::string name = argument.substr(0, equals);
    if (name == "--help" || name == "-h" || name == "--version") {
      if (equals != std::string::npos) {
        problem = name + " takes no value";
        return false;
      }
      // The first of --help and --version decides; later ones change nothing.
      if (request == CommandRequest::Run) {
        request = name == "--version" ? CommandRequest::Version : CommandRequest::Help;
      }
      continue;
    }
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const CommandOption& candidate) { return candidate.name == name; });
    if (option == options.end()) {
      problem = "unknown option '" + name + "'";
      return false;
    }
    std::string value;
    if (option->valueName.empty()) {
      if (equals != std::string::npos) {
        problem = name + " takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      // Only the first equals sign splits, so "--out=a=b" gives "a=b", and "--out=" hands an empty
      // value to apply.
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Advancing the index keeps the loop from reading the value again as an argument; even "--"
      // is consumed here without ending the options.
      value = arguments[++i];
    } else {
      problem = name + " needs a value " + option->valueName;
      return false;
    }
    if (!option->apply(value, problem)) {
      return false;
    }
  }
  return true;
}

// Returns 2 so that a caller can report the problem and pass on the exit status in one statement.
int UsageError(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s (try '%s --help')\n", program, problem.c_str(), program);
  return 2;
}

void PrintVersion(const char* program) {
  std::printf("%s %s\n", program, kVersion);
}

// The extension is given without its dot: "a.x" matches "x". The length test comes first because
// the index is unsigned and would wrap for a path shorter than the extension and its dot.
bool HasExtension(const std::string& path, const std::string& extension) {
  if (path.size() < extension.size() + 1 || path[path.size() - extension.size() - 1] != '.') {
    return false;
  }
  return std::equal(extension.begin(), extension.end(),
                    path.end() - static_cast<std::ptrdiff_t>(extension.size()), [](char a, char b) {
                      // The casts matter because tolower is undefined for negative values, which a
                      // plain char can hold for bytes outside ASCII.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace quelvar
