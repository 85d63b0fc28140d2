/*
 * Draws the tinted hold icon from a bundled SVG, either through a free function onto a given
 * painter or as a fixed-size widget that lets mouse events through.
 */
#include "features/holddetect/presentation/hold_detect_icon.h"

#include <QPainter>

#include "core/widgets/tinted_svg.h"

// Outside the namespace because Q_INIT_RESOURCE cannot be used inside one; the static local runs
// it once, before the first drawing.
static void ensureHoldDetectAssets() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(holddetect_assets);
    return true;
  }();
  (void)loaded;
}

namespace dorv::holddetect {

void paintHoldDetectIcon(QPainter& painter, const QRectF& rect, const QColor& colour) {
  ensureHoldDetectAssets();
  core::paintTintedSvg(painter, QStringLiteral(":/dorv/holddetect/images/hold_detect_icon.svg"), rect, colour);
}

HoldDetectIcon::HoldDetectIcon(QColor colour, int size, QWidget* parent)
    : QWidget(parent), colour_(colour), size_(size) {
  setObjectName(QStringLiteral("holdDetectIcon"));
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HoldDetectIcon::setColour(QColor colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void HoldDetectIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintHoldDetectIcon(p, QRectF(rect()), colour_);
}

}  // namespace dorv::holddetect
