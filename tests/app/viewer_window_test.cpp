// The desktop viewer in a real window under Xvfb: opening models through a drop and through the menu command,
// the title, the toggle keys pressed and tapped, the pause, Escape, a refused file's diagnostics, and the
// pixels of the frames drawn. Frames are drawn on demand here, one at a time, so a key is held for an exact
// number of them.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/allocation_failure.h"
#include "pose/pose_update.h"
#include "scene/stx_animation.h"
#include "timeline_widget.h"
#include "viewer_widget.h"
#include "viewer_window.h"

#include "app/frame_driver.h"
#include "app/playback.h"
#include "render/framing.h"
#include "scene/stx_material.h"

using quelvar::ViewerWidget;
using quelvar::ViewerWindow;

namespace {

// Models are opened by paths relative to the working folder, as a user types them, so that the pictures the
// tests save show no folder of the machine they ran on.
const QString kSamples = QDir::current().relativeFilePath(QStringLiteral(QUELVAR_SAMPLES_DIR));
const QString kFixtures = QDir::current().relativeFilePath(QStringLiteral(QUELVAR_FIXTURES_DIR));

// Each pass samples the held keys once, so while a toggle key is down `count` is also the number
// of times its toggle flips.
void DrawFrames(ViewerWidget* viewer, int count) {
  for (int i = 0; i < count; ++i) {
    viewer->DrawFrame();
  }
}

// Sends the window the two events of a drag that ends in a drop. Drag events do not own their mime
// data and sendEvent returns only when the handlers are done, so `data` must outlive both calls
// and is deleted here.
void Drop(ViewerWindow& window, const QList<QUrl>& urls) {
  auto* data = new QMimeData;
  data->setUrls(urls);
  QDragEnterEvent enter(QPoint(500, 350), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(500, 350), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  delete data;
}

// The drawn frame, and a copy in QUELVAR_TEST_IMAGES when that folder is given (the README's screenshots).
QImage Frame(ViewerWindow& window, const char* name) {
  // The returned image holds the drawn view alone, which is what the pixel checks need; the saved
  // picture is of the whole window, with its menus and panels.
  const QImage frame = window.Viewer()->grabFramebuffer();
  if (const char* folder = std::getenv("QUELVAR_TEST_IMAGES")) {
    window.grab().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(folder), QLatin1String(name)));
  }
  return frame;
}

// A red mesh without a material list: a cube of half-size `half` around (x, y, z).
QString WriteCube(const QString& path, float half, float x = 0, float y = 0, float z = 0) {
  // The bits of i choose the corner: bit 0 the side in x, bit 1 in y, bit 2 in z, so vertex 5
  // (101) lies at +x, -y, +z. The face list below depends on this numbering. Each vertex ends in
  // ";," and the last, vertex 7, in ";;", which closes the array. Four fixed decimals keep a
  // half-size of 0.05 exact and avoid exponents for large ones.
  QString vertices;
  for (int i = 0; i < 8; ++i) {
    vertices += QStringLiteral("%1;%2;%3;%4")
                    .arg(x + ((i & 1) ? half : -half), 0, 'f', 4)
                    .arg(y + ((i & 2) ? half : -half), 0, 'f', 4)
                    .arg(z + ((i & 4) ? half : -half), 0, 'f', 4)
                    .arg(i == 7 ? QStringLiteral(";") : QStringLiteral(","));
  }
  // Both windings of each face, so that culling shows one of them from anywhere.
  const char* faces =
      "24; 3;0,1,3;, 3;0,3,2;, 3;4,6,7;, 3;4,7,5;, 3;0,4,5;, 3;0,5,1;, 3;2,3,7;, 3;2,7,6;, 3;0,2,6;, "
      "3;0,6,4;, "
      "3;1,5,7;, 3;1,7,3;, 3;0,3,1;, 3;0,2,3;, 3;4,7,6;, 3;4,5,7;, 3;0,5,4;, 3;0,1,5;, 3;2,7,3;, 3;2,6,7;, "
      "3;0,6,2;, 3;0,4,6;, 3;1,7,5;, 3;1,3,7;;";
  // The file is closed by its destructor on return, so the whole text is on disk before a caller
  // opens the returned path.
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(QStringLiteral("xof 0303txt 0032\nMesh {\n8;\n%1\n%2\n}\n")
                 .arg(vertices, QLatin1String(faces))
                 .toLatin1());
  return path;
}

// The rows of the frame holding red pixels, as a share of its height.
double RedHeightShare(const QImage& frame) {
  // Only the first and last rows with red count; rows between them are included even when they
  // hold none. Rows 100 to 399 of a frame 600 high give 300 / 600 = 0.5. Without any red pixel
  // `top` stays -1 and the share is 0.
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb p = frame.pixel(x, y);
      // The limits accept shaded red but not the background: its grey of 88 in every channel fails
      // the test for red above 100.
      if (qRed(p) > 100 && qGreen(p) < 60 && qBlue(p) < 60) {
        top = top < 0 ? y : top;
        bottom = y;
        // One red pixel settles the row, so the rest of it is skipped.
        break;
      }
    }
  }
  return top < 0 ? 0.0 : static_cast<double>(bottom - top + 1) / frame.height();
}

// Compares channel by channel and ignores alpha. With the default tolerance an expected 88 accepts
// 85 to 91, which absorbs rounding in the drawing.
bool Near(QRgb pixel, int r, int g, int b, int tolerance = 3) {
  return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
         std::abs(qBlue(pixel) - b) <= tolerance;
}

// The environment of a viewer program a test starts: a settings folder of its own (the viewer keeps its
// settings under XDG_CONFIG_HOME), so that its recent files and options never reach the user's.
QProcessEnvironment ViewerEnvironment(const QTemporaryDir& config) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  return environment;
}

// What the user's own settings file of the viewer is now: its bytes and its time of change, or nothing.
QString UserSettingsFile() {
  const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
  const QString base =
      !xdg.isEmpty() ? QString::fromLocal8Bit(xdg) : QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/Quelvar/quelvar.conf");
}

QByteArray Fingerprint(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return QByteArray("absent");
  }
  return file.readAll() + QFileInfo(file).lastModified().toString(Qt::ISODateWithMs).toUtf8();
}

}  // namespace

class ViewerWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ViewerWindow> window_;
  // One folder serves all the tests of the run, so files written here need names that no other
  // test uses.
  QTemporaryDir folder_;

  // Asks the current window each time. Several tests replace window_, and a viewer pointer kept
  // from before that would dangle.
  ViewerWidget* Viewer() { return window_->Viewer(); }

 private slots:
  void init() {
    QSettings().clear();  // the settings of a test organisation in a temporary folder, never the user's
    window_ = std::make_unique<ViewerWindow>();
    window_->show();
    // A window must be exposed before its first frame can be drawn; show() alone only asks the
    // window system for it.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();  // the menus' shortcuts reach an active window only
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // One frame is drawn before the device is checked. A failure here makes Qt Test skip the test
    // function, so the tests can use the device and the scene without checking them first.
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().device != nullptr);
  }
  // The window is destroyed before the next init clears the settings, so nothing it might store
  // while closing reaches the next test.
  void cleanup() { window_.reset(); }

  void startsWithTheWindowOfItsOwn() {
    window_.reset(new ViewerWindow);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Quelvar - Parser/Drawer"));
    QCOMPARE(window_->geometry().size(), QSize(1000, 700));
    const QList<QAction*> menus = window_->menuBar()->actions();
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
    QCOMPARE(menus[1]->text(), QStringLiteral("&View"));
    QCOMPARE(menus[2]->text(), QStringLiteral("&Animation"));
    QCOMPARE(menus[3]->text(), QStringLiteral("&Help"));
    const QList<QAction*> items = menus[0]->menu()->actions();
    QCOMPARE(items[0]->text(), QStringLiteral("Open .x File"));
    QCOMPARE(items[0]->data().toInt(), 9001);
    QCOMPARE(items[0]->shortcut(), QKeySequence(QKeySequence::Open));
    QStringList texts;
    for (QAction* item : items) {
      texts << item->text() + (item->shortcut().isEmpty() ? QString() : "=" + item->shortcut().toString());
    }
    QCOMPARE(texts, QStringList({"Open .x File=Ctrl+O", "Open &Recent", "&Reload=F5", "", "Extended Reading",
                                 "Inflated Size Limit...", "", "&Quit=Ctrl+Q"}));
    QVERIFY(items[4]->isCheckable());
    QStringList view;
    for (QAction* item : menus[1]->menu()->actions()) {
      view << item->text() + (item->shortcut().isEmpty() ? QString() : "=" + item->shortcut().toString());
    }
    QCOMPARE(view, QStringList({"Wireframe\tW",
                                "Pause\tP",
                                "Skip Animation Keys\tS",
                                "Normals\tN",
                                "Bones\tB",
                                "Translucent\tT",
                                "",
                                "&Studio Lighting",
                                "&Up Axis",
                                "",
                                "&Frame Model=F",
                                "&Opening View=Home",
                                "Start &Camera=Shift+Home",
                                "Front View=1",
                                "Back View=2",
                                "Left View=3",
                                "Right View=4",
                                "Top View=5",
                                "Bottom View=6",
                                "Frame Each Model on &Open",
                                "",
                                "Show &Information Panel",
                                "&Timeline"}));
    QVERIFY(window_->FrameOnOpenAction()->isChecked());     // on by default
    QVERIFY(window_->StudioLightingAction()->isChecked());  // on by default
    QVERIFY(Viewer()->State().lighting == quelvar::Lighting::Studio);
    QVERIFY(!window_->UpAxisZAction()->isChecked());
    QVERIFY(!window_->InformationPanel()->isVisible());  // off by default
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().scene != nullptr);  // an empty scene from the start
  }

  void showsTheRateAndTheTimeStepInTheTitle() {
    // The rate depends on the real clock, so only its form is checked. A dash is accepted because
    // the title shows one until the rate is first refreshed.
    DrawFrames(Viewer(), 3);
    const QRegularExpression format(QStringLiteral(
        "^Quelvar Demo - Parser/Drawer-FPS:(-|[0-9]+\\.[0-9]),  TimeStep:[0-9]+\\.[0-9][0-9]$"));
    QVERIFY2(format.match(window_->windowTitle()).hasMatch(), qPrintable(window_->windowTitle()));
  }

  void opensTheFirstDroppedModelFile() {
    Drop(*window_, {QUrl::fromLocalFile(kSamples + "/cube.x"), QUrl::fromLocalFile(kSamples + "/column.x")});
    // The top frame tells the samples apart: cube.x has 'Stand', column.x has 'Base'. Finding
    // 'Stand' shows that the first of the two dropped files was opened.
    const auto& scene = *Viewer()->State().scene;
    QVERIFY(scene.rootFrame.firstChild != nullptr);
    QCOMPARE(QString::fromLatin1(scene.rootFrame.firstChild->name), QStringLiteral("Stand"));
    // Only names ending in .x or .X are opened.
    Drop(*window_, {QUrl::fromLocalFile(kSamples + "/checker.bmp")});
    // The scene is looked up afresh here instead of through the reference above, which would not
    // notice a scene put in its place.
    QCOMPARE(QString::fromLatin1(Viewer()->State().scene->rootFrame.firstChild->name),
             QStringLiteral("Stand"));
    QVERIFY(quelvar::IsDroppableModelName("a/b.X"));
    QVERIFY(!quelvar::IsDroppableModelName("a/b.xx"));
    QVERIFY(!quelvar::IsDroppableModelName("a/b.x.txt"));
    // The limit is on the whole name with its ending: 252 + 2 = 254 characters are accepted, 253 +
    // 2 = 255 are refused.
    QVERIFY(quelvar::IsDroppableModelName(QString(252, 'n') + ".x"));
    QVERIFY(!quelvar::IsDroppableModelName(QString(253, 'n') + ".x"));
  }

  void opensThroughTheMenuCommandAndKeepsTheSceneOnCancel() {
    // The chooser stands in for the file dialog, which would otherwise wait for a user and block
    // the test.
    window_->SetFileChooser([](QWidget*) { return kSamples + "/column.x"; });
    window_->OpenFromMenu();
    const quelvar::stXFile* opened = Viewer()->State().scene.get();
    QCOMPARE(QString::fromLatin1(opened->rootFrame.firstChild->name), QStringLiteral("Base"));
    // A null string is what a chooser returns when the user cancels.
    window_->SetFileChooser([](QWidget*) { return QString(); });
    window_->OpenFromMenu();
    // Comparing addresses shows that the scene object itself was kept, not merely replaced by one
    // with equal contents.
    QCOMPARE(Viewer()->State().scene.get(), opened);
  }

  void drawsTheModelOnTheGreyBackground() {
    window_->OpenModelPath(kSamples + "/cube.x");
    DrawFrames(Viewer(), 2);
    const QImage frame = Frame(*window_, "viewer-cube");
    QVERIFY(Near(frame.pixel(5, 5), 88, 88, 88));
    // The middle of the picture is the cube's red (but for the target's small cross over it).
    int red = 0;
    for (int y = frame.height() / 2 - 10; y < frame.height() / 2 + 10; ++y) {
      for (int x = frame.width() / 2 - 10; x < frame.width() / 2 + 10; ++x) {
        const QRgb p = frame.pixel(x, y);
        red += qRed(p) > 120 && qGreen(p) < 40 && qBlue(p) < 40 ? 1 : 0;
      }
    }
    QVERIFY2(red > 300, qPrintable(QString::number(red)));
  }

  void aPressFlipsItsToggleOnceHoweverLongTheKeyIsHeld() {
    QTest::keyPress(Viewer(), Qt::Key_W);
    DrawFrames(Viewer(), 3);
    QVERIFY(Viewer()->State().wireframe);
    QTest::keyRelease(Viewer(), Qt::Key_W);
    DrawFrames(Viewer(), 1);
    QVERIFY2(Viewer()->State().wireframe, "held for three frames: one flip");
    // Two presses before a frame are two flips, on the next two frames.
    QTest::keyClick(Viewer(), Qt::Key_N);
    QTest::keyClick(Viewer(), Qt::Key_N);
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().showNormals);
    DrawFrames(Viewer(), 1);
    QVERIFY(!Viewer()->State().showNormals);
    DrawFrames(Viewer(), 2);
    QVERIFY(!Viewer()->State().showNormals);
    for (const auto& [key, letter] :
         {std::pair{Qt::Key_P, 'P'}, {Qt::Key_S, 'S'}, {Qt::Key_B, 'B'}, {Qt::Key_T, 'T'}}) {
      QTest::keyPress(Viewer(), key);
      DrawFrames(Viewer(), 4);
      QTest::keyRelease(Viewer(), key);
      QVERIFY2(*quelvar::ToggleField(Viewer()->State(), letter), &letter);
    }
  }

  // Taps as a hand makes them, with the window drawing continuously meanwhile: each 100 ms tap of W turns the
  // picture from solid to wireframe or back, eight times in a row.
  void tapsOfAHundredMillisecondsAlternateTheDrawing() {
    window_->OpenModelPath(WriteCube(folder_.filePath(QStringLiteral("tap-cube.x")), 30.0f));
    window_->ResetCameraToStart();
    QTest::qWait(200);
    const auto redShare = [&] {
      const QImage frame = Viewer()->grabFramebuffer();
      int red = 0;
      for (int y = 0; y < frame.height(); y += 2) {
        for (int x = 0; x < frame.width(); x += 2) {
          const QRgb p = frame.pixel(x, y);
          red += qRed(p) > 100 && qGreen(p) < 60 && qBlue(p) < 60 ? 1 : 0;
        }
      }
      return static_cast<double>(red) / ((frame.width() / 2) * (frame.height() / 2));
    };
    QVERIFY(!Viewer()->State().wireframe);
    const double solid = redShare();
    QVERIFY2(solid > 0.05, qPrintable(QString::number(solid)));
    for (int tap = 1; tap <= 8; ++tap) {
      const int before = Viewer()->FramesDrawn();
      QTest::keyPress(Viewer(), Qt::Key_W);
      QTest::qWait(100);
      QTest::keyRelease(Viewer(), Qt::Key_W);
      QTest::qWait(100);
      QVERIFY2(Viewer()->FramesDrawn() - before >= 4,
               qPrintable(QStringLiteral("%1 frames in a tap").arg(Viewer()->FramesDrawn() - before)));
      const bool wireframe = tap % 2 == 1;
      QCOMPARE(Viewer()->State().wireframe, wireframe);
      const double share = redShare();
      QVERIFY2(wireframe ? share < solid / 4 : share > solid * 0.9,
               qPrintable(QStringLiteral("tap %1: red %2, solid %3").arg(tap).arg(share).arg(solid)));
    }
  }

  void pauseKeepsThePose() {
    window_->OpenModelPath(kSamples + "/column.x");
    DrawFrames(Viewer(), 3);
    QTest::keyPress(Viewer(), Qt::Key_P);
    DrawFrames(Viewer(), 1);
    QTest::keyRelease(Viewer(), Qt::Key_P);
    QVERIFY(Viewer()->State().paused);
    const double time = Viewer()->State().playbackTicks;
    const QImage paused = Viewer()->grabFramebuffer();
    QTest::qWait(20);
    DrawFrames(Viewer(), 5);
    QCOMPARE(Viewer()->State().playbackTicks, time);
    QCOMPARE(Viewer()->grabFramebuffer(), paused);
    Frame(*window_, "viewer-column-paused");
  }

  void showsWhyAFileIsRefused() {
    window_->OpenModelPath(kFixtures + "/broken_face.x");
    // The open itself reports the error; the frame is drawn so that the title check below sees
    // what the frame driver writes after a refused file.
    DrawFrames(Viewer(), 1);
    QVERIFY2(window_->StatusSummary()->text().contains(QStringLiteral("1 error")),
             qPrintable(window_->StatusSummary()->text()));
    QVERIFY(window_->StatusSummary()->text().contains(QStringLiteral("10:11")));
    QCOMPARE(window_->DiagnosticsList()->count(), 1);
    QVERIFY(window_->DiagnosticsList()->item(0)->text().contains(
        QStringLiteral("broken_face.x:10:11: error: vertex index 2 of face 0 is 3")));
    // Nothing in this test opens the list, so it must have appeared by itself with the error.
    QVERIFY(window_->DiagnosticsList()->isVisible());
    // The title keeps its format.
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("Quelvar Demo - Parser/Drawer-FPS:")));
    Frame(*window_, "viewer-refused-file");
  }

  // The Animation menu's items by their text, in order.
  QStringList AnimationItems() {
    QStringList texts;
    for (const QAction* action : window_->AnimationMenu()->actions()) {
      texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
  }
  // Returns null when no item has exactly this text, and callers use the result directly, so the
  // label must match in full. Items are looked up again for each use because the menu's sets
  // change with the file opened. With an argument and a return value, this slot is not run as a
  // test.
  QAction* AnimationItem(const QString& text) {
    for (QAction* action : window_->AnimationMenu()->actions()) {
      if (action->text() == text) {
        return action;
      }
    }
    return nullptr;
  }

  void theAnimationMenuListsTheSetsAndChoosesOne() {
    const QStringList playback =
        QStringLiteral(
            "-|Timed Playback|-|0.25x|0.5x|1x|2x|4x|-|Pause|Previous Key|Next Key|-|Loop|Once|"
            "Back and Forth|-|Ticks per &Second")
            .split(QLatin1Char('|'));
    QCOMPARE(AnimationItems(), QStringList{QStringLiteral("No Animation Sets")} + playback);
    window_->OpenModelPath(kFixtures + QStringLiteral("/two_animation_sets.x"));
    QCOMPARE(AnimationItems(), (QStringList{QStringLiteral("walk"), QStringLiteral("run")} + playback));
    QVERIFY(AnimationItem(QStringLiteral("walk"))->isChecked());
    QVERIFY(AnimationItem(QStringLiteral("1x"))->isChecked());
    quelvar::AppState& app = Viewer()->State();
    AnimationItem(QStringLiteral("Timed Playback"))->trigger();  // the plain step, counted in frames
    QVERIFY(!app.timedPlayback);
    quelvar::SetAnimationTime(0.0f);  // the plain step's time runs on from the tests before
    DrawFrames(Viewer(), 15);         // key 1 of 'walk'
    QCOMPARE(app.scene->currentKey, 1);

    AnimationItem(QStringLiteral("run"))->trigger();
    QVERIFY(AnimationItem(QStringLiteral("run"))->isChecked());
    QVERIFY(!AnimationItem(QStringLiteral("walk"))->isChecked());
    QCOMPARE(app.scene->currentAnimSet, app.scene->firstAnimSet->next);
    QCOMPARE(app.scene->currentKey, 0);  // from its first key
    DrawFrames(Viewer(), 25);
    QCOMPARE(app.scene->currentKey, 2);

    // Opening again chooses the first set.
    window_->OpenModelPath(kFixtures + QStringLiteral("/two_animation_sets.x"));
    QVERIFY(AnimationItem(QStringLiteral("walk"))->isChecked());
  }

  void timedPlaybackIsRememberedAndOnByDefault() {
    QVERIFY(AnimationItem(QStringLiteral("Timed Playback"))->isChecked());
    QVERIFY(Viewer()->State().timedPlayback);
    AnimationItem(QStringLiteral("4x"))->trigger();
    QCOMPARE(Viewer()->State().playbackSpeed, 4.0f);
    QVERIFY(!AnimationItem(QStringLiteral("1x"))->isChecked());
    AnimationItem(QStringLiteral("Timed Playback"))->trigger();  // off: the plain step
    QVERIFY(!Viewer()->State().timedPlayback);

    window_ = std::make_unique<ViewerWindow>();  // the next run
    QVERIFY(!AnimationItem(QStringLiteral("Timed Playback"))->isChecked());
    QVERIFY(!Viewer()->State().timedPlayback);
    QVERIFY(AnimationItem(QStringLiteral("1x"))->isChecked());  // the speed starts at 1x every run
    AnimationItem(QStringLiteral("Timed Playback"))->trigger();
    QVERIFY(QSettings().value(QStringLiteral("animation/timedPlayback")).toBool());
  }

  void theLightingAndTheUpAxisAreRemembered() {
    window_->StudioLightingAction()->trigger();
    QVERIFY(Viewer()->State().lighting == quelvar::Lighting::Classic);
    window_->UpAxisZAction()->trigger();
    QVERIFY(Viewer()->State().upAxis == quelvar::UpAxis::Z);
    QVERIFY(Viewer()->State().framePending);  // framed again, upright

    window_ = std::make_unique<ViewerWindow>();  // the next run
    QVERIFY(!window_->StudioLightingAction()->isChecked());
    QVERIFY(Viewer()->State().lighting == quelvar::Lighting::Classic);
    QVERIFY(window_->UpAxisZAction()->isChecked());
    QVERIFY(Viewer()->State().upAxis == quelvar::UpAxis::Z);
    window_->StudioLightingAction()->trigger();
    QVERIFY(QSettings().value(QStringLiteral("view/studioLighting")).toBool());
  }

  // A long status line in a narrow window keeps its start and its end, with the middle left out, beside the
  // offer of the extended reading; the tooltip and the Diagnostics list hold the whole text.
  void theStatusLineLeavesOutItsMiddleAndItsTooltipHoldsItWhole() {
    window_->resize(640, 480);
    window_->OpenModelPath(kFixtures + QStringLiteral("/broken_quad_face.x"));
    DrawFrames(Viewer(), 1);
    QTest::qWait(50);
    QVERIFY(window_->ReopenExtendedButton()->isVisible());
    const QString whole = window_->StatusSummary()->text();
    QVERIFY2(whole.endsWith(QStringLiteral("(the extended reading opens this file)")), qPrintable(whole));
    QCOMPARE(window_->StatusSummary()->toolTip(), whole);
    const QString shown = window_->StatusSummary()->ShownText();
    QVERIFY2(shown.size() < whole.size() && shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith(whole.left(8)) && shown.endsWith(QStringLiteral("file)")), qPrintable(shown));
    QVERIFY(window_->StatusSummary()->width() + window_->ReopenExtendedButton()->width() <= window_->width());
    QVERIFY(window_->DiagnosticsList()->item(0)->text().endsWith(
        QStringLiteral("only triangles are supported (triangulate the mesh when exporting it)")));
    Frame(*window_, "viewer-status-elided");
  }

  // A file of a polygon: refused by the exact reading, with the offer to open it with the extended one, which
  // lists its note; the File menu's choice is remembered in the (test's own) settings.
  void offersTheExtendedReadingForARefusedFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quad.x"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("xof 0303txt 0032\nMesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n");
    file.close();
    QVERIFY(!window_->ExtendedReadingAction()->isChecked());
    window_->OpenModelPath(path);
    QVERIFY2(
        window_->StatusSummary()->text().contains(QStringLiteral("the extended reading opens this file")),
        qPrintable(window_->StatusSummary()->text()));
    QVERIFY(window_->ReopenExtendedButton()->isVisible());
    QTest::mouseClick(window_->ReopenExtendedButton(), Qt::LeftButton);
    DrawFrames(Viewer(), 1);
    QVERIFY2(window_->StatusSummary()->text().contains(
                 QStringLiteral("loaded with the extended reading (1 note)")),
             qPrintable(window_->StatusSummary()->text()));
    QVERIFY(!window_->ReopenExtendedButton()->isVisible());
    // The reading's note, and Studio's, which makes the normals the file does not give.
    QCOMPARE(window_->DiagnosticsList()->count(), 2);
    QVERIFY(
        window_->DiagnosticsList()->item(0)->text().contains(QStringLiteral("quad.x:2:46: note: 1 faces")));
    QVERIFY2(
        window_->DiagnosticsList()->item(1)->text().contains(QStringLiteral(
            "quad.x:2:1: note: the top-level mesh has no normals; Studio lighting draws it with normals")),
        qPrintable(window_->DiagnosticsList()->item(1)->text()));
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("Quelvar Demo - Parser/Drawer-FPS:")));

    window_->ExtendedReadingAction()->setChecked(true);
    QCOMPARE(QSettings().value(QString::fromLatin1(quelvar::kExtendedReadingSetting)).toBool(), true);
    ViewerWindow again;
    QVERIFY(again.ExtendedReadingAction()->isChecked());
    window_->ExtendedReadingAction()->setChecked(false);
  }

  // A press of the left button on `widget` at the first point, moves through the others, and the release at
  // the last.
  static void Drag(QWidget* widget, const QList<QPoint>& points) {
    const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
      QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
    for (int i = 1; i < points.size(); ++i) {
      send(QEvent::MouseMove, points[i], Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
  }

  // The x of the timeline's playhead as drawn: the middle of its blue column on the track.
  static int DrawnPlayhead(quelvar::TimelineWidget* timeline) {
    const QImage image = timeline->grab().toImage();
    const int y = timeline->TrackRect().center().y();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
      if (Near(image.pixel(x, y), 90, 160, 230, 12)) {
        first = first < 0 ? x : first;
        last = x;
      }
    }
    return first < 0 ? -1 : (first + last) / 2;
  }

  void theTimelineFollowsThePlaybackAndScrubsStepsAndPauses() {
    quelvar::TimelineWidget* timeline = window_->Timeline();
    QVERIFY(!timeline->isVisible());  // no model, no animation
    window_->OpenModelPath(kSamples + "/cube.x");
    DrawFrames(Viewer(), 1);
    QVERIFY2(!timeline->isVisible(), "a model without animation has no timeline");
    window_->OpenModelPath(kSamples + "/column.x");
    DrawFrames(Viewer(), 2);
    QVERIFY(timeline->isVisible());
    QCOMPARE(timeline->SetText(), QStringLiteral("Sway: 1.17 s, 5600 ticks at 4800 a second"));
    QVERIFY2(timeline->RateText().startsWith(QStringLiteral("4800 ticks per second: the file gives none")),
             qPrintable(timeline->RateText()));
    quelvar::AppState& app = Viewer()->State();
    QVERIFY(app.timedPlayback && !app.paused);

    // A drag on the track goes to the moment under the pointer, and pauses there.
    const int y = timeline->TrackRect().center().y();
    Drag(timeline, {QPoint(timeline->XOfTicks(500), y), QPoint(timeline->XOfTicks(1500), y),
                    QPoint(timeline->XOfTicks(2600), y)});
    DrawFrames(Viewer(), 1);
    QVERIFY(app.paused);
    QVERIFY(window_->ToggleAction('P')->isChecked());  // the same pause as the P key's
    const double pixel = 5600.0 / timeline->TrackRect().width();
    QVERIFY2(std::abs(quelvar::ShownTicks(app) - 2600) <= pixel,
             qPrintable(QString::number(quelvar::ShownTicks(app))));
    QCOMPARE(app.scene->currentKey, 3);  // between key 3 at 2400 and key 4 at 3200
    QVERIFY2(std::abs(DrawnPlayhead(timeline) - timeline->XOfTicks(2600)) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(DrawnPlayhead(timeline)).arg(timeline->XOfTicks(2600))));
    QVERIFY2(timeline->TimeText().startsWith(QStringLiteral("0.54 s, tick 2")) &&
                 timeline->TimeText().endsWith(QStringLiteral(", key 3")),
             qPrintable(timeline->TimeText()));
    const QImage atScrub = Frame(*window_, "viewer-timeline");
    DrawFrames(Viewer(), 3);
    QCOMPARE(Viewer()->grabFramebuffer(), atScrub);  // paused, the pose holds

    // Right and Left step from key to key while paused; the picture follows.
    QTest::keyClick(window_.get(), Qt::Key_Right);
    DrawFrames(Viewer(), 1);
    QCOMPARE(quelvar::ShownTicks(app), 3200.0);
    QCOMPARE(app.scene->currentKey, 4);
    const QImage atKey4 = Viewer()->grabFramebuffer();
    QVERIFY(atKey4 != atScrub);
    QVERIFY(std::abs(DrawnPlayhead(timeline) - timeline->XOfTicks(3200)) <= 2);
    QTest::keyClick(window_.get(), Qt::Key_Left);
    QTest::keyClick(window_.get(), Qt::Key_Left);
    DrawFrames(Viewer(), 1);
    QCOMPARE(quelvar::ShownTicks(app), 1600.0);
    QTest::keyClick(window_.get(), Qt::Key_Right);
    DrawFrames(Viewer(), 1);
    QCOMPARE(quelvar::ShownTicks(app), 2400.0);
    QCOMPARE(app.scene->currentKey, 3);

    // Space plays, and the timeline follows the time; Space again pauses, and the steps work again.
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QVERIFY(!app.paused);
    DrawFrames(Viewer(), 1);
    QVERIFY(!window_->ToggleAction('P')->isChecked());
    QTest::qWait(60);
    DrawFrames(Viewer(), 2);
    const double played = quelvar::ShownTicks(app);
    QVERIFY2(played > 2400 + 100, qPrintable(QString::number(played)));
    QVERIFY(std::abs(DrawnPlayhead(timeline) - timeline->XOfTicks(played)) <= 2);
    QTest::keyClick(window_.get(), Qt::Key_Right);
    DrawFrames(Viewer(), 1);
    QVERIFY2(quelvar::ShownTicks(app) > played, "steps are for a paused playback only: the time ran on");
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QVERIFY(app.paused);
    DrawFrames(Viewer(), 1);
    const double pausedAt = quelvar::ShownTicks(app);
    DrawFrames(Viewer(), 3);
    QCOMPARE(quelvar::ShownTicks(app), pausedAt);

    // View > Timeline hides it, and the choice is remembered.
    window_->TimelineAction()->trigger();
    QVERIFY(!timeline->isVisible());
    QCOMPARE(QSettings().value("view/timeline").toBool(), false);
    window_->TimelineAction()->trigger();
    QVERIFY(timeline->isVisible());
  }

  void theRateOfKeyTimesIsTheFilesOrChosen() {
    window_->OpenModelPath(kFixtures + QStringLiteral("/two_animation_sets.x"));
    AnimationItem(QStringLiteral("run"))->trigger();
    DrawFrames(Viewer(), 1);
    quelvar::TimelineWidget* timeline = window_->Timeline();
    // 'run' numbers its keys as frames: at 4800 a second they would last 4 ms.
    QCOMPARE(timeline->SetText(), QStringLiteral("run: 0.67 s, 20 ticks at 30 a second"));
    QVERIFY2(timeline->RateText().contains(QStringLiteral("taken as frames at 30 a second")),
             qPrintable(timeline->RateText()));
    QMenu* rates = nullptr;
    for (QAction* action : window_->AnimationMenu()->actions()) {
      if (action->menu() != nullptr) {
        rates = action->menu();
      }
    }
    QVERIFY(rates != nullptr);
    QStringList texts;
    for (QAction* action : rates->actions()) {
      texts << action->text();
    }
    QCOMPARE(texts, QStringList({"The File's (none: 30, keys as frames)", "4800", "30", "60", "Other..."}));
    rates->actions()[3]->trigger();
    DrawFrames(Viewer(), 1);
    QCOMPARE(timeline->SetText(), QStringLiteral("run: 0.33 s, 20 ticks at 60 a second"));
    window_->SetRateChooser([](QWidget*, int current) { return current == 60 ? 10 : 0; });
    rates->actions()[4]->trigger();
    DrawFrames(Viewer(), 1);
    QCOMPARE(timeline->SetText(), QStringLiteral("run: 2.00 s, 20 ticks at 10 a second"));
    QCOMPARE(rates->actions()[4]->text(), QStringLiteral("Other (10)..."));
    QVERIFY(rates->actions()[4]->isChecked());
    // Reloaded, the rate chosen stays; another file plays at its own.
    window_->Reload();
    AnimationItem(QStringLiteral("run"))->trigger();
    DrawFrames(Viewer(), 1);
    QCOMPARE(Viewer()->State().chosenTicksPerSecond, 10u);
    window_->OpenModelPath(kSamples + "/column.x");
    DrawFrames(Viewer(), 1);
    QCOMPARE(Viewer()->State().chosenTicksPerSecond, 0u);
    QVERIFY(rates->actions()[0]->isChecked());
    QCOMPARE(rates->actions()[0]->text(), QStringLiteral("The File's (none: 4800)"));
  }

  // A compressed file is read within the File menu's Inflated Size Limit, or --max-inflated's for the run.
  void readsCompressedFilesWithinTheInflatedSizeLimit() {
    const QString compressed = QStringLiteral(QUELVAR_SOURCE_DIR "/fuzz/binary_seeds/frame-bzip.x");
    window_->ExtendedReadingAction()->setChecked(true);
    QSettings().setValue(QString::fromLatin1(quelvar::kMaxInflatedSetting), QStringLiteral("100"));
    QCOMPARE(window_->MaxInflatedBytes(), uint64_t{100});
    window_->OpenModelPath(compressed);
    QVERIFY2(window_->StatusSummary()->text().contains(
                 QStringLiteral("more than the limit of 100 bytes on an inflated stream")),
             qPrintable(window_->StatusSummary()->text()));
    ViewerWindow raised(quelvar::ViewerOptions{.maxInflatedBytes = 1 << 20});
    QCOMPARE(raised.MaxInflatedBytes(), uint64_t{1} << 20);
    QSettings().remove(QString::fromLatin1(quelvar::kMaxInflatedSetting));
    QCOMPARE(window_->MaxInflatedBytes(), quelvar::kDefaultMaxInflatedBytes);
    window_->OpenModelPath(compressed);
    QVERIFY2(
        window_->StatusSummary()->text().contains(QStringLiteral(": loaded")) &&
            !window_->StatusSummary()->text().contains(QStringLiteral("limit")),
        qPrintable(window_->StatusSummary()->text()));
    window_->ExtendedReadingAction()->setChecked(false);
  }

  // A load that runs out of memory leaves the model shown as it was and says why the file was not opened.
  void keepsTheModelItHadWhenALoadRunsOutOfMemory() {
    window_->OpenModelPath(kSamples + "/column.x");
    const quelvar::stXFile* shown = Viewer()->State().scene.get();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("many-faces.x"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 99999;\n");
    for (int f = 0; f < 99999; ++f) {
      file.write(f + 1 < 99999 ? "3;0,1,2;,\n" : "3;0,1,2;;\n");
    }
    file.write("}\n");
    file.close();
    {
      const quelvar::ScopedAllocationLimit limit(2 << 20);  // the faces ask for 5 MB
      window_->OpenModelPath(path);
    }
    QCOMPARE(Viewer()->State().scene.get(), shown);
    QVERIFY2(
        window_->StatusSummary()->text().contains(QStringLiteral("out of memory while reading the file: ")),
        qPrintable(window_->StatusSummary()->text()));
    QVERIFY(window_->StatusSummary()->text().endsWith(QStringLiteral("(the model shown is the one before)")));
    DrawFrames(Viewer(), 2);
    QVERIFY(window_->isVisible());
  }

  void escapeEndsTheRun() {
    // No call to DrawFrame follows the key, so Escape has to act on the key event, unlike the
    // toggles, which wait for a frame.
    QTest::keyClick(Viewer(), Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
  }

  void menuTogglesFlipOnceAndTheirMarksFollowTheKeys() {
    for (const char letter : {'W', 'P', 'S', 'N', 'B', 'T'}) {
      QAction* action = window_->ToggleAction(letter);
      QVERIFY(action != nullptr);
      // Points into the state of the current viewer, so it is valid only as long as window_ is not
      // replaced.
      bool* toggle = quelvar::ToggleField(Viewer()->State(), letter);
      action->trigger();
      QVERIFY2(*toggle, &letter);
      QVERIFY(action->isChecked());
      DrawFrames(Viewer(), 3);  // a click is one flip, however many frames follow
      QVERIFY(*toggle);
      // Each pass turns its toggle off again at the end, so no letter of an earlier pass can
      // remain on beside this one.
      QVERIFY(window_->ToggleLetters()->text().contains(QLatin1Char(letter)));
      action->trigger();
      QVERIFY(!*toggle);
      QVERIFY(!action->isChecked());
    }
    // A key held for three frames flips once; the mark and the letters follow.
    QTest::keyPress(Viewer(), Qt::Key_N);
    DrawFrames(Viewer(), 3);
    QTest::keyRelease(Viewer(), Qt::Key_N);
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().showNormals);
    QVERIFY(window_->ToggleAction('N')->isChecked());
    // An exact comparison: three flips leave N on, and no other toggle may be listed.
    QCOMPARE(window_->ToggleLetters()->text(), QStringLiteral("N"));
    QTest::keyPress(Viewer(), Qt::Key_N);
    DrawFrames(Viewer(), 1);
    QTest::keyRelease(Viewer(), Qt::Key_N);
    QVERIFY(!window_->ToggleAction('N')->isChecked());
    QCOMPARE(window_->ToggleLetters()->text(), QString());
  }

  void framesATinyAndAHugeModel() {
    for (const float half : {0.05f, 5000.0f}) {
      const QString path =
          WriteCube(folder_.filePath(QStringLiteral("cube-%1.x").arg(half)), half, half * 3, half, 0);
      window_->OpenModelPath(path);
      DrawFrames(Viewer(), 2);
      const double framed = RedHeightShare(window_->Viewer()->grabFramebuffer());
      QVERIFY2(framed > 0.4 && framed < 0.95, qPrintable(QStringLiteral("%1: %2").arg(half).arg(framed)));
      const quelvar::Vector3 opening = Viewer()->State().cameraDirection;
      QVERIFY(opening.x < -0.3f && opening.y < -0.3f && opening.z > 0.5f);  // from above, in front, aside
      // Start Camera: 100 units before the origin, where the tiny cube is out of sight and the huge one,
      // beside the origin, is not in view.
      QTest::keyClick(window_.get(), Qt::Key_Home, Qt::ShiftModifier);
      DrawFrames(Viewer(), 1);
      QCOMPARE(Viewer()->State().cameraZoom, 1.0f);
      const double start = RedHeightShare(window_->Viewer()->grabFramebuffer());
      QVERIFY2(start < 0.02, qPrintable(QString::number(start)));
      // F frames again along the present direction, and a drag goes on from the framed view.
      QTest::keyClick(window_.get(), Qt::Key_F);
      DrawFrames(Viewer(), 1);
      QCOMPARE(Viewer()->State().savedZoom, Viewer()->State().cameraZoom);
      QCOMPARE(Viewer()->State().cameraDirection.z, 1.0f);
      QVERIFY(RedHeightShare(window_->Viewer()->grabFramebuffer()) > 0.4);
      // Home: the opening view again; 5 the top view.
      QTest::keyClick(window_.get(), Qt::Key_Home);
      DrawFrames(Viewer(), 1);
      QCOMPARE(Viewer()->State().cameraDirection.x, opening.x);
      QTest::keyClick(window_.get(), Qt::Key_5);
      DrawFrames(Viewer(), 1);
      QCOMPARE(Viewer()->State().cameraDirection.y, -1.0f);
      QVERIFY(RedHeightShare(window_->Viewer()->grabFramebuffer()) > 0.4);
    }
    // Not framed on open when the option is off (and the choice is remembered).
    window_->FrameOnOpenAction()->trigger();
    QCOMPARE(QSettings().value("frameEachModelOnOpen").toBool(), false);
    QTest::keyClick(window_.get(), Qt::Key_Home, Qt::ShiftModifier);
    window_->OpenModelPath(folder_.filePath(QStringLiteral("cube-0.05.x")));
    DrawFrames(Viewer(), 2);
    QCOMPARE(Viewer()->State().cameraZoom, 1.0f);
  }

  void opensRecentFilesAndRemembersTen() {
    // Init cleared the settings, so there is no remembered file and the menu has nothing to offer.
    QVERIFY(!window_->RecentMenu()->isEnabled());
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
      paths << WriteCube(folder_.filePath(QStringLiteral("recent-%1.x").arg(i)), 1.0f);
      window_->OpenModelPath(paths.last());
    }
    QStringList expected;
    // Twelve files are opened and ten are kept, newest first: recent-11 down to recent-2. The two
    // oldest, 0 and 1, have dropped off the end.
    for (int i = 11; i >= 2; --i) {
      // The list holds absolute paths, which stay valid when the program is next started from
      // another folder.
      expected << QFileInfo(paths[i]).absoluteFilePath();
    }
    QCOMPARE(window_->RecentFiles(), expected);
    // Opening one again moves it to the top; the menu opens it.
    QAction* fifth = window_->RecentMenu()->actions()[4];
    // Index 4 of a list that starts at 11 is recent-7. The path is kept in the item's data, since
    // its text shows only a number and the file name.
    QCOMPARE(fifth->data().toString(), expected[4]);
    fifth->trigger();
    // The check uses the expected path and not `fifth`, because opening a file changes the list
    // and the menu may have replaced its actions.
    QCOMPARE(window_->RecentFiles().first(), expected[4]);
    QCOMPARE(window_->RecentMenu()->actions()[0]->text(), QStringLiteral("&1 recent-7.x"));
    // A new window shows the remembered list; a file gone from the disk leaves it when it fails to open.
    window_.reset(new ViewerWindow);
    QCOMPARE(window_->RecentFiles().size(), 10);
    QFile::remove(expected[0]);
    // After recent-7 moved to the top, recent-11, which was expected[0], stands at index 1. That
    // is the file just removed, so opening it fails.
    window_->RecentMenu()->actions()[1]->trigger();
    QVERIFY(!window_->RecentFiles().contains(expected[0]));
  }

  void namesTheDiagnosticThatMattersMost() {
    const QString path = folder_.filePath(QStringLiteral("textured.x"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(
        "xof 0303txt 0032\nAnimTicksPerSecond { 24; }\nMaterial Skin { 1;1;1;1;; 5; 1;1;1;; 0;0;0;;\n"
        "  TextureFilename { \"C:/art/skin.png\"; } }\n");
    file.close();
    window_->OpenModelPath(path);
    const QString status = window_->StatusSummary()->text();
    // The summary has room for one message and chooses it by importance, not by position: the
    // missing texture is named, and the unknown template is only counted in "(and 1 more)".
    QVERIFY2(status.contains(QStringLiteral("0 errors, 2 warnings - warning: material 'Skin': texture file")),
             qPrintable(status));
    QVERIFY2(status.endsWith(QStringLiteral("(and 1 more)")), qPrintable(status));
    QCOMPARE(window_->DiagnosticsList()->count(), 2);
    // The forward-slash name is found once its file lies beside the model.
    QFile::copy(kSamples + "/checker.bmp", folder_.filePath(QStringLiteral("skin.png")));
    // The model file is unchanged. Only the folder around it differs, so the reload must search
    // for the texture again, by the last part of its path.
    window_->Reload();
    QVERIFY2(window_->StatusSummary()->text().contains(
                 QStringLiteral("1 warning - 2:1: warning: unknown template 'AnimTicksPerSecond'")),
             qPrintable(window_->StatusSummary()->text()));
    QVERIFY(Viewer()->State().scene->firstMaterial->texture != nullptr);
    // All transparent: said before anything else.
    file.open(QIODevice::WriteOnly);
    // Opening for writing has emptied the file, so the textured material is gone and Glass, with
    // an alpha of 0, is the only one.
    file.write(
        "xof 0303txt 0032\nAnimTicksPerSecond { 24; }\nMaterial Glass { 1;1;1;0;; 5; 1;1;1;; 0;0;0;; }\n");
    file.close();
    window_->Reload();
    // Importance wins over position again: the warning at 3:1 is shown although the unknown
    // template at 2:1 comes before it.
    QVERIFY2(window_->StatusSummary()->text().contains(
                 QStringLiteral("3:1: warning: every material of the file is fully transparent")),
             qPrintable(window_->StatusSummary()->text()));
    // An error before every warning.
    window_->OpenModelPath(kFixtures + "/broken_face.x");
    QVERIFY(window_->StatusSummary()->text().contains(QStringLiteral("10:11: error:")));
  }

  void showsTheModelInTheInformationPanel() {
    window_->OpenModelPath(kSamples + "/column.x");
    window_->InformationPanel()->show();
    DrawFrames(Viewer(), 12);
    const QString text = window_->Information()->text();
    QVERIFY2(text.contains(QStringLiteral("File: ") + kSamples + "/column.x"), qPrintable(text));
    // The expected number is counted from the loaded scene, so the check still holds if the sample
    // model is edited.
    const quelvar::SceneCounts counts = quelvar::CountScene(*Viewer()->State().scene);
    // The line break closes the number. Without it an expected 12 would also be found in 120.
    QVERIFY(text.contains(QStringLiteral("Vertices: %1\n").arg(counts.vertices)));
    QVERIFY(text.contains(QStringLiteral("Textures: 1 loaded, 0 missing")));
    QVERIFY(text.contains(QStringLiteral("Keys of the playing animation: 8")));
    QVERIFY(text.contains(QStringLiteral("Current key: %1\n").arg(Viewer()->State().scene->currentKey)));
    // How long a load takes varies from run to run, so only the label is checked.
    QVERIFY(text.contains(QStringLiteral("Loaded in ")));
    // The bones through the wireframe model, for the README.
    window_->ToggleAction('B')->trigger();
    window_->ToggleAction('W')->trigger();
    DrawFrames(Viewer(), 2);
    Frame(*window_, "viewer-column-information");
  }

  void theProgramAnswersItsCommandLine() {
    QTemporaryDir config;
    QProcessEnvironment noDisplay = ViewerEnvironment(config);
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const struct {
      QStringList arguments;
      int status;
      const char* out;
      const char* err;
    } cases[] = {
        {{"--help"}, 0, "usage: quelvar [--extended] [--max-inflated SIZE] [FILE]\n", ""},
        {{"--version"}, 0, "quelvar " QUELVAR_VERSION " (Qt ", ""},
        {{},
         1,
         "",
         "quelvar: no display to open a window on (DISPLAY is not set); quelvar-render draws a model without "
         "one\n"},
        {{"--extended", "model.x"}, 1, "", "quelvar: no display"},
        {{"--max-inflated", "2G", "model.x"}, 1, "", "quelvar: no display"},
        {{"--max-inflated=0"},
         2,
         "",
         "quelvar: --max-inflated needs a size in bytes of 1 or more, or with K, M or G (such as 2G), not "
         "'0'"},
        {{"--frames"}, 2, "", "quelvar: unknown option '--frames' (try 'quelvar --help')\n"},
        {{"a.x", "b.x"}, 2, "", "quelvar: one model at a time (try 'quelvar --help')\n"},
        // The grammar of every program: a flag takes no value, a value may be joined, `--` ends the options,
        // and the arguments are judged in their order, after --help too.
        {{"--extended=yes"}, 2, "", "quelvar: --extended takes no value (try 'quelvar --help')\n"},
        {{"--max-inflated"}, 2, "", "quelvar: --max-inflated needs a value SIZE (try 'quelvar --help')\n"},
        {{"--max-inflated", "12Q"}, 2, "", "quelvar: --max-inflated needs a size in bytes of 1 or more"},
        {{"--max-inflated=1G", "--", "--help"}, 1, "", "quelvar: no display"},
        {{"--help", "a.x", "b.x"}, 2, "", "quelvar: one model at a time (try 'quelvar --help')\n"},
        {{"a.x", "b.x", "--bogus"}, 2, "", "quelvar: one model at a time (try 'quelvar --help')\n"},
    };
    for (const auto& c : cases) {
      QProcess process;
      process.setProcessEnvironment(noDisplay);
      process.start(QStringLiteral(QUELVAR_VIEWER_PATH), c.arguments);
      QVERIFY(process.waitForFinished(20000));
      const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
      const QString err = QString::fromLocal8Bit(process.readAllStandardError());
      QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(err));
      QCOMPARE(process.exitCode(), c.status);
      QVERIFY2(*c.out == '\0' ? out.isEmpty() : out.startsWith(QLatin1String(c.out)), qPrintable(out));
      QVERIFY2(*c.err == '\0' ? err.isEmpty() : err.startsWith(QLatin1String(c.err)),
               qPrintable(c.arguments.join(" ") + ": " + err + " / " + out));
      QCOMPARE(err.count(QLatin1Char('\n')), *c.err != '\0' ? 1 : 0);
    }
    // A platform of the toolkit that gives no OpenGL context (here the offscreen one without a display to
    // take it from) ends the run with the same kind of line, where the toolkit would crash on the window's
    // first paint.
    QProcessEnvironment offscreen = noDisplay;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess withoutOpenGl;
    withoutOpenGl.setProcessEnvironment(offscreen);
    withoutOpenGl.start(QStringLiteral(QUELVAR_VIEWER_PATH), {kSamples + "/column.x"});
    QVERIFY(withoutOpenGl.waitForFinished(20000));
    const QString refused = QString::fromLocal8Bit(withoutOpenGl.readAllStandardError());
    QVERIFY2(withoutOpenGl.exitStatus() == QProcess::NormalExit, qPrintable(refused));
    QCOMPARE(withoutOpenGl.exitCode(), 1);
    QVERIFY2(refused.contains(QStringLiteral("quelvar: no usable display: the window system gives no OpenGL "
                                             "context; quelvar-render draws a model without one\n")),
             qPrintable(refused));
    // With the display, the file named opens at start: its diagnostics are printed as the open prints them.
    QProcess viewer;
    viewer.setProcessEnvironment(ViewerEnvironment(config));
    viewer.start(QStringLiteral(QUELVAR_VIEWER_PATH), {kFixtures + "/broken_face.x"});
    QString printed;
    for (int i = 0; i < 40 && !printed.contains(QStringLiteral("\n")); ++i) {
      viewer.waitForReadyRead(500);
      printed += QString::fromLocal8Bit(viewer.readAllStandardError());
    }
    viewer.kill();
    viewer.waitForFinished(5000);
    QVERIFY2(printed.contains(QStringLiteral("broken_face.x:10:11: error: vertex index 2 of face 0 is 3")),
             qPrintable(printed));
    // The file went to the recent files of the viewer's own settings folder, not to the user's.
    QSettings written(config.filePath(QStringLiteral("Quelvar/quelvar.conf")), QSettings::IniFormat);
    const QStringList recent = written.value(QStringLiteral("recentFiles")).toStringList();
    QVERIFY2(recent.size() == 1 && recent.first().endsWith(QStringLiteral("/broken_face.x")),
             qPrintable(recent.join(QLatin1Char(' '))));
  }

  void opensTinyInStudioFromTheThreeQuarterView() {
    const QString tiny = QStringLiteral(QUELVAR_CORPUS_DIR) + QStringLiteral("/dxsdk/tiny.x");
    if (!QFileInfo::exists(tiny)) {
      QSKIP("the third-party corpus is not beside the repository");
    }
    window_->resize(480, 600);
    window_->OpenModelPath(QDir::current().relativeFilePath(tiny));
    DrawFrames(Viewer(), 3);
    const quelvar::AppState& app = Viewer()->State();
    QVERIFY(app.lighting == quelvar::Lighting::Studio);
    // From above, in front and to one side; the model's box fills the view's height.
    QVERIFY(app.cameraDirection.y < -0.3f && app.cameraDirection.z > 0.5f && app.cameraDirection.x < -0.3f);
    const QImage frame = Frame(*window_, "viewer-tiny-studio");
    int top = frame.height();
    int bottom = -1;
    int white = 0;
    int model = 0;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        const QRgb p = frame.pixel(x, y);
        if (Near(p, 88, 88, 88, 0)) {
          continue;
        }
        ++model;
        white += qRed(p) >= 250 && qGreen(p) >= 250 && qBlue(p) >= 250 ? 1 : 0;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    QVERIFY2(bottom - top > frame.height() / 2, qPrintable(QStringLiteral("%1 to %2").arg(top).arg(bottom)));
    QVERIFY(white < model / 50);
  }

  void opensAFileWithoutMeshesWithItsSkeleton() {
    const QString path = folder_.filePath(QStringLiteral("walk.x"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "xof 0303txt 0032\n"
        "Frame Hips { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
        "  Frame Spine { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; }\n"
        "    Frame Head { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,8,0,1;; } } } }\n"
        "AnimationSet Walk { Animation { {Spine} AnimationKey { 4; 2;\n"
        "  0; 16; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;;,\n"
        "  100; 16; 1,0,0,0, 0,1,0,0, 0,0,1,0, 4,10,0,1;;; } } }\n");
    file.close();
    window_->OpenModelPath(path);
    DrawFrames(Viewer(), 3);
    QVERIFY(Viewer()->State().showBones);
    QCOMPARE(window_->ToggleLetters()->text(), QStringLiteral("B"));
    QVERIFY2(window_->StatusSummary()->text().contains(QStringLiteral("the file holds no mesh")),
             qPrintable(window_->StatusSummary()->text()));
    const QImage frame = Viewer()->grabFramebuffer();
    int bone = 0;
    int top = frame.height();
    int bottom = -1;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        if (Near(frame.pixel(x, y), 255, 0, 255, 0)) {
          ++bone;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    QVERIFY2(bone > 100, qPrintable(QString::number(bone)));
    QVERIFY(bottom - top > frame.height() / 2);  // framed on the skeleton
    // Its animation plays on the skeleton: the spine moves along X as the keys go by.
    std::set<float> places;
    for (int i = 0; i < 30; ++i) {
      DrawFrames(Viewer(), 1);
      places.insert(Viewer()->State().scene->rootFrame.firstChild->firstChild->poseMatrix.m[3][0]);
    }
    QVERIFY(places.size() > 1);
  }

  void aResizeReachesTheDevice() {
    // The cube's red, seen from the front, is centred in the picture at any size: the viewport follows the
    // widget's framebuffer.
    window_->OpenModelPath(kSamples + "/cube.x");
    QTest::keyClick(window_.get(), Qt::Key_1);
    window_->resize(640, 480);
    QTRY_VERIFY(Viewer()->width() < 700);
    DrawFrames(Viewer(), 2);
    const QImage frame = Viewer()->grabFramebuffer();
    QCOMPARE(frame.size(), Viewer()->size() * Viewer()->devicePixelRatioF());
    int left = frame.width(), right = -1, top = frame.height(), bottom = -1;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        const QRgb pixel = frame.pixel(x, y);
        if (qRed(pixel) > 150 && qGreen(pixel) < 40 && qBlue(pixel) < 40) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    QVERIFY2(right >= 0, "the cube is drawn");
    QVERIFY2(std::abs((left + right) - frame.width()) <= 4 && std::abs((top + bottom) - frame.height()) <= 4,
             qPrintable(QStringLiteral("red from (%1, %2) to (%3, %4) in %5 x %6")
                            .arg(left)
                            .arg(top)
                            .arg(right)
                            .arg(bottom)
                            .arg(frame.width())
                            .arg(frame.height())));
  }

  void ignoresAutoRepeatAndKeepsAPressAcrossTheFocus() {
    const auto held = [&](int key) { return (Viewer()->KeyState(key) & 0x80u) != 0; };
    QTest::keyPress(Viewer(), Qt::Key_W);
    // Holding a key makes the window system repeat it as release and press pairs: no further press.
    for (int i = 0; i < 5; ++i) {
      QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(Viewer(), &repeatRelease);
      QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(Viewer(), &repeatPress);
    }
    QVERIFY(held(quelvar::kKeyW));
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(Viewer(), &repeatPress);
    QVERIFY2(!held(quelvar::kKeyN), "a repeat alone holds nothing");
    // A press made before the window lost the focus still flips once.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(Viewer(), &focusOut);
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().wireframe);
    QVERIFY(!held(quelvar::kKeyW));
    DrawFrames(Viewer(), 3);
    QVERIFY2(Viewer()->State().wireframe, "one flip for the press and its repeats");
  }

  void helpExplainsThePictureAndAboutNamesEveryLibrary() {
    const QString keys = ViewerWindow::KeysAndMouseText();
    QVERIFY(keys.contains(QStringLiteral("each press flips its toggle once")));
    QVERIFY(keys.contains(QStringLiteral("green cross")));
    QVERIFY(keys.contains(QStringLiteral("without a material list is drawn in plain red")));
    const QString about = ViewerWindow::AboutText();
    QVERIFY(about.contains(QStringLiteral("binary and the compressed binary encodings")));
    for (const char* library : {"Qt ", "libpng", "libjpeg-turbo", "zlib", "{fmt}", "stb_image"}) {
      QVERIFY2(about.contains(QLatin1String(library)), library);
    }
  }

  void theWheelNudgesTheZoom() {
    const float before = Viewer()->State().cameraZoom;
    // One notch of a wheel is 120, so -240 is two notches back, each worth 0.001 of zoom.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewer(), &wheel);
    QCOMPARE(Viewer()->State().cameraZoom, before - 0.002f);
    // 60 is half a notch, which by itself moves nothing: the zoom must still be at the value the
    // first event left.
    QWheelEvent half(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewer(), &half);
    QCOMPARE(Viewer()->State().cameraZoom, before - 0.002f);
  }
};

int main(int argc, char** argv) {
  // The user's own settings of the viewer are compared before and after: a test that touched them fails.
  const QString userSettings = UserSettingsFile();
  const QByteArray before = Fingerprint(userSettings);
  // Settings of a test organisation, in a folder of their own: the tests never touch the user's. A viewer
  // program the tests start gets a folder of its own too (ViewerEnvironment).
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QCoreApplication::setOrganizationName(QStringLiteral("QuelvarTest"));
  QCoreApplication::setApplicationName(QStringLiteral("viewer_tests"));
  quelvar::SetViewerSurfaceFormat();
  QApplication application(argc, argv);
  quelvar::RestoreNumericLocale();
  ViewerWindowTest test;
  const int failed = QTest::qExec(&test, argc, argv);
  if (Fingerprint(userSettings) != before) {
    std::fprintf(stderr, "FAIL: the tests changed the user's settings file %s\n", qPrintable(userSettings));
    return 1;
  }
  return failed;
}

#include "viewer_window_test.moc"
