// The small drawings of the generator's options page: the band around the route line, the
// triangle the start feet are sought in, the hand holds on one arm span at a grade, and the line of
// a route shape. The geometry is in plain functions; each painter says when it must repaint.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <utility>

#include "features/generator/domain/generator_options.h"
#include "features/generator/presentation/generator_style.h"

class QPainter;

namespace dorv::generator {

// The fixed accent of every preview.
inline constexpr QRgb kPreviewAccent = kGeneratorAccent;

namespace preview {

// The band outline on a W×H drawing: 31 left points from the bottom up, then the right points from
// the top down.
QPolygonF brushOutline(double w, double h, double corridor, double bulge);
// Half the widest band (one arm span), and the centre line's x.
double brushHalf(double w);
// The tops of the 4-long dashes of one side line, from y = 8 while below the bottom.
QList<double> brushDashStarts(double h);
// Apex, base left, base right.
QPolygonF triangle(double w, double h, double angleDeg);
double triangleHalfBase(double w, double h, double angleDeg);
// The x of every dot of one arm span drawn across a bar of width w.
QList<double> spanDots(double w, double holdsPerSpan);
QRectF shapeFrame(double w, double h);
// The shape's line drawn into its frame (the same every time for a shape).
QList<QPointF> shapePoints(double w, double h, RouteShape shape);

}  // namespace preview

struct BrushPainter {
  double corridor = 0;
  double bulge = 0;
  QColor accent;
  QColor line;
  bool shouldRepaint(const BrushPainter& old) const;
  void paint(QPainter& p, double w, double h) const;
};

struct TrianglePainter {
  double angle = 0;
  QColor accent;
  bool shouldRepaint(const TrianglePainter& old) const { return angle != old.angle; }
  void paint(QPainter& p, double w, double h) const;
};

struct SpanPainter {
  double holdsPerSpan = 0;
  QColor accent;
  QColor line;
  bool shouldRepaint(const SpanPainter& old) const;
  void paint(QPainter& p, double w, double h) const;
};

struct ShapePainter {
  RouteShape shape = RouteShape::direct;
  QColor accent;
  QColor frame;
  bool shouldRepaint(const ShapePainter& old) const;
  void paint(QPainter& p, double w, double h) const;
};

// A view of one painter; a new painter repaints only when the painter says so. Theme colours are
// taken at paint time.
class PreviewView : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewView(int height, QWidget* parent = nullptr);
  int repaintRequests() const { return requests_; }

 protected:
  void requestRepaint();

 private:
  int requests_ = 0;
};

class BrushPreview final : public PreviewView {
  Q_OBJECT
 public:
  explicit BrushPreview(QWidget* parent = nullptr);
  void setValues(double corridor, double bulge);
  const BrushPainter& painter() const { return painter_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BrushPainter painter_;
};

class TrianglePreview final : public PreviewView {
  Q_OBJECT
 public:
  explicit TrianglePreview(QWidget* parent = nullptr);
  void setAngle(double angle);
  const TrianglePainter& painter() const { return painter_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TrianglePainter painter_;
};

class ShapePreview final : public PreviewView {
  Q_OBJECT
 public:
  explicit ShapePreview(QWidget* parent = nullptr);
  void setShape(RouteShape shape);
  const ShapePainter& painter() const { return painter_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ShapePainter painter_;
};

// One bar per row (a grade label and its difficulty 0..1), then the caption.
class DensityPreview final : public QWidget {
  Q_OBJECT
 public:
  explicit DensityPreview(QWidget* parent = nullptr);
  void setValues(double density, const QList<std::pair<QString, double>>& rows);
  int rowCount() const { return int(rows_.size()); }

 private:
  class Bar;
  void rebuild();
  double density_ = -1;
  QList<std::pair<QString, double>> rows_;
  QList<Bar*> bars_;
};

}  // namespace dorv::generator
