/*
 * Paints the controls with QPainter and handles their mouse and key events directly. Painting and
 * hit testing share their geometry: segmentRect() for the segments, and a pair of inverse mappings
 * between value and x in each of the two sliders. SegmentedButtons and RangeSlider send user input
 * through toggle() and moveActive(), which signal only when the state changed. Switch, Chip and
 * Slider rely on their Qt base class for state and its signals.
 */
#include "platform/ui/controls.h"

#include "platform/ui/animation_driver.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace dorv::platform::ui {

// --- SegmentedButtons -------------------------------------------------------------------------

SegmentedButtons::SegmentedButtons(QWidget* parent) : QWidget(parent) {
  setObjectName("segmentedButtons");
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Replaces everything, so the old selection is dropped without a selectionChanged; single mode
// starts on segment 0 to keep its rule of one selected segment.
void SegmentedButtons::setSegments(const QList<Segment>& segments) {
  segments_ = segments;
  selected_.clear();
  if (!multi_ && !segments_.isEmpty()) selected_.insert(0);
  focus_ = 0;
  updateGeometry();
  update();
}

void SegmentedButtons::setMultiSelect(bool multi, bool allowEmpty) {
  multi_ = multi;
  allowEmpty_ = allowEmpty;
  // Going back to single keeps the lowest selected index: {1, 3} becomes {1}, and an empty set,
  // for which selectedIndex() is -1, becomes {0}.
  if (!multi_ && selected_.size() != 1 && !segments_.isEmpty()) selected_ = {std::max(0, selectedIndex())};
}

// Indices outside the segments are dropped first. In single mode exactly one must be left, or the
// call changes nothing: with three segments {1, 7} selects 1, but {0, 2} is ignored.
void SegmentedButtons::setSelection(const QSet<int>& selection) {
  QSet<int> s;
  for (int i : selection)
    if (i >= 0 && i < segments_.size()) s.insert(i);
  if (!multi_ && s.size() != 1) return;
  if (s == selected_) return;
  selected_ = s;
  update();
  emit selectionChanged(selected_);
}

void SegmentedButtons::toggle(int index) {
  if (index < 0 || index >= segments_.size()) return;
  focus_ = index;
  QSet<int> s = selected_;
  if (!multi_) {
    s = {index};
  } else if (s.contains(index)) {
    if (s.size() > 1 || allowEmpty_) s.remove(index);
  } else {
    s.insert(index);
  }
  if (s == selected_) return update();
  selected_ = s;
  update();
  emit selectionChanged(selected_);
}

// Both edges are truncated from the same products, so neighbours meet without a gap or overlap:
// width 100 with three segments gives widths 33, 33 and 34.
QRect SegmentedButtons::segmentRect(int index) const {
  if (segments_.isEmpty()) return {};
  const double w = double(width()) / segments_.size();
  return QRect(int(index * w), 0, int((index + 1) * w) - int(index * w), height());
}

QSize SegmentedButtons::sizeHint() const {
  const QFontMetrics fm(font());
  int w = 0;
  for (const Segment& s : segments_)
    w += fm.horizontalAdvance(s.label) + 40 + (s.icon.isNull() ? 0 : s.icon.size() + 6);
  return {w, 40};
}

void SegmentedButtons::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double r = outer.height() / 2.0;
  QPainterPath pill;
  pill.addRoundedRect(outer, r, r);
  p.fillPath(pill, colours_.surface);
  p.save();
  // Clipping keeps the fill of the first and last segment inside the round ends. It is lifted
  // before the outline is drawn, or the outer half of that line would be cut off.
  p.setClipPath(pill);
  for (int i = 0; i < segments_.size(); ++i) {
    const QRect seg = segmentRect(i);
    const bool on = selected_.contains(i);
    if (on) {
      QColor fill = colours_.accent;
      fill.setAlphaF(0.14);
      p.fillRect(seg, fill);
    }
    const Segment& s = segments_[i];
    const QFontMetrics fm(font());
    const int iconW = s.icon.isNull() ? 0 : s.icon.size() + 6;
    const int textW = fm.horizontalAdvance(s.label);
    const int x = seg.x() + (seg.width() - iconW - textW) / 2;
    const QColor c = on ? colours_.accent : colours_.text;
    if (!s.icon.isNull()) s.icon.withColour(c).paint(p, QRectF(x, seg.y(), s.icon.size(), seg.height()));
    p.setPen(c);
    p.drawText(QRect(x + iconW, seg.y(), textW + 2, seg.height()), Qt::AlignVCenter | Qt::AlignLeft, s.label);
    if (i > 0) {
      p.setPen(QPen(colours_.border, 1));
      p.drawLine(QPointF(seg.x() + 0.5, 0), QPointF(seg.x() + 0.5, height()));
    }
  }
  p.restore();
  p.setPen(QPen(colours_.border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(pill);
  if (hasFocus() && !segments_.isEmpty())
    paintFocusRing(p, QRectF(segmentRect(focus_)).adjusted(2, 2, -2, -2), r - 2, colours_.accent);
}

void SegmentedButtons::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < segments_.size(); ++i)
    if (segmentRect(i).contains(event->position().toPoint())) return toggle(i);
}

// Left and Right move only the focus ring and stop at the ends; the selection changes on an
// activation key, through toggle(). Other keys go to the base class.
void SegmentedButtons::keyPressEvent(QKeyEvent* event) {
  if (segments_.isEmpty()) return QWidget::keyPressEvent(event);
  if (event->key() == Qt::Key_Left)
    focus_ = std::max(0, focus_ - 1);
  else if (event->key() == Qt::Key_Right)
    focus_ = std::min(int(segments_.size()) - 1, focus_ + 1);
  else if (isActivationKey(event))
    toggle(focus_);
  else
    return QWidget::keyPressEvent(event);
  update();
  event->accept();
}

// --- Switch -----------------------------------------------------------------------------------

Switch::Switch(QWidget* parent) : QAbstractButton(parent), animation_(new Animation(this)) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(animation_, &Animation::valueChanged, this, [this](double v) {
    thumb_ = v;
    update();
  });
}

// For a state set from code the thumb jumps, and a slide still running is stopped so that its next
// tick cannot move it back.
void Switch::checkStateSet() {
  if (toggling_) return;  // a user's toggle slides the thumb instead
  animation_->stop();
  thumb_ = isChecked() ? 1.0 : 0.0;
  update();
}

// toggling_ covers the base call, so a checkStateSet() made inside it leaves the thumb where it
// is. The slide then starts from thumb_, not from 0 or 1, so a second toggle in mid-slide turns
// round from the current spot.
void Switch::nextCheckState() {
  toggling_ = true;
  QAbstractButton::nextCheckState();
  toggling_ = false;
  animation_->start(thumb_, isChecked() ? 1.0 : 0.0, 150, QEasingCurve::OutCubic);
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.38);
  const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
  auto mix = [](QColor a, QColor b, double t) {
    QColor c;
    c.setRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
              a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    return c;
  };
  Colours colours = colours_;
  // A switch nobody dressed takes its off colours from a dark palette: the light ones would show an
  // off switch as a bright track on a dark page.
  if (!dressed_ && palette().color(QPalette::Window).lightnessF() < 0.5) {
    colours.trackOff = palette().color(QPalette::Mid);
    colours.thumbOff = palette().color(QPalette::PlaceholderText);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(mix(colours.trackOff, colours.trackOn, thumb_));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // At 52 by 32 the track is 48 by 24: the thumb grows from 18 to 22 across while its centre
  // slides from x = 14 to 38, the centres of the track's two round ends.
  const double d = track.height() - 6 + 4 * thumb_;
  const double cx = track.left() + track.height() / 2 + thumb_ * (track.width() - track.height());
  p.setBrush(mix(colours.thumbOff, colours.thumbOn, thumb_));
  p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
  if (hasFocus()) paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, colours_.focus);
}

void Switch::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event)) {
    click();
    return event->accept();
  }
  QAbstractButton::keyPressEvent(event);
}

// --- Chip -------------------------------------------------------------------------------------

Chip::Chip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setLeadingIcon(Icon icon) {
  leading_ = std::move(icon);
  updateGeometry();
}

void Chip::setDeletable(bool deletable) {
  deletable_ = deletable;
  updateGeometry();
}

QSize Chip::sizeHint() const {
  const QFontMetrics fm(font());
  int w = 24 + fm.horizontalAdvance(text());
  if (!leading_.isNull()) w += leading_.size() + 6;
  if (deletable_) w += 22;
  return {w, std::max(32, fm.height() + 16)};
}

// Empty when the chip is not deletable, so a contains() test on it fails.
QRect Chip::deleteRect() const { return deletable_ ? QRect(width() - 30, 0, 30, height()) : QRect(); }

// The whole rectangle counts, corners and close zone included, so a press on the close icon also
// sets isDown(), which mouseReleaseEvent needs.
bool Chip::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void Chip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.38);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = colours_.surface;
  if (isChecked()) {
    fill = colours_.accent;
    fill.setAlphaF(0.10);
  }
  p.setBrush(fill);
  p.setPen(QPen(isChecked() ? colours_.accent : colours_.border, 1));
  p.drawRoundedRect(r, radius_, radius_);
  int x = 12;
  if (!leading_.isNull()) {
    leading_.withColour(isChecked() ? colours_.accent : colours_.muted)
        .paint(p, QRectF(x, 0, leading_.size(), height()));
    x += leading_.size() + 6;
  }
  p.setPen(colours_.text);
  p.drawText(QRect(x, 0, width() - x - (deletable_ ? 30 : 12), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (deletable_) Icon("close", 16, colours_.muted).paint(p, deleteRect());
  if (hasFocus()) paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), radius_, colours_.accent);
}

void Chip::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event)) {
    click();
    return event->accept();
  }
  if (deletable_ && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
    emit removeRequested();
    return event->accept();
  }
  QAbstractButton::keyPressEvent(event);
}

// A release in the close zone counts only while the chip is held down. The base class is then
// skipped, so neither clicked() nor a check change follows, and the down state has to be cleared
// here. The chip does not remove itself; that is left to the listener.
void Chip::mouseReleaseEvent(QMouseEvent* event) {
  if (deletable_ && isDown() && deleteRect().contains(event->position().toPoint())) {
    setDown(false);
    emit removeRequested();
    return event->accept();
  }
  QAbstractButton::mouseReleaseEvent(event);
}

// --- Slider -----------------------------------------------------------------------------------

Slider::Slider(QWidget* parent) : QAbstractSlider(parent) {
  setOrientation(Qt::Horizontal);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The centre travels between 12 and width() - 12: with width 200 and range 0 to 100, value 25 sits
// at 12 + 0.25 × 176 = 56. A range with one value uses a span of 1 to avoid dividing by zero.
QRectF Slider::thumbRect() const {
  const double span = std::max(1, maximum() - minimum());
  const double t = (value() - minimum()) / span;
  const double x = 12 + t * (width() - 24);
  return QRectF(x - 10, height() / 2.0 - 10, 20, 20);
}

// Inverse of thumbRect(), snapped to whole steps counted from minimum(): at width 200, range 0 to
// 100 and step 10, x = 60 gives raw 27.3 and so 30. If the range is no multiple of the step,
// rounding can pass maximum() (0 to 25 gives 30 at the right end), and setValue() bounds it.
int Slider::valueAt(double x) const {
  const double t = std::clamp((x - 12) / std::max(1.0, width() - 24.0), 0.0, 1.0);
  const double raw = minimum() + t * (maximum() - minimum());
  const int step = std::max(1, singleStep());
  return minimum() + int(std::round((raw - minimum()) / step)) * step;
}

void Slider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.38);
  const double cy = height() / 2.0;
  const QRectF thumb = thumbRect();
  p.setPen(Qt::NoPen);
  p.setBrush(colours_.border);
  p.drawRoundedRect(QRectF(12, cy - 2, width() - 24, 4), 2, 2);
  p.setBrush(colours_.accent);
  p.drawRoundedRect(QRectF(12, cy - 2, thumb.center().x() - 12, 4), 2, 2);
  p.drawEllipse(thumb);
  if (hasFocus()) paintFocusRing(p, thumb.adjusted(-3, -3, 3, 3), 13, colours_.accent);
}

void Slider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractSlider::mousePressEvent(event);
  // The move and release handlers act only while this is set, so a drag has to begin with a left
  // press.
  setSliderDown(true);
  setValue(valueAt(event->position().x()));
  event->accept();
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
  if (isSliderDown()) setValue(valueAt(event->position().x()));
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
  if (!isSliderDown()) return QAbstractSlider::mouseReleaseEvent(event);
  // The last position is stored before setSliderDown(false) emits sliderReleased(), so a listener
  // reads the final value.
  setValue(valueAt(event->position().x()));
  setSliderDown(false);
}

// ---- RangeSlider ----

namespace {
// Thumb radius 10 plus 2 spare, so a thumb at either end stays inside the widget.
constexpr double kRangeInset = 12;
constexpr double kRangeTrackY = 38;  // the labels take the top
}  // namespace

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(56);
}

// A maximum below the minimum is raised to it, which keeps the later std::clamp calls valid, as
// their lower bound must not exceed the upper. setValues() then pulls both values into the new
// range.
void RangeSlider::setBounds(int minimum, int maximum) {
  min_ = minimum;
  max_ = std::max(minimum, maximum);
  setValues(low_, high_);
}

// With bounds 0 to 10, setValues(12, 4) stores 4 and 10. Both pass the same clamp, so low_ <=
// high_ holds.
void RangeSlider::setValues(int low, int high) {
  low_ = std::clamp(std::min(low, high), min_, max_);
  high_ = std::clamp(std::max(low, high), min_, max_);
  update();
}

void RangeSlider::setLabeler(std::function<QString(int)> labeler) {
  labeler_ = std::move(labeler);
  update();
}

QString RangeSlider::labelOf(Thumb thumb) const {
  const int value = thumb == Thumb::low ? low_ : high_;
  return labeler_ ? labeler_(value) : QString::number(value);
}

bool RangeSlider::showsLabel(Thumb thumb) const { return thumb == active_ && (dragging_ || keyboard_); }

// Bounds 0 to 10 at width 240 leave 216 pixels of travel, so value 5 sits at 12 + 0.5 × 216 = 120;
// valueAt() turns 130 back into 5, the nearest step.
double RangeSlider::xOf(int value) const {
  const double span = std::max(1, max_ - min_);
  return kRangeInset + (value - min_) / span * (width() - 2 * kRangeInset);
}

int RangeSlider::valueAt(double x) const {
  const double t = std::clamp((x - kRangeInset) / std::max(1.0, width() - 2 * kRangeInset), 0.0, 1.0);
  return min_ + int(std::round(t * (max_ - min_)));
}

QRectF RangeSlider::thumbRect(Thumb thumb) const {
  const double x = xOf(thumb == Thumb::low ? low_ : high_);
  return QRectF(x - 10, kRangeTrackY - 10, 20, 20);
}

// Serves mouse and keys alike. The active thumb stops at the other one instead of crossing or
// pushing it: with 3 and 6, moving the low thumb to 8 gives 6 and 6. Nothing is emitted when
// neither value changes.
void RangeSlider::moveActive(int value) {
  const int v = std::clamp(value, min_, max_);
  int low = low_;
  int high = high_;
  if (active_ == Thumb::low) {
    low = std::min(v, high_);
  } else {
    high = std::max(v, low_);
  }
  if (low == low_ && high == high_) return;
  low_ = low;
  high_ = high;
  update();
  emit valuesChanged(low_, high_);
}

void RangeSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.38);
  const double lowX = xOf(low_);
  const double highX = xOf(high_);
  p.setPen(Qt::NoPen);
  p.setBrush(colours_.border);
  p.drawRoundedRect(QRectF(kRangeInset, kRangeTrackY - 2, width() - 2 * kRangeInset, 4), 2, 2);
  // The step marks, then the chosen part of the track.
  QColor mark = colours_.muted;
  mark.setAlphaF(0.5f);
  p.setBrush(mark);
  for (int v = min_; v <= max_; ++v) p.drawEllipse(QPointF(xOf(v), kRangeTrackY), 1.2, 1.2);
  p.setBrush(colours_.accent);
  p.drawRoundedRect(QRectF(lowX, kRangeTrackY - 3, std::max(0.0, highX - lowX), 6), 3, 3);
  for (Thumb thumb : {Thumb::low, Thumb::high}) {
    const QRectF r = thumbRect(thumb);
    p.setBrush(colours_.accent);
    p.drawEllipse(r);
    if (hasFocus() && thumb == active_) paintFocusRing(p, r.adjusted(-3, -3, 3, 3), 13, colours_.accent);
    if (!showsLabel(thumb)) continue;
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    const QString text = labelOf(thumb);
    const double w = QFontMetricsF(f).horizontalAdvance(text) + 14;
    // Centred over the thumb but held inside the widget; the inner max keeps the clamp's bounds in
    // order when the label is wider than the widget.
    const double x = std::clamp(r.center().x() - w / 2, 0.0, std::max(0.0, width() - w));
    const QRectF bubble(x, 2, w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(colours_.accent);
    p.drawRoundedRect(bubble, 10, 10);
    p.setPen(colours_.surface);
    p.drawText(bubble, Qt::AlignCenter, text);
    // The text pen would otherwise outline the next thumb.
    p.setPen(Qt::NoPen);
  }
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const double x = event->position().x();
  const double toLow = std::abs(x - xOf(low_));
  const double toHigh = std::abs(x - xOf(high_));
  // On a shared step both distances are equal, so the side of the press decides: left takes the
  // low thumb, centre or right the high one. Otherwise a tie goes to the low thumb.
  if (low_ == high_) {
    active_ = x < xOf(low_) ? Thumb::low : Thumb::high;
  } else {
    active_ = toLow <= toHigh ? Thumb::low : Thumb::high;
  }
  dragging_ = true;
  keyboard_ = false;
  moveActive(valueAt(x));
  update();
  event->accept();
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) moveActive(valueAt(event->position().x()));
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseReleaseEvent(event);
  moveActive(valueAt(event->position().x()));
  dragging_ = false;
  update();
}

void RangeSlider::keyPressEvent(QKeyEvent* event) {
  const int value = active_ == Thumb::low ? low_ : high_;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      keyboard_ = true;
      moveActive(value - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      keyboard_ = true;
      moveActive(value + 1);
      break;
    case Qt::Key_Home:
      keyboard_ = true;
      // moveActive() still stops at the other thumb, so Home on the high thumb with values 3 and 8
      // ends at 3, not at min_.
      moveActive(min_);
      break;
    case Qt::Key_End:
      keyboard_ = true;
      moveActive(max_);
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
  update();
  event->accept();
}

void RangeSlider::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::TabFocusReason) active_ = Thumb::low;
  if (event->reason() == Qt::BacktabFocusReason) active_ = Thumb::high;
  // Focus gained by a click or a window switch keeps the active thumb and shows no label until a
  // drag or key.
  keyboard_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QWidget::focusInEvent(event);
  update();
}

void RangeSlider::focusOutEvent(QFocusEvent* event) {
  keyboard_ = false;
  dragging_ = false;
  QWidget::focusOutEvent(event);
  update();
}

bool RangeSlider::focusNextPrevChild(bool next) {
  // Tab goes from the low thumb to the high one before leaving; Shift+Tab back.
  if (hasFocus() && next && active_ == Thumb::low) {
    active_ = Thumb::high;
    keyboard_ = true;
    update();
    // True tells Qt the key was handled, so focus stays on this widget and only the active thumb
    // changes.
    return true;
  }
  if (hasFocus() && !next && active_ == Thumb::high) {
    active_ = Thumb::low;
    keyboard_ = true;
    update();
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

}  // namespace dorv::platform::ui
