// quelvar: the desktop viewer. It reads no command line: models are opened from the File menu or by dropping a
// file on the window. Escape or closing the window ends the run.
#include <QApplication>

#include "viewer_window.h"

int main(int argc, char** argv) {
  quelvar::SetViewerSurfaceFormat();
  QApplication application(argc, argv);
  quelvar::RestoreNumericLocale();
  quelvar::ViewerWindow window;
  window.show();
  return QApplication::exec();
}
