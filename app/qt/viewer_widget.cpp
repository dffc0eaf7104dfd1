#include "viewer_widget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <iterator>

#include "platform/gl_direct3d.h"

namespace quelvar {
namespace {

// Qt's codes of the letter keys are their ASCII capitals, as the virtual-key codes are.
int VirtualKeyOf(const QKeyEvent* event) {
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    return key;
  }
  if (key == Qt::Key_Escape) {
    return kKeyEscape;
  }
  return -1;
}

}  // namespace

ViewerWidget::ViewerWidget(QWidget* parent) : QOpenGLWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(64, 64);
}

ViewerWidget::~ViewerWidget() {
  // The scene's textures and the device belong to this widget's context: free them with it current.
  makeCurrent();
  app_.scene.reset();
  ReleaseDevice(app_);
  doneCurrent();
}

void ViewerWidget::initializeGL() {
  const qreal ratio = devicePixelRatioF();
  const int width = static_cast<int>(this->width() * ratio);
  const int height = static_cast<int>(this->height() * ratio);
  // The widget's framebuffer object is made anew when it is resized: the device asks for it every frame.
  SetupDevice(app_, [this, width, height](uint32_t) {
    return std::make_unique<GlDirect3D>([this] { return static_cast<uint32_t>(defaultFramebufferObject()); },
                                        width, height);
  });
  if (app_.scene == nullptr) {
    // The empty scene before the first file takes a frame number, as it always has.
    app_.scene = std::make_unique<stXFile>();
    names_.NameFrame(app_.scene->rootFrame);
  }
  initialised_ = true;
}

void ViewerWidget::resizeGL(int width, int height) {
  // The picture fills the new framebuffer, as a back buffer of a fixed size would be stretched over the
  // window.
  const qreal ratio = devicePixelRatioF();
  ResetDevice(app_, static_cast<uint32_t>(width * ratio), static_cast<uint32_t>(height * ratio));
}

void ViewerWidget::paintGL() {
  DrawOneFrame();
  update();  // the next frame as soon as no event waits
}

void ViewerWidget::DrawFrame() {
  if (!initialised_) {
    return;
  }
  makeCurrent();
  DrawOneFrame();
  doneCurrent();
}

void ViewerWidget::DrawOneFrame() {
  const qreal ratio = devicePixelRatioF();
  // The projection follows the widget's shape, so the model keeps its proportions in any window.
  app_.viewWidth = static_cast<int32_t>(width() * ratio);
  app_.viewHeight = static_cast<int32_t>(height() * ratio);
  RenderFrame(app_, *this);
  // The frame has seen each pending press once.
  for (auto it = pressesPending_.begin(); it != pressesPending_.end();) {
    it = --it->second > 0 ? std::next(it) : pressesPending_.erase(it);
  }
  ++framesDrawn_;
  emit frameDrawn();
}

LoadReport ViewerWidget::Open(const QString& path, ReadOptions options) {
  if (!initialised_) {
    // The first paint makes the device; a model opened before it waits for nothing.
    show();
  }
  makeCurrent();
  const QByteArray local = path.toLocal8Bit();
  LoadReport report = OpenModel(app_, local.constData(), options, &names_);
  doneCurrent();
  return report;
}

int64_t ViewerWidget::CounterFrequency() {
  using Clock = std::chrono::steady_clock;
  return static_cast<int64_t>(Clock::period::den / Clock::period::num);
}

int64_t ViewerWidget::Counter() {
  return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void ViewerWidget::SetWindowTitle(const char* title) {
  window()->setWindowTitle(QString::fromLatin1(title));
}

uint32_t ViewerWidget::KeyState(int virtualKey) {
  return pressesPending_.count(virtualKey) != 0 ? 0x80u : 0u;
}

void ViewerWidget::CursorPosition(int32_t* x, int32_t* y) {
  const QPoint client = mapFromGlobal(QCursor::pos());
  *x = client.x();
  *y = client.y();
}

void ViewerWidget::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) {
    return;
  }
  const int key = VirtualKeyOf(event);
  if (key == kKeyEscape) {
    emit escapePressed();
    return;
  }
  if (key >= 0) {
    ++pressesPending_[key];
  }
  QOpenGLWidget::keyPressEvent(event);
}

void ViewerWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    app_.leftButtonDown = true;
  } else if (event->button() == Qt::RightButton) {
    app_.rightButtonDown = true;
  }
}

void ViewerWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    app_.leftButtonDown = false;
  } else if (event->button() == Qt::RightButton) {
    app_.rightButtonDown = false;
  }
}

void ViewerWidget::wheelEvent(QWheelEvent* event) {
  // Whole notches of 120, truncated toward zero, each a thousandth of zoom.
  const int notches = event->angleDelta().y() / 120;
  app_.cameraZoom += static_cast<float>(notches) * 0.001f;
  event->accept();
}

}  // namespace quelvar
