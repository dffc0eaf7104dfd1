// The timeline under the view: the playing set's name and length, the moment shown in seconds and ticks,
// a mark at each moment the set has a key, and the playhead. Dragging on it goes to that moment and pauses;
// the button plays and pauses. It follows the playback and never keeps a time of its own: each frame it
// reads the state (Refresh), and what it asks for (a moment, a pause) goes to the state for the frame
// driver's next frame.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "app/app_state.h"

class QToolButton;

namespace quelvar {

class stXAnimSet;

class TimelineWidget : public QWidget {
  Q_OBJECT

 public:
  TimelineWidget(AppState& app, QWidget* parent = nullptr);

  // Reads the playback from the state; repaints when what is shown changed.
  void Refresh();
  // Forgets what it showed: after each open, whose scene may stand where the last one stood.
  void Forget();

  // Whether the scene has a set with keys to show.
  bool HasAnimation() const { return cycle_ > 0.0 || !keys_.empty(); }
  // What the timeline says: "walk: 1.03 s, 4960 ticks at 4800 a second" and "0.52 s, tick 2496".
  QString SetText() const { return setText_; }
  QString TimeText() const { return timeText_; }
  // The rate and why it was chosen, as the tooltip says it.
  QString RateText() const { return rateText_; }
  QToolButton* PlayButton() const { return play_; }
  // Where the track lies, and its x for a moment of the loop (for tests, which drag on it).
  QRect TrackRect() const;
  int XOfTicks(double ticks) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  double TicksOfX(int x) const;
  void Seek(int x);

  AppState& app_;
  QToolButton* play_ = nullptr;
  // What the marks were made from: the set, the rate and the kind of playback.
  const stXAnimSet* keysOf_ = nullptr;
  uint32_t keysRate_ = 0;
  bool keysTimed_ = false;
  std::vector<double> keys_;
  double cycle_ = 0.0;
  double shown_ = 0.0;
  uint32_t ticksPerSecond_ = 0;
  QString setText_;
  QString timeText_;
  QString rateText_;
};

}  // namespace quelvar
