/*
 * Keeps the wheel as a fractional position counted in items: 2.0 puts the third label in the
 * middle band. Drags write that position directly; releases, clicks, wheel turns and keys go
 * through snapTo(), whose animation feeds setPosition() and ends in settled(). There the position
 * is rounded and becomes the current index, so currentIndex() still reports the old label while
 * the wheel is moving. Painting reads the position, not the index.
 */
#include "platform/ui/wheel_picker.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace dorv::platform::ui {

WheelPicker::WheelPicker(QWidget* parent) : QWidget(parent), animation_(new Animation(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setObjectName("wheelPicker");
  connect(animation_, &Animation::valueChanged, this, &WheelPicker::setPosition);
  connect(animation_, &Animation::finished, this, &WheelPicker::settled);
}

void WheelPicker::setItems(const QStringList& items) {
  items_ = items;
  // With index 7 and a new list of 5 items this gives 4; an empty list gives 0.
  const int index = std::clamp(current_, 0, std::max(0, int(items_.size()) - 1));
  animation_->stop();
  position_ = index;
  const bool changed = index != current_;
  current_ = index;
  updateGeometry();
  update();
  if (changed) emit currentIndexChanged(current_);
}

void WheelPicker::setCurrentIndex(int index, bool animated) {
  if (items_.isEmpty()) return;
  index = std::clamp(index, 0, int(items_.size()) - 1);
  // The animated way leaves current_ alone until the animation finishes and settled() runs.
  if (animated) return snapTo(index);
  animation_->stop();
  position_ = index;
  update();
  settled();
}

void WheelPicker::setItemHeight(int height) {
  itemHeight_ = std::max(12, height);
  updateGeometry();
}

void WheelPicker::setVisibleItems(int count) {
  // Setting the lowest bit turns an even count into the next odd one (4 becomes 5), so the band
  // has equally many rows above and below.
  visible_ = std::max(1, count | 1);
  updateGeometry();
}

void WheelPicker::setColours(QColor text, QColor band, QColor focus) {
  text_ = text;
  band_ = band;
  focus_ = focus;
  update();
}

QSize WheelPicker::sizeHint() const {
  int w = 48;
  const QFontMetrics fm(font());
  for (const QString& s : items_) w = std::max(w, fm.horizontalAdvance(s) + 32);
  return {w, itemHeight_ * visible_};
}

void WheelPicker::setPosition(double position) {
  // Allows 0.4 of an item past either end: 5 items give -0.4 to 4.4. Staying under half an item
  // means rounding still lands on an existing index.
  position_ = std::clamp(position, -0.4, std::max(0.0, items_.size() - 0.6));
  update();
}

void WheelPicker::snapTo(int index) {
  if (items_.isEmpty()) return;
  index = std::clamp(index, 0, int(items_.size()) - 1);
  animation_->start(position_, index, kSnapMs, QEasingCurve::OutCubic);
}

void WheelPicker::settled() {
  const int index = std::clamp(int(std::round(position_)), 0, std::max(0, int(items_.size()) - 1));
  position_ = index;
  update();
  if (index != current_) {
    // Stored before the signal, so a slot that reads currentIndex() sees the new value.
    current_ = index;
    emit currentIndexChanged(current_);
  }
}

void WheelPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double mid = height() / 2.0;
  const QRectF band(4, mid - itemHeight_ / 2.0, width() - 8, itemHeight_);
  p.setPen(Qt::NoPen);
  p.setBrush(band_);
  p.drawRoundedRect(band, 10, 10);
  // One row more than visible on each side covers labels that are partly scrolled in. At position
  // 2.5 with 5 visible rows the range is -1 to 6, then cut to the existing items.
  const int first = int(std::floor(position_)) - visible_ / 2 - 1;
  const int last = int(std::ceil(position_)) + visible_ / 2 + 1;
  for (int i = std::max(0, first); i <= std::min(int(items_.size()) - 1, last); ++i) {
    const double d = i - position_;
    const double y = mid + d * itemHeight_;
    // With 5 visible rows the divisor is 3, so a label 1.5 items from the middle has fade 0.5 and
    // is drawn at 0.625 of the text colour's alpha.
    const double fade = std::clamp(1.0 - std::abs(d) / (visible_ / 2.0 + 0.5), 0.0, 1.0);
    QFont f = font();
    f.setWeight(std::abs(d) < 0.5 ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    QColor c = text_;
    c.setAlphaF(text_.alphaF() * (0.25 + 0.75 * fade));
    p.setPen(c);
    p.drawText(QRectF(0, y - itemHeight_ / 2.0, width(), itemHeight_), Qt::AlignCenter, items_[i]);
  }
  if (hasFocus()) paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 12, focus_);
}

void WheelPicker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  animation_->stop();
  pressed_ = true;
  dragging_ = false;
  pressY_ = event->position().y();
  pressPosition_ = position_;
}

void WheelPicker::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const double dy = event->position().y() - pressY_;
  // Movement under 4 pixels still counts as a click, which the release handles differently from a
  // drag.
  if (!dragging_ && std::abs(dy) < 4) return;
  dragging_ = true;
  // Dragging down brings earlier labels into the band: 36 pixels at an item height of 36 lowers
  // the position by one.
  setPosition(pressPosition_ - dy / itemHeight_);
}

void WheelPicker::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  pressed_ = false;
  if (dragging_) {
    snapTo(int(std::round(position_)));
  } else {
    // A click on a label above or below the band picks that label.
    const double d = (event->position().y() - height() / 2.0) / itemHeight_;
    snapTo(int(std::round(position_ + d)));
  }
  dragging_ = false;
}

void WheelPicker::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels send parts of a 120-unit notch. The fraction is carried over, so two
  // events of 60 make one step.
  wheelRemainder_ += event->angleDelta().y() / 120.0;
  const int steps = int(wheelRemainder_);
  if (steps == 0) return event->accept();
  wheelRemainder_ -= steps;
  // Counts from where a running animation is heading, so quick turns add up: a step down while
  // moving to 3 goes on to 4.
  const int from = animation_->isRunning() ? int(std::round(animation_->target())) : current_;
  snapTo(from - steps);
  event->accept();
}

void WheelPicker::keyPressEvent(QKeyEvent* event) {
  const int from = animation_->isRunning() ? int(std::round(animation_->target())) : current_;
  switch (event->key()) {
    case Qt::Key_Up:
      snapTo(from - 1);
      break;
    case Qt::Key_Down:
      snapTo(from + 1);
      break;
    case Qt::Key_PageUp:
      snapTo(from - visible_);
      break;
    case Qt::Key_PageDown:
      snapTo(from + visible_);
      break;
    case Qt::Key_Home:
      snapTo(0);
      break;
    case Qt::Key_End:
      snapTo(int(items_.size()) - 1);
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
  event->accept();
}

}  // namespace dorv::platform::ui
