/*
 * Provides the application's filled and tinted buttons, plus an event filter that makes Enter
 * click whichever button has the focus. Both button classes paint themselves and keep their action
 * in a function object that the clicked signal calls, so mouse, keyboard and filter all take the
 * same path. The presence of that action also decides the look: without one a button is drawn as
 * inactive, although Qt still regards it as enabled. Setters that change the look therefore end in
 * a repaint or a geometry update.
 */
#include "core/widgets/buttons.h"

#include "core/theme/app_theme.h"
#include "platform/ui/icon.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace dorv::core {

namespace ui = platform::ui;

// ---- EnterPressesButtons -----------------------------------------------------------------------

EnterPressesButtons::EnterPressesButtons(QObject* parent) : QObject(parent) {
  // Installed on the application, the filter sees events before their receivers do. The
  // application object has to exist by now, otherwise nothing is installed.
  if (qApp) qApp->installEventFilter(this);
}

EnterPressesButtons::~EnterPressesButtons() {
  if (qApp) qApp->removeEventFilter(this);
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Space stays with the button's own handling (pressed on key-down, clicked on key-up).
  if (key->key() == Qt::Key_Space || !ui::isActivationKey(key)) return false;
  // Enter on the keypad carries the keypad modifier and is accepted; combinations such as
  // Ctrl+Enter pass through to other handlers.
  if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible()) return false;
  button->click();
  // Returning true ends the key's delivery, so the same press cannot also trigger a dialog's
  // default button.
  return true;
}

void paintFilledFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& content) {
  QColor ring = content;
  // The content colour may be translucent, but the ring is drawn fully opaque.
  ring.setAlpha(255);
  // 2 pixels of the fill stay outside the ring, so the ring meets the fill on both of its sides.
  ui::paintFocusRing(painter, rect.adjusted(4, 4, -4, -4), std::max(0.0, radius - 4), ring);
}

// ---- DorvSoftButton ----------------------------------------------------------------------------

DorvSoftButton::DorvSoftButton(const QString& label, const QString& icon, QColor colour, QWidget* parent)
    : QAbstractButton(parent), colour_(colour), icon_(icon) {
  setText(label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The handler reads action_ at click time, so a later setOnPressed() takes effect without
  // reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void DorvSoftButton::setOnPressed(std::function<void()> action) {
  // An empty action stays empty instead of being wrapped, because paintEvent() tests action_ to
  // dim the button. The second argument repaints it, as the dimming also depends on once_.busy().
  action_ = action ? once_.wrap(std::move(action), [this] { update(); }) : std::function<void()>();
  update();
}

void DorvSoftButton::setOnPressedAsync(std::function<platform::async::Task<void>()> action) {
  action_ = action ? once_.wrapAsync(std::move(action), [this] { update(); }) : std::function<void()>();
  update();
}

void DorvSoftButton::setFullWidth(bool fullWidth) {
  fullWidth_ = fullWidth;
  setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  updateGeometry();
}

// Filled buttons use white. The brand blue is exchanged for the theme's accent so that it follows
// the theme, and other colours are used as given.
QColor DorvSoftButton::contentColour() const {
  if (filled_) return Qt::white;
  if (colour_.rgba() == kBrandBlue) return AppColorsX::col(this).accent;
  return colour_;
}

namespace {
QFont softFont() {
  QFont f;
  f.setPixelSize(14);
  f.setWeight(QFont::Bold);
  return f;
}
}  // namespace

QSize DorvSoftButton::sizeHint() const {
  const QFontMetrics fm(softFont());
  // The text's advance rounded up: a fraction of a pixel short of it wraps the label.
  const int advance = int(std::ceil(QFontMetricsF(softFont()).horizontalAdvance(text())));
  // Padding 16, icon 19, gap 9, text, padding 16: an advance of 80.3 is rounded up to 81 and gives
  // 141. heightForWidth() and paintEvent() use the same numbers.
  const int w = 16 + 19 + 9 + advance + 16;
  return {w, std::max(minHeight_, fm.height() + 20)};
}

int DorvSoftButton::heightForWidth(int width) const {
  const QFontMetrics fm(softFont());
  const int textWidth = std::max(1, width - 16 - 19 - 9 - 16);
  // The height of 10000 leaves room for any realistic number of wrapped lines; the rectangle
  // returned has the height they really take. At a width of 160 the text gets 100 px.
  const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap | Qt::AlignCenter, text());
  return std::max(minHeight_, r.height() + 20);
}

void DorvSoftButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!action_ || once_.busy()) p.setOpacity(0.5);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 12, 12);
  p.fillPath(path, filled_ ? colour_ : withOpacity(colour_, 0.12));
  if (isDown()) p.fillPath(path, withOpacity(contentColour(), 0.08));
  const QColor content = contentColour();
  const QFontMetrics fm(softFont());
  const QRect inner = rect().adjusted(16, 10, -16, -10);
  const int textWidth =
      std::min(int(std::ceil(QFontMetricsF(softFont()).horizontalAdvance(text()))), inner.width() - 28);
  const int contentWidth = 19 + 9 + textWidth;
  // Icon and text are centred as one group. At a width of 200 the inner width is 168; an 80 px
  // text makes a group of 108, so the icon starts at 16 + 30 = 46 and the text at 74.
  const int x0 = inner.left() + std::max(0, (inner.width() - contentWidth) / 2);
  ui::Icon(icon_, 19, content).paint(p, QRectF(x0, inner.center().y() - 9.5, 19, 19));
  p.setFont(softFont());
  p.setPen(content);
  // The text has the inner rectangle up to its right edge: QRect::right() is one pixel short of
  // it, and a label exactly as wide as its size hint asked would wrap.
  p.drawText(QRect(x0 + 28, inner.top(), inner.left() + inner.width() - x0 - 28, inner.height()),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
  // Restores full opacity so the focus ring is not dimmed along with an inactive or busy button.
  p.setOpacity(1);
  if (hasFocus()) paintFilledFocusRing(p, QRectF(rect()), 12, content);
}

// ---- GradientButton ----------------------------------------------------------------------------

GradientButton::GradientButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(height_);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // While busy, a click still emits clicked but does not run the action again.
    if (!busy_ && action_) action_();
  });
}

void GradientButton::setOnPressed(std::function<void()> action) {
  action_ = std::move(action);
  setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void GradientButton::setMetrics(int height, int radius, int fontSize, int iconSize, int gap) {
  height_ = height;
  radius_ = radius;
  fontSize_ = fontSize;
  iconSize_ = iconSize;
  gap_ = gap;
  setFixedHeight(height);
  update();
}

QColor GradientButton::fillColour() const {
  // The colour depends on the action, not on busy_, so a working button keeps its brand fill
  // behind the white ring.
  if (action_) return QColor::fromRgba(kBrandBlue);
  return AppColorsX::isDark(this) ? withOpacity(Qt::white, 0.12) : QColor::fromRgba(0xFFE0E0E0);
}

QSize GradientButton::sizeHint() const { return {200, height_}; }

void GradientButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  // Both ends of the button's gradient are the brand blue: one colour fills it.
  p.fillPath(path, fillColour());
  if (isDown() && action_ && !busy_) p.fillPath(path, QColor(255, 255, 255, 30));
  const QColor content = action_ ? QColor(Qt::white) : withOpacity(Qt::white, 0.54);
  if (busy_) {
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The 24 px ring is inset by half the pen width of 2.5 so the stroke stays within it.
    const QRectF ring(width() / 2.0 - 12 + 1.25, height() / 2.0 - 12 + 1.25, 24 - 2.5, 24 - 2.5);
    // Qt counts arcs in sixteenths of a degree, and negative spans run clockwise: three quarters
    // of a circle from the top. The return below skips the label and the focus ring.
    p.drawArc(ring, 90 * 16, -270 * 16);
    return;
  }
  QFont f;
  f.setPixelSize(fontSize_);
  f.setWeight(QFont::Bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
  // Fractional metrics: with letter spacing the rounded integer width is a little short, and the
  // label would be elided although it fits.
  const QFontMetricsF fm(f);
  const bool hasIcon = !icon_.isEmpty();
  const int gap = showsGap() ? gap_ : 0;
  const qreal available = width() - 24;
  // At a width of 200 with a 20 px icon and a gap of 8, the label has 176 - 28 = 148. A 60 px
  // label makes a group of 88 starting at x = 56; a 180 px label is elided to 148 and the group
  // starts at 12.
  const qreal room = available - (hasIcon ? iconSize_ : 0) - gap;
  const qreal natural = fm.horizontalAdvance(text());
  const qreal labelWidth = std::min(natural, room);
  const qreal total = (hasIcon ? iconSize_ : 0) + gap + std::max<qreal>(0, labelWidth);
  double x = (width() - total) / 2.0;
  if (hasIcon) {
    ui::Icon(icon_, iconSize_, content).paint(p, QRectF(x, (height() - iconSize_) / 2.0, iconSize_, iconSize_));
    x += iconSize_ + gap;
  }
  // On a very narrow button the room can be zero or negative, and then no label is drawn.
  if (!text().isEmpty() && labelWidth > 0) {
    p.setFont(f);
    p.setPen(content);
    const QString shown = natural <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
    // Two spare pixels and TextDontClip keep the last glyph whole when rounding makes the text
    // slightly wider than measured.
    p.drawText(QRectF(x, 0, labelWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, shown);
  }
  if (hasFocus())
    paintFilledFocusRing(p, QRectF(rect()), radius_, action_ ? QColor(Qt::white) : AppColorsX::col(this).text);
}

}  // namespace dorv::core
