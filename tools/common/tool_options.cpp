/*
 * Builds option-table entries whose actions check the text given, then store the result through a
 * reference captured from the caller. The variables passed in must therefore outlive the entries.
 * A refused value returns false with a sentence quoting what was wrong.
 */
#include "common/tool_options.h"

#include <charconv>
#include <cstdio>

#include "app/frame_driver.h"
#include "app/playback_options.h"
#include "version.h"

namespace quelvar {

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
            // from_chars stops at the first character that is not a digit, so "48x" parses as 48
            // and is refused only because the end pointer falls short. An empty value, a minus
            // sign or a number too large for 32 bits fails through the error code.
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || rate < 1 ||
                rate > 1000000) {
              problem = "--ticks-per-second needs a whole number from 1 to 1000000, not '" + value + "'";
              return false;
            }
            target = rate;
            return true;
          }};
}

CommandOption TogglesOption(std::string& target) {
  return {"--toggles", "LETTERS", [&target](const std::string& value, std::string& problem) {
            // All letters are checked before the target changes, so "WQ" stores nothing. An empty
            // value passes, and a repeated option replaces the earlier letters: W then P leaves P.
            for (const char letter : value) {
              if (!IsToggleLetter(letter)) {
                problem = std::string("--toggles takes the letters W P S N B T, not '") + letter + "'";
                return false;
              }
            }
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
            // Only the two accepted words get this far, so anything but studio means classic.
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

void PrintVersion(const char* program) {
  std::printf("%s %s\n", program, kVersion);
}

}  // namespace quelvar
