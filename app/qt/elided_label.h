// A label for one line of the status bar: a text longer than the room it has is drawn with its middle left
// out ("file.x: 1 error ... (and 3 more)"), so that its start and end stay readable, and the whole text is
// its tooltip. text() is always the whole text.
#pragma once

#include <QLabel>

namespace quelvar {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  // Sets the text and the tooltip that shows it whole.
  void SetWholeText(const QString& text);

  // What the label draws in its present width.
  QString ShownText() const;

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quelvar
