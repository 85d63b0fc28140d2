/*
 * Measures, wraps, cuts and draws text, and shows it in a widget that follows the text scale in
 * UiSettings. TextView chains the free functions: scaledFont applies the scale, effectiveFont may
 * shrink the result to the widget's box, displayedText cuts the text to the width, and paintEvent
 * draws what is left. The size hints use scaledFont, because a font fitted to the present box
 * would make the wanted size depend on the current one.
 */
#include "platform/ui/text.h"

#include "platform/ui/ui_settings.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace dorv::platform::ui {
namespace {

// The widest digit sets the cell, so the others fit in it too.
double digitCell(const QFontMetricsF& fm) {
  double cell = 0;
  for (char c = '0'; c <= '9'; ++c) cell = std::max(cell, fm.horizontalAdvance(QChar(c)));
  return cell;
}

// Splits the text into runs of digits and of other characters.
template <typename F>
void forEachRun(const QString& text, F&& f) {
  int start = 0;
  while (start < text.size()) {
    // The first character decides the kind of run: "12:45" arrives as "12", ":" and "45". An empty
    // text makes no call.
    const bool digits = text[start].isDigit();
    int end = start;
    while (end < text.size() && text[end].isDigit() == digits) ++end;
    f(text.mid(start, end - start), digits);
    start = end;
  }
}

QStringList wrappedLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split('\n')) {
    // QTextLayout lays out a single paragraph and does not break at '\n', so the text is split
    // beforehand.
    QTextLayout layout(paragraph, font);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(std::max(1, width));
      // Drops the space at which the line was wrapped, which would otherwise count in widths and
      // when lines are joined.
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (paragraph.isEmpty()) lines << QString();
  }
  return lines;
}

}  // namespace

bool hasTabularDigits(const QFont& font) {
  const QFontMetricsF fm(font);
  const double zero = fm.horizontalAdvance(QChar('0'));
  for (char c = '1'; c <= '9'; ++c)
    if (std::abs(fm.horizontalAdvance(QChar(c)) - zero) > 0.01) return false;
  return true;
}

// Has to measure just as drawTabularText draws, which uses this width for right and centre
// alignment. "10:00" takes four cells plus the colon's own width.
double tabularTextWidth(const QString& text, const QFont& font) {
  const QFontMetricsF fm(font);
  const double cell = digitCell(fm);
  double width = 0;
  forEachRun(text,
             [&](const QString& run, bool digits) { width += digits ? cell * run.size() : fm.horizontalAdvance(run); });
  return width;
}

void drawTabularText(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
  const QFont font = painter.font();
  const QFontMetricsF fm(font);
  const double cell = digitCell(fm);
  const double width = tabularTextWidth(text, font);
  double x = rect.left();
  if (flags & Qt::AlignRight)
    x = rect.right() - width;
  else if (flags & Qt::AlignHCenter)
    x = rect.left() + (rect.width() - width) / 2.0;
  // drawText with a point places the baseline there, not the top of the text. Centred in a height
  // of 40, a font of height 20 and ascent 16 gets its baseline at 10 + 16 = 26.
  double baseline = rect.top() + fm.ascent();
  if (flags & Qt::AlignBottom)
    baseline = rect.bottom() - fm.descent();
  else if (flags & Qt::AlignVCenter)
    baseline = rect.top() + (rect.height() - fm.height()) / 2.0 + fm.ascent();
  forEachRun(text, [&](const QString& run, bool digits) {
    if (!digits) {
      painter.drawText(QPointF(x, baseline), run);
      x += fm.horizontalAdvance(run);
      return;
    }
    for (QChar c : run) {
      // A digit 6 wide in a cell of 10 starts 2 in. The step is the full cell, so the following
      // characters stay put when the digit changes.
      painter.drawText(QPointF(x + (cell - fm.horizontalAdvance(c)) / 2.0, baseline), QString(c));
      x += cell;
    }
  });
}

QString elideLines(const QString& text, const QFont& font, int width, int maxLines) {
  const QStringList lines = wrappedLines(text, font, width);
  // Word wrapping keeps a word that is longer than the width whole on its line; it is cut with an
  // ellipsis, with or without a line limit, so that no line runs out of the box on either side.
  const QFontMetrics metrics(font);
  const auto fit = [&](const QString& line) {
    return metrics.horizontalAdvance(line) > width ? metrics.elidedText(line, Qt::ElideRight, width) : line;
  };
  if (maxLines <= 0) {
    QStringList fitted;
    for (const QString& line : lines) fitted << fit(line);
    return fitted.join('\n');
  }
  // With a limit of 2 and five wrapped lines, the first is kept and the other four are joined and
  // cut into the second. Fewer lines than the limit are kept without joining.
  QStringList kept;
  for (qsizetype i = 0; i < lines.size() && i < maxLines - 1; ++i) kept << fit(lines[i]);
  // The last kept line takes the rest of the text and is cut with an ellipsis.
  if (lines.size() >= maxLines) kept << metrics.elidedText(lines.mid(maxLines - 1).join(' '), Qt::ElideRight, width);
  return kept.join('\n');
}

// Shrinks but does not enlarge. A text 200 wide and 24 high in a box of 100 by 18 gives factors
// 0.5 and 0.75; the smaller wins, and a font of 20 pixels becomes 10.
QFont fitFontToBox(const QString& text, const QFont& font, const QSizeF& box, bool tabular) {
  const QFontMetricsF fm(font);
  const double w = tabular ? tabularTextWidth(text, font) : fm.horizontalAdvance(text);
  const double h = fm.height();
  double factor = 1.0;
  if (w > box.width() && w > 0) factor = std::min(factor, box.width() / w);
  if (h > box.height() && h > 0) factor = std::min(factor, box.height() / h);
  if (factor >= 1.0) return font;
  QFont scaled = font;
  // A QFont sized in points reports -1 here. Pixel sizes round down, because rounding up could
  // exceed the box again, and stay at least 1, as Qt accepts no size of 0.
  if (font.pixelSize() > 0)
    scaled.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * factor))));
  else
    scaled.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
  return scaled;
}

TextView::TextView(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A new text scale changes the wanted size as well as the picture, so the layout has to ask
  // again.
  connect(&UiSettings::instance(), &UiSettings::changed, this, [this] {
    updateGeometry();
    update();
  });
}

void TextView::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void TextView::setMaxLines(int lines) {
  // 0 means no limit for elideLines, and negative values are taken as that.
  maxLines_ = std::max(0, lines);
  updateGeometry();
  update();
}

void TextView::setScaleDown(bool scaleDown) {
  scaleDown_ = scaleDown;
  updateGeometry();
  update();
}

void TextView::setTabularFigures(bool tabular) {
  tabular_ = tabular;
  updateGeometry();
  update();
}

void TextView::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TextView::setColour(QColor colour) {
  colour_ = colour;
  update();
}

void TextView::setPixelSize(int pixels) {
  pixelSize_ = pixels;
  updateGeometry();
  update();
}

void TextView::setWeight(QFont::Weight weight) {
  weight_ = weight;
  updateGeometry();
  update();
}

// A size set on the view wins over the widget's font; either is multiplied by the user's text
// scale. The widget's own font is left alone, so the scale is not applied twice.
QFont TextView::scaledFont() const {
  QFont f = font();
  const double scale = UiSettings::instance().textScaleFactor();
  if (pixelSize_ > 0)
    f.setPixelSize(std::max(1, int(std::round(pixelSize_ * scale))));
  else if (f.pixelSize() > 0)
    f.setPixelSize(std::max(1, int(std::round(f.pixelSize() * scale))));
  else
    f.setPointSizeF(f.pointSizeF() * scale);
  // Normal leaves the weight of the widget's font as it is.
  if (weight_ != QFont::Normal) f.setWeight(weight_);
  return f;
}

QFont TextView::effectiveFont() const {
  const QFont f = scaledFont();
  return scaleDown_ ? fitFontToBox(text_, f, QSizeF(width(), std::max(height(), 1)), tabular_) : f;
}

QString TextView::displayedText() const {
  // The font is shrunk to fit instead, so nothing is cut.
  if (scaleDown_) return text_;
  return elideLines(text_, effectiveFont(), std::max(1, width()), maxLines_);
}

int TextView::heightForWidth(int width) const {
  const QFont f = scaledFont();
  const QFontMetricsF fm(f);
  if (scaleDown_) return int(std::ceil(fm.height()));
  // elideLines joins its lines with '\n', so the breaks plus one give the line count: three lines
  // with a spacing of 17.4 need 52.2, rounded up to 53.
  const int lines = int(elideLines(text_, f, std::max(1, width), maxLines_).count('\n')) + 1;
  return int(std::ceil(lines * fm.lineSpacing()));
}

QSize TextView::sizeHint() const {
  const QFont f = scaledFont();
  const QFontMetricsF fm(f);
  const double w = tabular_ ? tabularTextWidth(text_, f) : fm.horizontalAdvance(text_);
  // A text 900 wide asks for 480 and the height of its wrapped lines. Rounding up keeps a short
  // text from wrapping for want of a fraction of a pixel.
  const int width = int(std::ceil(std::min(w, 480.0)));
  return {width, heightForWidth(std::max(1, width))};
}

// A width of 0 lets a layout squeeze the view, while the height keeps room for one unshrunk line.
QSize TextView::minimumSizeHint() const { return {0, int(std::ceil(QFontMetricsF(scaledFont()).height()))}; }

void TextView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

// Looked up at each paint, so a view without its own colour follows a changed palette.
QColor TextView::shownColour() const { return colour_.isValid() ? colour_ : palette().color(QPalette::WindowText); }

void TextView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(effectiveFont());
  p.setPen(shownColour());
  const QString shown = displayedText();
  // drawTabularText places one line, so text with line breaks is drawn by Qt with the font's own
  // digit widths.
  if (tabular_ && !shown.contains('\n')) return drawTabularText(p, rect(), int(alignment_), shown);
  p.drawText(rect(), int(alignment_), shown);
}

}  // namespace dorv::platform::ui
