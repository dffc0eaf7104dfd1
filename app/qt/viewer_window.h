// The viewer's main window: the File menu with its open dialog, the drop target, the drawing surface, and the
// diagnostics of the last load shown in the status bar and, on demand, in a list beside the model.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>

#include "parser/diagnostic.h"

class QActionGroup;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QToolButton;

namespace quelvar {

class ViewerWidget;

// The command of the menu item "Open .x File".
inline constexpr int kOpenFileCommand = 9001;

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
  // Replaces the scene with the model at `path` and shows what the load reported.
  void OpenModelPath(const QString& path);

  ViewerWidget* Viewer() const { return viewer_; }
  QMenu* AnimationMenu() const { return animationMenu_; }
  QListWidget* DiagnosticsList() const { return diagnosticsList_; }
  QLabel* StatusSummary() const { return statusSummary_; }

  // The dialog the menu command shows by default.
  static QString ChooseWithDialog(QWidget* parent);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowReport(const QString& path, const LoadReport& report);

  // The Animation menu: the scene's sets (the first checked), Timed Playback (remembered between runs) and
  // the speeds of timed playback. Listed again after every open.
  void BuildAnimationMenu();
  void ListAnimationSets();

  ViewerWidget* viewer_ = nullptr;
  QDockWidget* diagnosticsDock_ = nullptr;
  QListWidget* diagnosticsList_ = nullptr;
  QLabel* statusSummary_ = nullptr;
  QToolButton* showDiagnostics_ = nullptr;
  FileChooser chooser_;
  QMenu* animationMenu_ = nullptr;
  QActionGroup* setItems_ = nullptr;
  QAction* timedPlayback_ = nullptr;
  QActionGroup* speeds_ = nullptr;
};

// The OpenGL the viewer draws with (2.1, compatibility profile, 24-bit depth), set before the application object
// is made; and, once it is made, the numeric locale back to "C", which the toolkit took from the environment.
void SetViewerSurfaceFormat();
void RestoreNumericLocale();

// A dropped file is opened when its name is shorter than 255 characters and ends in ".x" or ".X".
bool IsDroppableModelName(const QString& name);

}  // namespace quelvar
