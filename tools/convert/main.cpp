// quelvar-convert: loads .x files and writes them as glTF 2.0 (.glb, or .gltf with its .bin and images) or
// as .x again, in the strict text form, the binary encoding or the compressed one.
#include <sys/stat.h>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/diagnostics_output.h"
#include "common/tool_options.h"
#include "convert/conversion.h"
#include "parser/loader.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"

namespace {

using namespace quelvar;

// The default reading limit, the text default of --x-format and the exit statuses told here are
// set elsewhere, in ConvertOptions, Load, Convert and main, so a change there needs one here.
const char* const kUsage =
    "usage: quelvar-convert [--extended] [--max-inflated SIZE] [--animation-set NAME|N] [--x-format FORM]\n"
    "                       IN.x OUT\n"
    "       quelvar-convert [options] --out-dir DIR --to FORMAT "
    "IN.x...\n"
    "\n"
    "Writes what loading IN.x reads: as glTF 2.0 when OUT ends in .glb (one binary file) or .gltf (JSON "
    "with\n"
    "its .bin and images beside it), with every frame, mesh, material, texture, skin and animation set; or "
    "as\n"
    ".x again when OUT ends in .x, in the strict text form the exact reading reads (polygons as triangles,\n"
    "every key as matrix keys), or in the binary or compressed encoding.\n"
    "\n"
    "  --extended          the extended reading of IN.x (polygons, every animation key type, binary "
    "files...)\n"
    "  --max-inflated SIZE the most bytes a compressed file may inflate to (default 1G; K, M and G allowed)\n"
    "  --animation-set NAME|N  write only the animation set of that name, or else of that number from 0\n"
    "  --x-format FORM     for .x output: text (the default), binary or compressed\n"
    "  --out-dir DIR       with --to, convert every IN.x into DIR, each named after its input\n"
    "  --to FORMAT         glb, gltf or x: the format of the files written into --out-dir\n"
    "  --help              this text\n"
    "  --version           the program's version\n"
    "\n"
    "Diagnostics go to stderr as FILE:LINE:COLUMN: error: message (the load's) or FILE: warning: message "
    "(what\n"
    "the output holds otherwise than the scene). Each file gives one line on stdout, and several files a "
    "count\n"
    "at the end; a file with an error writes nothing.\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when a file had an error (it was refused, or its scene\n"
    "does not fit the strict text form), 2 for bad usage, a file that cannot be opened or has no animation\n"
    "set of the name asked for, or an output that cannot be written.\n";

// Holds either one input with output set, or any number of inputs with outDir and to set;
// ParseOptions rejects mixtures, and OutputPathFor relies on an empty outDir to tell the two
// apart.
struct ConvertOptions {
  bool extended = false;
  uint64_t maxInflated = kDefaultMaxInflatedBytes;
  std::string animationSet;
  XFormat xFormat = XFormat::Text;
  // Needed because --x-format text leaves xFormat at its default, so the value alone cannot show
  // that the option was used.
  bool xFormatGiven = false;
  std::string outDir;
  std::string to;
  std::vector<std::string> inputs;
  std::string output;
  CommandRequest request = CommandRequest::Run;
};

// The table's actions only check single values; rules between options wait until the whole line is
// parsed, so the order of the options does not matter. The actions hold references to options and
// are used only during this call.
bool ParseOptions(const std::vector<std::string>& arguments, ConvertOptions& options, std::string& problem) {
  const std::vector<CommandOption> table = {
      FlagOption("--extended", options.extended),
      SizeOption("--max-inflated", options.maxInflated),
      TextOption("--animation-set", "NAME|N", options.animationSet),
      {"--x-format", "FORM",
       [&](const std::string& value, std::string& formProblem) {
         options.xFormatGiven = true;
         if (value == "text") {
           options.xFormat = XFormat::Text;
         } else if (value == "binary") {
           options.xFormat = XFormat::Binary;
         } else if (value == "compressed") {
           options.xFormat = XFormat::Compressed;
         } else {
           formProblem = "--x-format takes text, binary or compressed, not '" + value + "'";
           return false;
         }
         return true;
       }},
      TextOption("--out-dir", "DIR", options.outDir),
      {"--to", "FORMAT",
       [&](const std::string& value, std::string& toProblem) {
         if (value != "glb" && value != "gltf" && value != "x") {
           toProblem = "--to takes glb, gltf or x, not '" + value + "'";
           return false;
         }
         options.to = value;
         return true;
       }},
  };
  std::vector<std::string> operands;
  if (!ParseCommandLine(arguments, table, operands, options.request, problem)) {
    return false;
  }
  if (options.request != CommandRequest::Run) {
    return true;
  }
  // True when exactly one of the pair is present; an empty string counts as not given.
  if (options.outDir.empty() != options.to.empty()) {
    problem = options.to.empty() ? "--out-dir needs --to FORMAT" : "--to goes with --out-dir DIR";
    return false;
  }
  if (!options.outDir.empty()) {
    if (operands.empty()) {
      problem = "no input file given";
      return false;
    }
    options.inputs = operands;
  } else {
    if (operands.size() != 2) {
      problem = operands.size() < 2 ? (operands.empty() ? "no input file given" : "no output file given")
                                    : "one input and one output, or --out-dir DIR --to FORMAT for several";
      return false;
    }
    // The format is found here only to refuse a bad name before any loading; Convert works it out
    // again from the path.
    OutputFormat format;
    if (!OutputFormatOf(operands[1], format)) {
      problem = "the output's name must end in .glb, .gltf or .x, not '" + operands[1] + "'";
      return false;
    }
    options.inputs = {operands[0]};
    options.output = operands[1];
  }
  // With --out-dir there is no output name yet, so --to decides whether the files will be .x.
  const bool xOutput = options.outDir.empty() ? HasExtension(options.output, "x") : options.to == "x";
  if (options.xFormatGiven && !xOutput) {
    problem = "--x-format goes with .x output";
    return false;
  }
  return true;
}

// One file on its way: its scene (after its device, which releases its textures) and what became of it.
struct FileWork {
  std::string input;
  std::string output;
  std::unique_ptr<RecordingDevice> device;
  std::unique_ptr<stXFile> scene;
  LoadReport report;
  // The file's share of the exit status: 0 converted, 1 an error in the file or its scene, 2 a
  // failure to open, find the set, or write. Main keeps the highest.
  int status = 0;
  std::string line;
  std::vector<std::string> messages;  // for stderr after the load's diagnostics, in order
};

// For several files, drops the input's folders and last extension: models/tank.v2.x with --out-dir
// out --to glb gives out/tank.v2.glb. A dot in first place is part of the name, so .x becomes
// out/.x.glb. Inputs from different folders can give the same path, which main checks for.
std::string OutputPathFor(const ConvertOptions& options, const std::string& input) {
  if (options.outDir.empty()) {
    return options.output;
  }
  const size_t slash = input.find_last_of('/');
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  std::string folder = options.outDir;
  if (folder.back() != '/') {
    folder += '/';
  }
  return folder + (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." + options.to;
}

// Keeps only the animation set asked for; false when the file has none of that name or number.
bool KeepAnimationSet(stXFile& file, const std::string& nameOrNumber) {
  // The search comes before any change, so on failure the list is intact and Load can still name
  // its sets with SetNames.
  stXAnimSet* chosen = FindAnimationSet(file, nameOrNumber);
  if (chosen == nullptr) {
    return false;
  }
  // The pointers are copied out first because the loop below cuts the next links it would
  // otherwise have to follow.
  std::vector<stXAnimSet*> sets;
  for (stXAnimSet* set = file.firstAnimSet; set != nullptr; set = set->next) {
    sets.push_back(set);
  }
  for (stXAnimSet* set : sets) {
    // Cutting the link before the delete keeps each set from reaching its neighbours, and leaves
    // the chosen one as a list of one.
    set->next = nullptr;
    if (set != chosen) {
      delete set;
    }
  }
  file.firstAnimSet = chosen;
  // The current set may be one of those just deleted, so the pointer is cleared rather than left
  // dangling.
  file.currentAnimSet = nullptr;
  return true;
}

// Ends the message about a missing set: sets walk and run give "it has 'walk', 'run'", and an
// empty list gives "it has none".
std::string SetNames(const stXFile& file) {
  std::string names;
  for (const stXAnimSet* set = file.firstAnimSet; set != nullptr; set = set->next) {
    names += (names.empty() ? "" : ", ") + std::string("'") + set->name + "'";
  }
  return names.empty() ? "it has none" : "it has " + names;
}

// The conversion proper, on a worker thread: it touches only this file's scene and outputs.
void Convert(FileWork& work, const ConvertOptions& options) {
  ConvertTarget target;
  // The return value can be ignored: a single output's name passed this test in ParseOptions, and
  // OutputPathFor otherwise appends one of the three formats --to allows.
  OutputFormatOf(work.output, target.format);
  target.xFormat = options.xFormat;
  target.output = work.output;
  const ConvertResult result = ConvertScene(*work.scene, work.input, target);
  // Messages are collected rather than printed, since workers finish in any order and Report
  // prints them later from the main thread.
  for (const std::string& warning : result.warnings) {
    work.messages.push_back(work.input + ": warning: " + warning);
  }
  for (const std::string& error : result.errors) {
    work.messages.push_back(work.input + ": error: " + error);
  }
  // Conversion errors end the work before WriteConvertedFiles is called, so such a file writes no
  // output. Warnings gathered above are still reported.
  if (!result.errors.empty()) {
    work.status = 1;
    work.line = work.input +
                ": not converted: the scene does not fit the strict text form (--x-format binary "
                "holds it)";
    return;
  }
  std::string problem;
  if (!WriteConvertedFiles(result, problem)) {
    work.status = 2;
    work.messages.push_back("quelvar-convert: " + problem);
    work.line = work.input + ": not converted: " + problem;
    return;
  }
  work.line = work.input + " -> " + work.output + " (" + result.summary + ")";
}

// The load, on the main thread in the order of the files (unnamed records are numbered across them).
// True when there is a scene to convert.
bool Load(FileWork& work, const ConvertOptions& options) {
  // The scene is loaded against a recording device, so no real graphics device is needed. The
  // device must live as long as the scene, whose textures come from it.
  work.device = std::make_unique<RecordingDevice>();
  work.scene = std::make_unique<stXFile>();
  work.report = LoadXFile(work.device.get(), work.scene.get(), work.input.c_str(),
                          ReadOptions{.extended = options.extended, .maxInflatedBytes = options.maxInflated});
  // Tested before HasErrors because an unopened file gives status 2, while one that was read and
  // refused gives 1.
  if (!work.report.fileOpened) {
    work.status = 2;
    work.line = work.input + ": not converted: it cannot be opened";
    return false;
  }
  if (work.report.HasErrors()) {
    work.status = 1;
    work.line = work.input + ": not converted: it has an error";
    return false;
  }
  // Runs after a clean load and before the worker starts, so Convert sees only the chosen set.
  // Without --animation-set the scene keeps them all.
  if (!options.animationSet.empty() && !KeepAnimationSet(*work.scene, options.animationSet)) {
    work.status = 2;
    work.messages.push_back("quelvar-convert: " + work.input + ": no animation set '" + options.animationSet +
                            "'; " + SetNames(*work.scene));
    work.line = work.input + ": not converted: no animation set '" + options.animationSet + "'";
    return false;
  }
  return true;
}

// Called from the main thread once the file's worker, if it had one, has finished; nothing else
// may be using the work by then.
void Report(FileWork& work) {
  PrintLoadDiagnostics(work.input, work.report);
  for (const std::string& message : work.messages) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  std::printf("%s\n", work.line.c_str());
  // Flushing per file keeps stdout in step with stderr when both go to the same place, and shows
  // progress when stdout is a pipe.
  std::fflush(stdout);
  // The scene goes first because it releases textures belonging to the device.
  work.scene.reset();
  work.device.reset();
}

}  // namespace

int main(int argc, char** argv) {
  ConvertOptions options;
  std::string problem;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!ParseOptions(arguments, options, problem)) {
    return UsageError("quelvar-convert", problem);
  }
  if (options.request == CommandRequest::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.request == CommandRequest::Version) {
    PrintVersion("quelvar-convert");
    return 0;
  }
  if (!options.outDir.empty()) {
    // The folder must already exist; it is not created. Checking once here avoids loading every
    // file only to fail at writing.
    struct stat folder;
    if (stat(options.outDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
      std::fprintf(stderr, "quelvar-convert: --out-dir '%s' is not a folder\n", options.outDir.c_str());
      return 2;
    }
  }
  // Files are loaded one after another and converted on several threads; at most `inFlight` scenes are held
  // at a time, and each file's lines are printed in the order of the files.
  const size_t inFlight = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  // Files wait here in input order, including those that failed before conversion. Those hold a
  // default future with no thread behind it.
  std::deque<std::pair<std::unique_ptr<FileWork>, std::future<void>>> running;
  int status = 0;
  int converted = 0;
  // Finishes the front entry even if later ones are done already, which is what keeps the reports
  // in input order. The queue must not be empty.
  const auto finishOldest = [&] {
    auto& [work, done] = running.front();
    // get() throws on a future without a task, so files that never reached a worker skip it. For
    // the others it waits, and makes the worker's writes to the work visible here.
    if (done.valid()) {
      done.get();
    }
    // The worst outcome wins: files ending 0, 2 and 1 give exit status 2.
    status = std::max(status, work->status);
    converted += work->status == 0 ? 1 : 0;
    Report(*work);
    running.pop_front();
  };
  std::vector<std::string> outputs;
  for (const std::string& input : options.inputs) {
    auto work = std::make_unique<FileWork>();
    work->input = input;
    work->output = OutputPathFor(options, input);
    std::future<void> done;
    // a/tank.x and b/tank.x both map to out/tank.glb, so the second is refused before loading;
    // otherwise two workers could write one file at once. Paths are compared as exact text.
    if (std::find(outputs.begin(), outputs.end(), work->output) != outputs.end()) {
      work->status = 2;
      work->line = input + ": not converted: an earlier file of the same name was written to " + work->output;
    } else if (Load(*work, options)) {
      // Recorded only after a successful load, so a file that failed to load does not reserve its
      // name against a later one.
      outputs.push_back(work->output);
      // Moving the unique_ptr into the queue leaves the FileWork at the same address, so the
      // worker's plain pointer stays valid until finishOldest pops the entry.
      FileWork* job = work.get();
      // The async policy makes the conversion start on its own thread now; a deferred one would
      // run only inside get(), one file at a time. Workers share options, which no one changes
      // after parsing.
      done = std::async(std::launch::async, [job, &options] {
        try {
          Convert(*job, options);
        } catch (const std::exception& failure) {
          // Out of memory, or a thread that could not start: this file fails, the others go on.
          job->status = 2;
          job->messages.push_back("quelvar-convert: " + job->input + ": " + failure.what());
          job->line = job->input + ": not converted: " + failure.what();
        }
      });
    }
    running.emplace_back(std::move(work), std::move(done));
    // Waiting for the oldest file here holds back the next load, which bounds the memory taken by
    // loaded scenes. With inFlight 4, adding a fifth entry finishes the first.
    while (running.size() > inFlight) {
      finishOldest();
    }
  }
  // Whatever is still queued must be finished before the count and the exit status are final.
  while (!running.empty()) {
    finishOldest();
  }
  // The count depends on the mode, not on the number of files: a single input with --out-dir
  // prints "converted 1 of 1 file".
  if (!options.outDir.empty()) {
    std::printf("converted %d of %zu file%s\n", converted, options.inputs.size(),
                options.inputs.size() == 1 ? "" : "s");
  }
  return status;
}
