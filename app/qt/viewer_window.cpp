/*
 * Builds the main window around the drawing widget and keeps menus, status bar, docks and timeline
 * in step with the application state that the widget owns. A path from the file dialog, a drop,
 * the recent list or a reload goes to OpenModelPath, which loads it through the viewer and then
 * renews what the window says of the model. The view and playback commands write flags and
 * requests into the shared state for the frame driver to act on, and each drawn frame calls
 * RefreshEachFrame, which copies the state back into the controls. Preferences go to QSettings the
 * moment they change. Remembered options are restored before their handlers are connected, so that
 * restoring one has no side effects.
 */
#include "viewer_window.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <clocale>
#include <cstdio>

#include "cli/byte_size.h"
#include "app/frame_driver.h"
#include "app/load_settings.h"
#include "app/playback.h"
#include "render/framing.h"
#include "scene/stx_animation.h"
#include "timeline_widget.h"
#include "version.h"
#include "viewer_widget.h"

namespace quelvar {
namespace {

// Counted in the UTF-16 units of the string tested, which for a drop is the whole local path with
// its folders: 254 passes, 255 is refused. The message in dropEvent repeats the number as text, so
// the two change together.
constexpr int kMaxDroppedNameLength = 254;

// These strings are the names under which users' choices are already stored: a renamed key reads
// as never set, and the default comes back.
const QString kRecentFilesKey = QStringLiteral("recentFiles");
const QString kFrameOnOpenKey = QStringLiteral("frameEachModelOnOpen");
const QString kTimelineKey = QStringLiteral("view/timeline");
const QString kStudioLightingKey = QStringLiteral("view/studioLighting");
const QString kUpAxisKey = QStringLiteral("view/upAxis");

// The view keys: the model framed from one side, on keys that no toggle uses.
struct SideView {
  const char* name;
  Qt::Key key;
  FramingView view;
};
// BuildMenus adds one entry for each row, in this order, with the key as its shortcut. Two entries
// on the same key would be ambiguous to Qt, and neither would fire.
constexpr SideView kSideViews[] = {
    {"Front View", Qt::Key_1, FramingView::Front}, {"Back View", Qt::Key_2, FramingView::Back},
    {"Left View", Qt::Key_3, FramingView::Left},   {"Right View", Qt::Key_4, FramingView::Right},
    {"Top View", Qt::Key_5, FramingView::Top},     {"Bottom View", Qt::Key_6, FramingView::Bottom},
};

// The View menu's names of the six toggles, in the order of their keys' polling.
struct ToggleName {
  // The letter is shown in the menu, stored as the action's data and handed to ToggleField to find
  // the flag. RefreshEachFrame uses that result without a null test, so a letter added here must
  // be one that ToggleField knows.
  char letter;
  const char* name;
};
// The status bar lists the letters in this order as well: with Bones and Wireframe on it reads
// "WB", whichever was pressed first.
constexpr ToggleName kToggleNames[] = {
    {'W', "Wireframe"}, {'P', "Pause"}, {'S', "Skip Animation Keys"},
    {'N', "Normals"},   {'B', "Bones"}, {'T', "Translucent"},
};

// "LINE:COLUMN: error: message", "byte N: error: message" in a binary file, or "error: message" for a
// diagnostic about the whole file.
QString DiagnosticText(const Diagnostic& d) {
  return QString::fromStdString(FormatDiagnostic("", d));
}

// The same with the file's path in front, as editors and compilers write it.
QString DiagnosticLine(const QString& path, const Diagnostic& d) {
  return QString::fromStdString(FormatDiagnostic(path.toStdString(), d));
}

}  // namespace

// Qt applies the default format to surfaces and contexts created after it is set, so this has to
// run before the viewer widget exists. The compatibility profile keeps the fixed-function calls of
// OpenGL 2.1 available.
void SetViewerSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
}

// On Unix the Qt application object takes the C locale from the user's environment. Under a locale
// with a decimal comma the C library would read "0.5" as 0 and stop at the point, so this is to be
// called after that object is made. Other categories, such as character encoding, keep the user's
// locale.
void RestoreNumericLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

// Judges the text alone and never looks at the file. Lengths from 2 to 254 pass, so a bare ".x" is
// accepted, "model.X" too, while "model.x.txt" fails because just the ending counts.
bool IsDroppableModelName(const QString& name) {
  if (name.size() > kMaxDroppedNameLength || name.size() < 2) {
    return false;
  }
  return name.endsWith(QStringLiteral(".x")) || name.endsWith(QStringLiteral(".X"));
}

// The order of construction matters. The viewer comes first because the timeline and the menus
// work on its state; the docks and status widgets come next, because the menus use the information
// dock's own action and their handlers write to the rest. The widgets get a Qt parent, which
// deletes them with the window.
ViewerWindow::ViewerWindow(ViewerOptions options)
    : options_(options), chooser_(&ViewerWindow::ChooseWithDialog) {
  setWindowTitle(QStringLiteral("Quelvar - Parser/Drawer"));
  setGeometry(50, 50, 1000, 700);
  setAcceptDrops(true);

  // The view, and under it the timeline of its animation.
  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  viewer_ = new ViewerWidget(centre);
  timeline_ = new TimelineWidget(viewer_->State(), centre);
  // Hidden until RefreshEachFrame finds both that View > Timeline is on and that the model has an
  // animation.
  timeline_->hide();
  column->addWidget(viewer_, 1);
  column->addWidget(timeline_);
  setCentralWidget(centre);
  // Zero means cancelled. It cannot be mistaken for an answer, since the dialog accepts nothing
  // below 1.
  rateChooser_ = [](QWidget* parent, int current) {
    bool ok = false;
    const int rate = QInputDialog::getInt(parent, QStringLiteral("Ticks per Second"),
                                          QStringLiteral("Ticks of the file's key times in a second:"),
                                          current, 1, 1000000, 1, &ok);
    return ok ? rate : 0;
  };
  connect(viewer_, &ViewerWidget::escapePressed, this, &QWidget::close);
  connect(viewer_, &ViewerWidget::frameDrawn, this, &ViewerWindow::RefreshEachFrame);

  // The diagnostics of a load: a line in the status bar, and the whole list beside the model when asked for,
  // so that the model is never covered for good.
  diagnosticsList_ = new QListWidget(this);
  diagnosticsDock_ = new QDockWidget(QStringLiteral("Diagnostics"), this);
  diagnosticsDock_->setObjectName(QStringLiteral("diagnostics"));
  diagnosticsDock_->setWidget(diagnosticsList_);
  addDockWidget(Qt::BottomDockWidgetArea, diagnosticsDock_);
  diagnosticsDock_->hide();

  information_ = new QLabel(this);
  information_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  information_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  information_->setMargin(6);
  information_->setWordWrap(true);  // the rate's reason is a long line
  information_->setMinimumWidth(260);
  informationDock_ = new QDockWidget(QStringLiteral("Information"), this);
  informationDock_->setObjectName(QStringLiteral("information"));
  informationDock_->setWidget(information_);
  addDockWidget(Qt::RightDockWidgetArea, informationDock_);
  informationDock_->hide();
  // With no path remembered yet this takes the early way out and writes "No model open", so it
  // needs none of the actions that BuildMenus makes later.
  ShowInformation();

  statusSummary_ =
      new ElidedLabel(QStringLiteral("Open a .x file with File > Open .x File, or drop one here"), this);
  toggleLetters_ = new QLabel(this);
  toggleLetters_->setToolTip(QStringLiteral("The toggles that are on"));
  // Room for all six letters at once, plus 8 pixels, is reserved from the start; otherwise the
  // summary beside it would change its width each time a toggle flips.
  toggleLetters_->setMinimumWidth(toggleLetters_->fontMetrics().horizontalAdvance(QStringLiteral("WPSNBT")) +
                                  8);
  showDiagnostics_ = new QToolButton(this);
  showDiagnostics_->setText(QStringLiteral("Diagnostics"));
  showDiagnostics_->setCheckable(true);
  showDiagnostics_->setEnabled(false);
  // The button and the dock drive each other, so closing the dock by its own cross also releases
  // the button. The pair does not loop, because setChecked emits toggled just when the state
  // really changes.
  connect(showDiagnostics_, &QToolButton::toggled, diagnosticsDock_, &QDockWidget::setVisible);
  connect(diagnosticsDock_, &QDockWidget::visibilityChanged, showDiagnostics_, &QToolButton::setChecked);
  reopenExtended_ = new QPushButton(QStringLiteral("Open with Extended Reading"), this);
  reopenExtended_->hide();
  // Forces the extended reading for this one load and leaves the menu's check mark and the stored
  // setting as they were. The path equals the current one, so a tick rate chosen for the file
  // survives.
  connect(reopenExtended_, &QPushButton::clicked, this, [this] { OpenModelPath(currentPath_, true); });
  statusBar()->addWidget(statusSummary_, 1);
  statusBar()->addPermanentWidget(reopenExtended_);
  statusBar()->addPermanentWidget(toggleLetters_);
  statusBar()->addPermanentWidget(showDiagnostics_);

  // Needs the central widget and the information dock in place: the playback shortcuts are
  // attached to the first, and the panel's menu entry is taken from the second. It also writes the
  // remembered lighting, up axis and timed playback into the viewer's state.
  BuildMenus();
  viewer_->setFocus();
}

void ViewerWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* open = file->addAction(QStringLiteral("Open .x File"));
  open->setData(kOpenFileCommand);
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, &ViewerWindow::OpenFromMenu);
  recentMenu_ = file->addMenu(QStringLiteral("Open &Recent"));
  RebuildRecentMenu();
  reload_ = file->addAction(QStringLiteral("&Reload"));
  reload_->setShortcut(QKeySequence(Qt::Key_F5));
  reload_->setEnabled(false);
  connect(reload_, &QAction::triggered, this, &ViewerWindow::Reload);
  file->addSeparator();
  // The reading: remembered between runs; --extended on the command line checks it for this run only.
  extendedReading_ = file->addAction(QStringLiteral("Extended Reading"));
  extendedReading_->setCheckable(true);
  // Checked before the handler below is connected. The other way round, a run started with
  // --extended would emit toggled and store the choice for later runs too.
  extendedReading_->setChecked(
      options_.extendedReading ||
      QSettings().value(QString::fromLatin1(kExtendedReadingSetting), false).toBool());
  connect(extendedReading_, &QAction::toggled, this,
          [](bool on) { QSettings().setValue(QString::fromLatin1(kExtendedReadingSetting), on); });
  QAction* inflatedLimit = file->addAction(QStringLiteral("Inflated Size Limit..."));
  connect(inflatedLimit, &QAction::triggered, this, &ViewerWindow::AskForMaxInflated);
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("&Quit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &QWidget::close);

  // The toggles' entries carry their key as text only: a shortcut would take the key from the drawing
  // surface, which hands each press to the frame driver itself. A click flips the toggle once.
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  for (const ToggleName& t : kToggleNames) {
    QAction* action =
        view->addAction(QStringLiteral("%1\t%2").arg(QLatin1String(t.name)).arg(QChar(t.letter)));
    action->setCheckable(true);
    action->setData(QChar(t.letter));
    const char letter = t.letter;
    // Listens to triggered, which a user's click emits and setChecked does not. RefreshEachFrame
    // sets the check marks from the flags, so with toggled each such correction would flip the
    // flag again.
    connect(action, &QAction::triggered, this, [this, letter] {
      if (bool* toggle = ToggleField(viewer_->State(), letter)) {
        *toggle = !*toggle;
      }
      RefreshEachFrame();
    });
    toggleActions_.append(action);
  }
  view->addSeparator();
  // The lighting: Studio unless Classic was chosen (remembered).
  studioLighting_ = view->addAction(QStringLiteral("&Studio Lighting"));
  studioLighting_->setCheckable(true);
  studioLighting_->setChecked(QSettings().value(kStudioLightingKey, true).toBool());
  // The handler is not connected yet, so the restored choice has to be put into the state by hand;
  // without this line the menu and the picture could disagree until the first click.
  viewer_->State().lighting = studioLighting_->isChecked() ? Lighting::Studio : Lighting::Classic;
  connect(studioLighting_, &QAction::toggled, this, [this](bool on) {
    QSettings().setValue(kStudioLightingKey, on);
    viewer_->State().lighting = on ? Lighting::Studio : Lighting::Classic;
  });
  // The up axis (remembered): a change frames the model again from its opening view, now upright.
  QMenu* upAxis = view->addMenu(QStringLiteral("&Up Axis"));
  auto* axes = new QActionGroup(this);
  QAction* upY = axes->addAction(QStringLiteral("+&Y"));
  upAxisZ_ = axes->addAction(QStringLiteral("+&Z"));
  upY->setCheckable(true);
  upAxisZ_->setCheckable(true);
  const bool zUp = QSettings().value(kUpAxisKey, QStringLiteral("y")).toString() == QStringLiteral("z");
  (zUp ? upAxisZ_ : upY)->setChecked(true);
  viewer_->State().upAxis = zUp ? UpAxis::Z : UpAxis::Y;
  upAxis->addActions(axes->actions());
  // One connection serves both entries: an action group is exclusive by default, so choosing +Y
  // unchecks +Z, and that arrives here as toggled with on false.
  connect(upAxisZ_, &QAction::toggled, this, [this](bool on) {
    QSettings().setValue(kUpAxisKey, on ? QStringLiteral("z") : QStringLiteral("y"));
    viewer_->State().upAxis = on ? UpAxis::Z : UpAxis::Y;
    FrameFrom(FramingView::Opening);
  });
  view->addSeparator();
  QAction* frame = view->addAction(QStringLiteral("&Frame Model"));
  frame->setShortcut(QKeySequence(Qt::Key_F));
  connect(frame, &QAction::triggered, this, &ViewerWindow::FrameModel);
  QAction* opening = view->addAction(QStringLiteral("&Opening View"));
  opening->setShortcut(QKeySequence(Qt::Key_Home));
  connect(opening, &QAction::triggered, this, &ViewerWindow::GoToOpeningView);
  QAction* start = view->addAction(QStringLiteral("Start &Camera"));
  start->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Home));
  connect(start, &QAction::triggered, this, &ViewerWindow::ResetCameraToStart);
  for (const SideView& side : kSideViews) {
    QAction* action = view->addAction(QLatin1String(side.name));
    action->setShortcut(QKeySequence(side.key));
    const FramingView framing = side.view;
    connect(action, &QAction::triggered, this, [this, framing] { FrameFrom(framing); });
  }
  frameOnOpen_ = view->addAction(QStringLiteral("Frame Each Model on &Open"));
  frameOnOpen_->setCheckable(true);
  frameOnOpen_->setChecked(QSettings().value(kFrameOnOpenKey, true).toBool());
  connect(frameOnOpen_, &QAction::toggled, this, [](bool on) { QSettings().setValue(kFrameOnOpenKey, on); });
  view->addSeparator();
  // The dock supplies this action and keeps its check mark equal to the panel's visibility, so
  // closing the panel by its own button needs no handler here.
  QAction* panel = informationDock_->toggleViewAction();
  panel->setText(QStringLiteral("Show &Information Panel"));
  view->addAction(panel);
  showTimeline_ = view->addAction(QStringLiteral("&Timeline"));
  showTimeline_->setCheckable(true);
  // Must come before the connection: the handler calls RefreshEachFrame, which uses the Play and
  // key-step actions, and BuildAnimationMenu makes those further down.
  showTimeline_->setChecked(QSettings().value(kTimelineKey, true).toBool());
  connect(showTimeline_, &QAction::toggled, this, [this](bool on) {
    QSettings().setValue(kTimelineKey, on);
    RefreshEachFrame();
  });

  BuildAnimationMenu();

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* keys = help->addAction(QStringLiteral("&Keys and Mouse"));
  keys->setShortcut(QKeySequence::HelpContents);
  connect(keys, &QAction::triggered, this,
          [this] { QMessageBox::information(this, QStringLiteral("Keys and Mouse"), KeysAndMouseText()); });
  QAction* about = help->addAction(QStringLiteral("&About Quelvar"));
  connect(about, &QAction::triggered, this,
          [this] { QMessageBox::about(this, QStringLiteral("About Quelvar"), AboutText()); });
}

// Searches by the letter stored as each action's data, capitals as in kToggleNames. A letter that
// is no toggle, or a small one, gives null, which the caller has to test.
QAction* ViewerWindow::ToggleAction(char letter) const {
  for (QAction* action : toggleActions_) {
    if (action->data().toChar() == QChar(letter)) {
      return action;
    }
  }
  return nullptr;
}

// Written by hand, not built from kToggleNames or the shortcuts: a key changed in the menus has to
// be changed here as well.
QString ViewerWindow::KeysAndMouseText() {
  return QStringLiteral(
      "<p><b>Keys</b> (each press flips its toggle once, however long the key is held)</p>"
      "<table>"
      "<tr><td>W</td><td>wireframe</td></tr>"
      "<tr><td>P</td><td>pause: the pose stops</td></tr>"
      "<tr><td>S</td><td>skip animation keys: frames at rest while the time goes on</td></tr>"
      "<tr><td>N</td><td>normals: a yellow line along each vertex normal</td></tr>"
      "<tr><td>B</td><td>bones: magenta markers at the bones, lines to their children (in Studio lighting "
      "the whole frame hierarchy, over the model)</td></tr>"
      "<tr><td>T</td><td>translucent: every material at alpha 0.2</td></tr>"
      "<tr><td>Space</td><td>play or pause (the same as P)</td></tr>"
      "<tr><td>Left, Right</td><td>when paused, the previous or the next key</td></tr>"
      "<tr><td>F</td><td>frame the model, looking the way the camera looks now</td></tr>"
      "<tr><td>Home</td><td>the model's opening view: from above, in front and to one side</td></tr>"
      "<tr><td>Shift+Home</td><td>the start camera, 100 units in front of the origin</td></tr>"
      "<tr><td>1 2 3 4 5 6</td><td>the model from its front, back, left, right, top, bottom</td></tr>"
      "<tr><td>Escape</td><td>end the run</td></tr>"
      "</table>"
      "<p><b>Mouse</b> (a drag counts from where the cursor was when no button was held)</p>"
      "<table>"
      "<tr><td>left drag</td><td>turn the camera around its target</td></tr>"
      "<tr><td>right drag</td><td>zoom: up moves away, down comes closer</td></tr>"
      "<tr><td>both buttons</td><td>move the target in the X-Y plane</td></tr>"
      "<tr><td>wheel</td><td>nudge the zoom</td></tr>"
      "<tr><td>drag on the timeline</td><td>go to that moment (it pauses)</td></tr>"
      "</table>"
      "<p><b>In the picture</b></p>"
      "<table>"
      "<tr><td>green cross</td><td>the camera's target, where it turns around (at the origin until the "
      "model is framed or the target is moved)</td></tr>"
      "<tr><td>red mesh</td><td>a mesh without a material list is drawn in plain red (in Studio lighting, "
      "in its vertex colours when it has them)</td></tr>"
      "</table>");
}

// The second place takes the Qt version the program was compiled with and the third the one loaded
// at run time, which may differ when Qt is a shared library.
QString ViewerWindow::AboutText() {
  return QStringLiteral(
             "<p><b>Quelvar %1</b>: a viewer for DirectX .x model files in the text encoding, and with the "
             "extended reading also in the binary and the compressed binary encodings.</p>"
             "<p>Built with these libraries, each under its own licence:</p>"
             "<ul>"
             "<li>Qt %2 (running on %3): the GNU LGPL version 3</li>"
             "<li>libpng: the PNG Reference Library licence (version 2)</li>"
             "<li>libjpeg-turbo: the IJG licence and the modified (3-clause) BSD licence</li>"
             "<li>zlib: the zlib licence</li>"
             "<li>{fmt}: the MIT licence</li>"
             "<li>stb_image: public domain, or the MIT licence</li>"
             "<li>libglvnd and Mesa, through which it draws with OpenGL: MIT-style licences</li>"
             "</ul>")
      .arg(QLatin1String(kVersion), QLatin1String(QT_VERSION_STR), QLatin1String(qVersion()));
}

// Newest first, and empty when nothing was stored. The window keeps no copy, so each caller sees
// what the settings hold at that moment.
QStringList ViewerWindow::RecentFiles() const {
  return QSettings().value(kRecentFilesKey).toStringList();
}

// Paths are made absolute first, so a file named once relatively and once in full takes one place.
// Removing before prepending moves a known file to the front: a, b, c becomes c, a, b when c is
// opened again. When the file could not be opened it is just removed, so dead entries leave the
// list as they are tried.
void ViewerWindow::RememberRecent(const QString& path, bool opened) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList files = RecentFiles();
  files.removeAll(absolute);
  if (opened) {
    files.prepend(absolute);
  }
  // A loop, not a single removal, so that a stored list longer than the present limit is cut down
  // as well.
  while (files.size() > kMaxRecentFiles) {
    files.removeLast();
  }
  QSettings().setValue(kRecentFilesKey, files);
  RebuildRecentMenu();
}

void ViewerWindow::RebuildRecentMenu() {
  recentMenu_->clear();
  const QStringList files = RecentFiles();
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    // The first nine entries answer to their digit and the tenth, shown as 10, to 0. An ampersand
    // in a file name is doubled, or the menu would take it as a key marker and hide it. Number and
    // name go into one arg call, so a name that holds "%1" is not filled in a second time.
    QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(
        i + 1 < 10 ? QString::number(i + 1) : QStringLiteral("1&0"),
        QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"))));
    action->setData(path);
    action->setToolTip(path);
    action->setStatusTip(path);
    connect(action, &QAction::triggered, this, [this, path] { OpenModelPath(path); });
  }
  if (!files.isEmpty()) {
    recentMenu_->addSeparator();
    QAction* clear = recentMenu_->addAction(QStringLiteral("&Clear the List"));
    connect(clear, &QAction::triggered, this, [this] {
      QSettings().remove(kRecentFilesKey);
      RebuildRecentMenu();
    });
  }
  recentMenu_->setEnabled(!files.isEmpty());
}

// Returns an empty string when the user cancels, which OpenFromMenu takes as leaving the scene
// alone. The default suffix lets a typed "model" stand for "model.x", and ExistingFile keeps the
// dialog open until a file that exists is named.
QString ViewerWindow::ChooseWithDialog(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Load and Parse .x File"));
  dialog.setNameFilters({QStringLiteral(".x Files (*.x)"), QStringLiteral("All Files (*.*)")});
  dialog.selectNameFilter(QStringLiteral(".x Files (*.x)"));
  dialog.setDefaultSuffix(QStringLiteral("x"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return QString();
  }
  return dialog.selectedFiles().first();
}

void ViewerWindow::OpenFromMenu() {
  const QString path = chooser_ ? chooser_(this) : QString();
  if (path.isEmpty()) {
    return;  // cancelled: the scene stays
  }
  OpenModelPath(path);
}

// The run's own option wins, then the stored setting, then the built-in default. Zero in the
// option means that none was given, and stored text that ParseByteSize refuses falls through to
// the default instead of failing the load.
uint64_t ViewerWindow::MaxInflatedBytes() const {
  if (options_.maxInflatedBytes > 0) {
    return options_.maxInflatedBytes;
  }
  uint64_t bytes = 0;
  const QString remembered = QSettings().value(QString::fromLatin1(kMaxInflatedSetting)).toString();
  return ParseByteSize(remembered.toStdString(), bytes) ? bytes : kDefaultMaxInflatedBytes;
}

// Asks until the text is a size or the user cancels, offering refused text again so that it can be
// corrected. The new limit counts from the next load on; the model shown is not read again.
void ViewerWindow::AskForMaxInflated() {
  QString current = QString::fromStdString(FormatByteSize(MaxInflatedBytes()));
  for (;;) {
    bool accepted = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Inflated Size Limit"),
        QStringLiteral("The most bytes a compressed file may inflate to (such as 512M or 2G):"),
        QLineEdit::Normal, current, &accepted);
    if (!accepted) {
      return;
    }
    uint64_t bytes = 0;
    if (ParseByteSize(text.trimmed().toStdString(), bytes)) {
      // Stored as a plain count of bytes whatever unit was typed. MaxInflatedBytes parses it again
      // each time it is asked.
      QSettings().setValue(QString::fromLatin1(kMaxInflatedSetting), QString::number(bytes));
      options_.maxInflatedBytes = 0;  // the setting now holds, for this run too
      return;
    }
    current = text;
    QMessageBox::warning(
        this, QStringLiteral("Inflated Size Limit"),
        QStringLiteral("'%1' is not a size: give bytes, or a number with K, M or G.").arg(text));
  }
}

// Loads the file, then renews everything that describes it. The order matters in two places:
// ShowReport replaces the whole status line, so the remarks on the skeleton and the extended
// reading are appended after it, and the counts must be taken before ShowInformation prints them.
void ViewerWindow::OpenModelPath(const QString& path, bool extended) {
  const bool extendedReading = extended || extendedReading_->isChecked();
  // The texts of the paths are compared, so a reload keeps the chosen rate while another file
  // returns to its own.
  if (path != currentPath_) {
    ChooseTicksPerSecond(0);  // a rate chosen for one file is not another's
  }
  QElapsedTimer timer;
  timer.start();
  const LoadReport report = viewer_->Open(path, ProgramReadOptions(extendedReading, MaxInflatedBytes()));
  if (report.outOfMemory) {
    // The model shown stays, and so does everything said of it; the report of the file that did not fit is
    // shown and listed.
    ShowReport(path, report);
    statusSummary_->setText(statusSummary_->text() + QStringLiteral(" (the model shown is the one before)"));
    reopenExtended_->setVisible(false);
    // Leaving here keeps currentPath_, the counts, the load time and the recent list as they were,
    // so Reload still means the model on screen.
    return;
  }
  // Read before the lists are filled and before the trial reading further down, so the figure in
  // the panel covers the load itself.
  loadMilliseconds_ = timer.elapsed();
  AppState& app = viewer_->State();
  // A request in the state, not a camera move. With the option off this also cancels a framing
  // that was asked for but not yet drawn.
  app.framePending = frameOnOpen_->isChecked();
  app.framingView = FramingView::Opening;
  // A file of frames without a face (an animation kept apart from its mesh) shows its skeleton.
  const bool skeleton = app.scene != nullptr && ShowsSkeletonOnOpen(*app.scene);
  if (skeleton) {
    // Switches the bones on and nothing here switches them off again, so they stay on for the next
    // model until the user presses B. The menu's check mark follows in the refresh at the end.
    app.showBones = true;
  }
  currentPath_ = path;
  // Counted once per load and kept, because ShowInformation may run again each time the current
  // key changes.
  counts_ = app.scene != nullptr ? CountScene(*app.scene) : SceneCounts{};
  reload_->setEnabled(true);
  RememberRecent(path, report.fileOpened);
  ShowReport(path, report);
  if (skeleton) {
    statusSummary_->setText(statusSummary_->text() +
                            QStringLiteral(" - the file holds no mesh: its skeleton is shown (B)"));
  }
  // A file the exact reading refused, which the extended reading opens (tried in memory): say so and offer
  // it.
  const bool offer = !extendedReading && report.fileOpened && report.HasErrors() &&
                     ExtendedReadingAccepts(path.toLocal8Bit().constData());
  if (offer) {
    statusSummary_->SetWholeText(statusSummary_->text() +
                                 QStringLiteral(" (the extended reading opens this file)"));
  }
  reopenExtended_->setVisible(offer);
  ShowInformation();
  ListAnimationSets();
  timeline_->Forget();
  RefreshEachFrame();
  // The toggles' keys are handled by the drawing surface itself, so it needs the focus back after
  // a click on a button or in a list.
  viewer_->setFocus();
}

void ViewerWindow::Reload() {
  if (!currentPath_.isEmpty()) {
    OpenModelPath(currentPath_);
  }
}

void ViewerWindow::FrameModel() {
  FrameFrom(FramingView::Present);
}

void ViewerWindow::GoToOpeningView() {
  FrameFrom(FramingView::Opening);
}

// Records the wish and returns at once. Of several requests made before the next frame the last
// one holds, since they share the same two fields.
void ViewerWindow::FrameFrom(FramingView view) {
  AppState& app = viewer_->State();
  app.framingView = view;
  app.framePending = true;
}

void ViewerWindow::ResetCameraToStart() {
  AppState& app = viewer_->State();
  // Clears a framing still waiting, which would otherwise move the camera away from the start
  // position again.
  app.framePending = false;
  ResetCamera(app);
}

// Runs after each drawn frame and straight after some commands, so it compares before it writes:
// setting unchanged texts and check marks would cost layout and repaint work at the frame rate.
void ViewerWindow::RefreshEachFrame() {
  // The check marks and the letters follow the toggles whichever way they changed: a key, a click, a tool.
  AppState& app = viewer_->State();
  QString letters;
  for (QAction* action : toggleActions_) {
    const char letter = action->data().toChar().toLatin1();
    const bool on = *ToggleField(app, letter);
    if (action->isChecked() != on) {
      action->setChecked(on);
    }
    if (on) {
      letters += QLatin1Char(letter);
    }
  }
  if (toggleLetters_->text() != letters) {
    toggleLetters_->setText(letters);
  }
  // Nothing is rebuilt while the panel is hidden. shownKey_ then falls behind, and the first
  // refresh after the panel appears sees the difference and brings the text up to date.
  if (informationDock_->isVisible() && app.scene != nullptr && app.scene->currentKey != shownKey_) {
    ShowInformation();
  }
  timeline_->Refresh();
  // While View > Timeline is on, its strip keeps its place under a model without animation too (empty), so
  // the view keeps its size from one model to the next instead of making its framebuffer anew each time.
  QSizePolicy policy = timeline_->sizePolicy();
  if (policy.retainSizeWhenHidden() != showTimeline_->isChecked()) {
    policy.setRetainSizeWhenHidden(showTimeline_->isChecked());
    timeline_->setSizePolicy(policy);
  }
  const bool timeline = showTimeline_->isChecked() && timeline_->HasAnimation();
  if (timeline_->isVisible() != timeline) {
    timeline_->setVisible(timeline);
  }
  const bool paused = app.paused;
  // The text names what a press will do, not the present state: "Play" while paused.
  if (playPause_->text() != (paused ? QStringLiteral("Play") : QStringLiteral("Pause"))) {
    playPause_->setText(paused ? QStringLiteral("Play") : QStringLiteral("Pause"));
  }
  previousKey_->setEnabled(paused);
  nextKey_->setEnabled(paused);
}

// Rebuilds the whole text from the counts kept at load and the live key and rate. It notes the key
// it shows in shownKey_, which is how RefreshEachFrame knows when the text is out of date.
void ViewerWindow::ShowInformation() {
  const AppState& app = viewer_->State();
  if (currentPath_.isEmpty()) {
    information_->setText(QStringLiteral("No model open"));
    return;
  }
  shownKey_ = app.scene != nullptr ? app.scene->currentKey : 0;
  const SceneCounts& c = counts_;
  QString text;
  text += QStringLiteral("File: %1\n\n").arg(currentPath_);
  text += QStringLiteral("Frames: %1\nMeshes: %2\nVertices: %3\nTriangles: %4\nMaterials: %5\n")
              .arg(c.frames)
              .arg(c.meshes)
              .arg(c.vertices)
              .arg(c.triangles)
              .arg(c.materials);
  text += QStringLiteral("Textures: %1 loaded, %2 missing\nAnimation sets: %3\n")
              .arg(c.texturesLoaded)
              .arg(c.texturesMissing)
              .arg(c.animationSets);
  // The counts come from the scene in the viewer, so keys above zero mean there is one, and the
  // scene is used below without another test.
  if (c.playingKeys > 0) {
    text += QStringLiteral("Keys of the playing animation: %1\nCurrent key: %2\n")
                .arg(c.playingKeys)
                .arg(shownKey_);
    // No current set means that the first one plays; the rate items and the list of sets follow
    // the same rule.
    const stXAnimSet* set =
        app.scene->currentAnimSet != nullptr ? app.scene->currentAnimSet : app.scene->firstAnimSet;
    text += QStringLiteral("Rate: %1\n")
                .arg(QString::fromStdString(RateNote(*app.scene, set, CurrentPlaybackRate(app))));
  } else {
    text += QStringLiteral("No animation plays\n");
  }
  text += QStringLiteral("\nLoaded in %1 ms").arg(loadMilliseconds_);
  information_->setText(text);
}

// Fills the list, writes the same lines to the standard error stream and composes the one-line
// summary. Errors and warnings are counted after grouping, so the 46 repeats of one missing
// texture add 1 to the warnings.
void ViewerWindow::ShowReport(const QString& path, const LoadReport& report) {
  diagnosticsList_->clear();
  int errors = 0;
  int warnings = 0;
  int notes = 0;  // the extended reading's, listed but not counted as problems
  // Each warning once for its cause, with a count: a texture that 46 materials name is one problem.
  const std::vector<Diagnostic> shown = GroupRepeatedWarnings(report.diagnostics);
  for (const Diagnostic& d : shown) {
    const QString line = DiagnosticLine(path, d);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    auto* item = new QListWidgetItem(line, diagnosticsList_);
    item->setToolTip(line);
    item->setForeground(d.severity == Severity::Error     ? QColor(190, 30, 30)
                        : d.severity == Severity::Warning ? QColor(150, 100, 0)
                                                          : QColor(40, 90, 160));
    if (d.severity == Severity::Note) {
      ++notes;
      continue;
    }
    (d.severity == Severity::Error ? errors : warnings) += 1;
  }
  QString summary = QStringLiteral("%1: ").arg(path);
  if (errors == 0 && warnings == 0) {
    summary += QStringLiteral("loaded");
    // The extended reading gives one note of each kind; Studio's own notes are not the reading's.
    notes = static_cast<int>(report.noteKinds.size());
    if (notes > 0) {
      summary +=
          QStringLiteral(" with the extended reading (%1 note%2)").arg(notes).arg(notes == 1 ? "" : "s");
    }
  } else {
    summary += QStringLiteral("%1 error%2, %3 warning%4")
                   .arg(errors)
                   .arg(errors == 1 ? "" : "s")
                   .arg(warnings)
                   .arg(warnings == 1 ? "" : "s");
    // The one that matters most is named, and the list holds the rest (notes are not problems).
    if (const Diagnostic* named = MostImportantDiagnostic(shown)) {
      summary += QStringLiteral(" - ") + DiagnosticText(*named);
      // The named problem is taken off the total: with 2 errors and 3 warnings the line names one
      // and ends in "(and 4 more)".
      const int rest = errors + warnings - 1;
      if (rest > 0) {
        summary += QStringLiteral(" (and %1 more)").arg(rest);
      }
    }
  }
  statusSummary_->SetWholeText(summary);
  showDiagnostics_->setEnabled(!report.diagnostics.empty());
  // Errors open the list and a load without diagnostics closes it. With warnings or notes alone it
  // stays as the user left it, and the enabled button tells that there is something to read.
  if (errors > 0) {
    diagnosticsDock_->show();  // a refused file says why at once; the list can be closed again
  } else if (report.diagnostics.empty()) {
    diagnosticsDock_->hide();
  }
}

// Accepts anything that carries URLs; the name is judged at the drop, where a refusal can be
// explained in the status bar.
void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  }
}

// Ignores a drop without a local file and refuses an unsuitable name with a message: one for the
// length, with the actual count, and one for the ending. In both cases the model shown stays.
void ViewerWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) {
    return;
  }
  // Only the first of several dropped files is considered.
  const QString path = urls.first().toLocalFile();
  if (!IsDroppableModelName(path)) {
    statusSummary_->SetWholeText(
        path.size() > kMaxDroppedNameLength
            ? QStringLiteral("The dropped file's name is too long (%1 characters; at most 254)")
                  .arg(path.size())
            : QStringLiteral("Dropped %1: only files whose names end in .x or .X are opened").arg(path));
    return;
  }
  event->acceptProposedAction();
  OpenModelPath(path);
}

// The Animation menu.

namespace {

constexpr const char* kTimedPlaybackSetting = "animation/timedPlayback";
constexpr float kSpeeds[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
// A file may chain any number of sets; the menu names the first ones.
constexpr int kListedSetLimit = 100;

// The settings of the application's organisation and name, which main() sets (and the tests set to their
// own).
QSettings ViewerSettings() {
  return QSettings();
}

}  // namespace

// Makes the lasting items once, with the window or an action group as their parent instead of the
// menu. ListAnimationSets clears and refills the menu at each load, and clearing deletes the
// actions a menu owns; items owned by it would be gone after the first file.
void ViewerWindow::BuildAnimationMenu() {
  animationMenu_ = menuBar()->addMenu(QStringLiteral("&Animation"));

  // Real time unless the user asked for the plain step of a tenth of a key a frame.
  timedPlayback_ = new QAction(QStringLiteral("Timed Playback"), this);
  timedPlayback_->setCheckable(true);
  timedPlayback_->setChecked(ViewerSettings().value(kTimedPlaybackSetting, true).toBool());
  viewer_->State().timedPlayback = timedPlayback_->isChecked();
  connect(timedPlayback_, &QAction::toggled, this, [this](bool on) {
    AppState& app = viewer_->State();
    // The moment shown stays where it is, in the other kind of playback.
    const double shown = ShownTicks(app);
    app.timedPlayback = on;
    RequestSeek(app, shown);
    ViewerSettings().setValue(kTimedPlaybackSetting, on);
  });

  speeds_ = new QActionGroup(this);
  speeds_->setExclusive(true);
  for (const float speed : kSpeeds) {
    QAction* action = speeds_->addAction(QStringLiteral("%1x").arg(static_cast<double>(speed)));
    action->setCheckable(true);
    // An exact comparison is sound here, since the speeds are powers of two, which a float holds
    // without rounding.
    action->setChecked(speed == 1.0f);
    connect(action, &QAction::triggered, this, [this, speed] { viewer_->State().playbackSpeed = speed; });
  }

  // Space is the P toggle's; the steps go to a key of the set while the playback is paused. The frame
  // driver moves the time on its next frame.
  playPause_ = new QAction(QStringLiteral("Pause"), this);
  playPause_->setShortcut(QKeySequence(Qt::Key_Space));
  connect(playPause_, &QAction::triggered, this, [this] {
    viewer_->State().paused = !viewer_->State().paused;
    RefreshEachFrame();
  });
  previousKey_ = new QAction(QStringLiteral("Previous Key"), this);
  previousKey_->setShortcut(QKeySequence(Qt::Key_Left));
  connect(previousKey_, &QAction::triggered, this, [this] {
    // Tested again although the action is disabled during play: the flag may have changed since
    // the last refresh set the enabled state.
    if (viewer_->State().paused) {
      RequestStep(viewer_->State(), -1);
    }
  });
  nextKey_ = new QAction(QStringLiteral("Next Key"), this);
  nextKey_->setShortcut(QKeySequence(Qt::Key_Right));
  connect(nextKey_, &QAction::triggered, this, [this] {
    if (viewer_->State().paused) {
      RequestStep(viewer_->State(), 1);
    }
  });
  // The keys work with the menu closed, while the view or the timeline has the focus (the Diagnostics list
  // keeps its arrow keys).
  for (QAction* action : {playPause_, previousKey_, nextKey_}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context counts from the widgets its action was added to. The central
    // widget is the parent of both the view and the timeline, so adding it there covers the two.
    centralWidget()->addAction(action);
  }

  ends_ = new QActionGroup(this);
  ends_->setExclusive(true);
  const struct {
    const char* name;
    PlaybackEnd end;
  } ends[] = {{"Loop", PlaybackEnd::Loop},
              {"Once", PlaybackEnd::Once},
              {"Back and Forth", PlaybackEnd::BackAndForth}};
  for (const auto& e : ends) {
    QAction* action = ends_->addAction(QLatin1String(e.name));
    action->setCheckable(true);
    action->setChecked(e.end == PlaybackEnd::Loop);
    // Copied out for the handler, since the table is a local of this method and is gone by the
    // time the item is clicked.
    const PlaybackEnd end = e.end;
    connect(action, &QAction::triggered, this, [this, end] {
      AppState& app = viewer_->State();
      const double shown = ShownTicks(app);
      app.playbackEnd = end;
      RequestSeek(app, shown);
    });
  }

  ratesMenu_ = new QMenu(QStringLiteral("Ticks per &Second"), this);
  rates_ = new QActionGroup(this);
  rates_->setExclusive(true);
  fileRate_ = rates_->addAction(QStringLiteral("The File's"));
  fileRate_->setCheckable(true);
  fileRate_->setChecked(true);
  // Zero is also what chosenTicksPerSecond holds when no rate was chosen, so RefreshRateItems
  // finds this item by the same comparison as the numbered ones.
  fileRate_->setData(0);
  connect(fileRate_, &QAction::triggered, this, [this] { ChooseTicksPerSecond(0); });
  for (const int rate : {4800, 30, 60}) {
    QAction* action = rates_->addAction(QString::number(rate));
    action->setCheckable(true);
    action->setData(rate);
    connect(action, &QAction::triggered, this,
            [this, rate] { ChooseTicksPerSecond(static_cast<uint32_t>(rate)); });
  }
  otherRate_ = rates_->addAction(QStringLiteral("Other..."));
  otherRate_->setCheckable(true);
  connect(otherRate_, &QAction::triggered, this, [this] {
    const int rate =
        rateChooser_
            ? rateChooser_(this, static_cast<int>(CurrentPlaybackRate(viewer_->State()).ticksPerSecond))
            : 0;
    // A cancelled dialog passes the present choice on again instead of returning. The click has
    // already moved the check mark to this item, and the refresh in ChooseTicksPerSecond puts it
    // back where it belongs.
    ChooseTicksPerSecond(rate > 0 ? static_cast<uint32_t>(rate) : viewer_->State().chosenTicksPerSecond);
  });
  ratesMenu_->addActions(rates_->actions());
  ListAnimationSets();
}

// Zero returns to the file's own rate. The items are refreshed even when the rate is unchanged,
// because a click may have moved the check mark.
void ViewerWindow::ChooseTicksPerSecond(uint32_t rate) {
  AppState& app = viewer_->State();
  if (app.chosenTicksPerSecond != rate) {
    // The moment shown keeps its place in the loop: its ticks stay, their pace changes.
    const double shown = ShownTicks(app);
    app.chosenTicksPerSecond = rate;
    RequestSeek(app, shown);
  }
  RefreshRateItems();
  if (informationDock_ != nullptr && informationDock_->isVisible()) {
    ShowInformation();
  }
}

void ViewerWindow::RefreshRateItems() {
  if (rates_ == nullptr) {
    return;
  }
  AppState& app = viewer_->State();
  const uint32_t chosen = app.chosenTicksPerSecond;
  // The first item names the rate the file gives or the one chosen for it.
  QString fileText = QStringLiteral("The File's");
  if (app.scene != nullptr) {
    const stXAnimSet* set =
        app.scene->currentAnimSet != nullptr ? app.scene->currentAnimSet : app.scene->firstAnimSet;
    // Zero is passed in place of the chosen rate, so the item tells what the file would play at
    // even while another rate is in force, for instance "The File's (4800)".
    const PlaybackRate own = ChoosePlaybackRate(*app.scene, set, 0);
    fileText += own.source == RateSource::File ? QStringLiteral(" (%1)").arg(own.ticksPerSecond)
                : own.source == RateSource::Frames
                    ? QStringLiteral(" (none: %1, keys as frames)").arg(own.ticksPerSecond)
                    : QStringLiteral(" (none: %1)").arg(own.ticksPerSecond);
  }
  fileRate_->setText(fileText);
  // Stays false for a rate that has no item of its own. A chosen 25 gives "Other (25)..." with the
  // check mark, while 30 checks its own item and leaves the plain "Other...".
  bool listed = chosen == 0;
  for (QAction* action : rates_->actions()) {
    // The Other item carries no data, which reads as 0. Without leaving it out, a chosen rate of 0
    // would match it too, and as the last in the group it would take the check mark from the
    // file's item.
    if (action != otherRate_ && action->data().toUInt() == chosen) {
      action->setChecked(true);
      listed = true;
    }
  }
  otherRate_->setText(listed ? QStringLiteral("Other...") : QStringLiteral("Other (%1)...").arg(chosen));
  if (!listed) {
    otherRate_->setChecked(true);
  }
}

// Rebuilds the menu for the scene now loaded: its sets first, then the lasting items again in a
// fixed order. The old group is deleted after the menu is cleared, when the set items it held are
// already gone.
void ViewerWindow::ListAnimationSets() {
  animationMenu_->clear();  // deletes the set items, which the menu owns
  delete setItems_;
  setItems_ = new QActionGroup(this);
  setItems_->setExclusive(true);
  const stXFile* scene = viewer_->State().scene.get();
  const stXAnimSet* playing = nullptr;
  if (scene != nullptr) {
    playing = scene->currentAnimSet != nullptr ? scene->currentAnimSet : scene->firstAnimSet;
  }
  int index = 0;
  const stXAnimSet* set = scene != nullptr ? scene->firstAnimSet : nullptr;
  // Stops at the end of the chain or at the limit. Afterwards index is the number of items made,
  // and a set that is not null means that more follow, which the lines below use to choose their
  // note.
  for (; set != nullptr && index < kListedSetLimit; set = set->next, ++index) {
    QAction* action = animationMenu_->addAction(QString::fromLatin1(set->name));
    action->setCheckable(true);
    action->setChecked(set == playing);
    action->setData(index);
    setItems_->addAction(action);
    // The set is found again by its place when chosen: the item never outlives its scene's listing.
    connect(action, &QAction::triggered, this, [this, index] {
      AppState& app = viewer_->State();
      // Walks from the first set as many steps as the item's place: for index 2, two steps to the
      // third set. The scene is asked at the click, so no pointer into it is kept in the menu.
      stXAnimSet* chosen = app.scene != nullptr ? app.scene->firstAnimSet : nullptr;
      for (int i = 0; chosen != nullptr && i < index; ++i) {
        chosen = chosen->next;
      }
      ChooseAnimationSet(app, chosen);
      // The rate a file gives is looked up together with the playing set, so the text of the first
      // rate item may change with the choice.
      RefreshRateItems();
    });
  }
  if (index == 0) {
    animationMenu_->addAction(QStringLiteral("No Animation Sets"))->setEnabled(false);
  } else if (set != nullptr) {
    animationMenu_->addAction(QStringLiteral("(only the first %1 sets are listed)").arg(kListedSetLimit))
        ->setEnabled(false);
  }
  animationMenu_->addSeparator();
  // From here on the same actions are put back that the clearing took out; their check marks and
  // shortcuts have lasted through it.
  animationMenu_->addAction(timedPlayback_);
  animationMenu_->addSeparator();
  animationMenu_->addActions(speeds_->actions());
  animationMenu_->addSeparator();
  animationMenu_->addActions({playPause_, previousKey_, nextKey_});
  animationMenu_->addSeparator();
  animationMenu_->addActions(ends_->actions());
  animationMenu_->addSeparator();
  animationMenu_->addMenu(ratesMenu_);
  RefreshRateItems();
}

}  // namespace quelvar
