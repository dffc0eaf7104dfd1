// The viewer's main window: the menus (File with the open dialog, the recent files, reload and quit; View
// with the six toggles, the camera commands, the information panel and the timeline; Animation with the
// sets and the playback; Help), the drop target, the drawing surface with the timeline under it, and the
// last load told in the status bar (its most important diagnostic, the toggles that are on) and, on demand,
// in the list of every diagnostic and in the information panel.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "app/load_outcome.h"
#include "elided_label.h"
#include "parser/diagnostic.h"
#include "render/framing.h"

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace quelvar {

class TimelineWidget;
class ViewerWidget;

// The command of the menu item "Open .x File".
inline constexpr int kOpenFileCommand = 9001;

// How many files Open Recent remembers.
inline constexpr int kMaxRecentFiles = 10;

// What the command line chose for the window.
struct ViewerOptions {
  bool extendedReading = false;   // --extended: read what real exporters write beyond the strict format
  uint64_t maxInflatedBytes = 0;  // --max-inflated SIZE for this run; 0 for the File menu's setting
};
// The setting that remembers the File menu's "Extended Reading" between runs.
inline constexpr const char* kExtendedReadingSetting = "reading/extended";
// The setting of File > Inflated Size Limit: the most bytes a compressed file may inflate to.
inline constexpr const char* kMaxInflatedSetting = "reading/maxInflatedBytes";

class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit ViewerWindow(ViewerOptions options = {});

  // Asks for the file to open; an empty answer is a cancel. The default shows the open dialog; tests replace
  // it.
  using FileChooser = std::function<QString(QWidget* parent)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  // The menu command: the chooser, then the model it names.
  void OpenFromMenu();
  // Opens the last model again (F5); nothing without one.
  void Reload();
  // Frames the camera on the model (F) on the next frame, after its pose, keeping the present direction;
  // Home goes back to the model's opening view; Start Camera gives the start camera of the format's viewer;
  // the view keys frame the model from its front, back, left, right, top or bottom.
  void FrameModel();
  void GoToOpeningView();
  void ResetCameraToStart();
  void FrameFrom(FramingView view);
  // Replaces the scene with the model at `path` and shows what the load reported. The reading is the File
  // menu's choice unless `extended` asks for the extended one. A file that could be opened goes to the top of
  // the recent files; one that could not leaves them.
  void OpenModelPath(const QString& path, bool extended = false);

  const ViewerOptions& Options() const { return options_; }
  ViewerWidget* Viewer() const { return viewer_; }
  QMenu* AnimationMenu() const { return animationMenu_; }
  QListWidget* DiagnosticsList() const { return diagnosticsList_; }
  ElidedLabel* StatusSummary() const { return statusSummary_; }
  QLabel* ToggleLetters() const { return toggleLetters_; }
  QLabel* Information() const { return information_; }
  QDockWidget* InformationPanel() const { return informationDock_; }
  QMenu* RecentMenu() const { return recentMenu_; }
  // The View menu's entry of the toggle with key `letter`, or null.
  QAction* ToggleAction(char letter) const;
  QAction* FrameOnOpenAction() const { return frameOnOpen_; }
  // The timeline under the view (View > Timeline, remembered; shown while the model has an animation).
  TimelineWidget* Timeline() const { return timeline_; }
  QAction* TimelineAction() const { return showTimeline_; }
  // Asks for a rate of ticks per second for Animation > Ticks per Second > Other; 0 is a cancel. The default
  // shows a number dialog; tests replace it.
  using RateChooser = std::function<int(QWidget* parent, int current)>;
  void SetRateChooser(RateChooser chooser) { rateChooser_ = std::move(chooser); }
  // View > Studio Lighting (checked: Studio, the default; remembered), and View > Up Axis's +Z entry.
  QAction* StudioLightingAction() const { return studioLighting_; }
  QAction* UpAxisZAction() const { return upAxisZ_; }
  // The remembered recent files, the latest first.
  QStringList RecentFiles() const;
  // The checkable File menu entry "Extended Reading", and the status bar's offer to open a file that the
  // exact reading refused again with the extended reading (shown only then).
  QAction* ExtendedReadingAction() const { return extendedReading_; }
  // The limit a compressed file's inflated stream is read within: --max-inflated, else the setting, else
  // 1 GiB. File > Inflated Size Limit asks for a new one and remembers it.
  uint64_t MaxInflatedBytes() const;
  void AskForMaxInflated();
  QPushButton* ReopenExtendedButton() const { return reopenExtended_; }

  // The dialog the menu command shows by default.
  static QString ChooseWithDialog(QWidget* parent);
  // The texts of Help > Keys and Mouse and Help > About.
  static QString KeysAndMouseText();
  static QString AboutText();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void ShowReport(const QString& path, const LoadReport& report);
  void ShowInformation();
  void RefreshEachFrame();
  void RememberRecent(const QString& path, bool opened);
  void RebuildRecentMenu();

  ViewerOptions options_;
  // The Animation menu: the scene's sets (the first checked), Timed Playback (remembered between runs, on
  // by default), the speeds of timed playback, play and pause and the steps from key to key, what the set
  // does at its end, and the rate of its key times. Listed again after every open.
  void BuildAnimationMenu();
  void ListAnimationSets();
  void ChooseTicksPerSecond(uint32_t rate);
  void RefreshRateItems();

  ViewerWidget* viewer_ = nullptr;
  QDockWidget* diagnosticsDock_ = nullptr;
  QListWidget* diagnosticsList_ = nullptr;
  QDockWidget* informationDock_ = nullptr;
  QLabel* information_ = nullptr;
  ElidedLabel* statusSummary_ = nullptr;  // the last load's line, shortened in its middle to fit
  QLabel* toggleLetters_ = nullptr;
  QToolButton* showDiagnostics_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QAction* reload_ = nullptr;
  QAction* frameOnOpen_ = nullptr;
  QAction* studioLighting_ = nullptr;
  QAction* upAxisZ_ = nullptr;
  QList<QAction*> toggleActions_;  // in the order of the keys' polling: W P S N B T
  QAction* extendedReading_ = nullptr;
  QPushButton* reopenExtended_ = nullptr;
  QString lastPath_;
  FileChooser chooser_;

  // The last model opened, for Reload and the information panel.
  QString currentPath_;
  SceneCounts counts_;
  qint64 loadMilliseconds_ = 0;
  int32_t shownKey_ = -1;
  QMenu* animationMenu_ = nullptr;
  QActionGroup* setItems_ = nullptr;
  QAction* timedPlayback_ = nullptr;
  QActionGroup* speeds_ = nullptr;
  QAction* playPause_ = nullptr;
  QAction* previousKey_ = nullptr;
  QAction* nextKey_ = nullptr;
  QActionGroup* ends_ = nullptr;
  QMenu* ratesMenu_ = nullptr;
  QActionGroup* rates_ = nullptr;
  QAction* fileRate_ = nullptr;
  QAction* otherRate_ = nullptr;
  RateChooser rateChooser_;
  TimelineWidget* timeline_ = nullptr;
  QAction* showTimeline_ = nullptr;
};

// The OpenGL the viewer draws with (2.1, compatibility profile, 24-bit depth), set before the application
// object is made; and, once it is made, the numeric locale back to "C", which the toolkit took from the
// environment.
void SetViewerSurfaceFormat();
void RestoreNumericLocale();

// A dropped file is opened when its name is shorter than 255 characters and ends in ".x" or ".X".
bool IsDroppableModelName(const QString& name);

}  // namespace quelvar
