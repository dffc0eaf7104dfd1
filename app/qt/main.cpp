// quelvar: the desktop viewer. It reads no command line: models are opened from the File menu or by dropping
// a file on the window. Escape or closing the window ends the run.
#include <QApplication>
#include <QSurfaceFormat>
#include <clocale>

#include "viewer_window.h"

int main(int argc, char** argv) {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
  QApplication application(argc, argv);
  // The toolkit takes LC_NUMERIC from the environment; numbers in the title keep their full stop.
  std::setlocale(LC_NUMERIC, "C");
  quelvar::ViewerWindow window;
  window.show();
  return QApplication::exec();
}
