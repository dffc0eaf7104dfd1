// quelvar: the desktop viewer. `quelvar [--extended] [FILE]` opens FILE at start as if it had been chosen in
// the open dialog; further models are opened from the File menu or by dropping a file on the window. --help
// and --version answer without a window, and without a display to open one on the viewer says so in one
// line instead of letting the toolkit abort. Escape or closing the window ends the run.
#include <xcb/xcb.h>

#include <QApplication>
#include <QOpenGLContext>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "version.h"
#include "viewer_window.h"

namespace {

const char* const kUsage =
    "usage: quelvar [--extended] [--max-inflated SIZE] [FILE]\n"
    "\n"
    "Shows the DirectX .x model FILE in a window, or an empty window to open one in.\n"
    "\n"
    "  --extended   read what real exporters write beyond the strict format, and binary and compressed\n"
    "               .x files (the exact reading reads the text encoding only)\n"
    "  --max-inflated SIZE  the most bytes a compressed file may inflate to, for this run (default the\n"
    "               File menu's Inflated Size Limit, 1G; K, M and G allowed)\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Help > Keys and Mouse in the window lists the keys and the mouse. quelvar-render draws a model without "
    "a\n"
    "display, quelvar-inspect prints what a file holds.\n";

struct CommandLine {
  quelvar::CommandRequest request = quelvar::CommandRequest::Run;
  quelvar::ViewerOptions options;
  std::string file;
};

// The viewer's options in the grammar of every program, and one model at most. False with `problem` set.
bool ParseViewerCommandLine(int argc, char** argv, CommandLine& line, std::string& problem) {
  const std::vector<quelvar::CommandOption> table = {
      quelvar::FlagOption("--extended", line.options.extendedReading),
      quelvar::SizeOption("--max-inflated", line.options.maxInflatedBytes),
  };
  auto takeFile = [&line](const std::string& operand, std::string& fileProblem) {
    if (!line.file.empty()) {
      fileProblem = "one model at a time";
      return false;
    }
    line.file = operand;
    return true;
  };
  return quelvar::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), table, takeFile,
                                   line.request, problem);
}

// Why no window can be shown, or empty when the toolkit may try. An explicit QT_QPA_PLATFORM other than xcb
// is the toolkit's to try; for X, the display must accept a connection.
std::string DisplayProblem() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool explicitPlatform = platform != nullptr && *platform != '\0';
  if (explicitPlatform && std::strncmp(platform, "xcb", 3) != 0) {
    return "";
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!explicitPlatform && wayland != nullptr && *wayland != '\0') {
      return "";  // a Wayland session: the toolkit picks its platform
    }
    return "no display to open a window on (DISPLAY is not set)";
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return failed ? "cannot open a window on the display '" + std::string(display) + "'" : "";
}

void SayNoDisplay(const std::string& problem) {
  std::fprintf(stderr, "quelvar: %s; quelvar-render draws a model without one\n", problem.c_str());
}

// While the application object connects to the window system, a fatal message of the toolkit (no platform
// could be started) ends the run with the same one line instead of an abort.
QtMessageHandler toolkitHandler = nullptr;
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    (void)message;  // the toolkit's advice to reinstall does not apply: the window system is missing
    SayNoDisplay("no usable display: the toolkit could start no window system platform");
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (toolkitHandler != nullptr) {
    toolkitHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  if (std::string problem; !ParseViewerCommandLine(argc, argv, line, problem)) {
    return quelvar::UsageError("quelvar", problem);
  }
  if (line.request == quelvar::CommandRequest::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.request == quelvar::CommandRequest::Version) {
    std::printf("quelvar %s (Qt %s)\n", quelvar::kVersion, qVersion());
    return 0;
  }
  if (const std::string noDisplay = DisplayProblem(); !noDisplay.empty()) {
    SayNoDisplay(noDisplay);
    return 1;
  }
  QCoreApplication::setOrganizationName(QStringLiteral("Quelvar"));
  QCoreApplication::setApplicationName(QStringLiteral("quelvar"));
  quelvar::SetViewerSurfaceFormat();
  toolkitHandler = qInstallMessageHandler(StartupMessageHandler);
  QApplication application(argc, argv);
  qInstallMessageHandler(toolkitHandler);
  // A window system that gives no OpenGL context (the toolkit's offscreen platform, a display without GLX)
  // cannot show the drawing surface, and the toolkit crashes on the window's first paint without one.
  if (QOpenGLContext probe; !probe.create()) {
    SayNoDisplay("no usable display: the window system gives no OpenGL context");
    return 1;
  }
  quelvar::RestoreNumericLocale();
  quelvar::ViewerWindow window(line.options);
  window.show();
  if (!line.file.empty()) {
    window.OpenModelPath(QString::fromLocal8Bit(line.file.c_str()));
  }
  return QApplication::exec();
}
