// The frame driver: one frame of the viewer. It measures the time since the previous frame, writes the frame
// rate and the time step into the window title, updates the camera and the light, polls the six toggle keys
// and draws: clear, the camera target marker, the pose update (unless paused), the scene, present.
#pragma once

#include <cstddef>
#include <string>

#include "app/app_state.h"
#include "app/shell.h"
#include "parser/diagnostic.h"

namespace quelvar {

// The title's format, with two blanks after the comma.
inline constexpr const char* kTitleFormat = "Quelvar Demo - Parser/Drawer-FPS:%.1f,  TimeStep:%.2f";

// One frame. Without a device nothing happens, the title included.
void RenderFrame(AppState& app, Shell& shell);

// Flips the toggle of every key held now: W, P, S, N, B, T in that order. Called once a frame, so a key held
// for several frames flips its toggle on each of them.
void PollToggleKeys(AppState& app, Shell& shell);

// True when `letter` names a toggle by its key: W P S N B T, in either case.
bool IsToggleLetter(char letter);

// Switches on the toggles named by their key letters (W P S N B T, in either case); other letters are
// ignored.
void SwitchTogglesOn(AppState& app, const std::string& letters);

// Writes the title for a rate and a time step into `title` (`size` bytes, at least 1), NUL-terminated and cut
// to fit. The numbers are written with a full stop whatever the locale, and a rate that is not finite (before
// the first second has passed, the rate of a zero step) is written as "-". Allocates nothing.
void FormatTitle(float framesPerSecond, float timeStep, char* title, size_t size);

// Builds the lookup tables of app.scene (frames and animations by name, materials by number) into
// app.sceneTables. OpenModel calls it after each load, and RenderFrame when app.scene is not the scene the
// tables were built from; whoever changes the frames, materials or animation sets of app.scene in place calls
// it afterwards.
void RebuildSceneTables(AppState& app);

// Replaces the scene with a new one and loads the file at `path` into it; the new scene stays whatever the
// load gives. Returns the load's report for the shell to show.
LoadReport OpenModel(AppState& app, const char* path);

}  // namespace quelvar
