/*
 * Draws the playback's loop as a track with key marks and a playhead, and turns clicks and drags
 * on it into requests. Refresh copies what it needs from the shared AppState into cached marks and
 * texts, and painting uses those copies alone, so a change shows only after a Refresh. Mouse input
 * runs the other way: Seek turns a pixel into ticks and leaves the request in the state. Both
 * directions scale by the cached loop length, which keeps the marks, the playhead and the pointer
 * in agreement.
 */
#include "timeline_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/playback.h"
#include "scene/stx_animation.h"

namespace quelvar {
namespace {

constexpr int kMargin = 6;
constexpr int kButtonWidth = 56;
constexpr int kTextHeight = 18;
constexpr int kTrackHeight = 22;
constexpr int kTrackInset = 4;  // the first and the last key's marks stand clear of the track's ends

// Falls back to the first set when none is current; null without a scene or when the scene has no
// sets.
const stXAnimSet* SetShown(const AppState& app) {
  if (app.scene == nullptr) {
    return nullptr;
  }
  return app.scene->currentAnimSet != nullptr ? app.scene->currentAnimSet : app.scene->firstAnimSet;
}

QString SecondsText(double seconds) {
  return QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
}

}  // namespace

TimelineWidget::TimelineWidget(AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
  setObjectName(QStringLiteral("timeline"));
  // The keys of the playback belong to the window's shortcuts; clicks on the timeline leave the focus on the
  // view.
  setFocusPolicy(Qt::NoFocus);
  play_ = new QToolButton(this);
  play_->setFocusPolicy(Qt::NoFocus);
  play_->setToolTip(QStringLiteral("Play or pause (Space)"));
  play_->setGeometry(kMargin, kMargin, kButtonWidth, kTextHeight + kTrackHeight);
  connect(play_, &QToolButton::clicked, this, [this] {
    app_.paused = !app_.paused;
    Refresh();
  });
  // Equal limits fix the height at 18 + 22 + 2 * 6 = 52 pixels, so a layout can change only the
  // width, which TrackRect reads afresh on each call.
  setMinimumHeight(sizeHint().height());
  setMaximumHeight(sizeHint().height());
}

QSize TimelineWidget::sizeHint() const {
  return {400, kTextHeight + kTrackHeight + 2 * kMargin};
}

QRect TimelineWidget::TrackRect() const {
  const int left = kMargin * 2 + kButtonWidth;
  return {left, kMargin + kTextHeight, std::max(1, width() - left - kMargin), kTrackHeight};
}

// The inverse of TicksOfX. In a widget 400 wide the track starts at 68 and is 326 wide, 318 inside
// the insets, so half the loop lands at 72 + lround(0.5 * 317) = 231.
int TimelineWidget::XOfTicks(double ticks) const {
  const QRect track = TrackRect().adjusted(kTrackInset, 0, -kTrackInset, 0);
  // Written as a negation so that a NaN length is caught along with 0, before the division.
  if (!(cycle_ > 0.0)) {
    return track.left();
  }
  return track.left() +
         static_cast<int>(std::lround(std::clamp(ticks / cycle_, 0.0, 1.0) * (track.width() - 1)));
}

// Clamped, so a pointer beyond either end of the track gives 0 or the whole loop.
double TimelineWidget::TicksOfX(int x) const {
  const QRect track = TrackRect().adjusted(kTrackInset, 0, -kTrackInset, 0);
  const double share =
      std::clamp(static_cast<double>(x - track.left()) / std::max(1, track.width() - 1), 0.0, 1.0);
  return share * cycle_;
}

void TimelineWidget::Forget() {
  // A new set may have the old one's address, rate and length; without this reset Refresh would
  // then keep the old marks.
  keysOf_ = nullptr;
  keys_.clear();
  Refresh();
}

void TimelineWidget::Refresh() {
  const stXAnimSet* set = SetShown(app_);
  const QString playText = app_.paused ? QStringLiteral("Play") : QStringLiteral("Pause");
  if (play_->text() != playText) {
    play_->setText(playText);
  }
  if (set == nullptr) {
    // Taken before the clearing, so that an already empty timeline is not repainted on each call.
    const bool changed = cycle_ != 0.0 || !keys_.empty();
    keysOf_ = nullptr;
    keys_.clear();
    cycle_ = 0.0;
    setText_ = timeText_ = rateText_ = QString();
    if (changed) {
      update();
    }
    return;
  }
  const PlaybackRate rate = CurrentPlaybackRate(app_);
  const double cycle = CurrentCycle(app_);
  // The marks and texts are rebuilt only when one of these four differs. The kind of playback
  // counts because the plain step marks the first animation's keys alone.
  if (keysOf_ != set || keysRate_ != rate.ticksPerSecond || keysTimed_ != app_.timedPlayback ||
      cycle != cycle_) {
    keysOf_ = set;
    keysRate_ = rate.ticksPerSecond;
    keysTimed_ = app_.timedPlayback;
    cycle_ = cycle;
    ticksPerSecond_ = rate.ticksPerSecond;
    keys_ = SetKeyTicks(*set, cycle, !app_.timedPlayback);
    setText_ = QStringLiteral("%1: %2, %3 ticks at %4 a second%5")
                   .arg(QString::fromLatin1(set->name), SecondsText(cycle / rate.ticksPerSecond))
                   .arg(cycle, 0, 'f', 0)
                   .arg(rate.ticksPerSecond)
                   .arg(app_.timedPlayback ? QString() : QStringLiteral(" (plain step: key by key)"));
    rateText_ = QString::fromStdString(RateNote(*app_.scene, set, rate));
    setToolTip(rateText_);
    update();
  }
  const double shown = ShownTicks(app_);
  // The empty text forces a rebuild after a spell without a set, even if the new moment equals the
  // old shown_.
  if (shown != shown_ || timeText_.isEmpty()) {
    shown_ = shown;
    timeText_ = QStringLiteral("%1, tick %2, key %3")
                    .arg(SecondsText(shown / std::max<uint32_t>(1, ticksPerSecond_)))
                    .arg(shown, 0, 'f', 0)
                    .arg(app_.scene->currentKey);
    update();
  }
}

void TimelineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect track = TrackRect();
  const QRect text(track.left(), kMargin, track.width(), kTextHeight);
  painter.setPen(palette().windowText().color());
  // The moment on the right, whole; the set's name and length on the left, shortened when the two would meet.
  const QFontMetrics metrics = painter.fontMetrics();
  const int timeWidth = metrics.horizontalAdvance(timeText_);
  painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, timeText_);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(setText_, Qt::ElideRight, std::max(0, text.width() - timeWidth - 16)));
  painter.fillRect(track, QColor(60, 60, 60));
  // A mark at each key: long ones where there is room, short where keys crowd.
  const int room = keys_.size() > 1 ? track.width() / static_cast<int>(keys_.size()) : track.width();
  painter.setPen(QColor(200, 200, 120));
  // With 50 keys on a track 326 wide, room is 6 and the marks are long; with 100 it is 3 and they
  // shrink to the bottom few pixels.
  const int markTop = room >= 4 ? track.top() + 3 : track.bottom() - 6;
  for (const double key : keys_) {
    const int x = XOfTicks(key);
    painter.drawLine(x, markTop, x, track.bottom() - 2);
  }
  // The playhead, and the part of the loop played.
  const int head = XOfTicks(shown_);
  painter.fillRect(QRect(track.left(), track.top(), head - track.left(), 3), QColor(90, 160, 230));
  painter.setPen(QColor(120, 120, 120));
  // A one-pixel outline extends one pixel past the rectangle's width and height, hence the
  // shrinking.
  painter.drawRect(track.adjusted(0, 0, -1, -1));
  painter.fillRect(QRect(head - 1, track.top(), 3, track.height()), QColor(90, 160, 230));
}

// Refresh updates the button at once; the playhead follows when the next frame has taken the
// request.
void TimelineWidget::Seek(int x) {
  if (!HasAnimation()) {
    return;
  }
  // Scrubbing pauses, so the moment stays where the pointer left it.
  app_.paused = true;
  RequestSeek(app_, TicksOfX(x));
  Refresh();
}

void TimelineWidget::mousePressEvent(QMouseEvent* event) {
  // The area reaches up over the text line and a margin out on the other sides, so a near miss
  // still counts.
  if (event->button() == Qt::LeftButton &&
      TrackRect().adjusted(-kMargin, -kTextHeight, kMargin, kMargin).contains(event->position().toPoint())) {
    Seek(event->position().toPoint().x());
  }
}

void TimelineWidget::mouseMoveEvent(QMouseEvent* event) {
  // No area test here, so a drag may run off the track and hold at its end.
  if ((event->buttons() & Qt::LeftButton) != 0) {
    Seek(event->position().toPoint().x());
  }
}

}  // namespace quelvar
