// The viewer's drawing surface: an OpenGL widget that owns the application state, answers the frame driver's
// questions (counter, title, keys held, cursor) from Qt, and draws a frame whenever Qt has no event waiting.
//
// The device is made on the widget's own OpenGL context when it first initialises; every use of the device
// (drawing, and loading a model, which makes its textures) happens with that context current.
#pragma once

#include <QOpenGLWidget>
#include <QString>
#include <chrono>
#include <map>

#include "app/app_state.h"
#include "app/frame_driver.h"
#include "app/shell.h"

namespace quelvar {

class ViewerWidget : public QOpenGLWidget, public Shell {
  Q_OBJECT

 public:
  explicit ViewerWidget(QWidget* parent = nullptr);
  ~ViewerWidget() override;

  // Replaces the scene with the model at `path` (the old scene, with its textures, is deleted first).
  LoadReport Open(const QString& path, ReadOptions options = {});

  // Draws one frame now, outside the continuous repaint (tests draw an exact number of frames so).
  void DrawFrame();

  AppState& State() { return app_; }
  int FramesDrawn() const { return framesDrawn_; }

  // Shell
  int64_t CounterFrequency() override;
  int64_t Counter() override;
  void SetWindowTitle(const char* title) override;
  uint32_t KeyState(int virtualKey) override;
  void CursorPosition(int32_t* x, int32_t* y) override;

 signals:
  void escapePressed();
  void frameDrawn();

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void DrawOneFrame();

  AppState app_;
  DefaultNames names_;  // the default-name counters of the viewer's run
  // Each press of a key (the window system's repeats left out) is handed to the frame driver as the key held
  // for exactly one frame, so that a tap flips its toggle once however long the key stays down. Presses not
  // yet drawn, by virtual-key code; two presses before one frame give two frames.
  std::map<int, int> pressesPending_;
  bool initialised_ = false;
  int framesDrawn_ = 0;
};

}  // namespace quelvar
