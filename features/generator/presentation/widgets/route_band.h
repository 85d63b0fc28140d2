// A generated route's corridor over the template photo: the band of wall around the route's path in
// which holds were picked, its centre line and the foot areas the builder looked at, all turned
// once from wall metres into photo fractions (0..1 of the photo's width and height, possibly
// outside where the corridor leaves the photo), so that a painter can draw it at any size.
//
//   auto band = RouteBand::of(geometry, route.pathPoints, [&](double t) { return halfWidthAt(t); },
//                             route.areas);
//   if (band) RouteBandPainter{*band, QColor::fromRgba(kBandCorridor)}.paint(p, size);
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

#include "features/generator/domain/generator_options.h"
#include "features/generator/presentation/generator_style.h"

class QPainter;

namespace dorv::generator {

class WallGeometry;

struct RouteBand {
  struct Area {
    QList<QPointF> polygon;
    bool used = false;
    bool operator==(const Area&) const = default;
  };
  // The left edge in path order, then the right edge reversed: one point of each per kept point.
  QList<QPointF> outline;
  QList<QPointF> line;
  QList<Area> areas;

  static constexpr double kKeepDistanceM = 0.05;

  // None for a path of fewer than 2 points. `halfWidth` takes the path fraction (0 at the first
  // kept point, 1 at the last) and gives the corridor's half-width in metres.
  static std::optional<RouteBand> of(const WallGeometry& geometry, const QList<QPointF>& path,
                                     const std::function<double(double)>& halfWidth, const QList<FootArea>& areas = {});
  // The same with the mapping from wall metres (x across, s along the wall) to photo fractions.
  static std::optional<RouteBand> of(const std::function<QPointF(double, double)>& toPhoto, const QList<QPointF>& path,
                                     const std::function<double(double)>& halfWidth, const QList<FootArea>& areas = {});

  bool operator==(const RouteBand&) const = default;
};

// Draws a band at (x * width, y * height): used foot areas filled and outlined in orange, the
// others outlined faintly, then the corridor filled and outlined, then its centre line.
struct RouteBandPainter {
  std::shared_ptr<const RouteBand> band;
  QColor color = QColor::fromRgba(kBandCorridor);

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const RouteBandPainter& old) const { return old.band != band || old.color != color; }
};

}  // namespace dorv::generator
