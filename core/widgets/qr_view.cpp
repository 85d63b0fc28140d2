/*
 * Encodes a text into a module matrix and paints it as a tile. QrView keeps the text, the style
 * and the matrix; its paintEvent() and render() both go through paintQr(), so the screen and an
 * exported image share one drawing path. paintQr() draws the tile, then the data modules as one
 * path, then the three finder eyes in their own shape. Without a matrix the tile is painted alone.
 */
#include "core/widgets/qr_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dorv::core {

namespace device = platform::device;

// For a code of 21 modules `far` is 14, so the eyes cover 0 to 6 and 14 to 20. The bottom right
// corner has no eye: (20, 20) is an ordinary module.
bool isFinderModule(int size, int x, int y) {
  const auto inEye = [](int v, int start) { return v >= start && v < start + 7; };
  const int far = size - 7;
  return (inEye(x, 0) && inEye(y, 0)) || (inEye(x, far) && inEye(y, 0)) || (inEye(x, 0) && inEye(y, far));
}

namespace {

// One finder pattern at the module origin (ox, oy): a ring one module thick around a 3 x 3 centre,
// so that a line through its middle keeps the 1:1:3:1:1 rhythm scanners look for, round or square.
void paintEye(QPainter& p, double ox, double oy, double m, QrShape shape) {
  QPainterPath ring;
  // With the odd-even rule the area inside both outlines counts as outside, which leaves a hole 5
  // modules wide in the 7 module square.
  ring.setFillRule(Qt::OddEvenFill);
  const QRectF outer(ox, oy, 7 * m, 7 * m);
  const QRectF inner = outer.adjusted(m, m, -m, -m);
  const QRectF centre = outer.adjusted(2 * m, 2 * m, -2 * m, -2 * m);
  if (shape == QrShape::round) {
    ring.addEllipse(outer);
    ring.addEllipse(inner);
    p.drawPath(ring);
    p.drawEllipse(centre);
  } else {
    ring.addRect(outer);
    ring.addRect(inner);
    p.drawPath(ring);
    p.drawRect(centre);
  }
}

}  // namespace

void paintQr(QPainter& p, const QRectF& box, const device::QrMatrix& matrix, const QrStyle& style) {
  // The caller's pen, brush and render hints come back with restore().
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(style.background);
  if (style.cornerRadius > 0)
    p.drawRoundedRect(box, style.cornerRadius, style.cornerRadius);
  else
    p.drawRect(box);
  if (matrix.size > 0) {
    const int quiet = std::max(0, style.quietModules);
    // A code of 21 modules with 2 quiet ones on each side needs 25: in a 220 px box a module is
    // 8.8 px and the margin 17.6 px. In a box that is not square the shorter side decides and the
    // code is centred.
    const double m = std::min(box.width(), box.height()) / (matrix.size + 2 * quiet);
    const double x0 = box.center().x() - m * matrix.size / 2;
    const double y0 = box.center().y() - m * matrix.size / 2;
    p.setBrush(style.foreground);
    QPainterPath dots;
    for (int y = 0; y < matrix.size; ++y)
      for (int x = 0; x < matrix.size; ++x) {
        // The eyes are left out here because paintEye() draws them whole, perhaps in another
        // shape.
        if (!matrix.dark(x, y) || isFinderModule(matrix.size, x, y)) continue;
        const QRectF cell(x0 + x * m, y0 + y * m, m, m);
        if (style.modules == QrShape::round)
          dots.addEllipse(cell);
        else
          dots.addRect(cell.adjusted(-0.01, -0.01, 0.01, 0.01));  // no hairline seams between squares
      }
    // The enlarged squares overlap a little; an odd-even fill would turn these overlaps into light
    // lines.
    dots.setFillRule(Qt::WindingFill);
    p.drawPath(dots);
    const int far = matrix.size - 7;
    paintEye(p, x0, y0, m, style.eyes);
    paintEye(p, x0 + far * m, y0, m, style.eyes);
    paintEye(p, x0, y0 + far * m, m, style.eyes);
  }
  p.restore();
}

QImage renderQrImage(const device::QrMatrix& matrix, int pixels, const QrStyle& style) {
  // An image of size 0 would be null and could not be painted on, hence at least one pixel.
  QImage image(std::max(1, pixels), std::max(1, pixels), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the corners outside a rounded tile are not painted
  // over.
  image.fill(Qt::transparent);
  QPainter p(&image);
  paintQr(p, QRectF(0, 0, image.width(), image.height()), matrix, style);
  return image;
}

QrView::QrView(const QString& data, QrStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
  setObjectName(QStringLiteral("qrView"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(size_, size_);
  setData(data);
}

void QrView::setData(const QString& data) {
  data_ = data;
  // Cleared before encoding, so that a text that fails never leaves the previous code on show.
  matrix_.reset();
  if (!data.isEmpty()) {
    try {
      matrix_ = device::encodeQr(data);
    } catch (const std::invalid_argument&) {
      // Too long for any version: the tile stays empty rather than showing a wrong code.
    } catch (const std::runtime_error&) {
      // No QR code library on this machine: the tile stays empty too.
    }
  }
  update();
}

void QrView::setStyle(const QrStyle& style) {
  if (style == style_) return;
  style_ = style;
  update();
}

void QrView::setCodeSize(int pixels) {
  size_ = std::max(1, pixels);
  setFixedSize(size_, size_);
  updateGeometry();
  update();
}

QImage QrView::render(double scale) const {
  // Size 220 at scale 1.5 gives an image of 330 x 330 pixels.
  return renderQrImage(matrix_.value_or(device::QrMatrix{}), int(std::lround(size_ * scale)), style_);
}

QSize QrView::sizeHint() const { return {size_, size_}; }

void QrView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintQr(p, QRectF(rect()), matrix_.value_or(device::QrMatrix{}), style_);
}

}  // namespace dorv::core
