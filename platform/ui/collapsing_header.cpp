/*
 * Turns the body's scroll position and a separate pull distance, stretch_, into one header
 * geometry. The body offers its deltas to consume() first, which spends the part that grows or
 * shrinks the stretch and returns the rest. Position changes, spring-back ticks and resizes all
 * end in relayout(), which places both children and emits headerChanged.
 */
#include "platform/ui/collapsing_header.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/scrollable.h"

namespace dorv::platform::ui {

CollapsingHeader::CollapsingHeader(int expandedHeight, int collapsedHeight, QWidget* parent)
    : QWidget(parent),
      expanded_(std::max(expandedHeight, collapsedHeight)),
      collapsed_(std::min(expandedHeight, collapsedHeight)),
      springBack_(new Animation(this)) {
  connect(springBack_, &Animation::valueChanged, this, [this](double v) {
    stretch_ = v;
    relayout();
  });
}

void CollapsingHeader::setHeader(QWidget* header) {
  delete header_;
  header_ = header;
  if (header_) {
    header_->setParent(this);
    header_->show();
    header_->raise();
  }
  relayout();
}

void CollapsingHeader::setBody(Scrollable* body) {
  delete body_;
  body_ = body;
  if (!body_) return;
  body_->setParent(this);
  body_->setLeadingPadding(expanded_);
  body_->setDeltaConsumer([this](double delta) { return consume(delta); });
  connect(body_, &Scrollable::positionChanged, this, &CollapsingHeader::relayout);
  connect(body_, &Scrollable::scrollNotification, this, [this](const ScrollNotification& n) {
    if (n.depth == 0 && n.kind == ScrollNotification::Kind::End && stretch_ > 0)
      springBack_->start(stretch_, 0.0, 200, QEasingCurve::OutCubic);
  });
  body_->show();
  // The body was parented after the header and would otherwise be stacked over it.
  if (header_) header_->raise();
  relayout();
}

double CollapsingHeader::consume(double delta) {
  if (!stretchEnabled_) return delta;
  // Half the pull becomes stretch, so a delta of -40 adds 20, up to kMaxStretch. The spring-back
  // is stopped first, or its next tick would overwrite stretch_.
  if (delta < 0 && body_->position() <= 0) {
    springBack_->stop();
    stretch_ = std::min(kMaxStretch, stretch_ - delta * 0.5);
    relayout();
    return 0.0;
  }
  if (delta > 0 && stretch_ > 0) {
    springBack_->stop();
    // The stretch is used up before any scrolling: with 20 stretched and a delta of 50, 30 is
    // returned.
    const double used = std::min(stretch_, delta);
    stretch_ -= used;
    relayout();
    return delta - used;
  }
  return delta;
}

// With heights 200 and 80, position 60 gives 140 and position 150 gives 80, plus the stretch.
int CollapsingHeader::headerHeight() const {
  const double pos = body_ ? body_->position() : 0.0;
  return int(std::round(std::max<double>(collapsed_, expanded_ - pos) + stretch_));
}

double CollapsingHeader::collapseProgress() const {
  if (expanded_ == collapsed_) return 1.0;
  const double pos = body_ ? body_->position() : 0.0;
  return std::clamp(pos / double(expanded_ - collapsed_), 0.0, 1.0);
}

void CollapsingHeader::relayout() {
  const int h = headerHeight();
  if (body_) {
    // The stretched header pushes the content down with it.
    body_->setGeometry(0, int(std::round(stretch_)), width(), height() - int(std::round(stretch_)));
  }
  if (header_) header_->setGeometry(0, 0, width(), h);
  emit headerChanged(h, collapseProgress(), stretch_);
}

void CollapsingHeader::resizeEvent(QResizeEvent*) { relayout(); }

}  // namespace dorv::platform::ui
