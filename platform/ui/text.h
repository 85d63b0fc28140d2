// Text helpers: tabular figures (equal-width digit cells, since Qt has no font-feature switch),
// text elided after a number of lines, and text scaled down (never up) to fit a box; a label that
// combines them and follows the text scale factor.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QPainter;

namespace dorv::platform::ui {

// Whether every digit 0-9 of the font has the same advance.
bool hasTabularDigits(const QFont& font);

// The width of the text with every digit in a cell as wide as the font's widest digit.
double tabularTextWidth(const QString& text, const QFont& font);
// Draws the text that way (digits centred in their cells), aligned in the rectangle by `flags`.
void drawTabularText(QPainter& painter, const QRectF& rect, int flags, const QString& text);

// The text laid out in lines of at most `width`, cut after `maxLines` lines with an ellipsis at the
// end of the last one. Lines are joined with '\n'.
QString elideLines(const QString& text, const QFont& font, int width, int maxLines);

// The font, made smaller (never larger) so that the text on one line fits the box.
QFont fitFontToBox(const QString& text, const QFont& font, const QSizeF& box, bool tabular = false);

class TextView : public QWidget {
  Q_OBJECT
 public:
  explicit TextView(const QString& text = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  void setMaxLines(int lines);        // 0: no limit (wraps)
  void setScaleDown(bool scaleDown);  // one line, scaled down to fit the width
  void setTabularFigures(bool tabular);
  void setAlignment(Qt::Alignment alignment);
  void setColour(QColor colour);
  // The colour the text is drawn in (the palette's window text when none was set).
  QColor shownColour() const;
  // The unscaled size in pixels; the text scale factor is applied on top.
  void setPixelSize(int pixels);
  void setWeight(QFont::Weight weight);

  QString displayedText() const;  // after eliding
  QFont effectiveFont() const;    // after the text scale factor and scaling down
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont scaledFont() const;

  QString text_;
  int maxLines_ = 0;
  bool scaleDown_ = false;
  bool tabular_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  QColor colour_;
  int pixelSize_ = 0;
  QFont::Weight weight_ = QFont::Normal;
};

}  // namespace dorv::platform::ui
