/*
 * Raises and lowers a bottom panel through one number, fraction_, the share of this widget's
 * height that the panel covers. It is changed by setFraction(), by the animation, by the list's
 * scroll deltas in consume() and by mouse drags on the panel in eventFilter(); each of these then
 * lays out the panel and emits fractionChanged(). Letting go of the list or the panel leads to
 * settle(), which picks a resting place or asks for dismissal.
 */
#include "platform/ui/draggable_sheet.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/scrollable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace dorv::platform::ui {
namespace {

class Panel final : public QWidget {
 public:
  Panel(QWidget* parent, const DraggableSheetOptions& options) : QWidget(parent), options_(options) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = options_.cornerRadius;
    QPainterPath path;
    // The shape reaches one radius below the widget, where it is clipped, so only the top corners
    // look round.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    p.fillPath(path, options_.background);
    if (options_.showDragHandle) {
      p.setPen(Qt::NoPen);
      p.setBrush(options_.handleColour);
      // A bar 4 high at y 10 sits in the middle of the 24 pixels of kHandleArea.
      p.drawRoundedRect(QRectF(width() / 2.0 - 16, 10, 32, 4), 2, 2);
    }
  }

 private:
  // Copied before the sheet clamps its fractions; painting reads only the radius, the colours and
  // the handle switch.
  DraggableSheetOptions options_;
};

}  // namespace

DraggableSheet::DraggableSheet(DraggableSheetOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      panel_(new Panel(this, options_)),
      animation_(new Animation(this)) {
  setObjectName("draggableSheet");
  // The order matters: the maximum is clamped against the corrected minimum, and the initial value
  // against both. A minimum of 0.6 with a maximum of 0.4 gives 0.6 for both.
  options_.minFraction = std::clamp(options_.minFraction, 0.0, 1.0);
  options_.maxFraction = std::clamp(options_.maxFraction, options_.minFraction, 1.0);
  fraction_ = std::clamp(options_.initialFraction, options_.minFraction, options_.maxFraction);
  setAttribute(Qt::WA_TranslucentBackground);
  panel_->setObjectName("draggableSheetPanel");
  panel_->installEventFilter(this);
  connect(animation_, &Animation::valueChanged, this, [this](double v) {
    fraction_ = v;
    layoutPanel();
    emit fractionChanged(fraction_);
  });
  if (parent) parent->installEventFilter(this);
}

void DraggableSheet::setBody(Scrollable* body) {
  delete body_;
  body_ = body;
  if (!body_) return;
  body_->setParent(panel_);
  body_->setDeltaConsumer([this](double delta) { return consume(delta); });
  connect(body_, &Scrollable::userDragEnded, this, [this](double v) { settle(v); });
  body_->show();
  layoutPanel();
}

void DraggableSheet::setHeader(QWidget* header) {
  delete header_;
  header_ = header;
  if (header_) {
    header_->setParent(panel_);
    header_->show();
  }
  layoutPanel();
}

// Dragging and animating use this floor, so a dismissible sheet can go down to nothing, while
// setFraction() still stops at minFraction.
double DraggableSheet::lowest() const { return dismissible_ ? 0.0 : options_.minFraction; }

void DraggableSheet::setFraction(double fraction) {
  // A running animation would overwrite the new fraction at its next step.
  animation_->stop();
  const double f = std::clamp(fraction, options_.minFraction, options_.maxFraction);
  if (f == fraction_) return;
  fraction_ = f;
  layoutPanel();
  emit fractionChanged(fraction_);
}

void DraggableSheet::animateToFraction(double fraction, int durationMs) {
  animation_->start(fraction_, std::clamp(fraction, lowest(), options_.maxFraction), durationMs,
                    QEasingCurve::OutCubic);
}

// Takes a scroll distance in pixels, positive to raise the sheet, and returns the part it did not
// use, which is left for the list. Any such movement stops a running animation, so the user's hand
// wins.
double DraggableSheet::consume(double delta) {
  // At least 1, since the pixel distances are divided by it.
  const double h = std::max(1, height());
  animation_->stop();
  if (delta > 0 && fraction_ < options_.maxFraction) {
    // Raise the sheet first; what is left scrolls the list.
    const double room = (options_.maxFraction - fraction_) * h;
    const double used = std::min(room, delta);
    fraction_ += used / h;
    layoutPanel();
    emit fractionChanged(fraction_);
    return delta - used;
  }
  // Downwards the list goes first: the sheet sinks only once the list stands at its top. At a
  // height of 800, going from 0.5 to a floor of 0.25 uses 200 of a delta of -300 and returns -100.
  if (delta < 0 && body_ && body_->position() <= 0 && fraction_ > lowest()) {
    const double room = (fraction_ - lowest()) * h;
    const double used = std::min(room, -delta);
    fraction_ -= used / h;
    layoutPanel();
    emit fractionChanged(fraction_);
    return delta + used;
  }
  return delta;
}

void DraggableSheet::settle(double velocity) {
  if (fraction_ < options_.minFraction) {
    // Below the minimum only a modal sheet can be: far enough closes it, otherwise back up.
    if (fraction_ < options_.minFraction * 0.6 || velocity < -700)
      emit dismissRequested();
    else
      animateToFraction(options_.minFraction, 200);
    return;
  }
  if (options_.snapFractions.empty()) return;
  // The nearest snap point wins, and the earlier one on a tie. From 0.7, the points 0.25, 0.5 and
  // 1.0 lie 0.45, 0.2 and 0.3 away, so the sheet goes to 0.5.
  double best = options_.snapFractions.front();
  for (double s : options_.snapFractions)
    if (std::abs(s - fraction_) < std::abs(best - fraction_)) best = s;
  animateToFraction(best, 200);
}

void DraggableSheet::layoutPanel() {
  const int w = std::min(width(), options_.maxWidth);
  const int h = int(std::round(fraction_ * height()));
  // The panel is anchored to the bottom edge: a fraction of 0.5 at a height of 800 puts its top at
  // 400. Wider areas than maxWidth leave equal space on both sides.
  panel_->setGeometry((width() - w) / 2, height() - h, w, h);
  int top = options_.showDragHandle ? kHandleArea : 0;
  if (header_) {
    const int hh = header_->sizeHint().height();
    header_->setGeometry(0, top, w, hh);
    top += hh;
  }
  // The height is held at 0 when the panel is lower than its handle and header together.
  if (body_) body_->setGeometry(0, top, w, std::max(0, h - top));
}

void DraggableSheet::resizeEvent(QResizeEvent*) { layoutPanel(); }

void DraggableSheet::mousePressEvent(QMouseEvent* event) { event->ignore(); }  // the scrim below decides

bool DraggableSheet::eventFilter(QObject* watched, QEvent* event) {
  // A parent with a layout places the sheet itself. OverlayLayer is recognised by its full class
  // name as text, so renaming it or its namespace has to be repeated here.
  if (watched == parentWidget() && event->type() == QEvent::Resize && !qobject_cast<QWidget*>(parent())->layout()) {
    // A sheet placed freely fills its parent.
    if (!parentWidget()->inherits("dorv::platform::ui::OverlayLayer")) setGeometry(parentWidget()->rect());
  }
  if (watched == panel_) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Presses of other buttons are swallowed too, but only the left one starts a drag.
      handleDrag_ = e->button() == Qt::LeftButton;
      lastY_ = e->globalPosition().y();
      return true;
    }
    if (event->type() == QEvent::MouseMove && handleDrag_) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Global coordinates are needed because the panel moves under the pointer, which would shift
      // local ones. Screen y grows downwards, so the difference is turned round to make upward
      // movement positive.
      const double up = lastY_ - e->globalPosition().y();
      lastY_ = e->globalPosition().y();
      const double h = std::max(1, height());
      fraction_ = std::clamp(fraction_ + up / h, lowest(), options_.maxFraction);
      layoutPanel();
      emit fractionChanged(fraction_);
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && handleDrag_) {
      handleDrag_ = false;
      // No speed is measured for a mouse drag, so the distance alone decides.
      settle(0);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace dorv::platform::ui
