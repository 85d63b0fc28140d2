/*
 * Draws small previews of the generator's options: the brush corridor, the triangle, the route
 * shape and the density of holds. Pure functions compute the geometry from a size and the option
 * values, painters turn it into strokes, and widgets hold a painter with the current values. A
 * setter compares the new painter with the old one and asks for a repaint only on a difference.
 * Theme colours that a painter needs are filled into a copy at paint time, so the stored painter
 * holds only the option values and the fixed accent.
 */
#include "features/generator/presentation/widgets/option_previews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/random_source.h"
#include "features/generator/domain/route_generator.h"
#include "features/generator/domain/route_path.h"
#include "l10n/app_localizations.h"

namespace dorv::generator {

namespace preview {

// Half of 80% of the width, with the full brush at most 260 wide: a width of 300 gives 120, and
// 400 gives 130 instead of 160.
double brushHalf(double w) { return std::min(0.8 * w, 260.0) / 2; }

QPolygonF brushOutline(double w, double h, double corridor, double bulge) {
  const double half = brushHalf(w);
  const double cx = w / 2;
  const double bottom = h - 8;
  QPolygonF left;
  QPolygonF right;
  for (int i = 0; i <= 30; ++i) {
    const double s = i / 30.0;
    // A sum of 0.8 fills the whole half width. The sine is 0 at both ends and 1 in the middle, so
    // corridor 0.4 with bulge 0.2 gives 0.5 at the ends and 0.75 halfway. The floor of 0.1 keeps a
    // visible strip.
    const double f = std::clamp((bulge * std::sin(std::numbers::pi * s) + corridor) / 0.8, 0.1, 1.0);
    const double y = bottom - s * (h - 16);
    left << QPointF(cx - f * half, y);
    right << QPointF(cx + f * half, y);
  }
  QPolygonF outline = left;
  // The right side is appended backwards, so the polygon goes up the left and down the right
  // without crossing itself.
  for (auto it = right.crbegin(); it != right.crend(); ++it) outline << *it;
  return outline;
}

QList<double> brushDashStarts(double h) {
  QList<double> starts;
  // A height of 120 gives 13 starts, from 8 to 104.
  for (double y = 8; y < h - 8; y += 8) starts << y;
  return starts;
}

double triangleHalfBase(double w, double h, double angleDeg) {
  // The height is h - 18 because the tip lies at 12 and the base at h - 6. For h = 90 and 90
  // degrees the half base is 72; a width of 120 caps it at 52, and the drawn angle is then
  // narrower than the value.
  return std::min(w / 2 - 8, std::tan(angleDeg / 2 * std::numbers::pi / 180) * (h - 18));
}

QPolygonF triangle(double w, double h, double angleDeg) {
  const double half = triangleHalfBase(w, h, angleDeg);
  return QPolygonF{QPointF(w / 2, 12), QPointF(w / 2 - half, h - 6), QPointF(w / 2 + half, h - 6)};
}

QList<double> spanDots(double w, double holdsPerSpan) {
  const double n = std::clamp(holdsPerSpan, 1.0, 12.0);
  const double step = (w - 16) / n;
  QList<double> xs;
  // Without this a width of 16 or less would give a step that never passes the end, and the loop
  // would not stop.
  if (step <= 0) return {8};
  for (int i = 0;; ++i) {
    const double x = 8 + i * step;
    // The extra 0.5 keeps the last dot despite rounding. A width of 116 with 4 holds gives 8, 33,
    // 58, 83 and 108; with 2.5 holds the step is 40 and the dots end at 88.
    if (x > w - 8 + 0.5) break;
    xs << x;
  }
  return xs;
}

QRectF shapeFrame(double w, double h) {
  const double side = std::min(w - 16, 0.9 * (h - 16));
  return QRectF(QPointF((w - side) / 2, 8), QPointF((w + side) / 2, h - 8));
}

QList<QPointF> shapePoints(double w, double h, RouteShape shape) {
  // Must stay equal to the side in shapeFrame, or the path no longer fits its frame.
  const double side = std::min(w - 16, 0.9 * (h - 16));
  // A new source with the same argument for each call, so the drawing does not depend on how often
  // it was painted before.
  core::RandomSource random(5);
  const RoutePath path = RoutePath::shape(shape, random, 0, 1, 1);
  QList<QPointF> points;
  points.reserve(path.points().size());
  for (const QPointF& pq : path.points()) {
    // Flips y, as path height grows upwards: for h = 120, 0 lands at 106 and 1 at 14. That is 6
    // inside the frame, the radius of the end dots.
    points << QPointF((w - side) / 2 + pq.x() * side, (h - 14) - pq.y() * (h - 28));
  }
  return points;
}

}  // namespace preview

bool BrushPainter::shouldRepaint(const BrushPainter& old) const {
  // The line colour is left out because it is set only on the copy used for painting; a theme
  // change triggers its own update.
  return corridor != old.corridor || bulge != old.bulge || accent != old.accent;
}

void BrushPainter::paint(QPainter& p, double w, double h) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(core::withOpacity(accent, 0.18));
  p.setPen(QPen(core::withOpacity(accent, 0.6), 1.5));
  p.drawPolygon(preview::brushOutline(w, h, corridor, bulge));
  const double cx = w / 2;
  const double bottom = h - 8;
  p.setPen(QPen(line, 2));
  p.drawLine(QPointF(cx, 8), QPointF(cx, bottom));
  const double half = preview::brushHalf(w);
  p.setPen(QPen(core::withOpacity(line, 0.7), 1.2));
  for (double y : preview::brushDashStarts(h)) {
    // Cuts the last dash at the bottom margin when fewer than 4 pixels remain.
    const double end = std::min(y + 4, bottom);
    p.drawLine(QPointF(cx - half, y), QPointF(cx - half, end));
    p.drawLine(QPointF(cx + half, y), QPointF(cx + half, end));
  }
}

void TrianglePainter::paint(QPainter& p, double w, double h) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(core::withOpacity(accent, 0.16));
  p.setPen(QPen(core::withOpacity(accent, 0.6), 1.5));
  p.drawPolygon(preview::triangle(w, h, angle));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kGeneratorStartFoot));
  // Centred on the tip that preview::triangle places at y = 12.
  p.drawEllipse(QPointF(w / 2, 12), 7, 7);
}

bool SpanPainter::shouldRepaint(const SpanPainter& old) const {
  return holdsPerSpan != old.holdsPerSpan || accent != old.accent;
}

void SpanPainter::paint(QPainter& p, double w, double h) const {
  p.setRenderHint(QPainter::Antialiasing);
  const double yc = h / 2;
  QPen pen(line, 2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(QPointF(8, yc), QPointF(w - 8, yc));
  p.drawLine(QPointF(8, yc - 7), QPointF(8, yc + 7));
  p.drawLine(QPointF(w - 8, yc - 7), QPointF(w - 8, yc + 7));
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  for (double x : preview::spanDots(w, holdsPerSpan)) p.drawEllipse(QPointF(x, yc), 6, 6);
}

bool ShapePainter::shouldRepaint(const ShapePainter& old) const { return shape != old.shape || accent != old.accent; }

void ShapePainter::paint(QPainter& p, double w, double h) const {
  p.setRenderHint(QPainter::Antialiasing);
  // A pen of width 0 is cosmetic in Qt: one pixel wide at any scale.
  p.setPen(QPen(frame, 0));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(preview::shapeFrame(w, h), 8, 8);
  const QList<QPointF> points = preview::shapePoints(w, h, shape);
  // first() and last() below need at least one point.
  if (points.isEmpty()) return;
  QPen pen(accent, 3);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.drawPolyline(QPolygonF(points));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kGeneratorStartGreen));
  // The end dots come after the line so that they cover its ends.
  p.drawEllipse(points.first(), 6, 6);
  p.setBrush(QColor::fromRgba(kGeneratorTopYellow));
  p.drawEllipse(points.last(), 6, 6);
}

PreviewView::PreviewView(int height, QWidget* parent) : QWidget(parent) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  core::onThemeChange(this, [this] { update(); });
}

void PreviewView::requestRepaint() {
  // Counts only repaints caused by changed values; the theme handler calls update() directly.
  ++requests_;
  update();
}

BrushPreview::BrushPreview(QWidget* parent) : PreviewView(120, parent) {
  setObjectName(QStringLiteral("brushPreview"));
  painter_.accent = QColor::fromRgba(kPreviewAccent);
}

void BrushPreview::setValues(double corridor, double bulge) {
  BrushPainter next = painter_;
  next.corridor = corridor;
  next.bulge = bulge;
  // Compared before painter_ is overwritten, as the old values are gone afterwards.
  const bool repaint = next.shouldRepaint(painter_);
  painter_ = next;
  if (repaint) requestRepaint();
}

void BrushPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  BrushPainter now = painter_;
  now.line = core::AppColorsX::col(this).textSecondary;
  now.paint(p, width(), height());
}

TrianglePreview::TrianglePreview(QWidget* parent) : PreviewView(90, parent) {
  setObjectName(QStringLiteral("trianglePreview"));
  painter_.accent = QColor::fromRgba(kPreviewAccent);
}

void TrianglePreview::setAngle(double angle) {
  TrianglePainter next = painter_;
  next.angle = angle;
  const bool repaint = next.shouldRepaint(painter_);
  painter_ = next;
  if (repaint) requestRepaint();
}

void TrianglePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  painter_.paint(p, width(), height());
}

ShapePreview::ShapePreview(QWidget* parent) : PreviewView(130, parent) {
  setObjectName(QStringLiteral("shapePreview"));
  painter_.accent = QColor::fromRgba(kPreviewAccent);
}

void ShapePreview::setShape(RouteShape shape) {
  ShapePainter next = painter_;
  next.shape = shape;
  const bool repaint = next.shouldRepaint(painter_);
  painter_ = next;
  if (repaint) requestRepaint();
}

void ShapePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ShapePainter now = painter_;
  now.frame = core::AppColorsX::col(this).border;
  // The drawing is 120 high with 10 free below.
  now.paint(p, width(), height() - 10);
}

// One row's span drawing, which keeps its own painter so that only bars whose value changed are
// repainted.
class DensityPreview::Bar final : public QWidget {
 public:
  explicit Bar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    painter_.accent = QColor::fromRgba(kPreviewAccent);
  }
  void setHoldsPerSpan(double n) {
    SpanPainter next = painter_;
    next.holdsPerSpan = n;
    const bool repaint = next.shouldRepaint(painter_);
    painter_ = next;
    if (repaint) update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    SpanPainter now = painter_;
    now.line = core::AppColorsX::col(this).border;
    now.paint(p, width(), height());
  }

 private:
  SpanPainter painter_;
};

DensityPreview::DensityPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("densityPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* caption = new QLabel(this);
  caption->setObjectName(QStringLiteral("densityPreviewCaption"));
  caption->setAlignment(Qt::AlignRight);
  core::bindText(caption, [](const l10n::AppLocalizations& l) { return l.optHoldsPerSpan(); });
  auto restyle = [caption] {
    QFont f = caption->font();
    f.setPixelSize(11);
    caption->setFont(f);
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, core::AppColorsX::col(caption).textSecondary);
    caption->setPalette(pal);
  };
  restyle();
  core::onThemeChange(caption, restyle);
  // The caption is the column's only item at first and stays the last one; rebuild and setValues
  // rely on this.
  column->addWidget(caption);
}

void DensityPreview::setValues(double density, const QList<std::pair<QString, double>>& rows) {
  // Must be read before rows_ is replaced. Rows of an unchanged number keep their widgets and only
  // get new texts and values.
  const bool sameRows = rows.size() == rows_.size();
  density_ = density;
  rows_ = rows;
  if (!sameRows) rebuild();
  auto* column = static_cast<QVBoxLayout*>(layout());
  for (int i = 0; i < rows_.size(); ++i) {
    // Rows stand before the caption, so layout item i belongs to rows_[i]. The label is found by
    // the object name that rebuild gives it.
    auto* line = column->itemAt(i)->widget();
    auto* label = line->findChild<QLabel*>(QStringLiteral("densityRowLabel"));
    label->setText(rows_[i].first);
    bars_[i]->setHoldsPerSpan(RouteGenerator::holdsPerSpan(rows_[i].second, density_));
  }
}

void DensityPreview::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Stops at one item, the caption. takeAt only detaches the item, so both the widget and the item
  // are deleted here.
  while (column->count() > 1) {
    QLayoutItem* item = column->takeAt(0);
    delete item->widget();
    delete item;
  }
  // The bars were children of the deleted lines, so these pointers are no longer valid.
  bars_.clear();
  for (int i = 0; i < rows_.size(); ++i) {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(0);
    auto* label = new QLabel(line);
    label->setObjectName(QStringLiteral("densityRowLabel"));
    // Shows the row's text literally, even if it looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(44);
    auto restyle = [label] {
      QFont f = label->font();
      f.setBold(true);
      f.setPixelSize(13);
      label->setFont(f);
      QPalette pal = label->palette();
      pal.setColor(QPalette::WindowText, core::AppColorsX::col(label).accent);
      label->setPalette(pal);
    };
    restyle();
    core::onThemeChange(label, restyle);
    auto* bar = new Bar(line);
    row->addWidget(label);
    row->addWidget(bar, 1);
    // Inserting at i keeps the order of rows_ and pushes the caption down.
    column->insertWidget(i, line);
    bars_ << bar;
  }
}

}  // namespace dorv::generator
