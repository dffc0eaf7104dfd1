// The desktop viewer in a real window under Xvfb: opening models through a drop and through the menu command,
// the title, the toggle keys held for frames, the pause, Escape, a refused file's diagnostics, and the pixels
// of the frames drawn. Frames are drawn on demand here, one at a time, so a key is held for an exact number
// of them.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <cstdlib>

#include "pose/pose_update.h"
#include "viewer_widget.h"
#include "viewer_window.h"

using quelvar::ViewerWidget;
using quelvar::ViewerWindow;

namespace {

// Models are opened by paths relative to the working folder, as a user types them, so that the pictures the
// tests save show no folder of the machine they ran on.
const QString kSamples = QDir::current().relativeFilePath(QStringLiteral(QUELVAR_SAMPLES_DIR));
const QString kFixtures = QDir::current().relativeFilePath(QStringLiteral(QUELVAR_FIXTURES_DIR));

void DrawFrames(ViewerWidget* viewer, int count) {
  for (int i = 0; i < count; ++i) {
    viewer->DrawFrame();
  }
}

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
  const QImage frame = window.Viewer()->grabFramebuffer();
  if (const char* folder = std::getenv("QUELVAR_TEST_IMAGES")) {
    window.grab().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(folder), QLatin1String(name)));
  }
  return frame;
}

bool Near(QRgb pixel, int r, int g, int b, int tolerance = 3) {
  return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
         std::abs(qBlue(pixel) - b) <= tolerance;
}

}  // namespace

class ViewerWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ViewerWindow> window_;

  ViewerWidget* Viewer() { return window_->Viewer(); }

 private slots:
  void init() {
    window_ = std::make_unique<ViewerWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().device != nullptr);
  }
  void cleanup() { window_.reset(); }

  void startsWithTheWindowOfItsOwn() {
    window_.reset(new ViewerWindow);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Quelvar - Parser/Drawer"));
    QCOMPARE(window_->geometry().size(), QSize(1000, 700));
    QCOMPARE(window_->menuBar()->actions().size(), 1);
    QCOMPARE(window_->menuBar()->actions()[0]->text(), QStringLiteral("&File"));
    const QList<QAction*> items = window_->menuBar()->actions()[0]->menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->text(), QStringLiteral("Open .x File"));
    QCOMPARE(items[0]->data().toInt(), 9001);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().scene != nullptr);  // an empty scene from the start
  }

  void showsTheRateAndTheTimeStepInTheTitle() {
    DrawFrames(Viewer(), 3);
    const QRegularExpression format(QStringLiteral(
        "^Quelvar Demo - Parser/Drawer-FPS:(-|[0-9]+\\.[0-9]),  TimeStep:[0-9]+\\.[0-9][0-9]$"));
    QVERIFY2(format.match(window_->windowTitle()).hasMatch(), qPrintable(window_->windowTitle()));
  }

  void opensTheFirstDroppedModelFile() {
    Drop(*window_, {QUrl::fromLocalFile(kSamples + "/cube.x"), QUrl::fromLocalFile(kSamples + "/column.x")});
    const auto& scene = *Viewer()->State().scene;
    QVERIFY(scene.rootFrame.firstChild != nullptr);
    QCOMPARE(QString::fromLatin1(scene.rootFrame.firstChild->name), QStringLiteral("Stand"));
    // Only names ending in .x or .X are opened.
    Drop(*window_, {QUrl::fromLocalFile(kSamples + "/checker.bmp")});
    QCOMPARE(QString::fromLatin1(Viewer()->State().scene->rootFrame.firstChild->name),
             QStringLiteral("Stand"));
    QVERIFY(quelvar::IsDroppableModelName("a/b.X"));
    QVERIFY(!quelvar::IsDroppableModelName("a/b.xx"));
    QVERIFY(!quelvar::IsDroppableModelName("a/b.x.txt"));
    QVERIFY(quelvar::IsDroppableModelName(QString(252, 'n') + ".x"));
    QVERIFY(!quelvar::IsDroppableModelName(QString(253, 'n') + ".x"));
  }

  void opensThroughTheMenuCommandAndKeepsTheSceneOnCancel() {
    window_->SetFileChooser([](QWidget*) { return kSamples + "/column.x"; });
    window_->OpenFromMenu();
    const quelvar::stXFile* opened = Viewer()->State().scene.get();
    QCOMPARE(QString::fromLatin1(opened->rootFrame.firstChild->name), QStringLiteral("Base"));
    window_->SetFileChooser([](QWidget*) { return QString(); });
    window_->OpenFromMenu();
    QCOMPARE(Viewer()->State().scene.get(), opened);
  }

  void drawsTheModelOnTheGreyBackground() {
    window_->OpenModelPath(kSamples + "/cube.x");
    DrawFrames(Viewer(), 2);
    const QImage frame = Frame(*window_, "viewer-cube");
    QVERIFY(Near(frame.pixel(5, 5), 88, 88, 88));
    const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
    QVERIFY2(qRed(centre) > 150 && qGreen(centre) < 40 && qBlue(centre) < 40,
             qPrintable(QString::number(centre, 16)));
  }

  void flipsAToggleOnEveryFrameItsKeyIsHeld() {
    QTest::keyPress(Viewer(), Qt::Key_W);
    DrawFrames(Viewer(), 3);
    QTest::keyRelease(Viewer(), Qt::Key_W);
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().wireframe);
    QTest::keyPress(Viewer(), Qt::Key_W);
    DrawFrames(Viewer(), 2);
    QTest::keyRelease(Viewer(), Qt::Key_W);
    DrawFrames(Viewer(), 1);
    QVERIFY2(Viewer()->State().wireframe, "two more flips");
    QTest::keyPress(Viewer(), Qt::Key_W);
    DrawFrames(Viewer(), 1);
    QTest::keyRelease(Viewer(), Qt::Key_W);
    QVERIFY(!Viewer()->State().wireframe);
  }

  void pauseKeepsThePose() {
    window_->OpenModelPath(kSamples + "/column.x");
    DrawFrames(Viewer(), 3);
    QTest::keyPress(Viewer(), Qt::Key_P);
    DrawFrames(Viewer(), 1);
    QTest::keyRelease(Viewer(), Qt::Key_P);
    QVERIFY(Viewer()->State().paused);
    const float time = quelvar::AnimationTime();
    DrawFrames(Viewer(), 5);
    QCOMPARE(quelvar::AnimationTime(), time);
    Frame(*window_, "viewer-column-paused");
  }

  void showsWhyAFileIsRefused() {
    window_->OpenModelPath(kFixtures + "/broken_face.x");
    DrawFrames(Viewer(), 1);
    QVERIFY2(window_->StatusSummary()->text().contains(QStringLiteral("1 error")),
             qPrintable(window_->StatusSummary()->text()));
    QVERIFY(window_->StatusSummary()->text().contains(QStringLiteral("10:11")));
    QCOMPARE(window_->DiagnosticsList()->count(), 1);
    QVERIFY(window_->DiagnosticsList()->item(0)->text().contains(
        QStringLiteral("broken_face.x:10:11: error: vertex index 2 of face 0 is 3")));
    QVERIFY(window_->DiagnosticsList()->isVisible());
    // The title keeps its format.
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("Quelvar Demo - Parser/Drawer-FPS:")));
    Frame(*window_, "viewer-refused-file");
  }

  void escapeEndsTheRun() {
    QTest::keyClick(Viewer(), Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
  }

  void aResizeReachesTheDevice() {
    // The cube's red is centred in the picture at any size: the viewport follows the widget's framebuffer.
    window_->OpenModelPath(kSamples + "/cube.x");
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

  void ignoresAutoRepeatAndForgetsHeldKeysWithTheFocus() {
    const auto held = [&](int key) { return (Viewer()->KeyState(key) & 0x80u) != 0; };
    QTest::keyPress(Viewer(), Qt::Key_W);
    // Holding a key makes the window system repeat it as release and press pairs: the key stays held.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(Viewer(), &repeatRelease);
    QVERIFY(held(quelvar::kKeyW));
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(Viewer(), &repeatPress);
    QVERIFY2(!held(quelvar::kKeyN), "a repeat alone holds nothing");
    DrawFrames(Viewer(), 1);
    QVERIFY(Viewer()->State().wireframe);
    // The release of a key pressed before the window lost the focus never arrives: the key is let go.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(Viewer(), &focusOut);
    QVERIFY(!held(quelvar::kKeyW));
    DrawFrames(Viewer(), 3);
    QVERIFY2(Viewer()->State().wireframe, "no flip after the focus went");
  }

  void theWheelNudgesTheZoom() {
    const float before = Viewer()->State().cameraZoom;
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewer(), &wheel);
    QCOMPARE(Viewer()->State().cameraZoom, before - 0.002f);
    QWheelEvent half(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewer(), &half);
    QCOMPARE(Viewer()->State().cameraZoom, before - 0.002f);
  }
};

int main(int argc, char** argv) {
  quelvar::SetViewerSurfaceFormat();
  QApplication application(argc, argv);
  quelvar::RestoreNumericLocale();
  ViewerWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "viewer_window_test.moc"
