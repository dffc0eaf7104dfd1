/*
 * Parses command-line arguments against a table of options, each pairing a name with a callback
 * that stores into a variable of the caller. The factories build the callbacks; the parser walks
 * the arguments once, in order, calls the matching callback or hands operands over, and stops at
 * the first problem. The callbacks hold references, so the target variables must outlive the
 * option table. Values applied before a failure stay applied.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include "cli/byte_size.h"

namespace quelvar {

CommandOption FlagOption(const std::string& name, bool& target) {
  // The empty value name tells the parser that the option takes no value; the callback then gets
  // an empty string.
  return {name, "", [&target](const std::string&, std::string&) {
            target = true;
            return true;
          }};
}

CommandOption CountOption(const std::string& name, int& target, int minimum) {
  return {name, "N", [name, &target, minimum](const std::string& value, std::string& problem) {
            int count = 0;
            const auto result = std::from_chars(value.data(), value.data() + value.size(), count);
            // The pointer check refuses trailing text: "12x" fails although from_chars reads 12.
            // An empty value fails by its error code. The target keeps its old value on failure.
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

CommandOption NoteGiven(CommandOption option, bool& given) {
  option.apply = [apply = std::move(option.apply), &given](const std::string& value, std::string& problem) {
    // Set before the value is checked, so `given` is true even for a value that is then refused.
    given = true;
    return apply(value, problem);
  };
  return option;
}

bool ParseCommandLine(const std::vector<std::string>& arguments, const std::vector<CommandOption>& options,
                      const OperandAction& takeOperand, CommandRequest& request, std::string& problem) {
  request = CommandRequest::Run;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is shorter than two characters and so counts as an operand.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (!takeOperand(argument, problem)) {
        return false;
      }
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" carries its value; "--name value" takes the next argument, whatever it looks like.
    const size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    // Without '=' the length is npos and substr takes the whole argument. Only arguments that
    // start with "--" are split, so "-o=a" is looked up as it stands.
    const std::string name = argument.substr(0, equals);
    if (name == "--help" || name == "-h" || name == "--version") {
      if (equals != std::string::npos) {
        problem = name + " takes no value";
        return false;
      }
      // The first of these requests wins, and parsing goes on, so a later unknown option still
      // fails the whole line.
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
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Advancing i uses up the value, so the loop does not read it again as an option.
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

bool ParseCommandLine(const std::vector<std::string>& arguments, const std::vector<CommandOption>& options,
                      std::vector<std::string>& operands, CommandRequest& request, std::string& problem) {
  return ParseCommandLine(
      arguments, options,
      [&operands](const std::string& operand, std::string&) {
        operands.push_back(operand);
        return true;
      },
      request, problem);
}

int UsageError(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s (try '%s --help')\n", program, problem.c_str(), program);
  return 2;
}

bool HasExtension(const std::string& path, const std::string& extension) {
  // The 1 is for the dot, so `extension` is given without one: for "a.x" and "x" the dot is looked
  // for at index 3 - 1 - 1 = 1. The size check comes first because the unsigned subtraction would
  // wrap on a shorter path.
  if (path.size() < extension.size() + 1 || path[path.size() - extension.size() - 1] != '.') {
    return false;
  }
  return std::equal(extension.begin(), extension.end(),
                    path.end() - static_cast<std::ptrdiff_t>(extension.size()), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace quelvar
