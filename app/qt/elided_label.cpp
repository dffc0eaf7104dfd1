#include "elided_label.h"

#include <QPainter>

namespace quelvar {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  SetWholeText(text);
}

void ElidedLabel::SetWholeText(const QString& text) {
  setText(text);
  setToolTip(text);
}

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
  // Any width will do: the text is shortened to fit, and the status bar's other widgets keep theirs.
  return {fontMetrics().horizontalAdvance(QStringLiteral("...")), QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
  return {minimumSizeHint().width(), QLabel::sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment() | Qt::AlignVCenter), ShownText());
}

}  // namespace quelvar
