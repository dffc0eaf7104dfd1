// The option kinds of the tools' command lines beyond the generic ones of cli/command_line.h: the playback's
// speed and rate, the toggle letters, the lighting and the up axis; and the tools' version line.
#pragma once

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "render/camera.h"
#include "render/scene_drawing.h"

namespace quelvar {

// The pace of timed playback (--speed X): a number above 0, at most 1000.
CommandOption SpeedOption(float& target);
// The rate of a file's key times (--ticks-per-second N): a whole number from 1 to 1000000.
CommandOption TicksPerSecondOption(uint32_t& target);
// The letters of the toggles to switch on before the first frame (W P S N B T, either case).
CommandOption TogglesOption(std::string& target);

// The lighting (--lighting classic|studio) and the model's up axis (--up y|z).
CommandOption LightingOption(Lighting& target);
CommandOption UpAxisOption(UpAxis& target);

// Prints "PROGRAM VERSION" on stdout.
void PrintVersion(const char* program);

}  // namespace quelvar
