// The frame driver, which draws each frame of the viewer, of quelvar-render and of the inspect tool's trace,
// and what the shells do to the state around it: the toggles, opening a model, choosing an animation set.
#pragma once

#include <cstddef>
#include <string>

#include "app/app_state.h"
#include "app/shell.h"
#include "parser/diagnostic.h"
#include "parser/read_options.h"
#include "scene/default_names.h"

namespace quelvar {

// One frame: measures the time since the previous frame, writes the frame rate and the time step into the
// window title, updates the camera and the light, polls the six toggle keys, and draws: clear, the camera
// target's marker, the pose update (unless paused), the scene, present. When the state asks for it
// (framePending), the camera is framed on the scene between its pose and its drawing. In Studio lighting the
// lights follow the camera and are set after the framing, the near and far planes follow the model, and the
// overlays (normals, the skeleton of B, the target's marker) come after the scene, drawn over it. A scene
// without faces shows its skeleton under B in either lighting. Without a device nothing happens, the title
// included.
void RenderFrame(AppState& app, Shell& shell);

// Flips the toggle of every key held now: W, P, S, N, B, T in that order. Called once a frame, so a key held
// for several frames flips its toggle on each of them.
void PollToggleKeys(AppState& app, Shell& shell);

// True when `letter` names a toggle by its key: W P S N B T, in either case.
bool IsToggleLetter(char letter);

// The toggle a key letter names (W P S N B T, in either case), or null for another letter.
bool* ToggleField(AppState& app, char letter);

// Switches on the toggles named by their key letters (W P S N B T, in either case); other letters are
// ignored.
void SwitchTogglesOn(AppState& app, const std::string& letters);

// Writes the title for a rate and a time step into `title` (`size` bytes, at least 1), NUL-terminated and cut
// to fit. The numbers are written with a full stop whatever the locale, and a rate that is not finite (before
// the first second has passed, the rate of a zero step) is written as "-". Allocates nothing.
void FormatTitle(float framesPerSecond, float timeStep, char* title, size_t size);

// Whether `scene` is one the opening shows as a skeleton: frames below the root frame and no face to draw
// (the viewer and `--fit` switch the B overlay on for it).
bool ShowsSkeletonOnOpen(const stXFile& scene);

// Builds the lookup tables of app.scene (frames and animations by name, materials by number) into
// app.sceneTables. OpenModel calls it after each load, and RenderFrame when app.scene is not the scene the
// tables were built from; whoever changes the frames, materials or animation sets of app.scene in place calls
// it afterwards.
void RebuildSceneTables(AppState& app);

// Replaces the scene with a new one and loads the file at `path` into it; the new scene stays whatever the
// load gives. Its default names take the next numbers of `names` (a program's counters for its run), or
// start from the first without them. Returns the load's report for the shell to show, with its Studio notes
// among the diagnostics when app.lighting is Studio.
LoadReport OpenModel(AppState& app, const char* path, ReadOptions options = {},
                     DefaultNames* names = nullptr);

// Whether the extended reading loads the file at `path` without an error: parsed into a scene of its own with
// a recording device and not prepared (no texture is decoded), so nothing of the application's state
// changes. For the offer to open a refused file again with the extended reading.
bool ExtendedReadingAccepts(const char* path);

// Makes `set`, a set of the scene, the one played, from its first key (the timed playback's time back to
// 0 too). Choosing the set already playing changes nothing.
void ChooseAnimationSet(AppState& app, stXAnimSet* set);

}  // namespace quelvar
