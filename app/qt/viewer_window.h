// The viewer's main window: the File menu with its open dialog, the drop target, the drawing surface, and the
// diagnostics of the last load shown in the status bar and, on demand, in a list beside the model.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>

#include "parser/diagnostic.h"

class QDockWidget;
class QLabel;
class QAction;
class QListWidget;
class QPushButton;
class QToolButton;

namespace quelvar {

class ViewerWidget;

// The command of the menu item "Open .x File".
inline constexpr int kOpenFileCommand = 9001;

// The setting that remembers the File menu's "Extended Reading" between runs.
inline constexpr const char* kExtendedReadingSetting = "reading/extended";

class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  ViewerWindow();

  // Asks for the file to open; an empty answer is a cancel. The default shows the open dialog; tests replace
  // it.
  using FileChooser = std::function<QString(QWidget* parent)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  // The menu command: the chooser, then the model it names.
  void OpenFromMenu();
  // Replaces the scene with the model at `path` and shows what the load reported. The reading is the File
  // menu's choice unless `extended` asks for the extended one.
  void OpenModelPath(const QString& path, bool extended = false);

  ViewerWidget* Viewer() const { return viewer_; }
  QListWidget* DiagnosticsList() const { return diagnosticsList_; }
  QLabel* StatusSummary() const { return statusSummary_; }
  // The checkable File menu entry "Extended Reading", and the status bar's offer to open a file that the
  // exact reading refused again with the extended reading (shown only then).
  QAction* ExtendedReadingAction() const { return extendedReading_; }
  QPushButton* ReopenExtendedButton() const { return reopenExtended_; }

  // The dialog the menu command shows by default.
  static QString ChooseWithDialog(QWidget* parent);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowReport(const QString& path, const LoadReport& report);

  ViewerWidget* viewer_ = nullptr;
  QDockWidget* diagnosticsDock_ = nullptr;
  QListWidget* diagnosticsList_ = nullptr;
  QLabel* statusSummary_ = nullptr;
  QToolButton* showDiagnostics_ = nullptr;
  QAction* extendedReading_ = nullptr;
  QPushButton* reopenExtended_ = nullptr;
  QString lastPath_;
  FileChooser chooser_;
};

// The OpenGL the viewer draws with (2.1, compatibility profile, 24-bit depth), set before the application
// object is made; and, once it is made, the numeric locale back to "C", which the toolkit took from the
// environment.
void SetViewerSurfaceFormat();
void RestoreNumericLocale();

// A dropped file is opened when its name is shorter than 255 characters and ends in ".x" or ".X".
bool IsDroppableModelName(const QString& name);

}  // namespace quelvar
