// Drawing the line that routes follow: the user drags one stroke over the template photo from the
// start zone to the top zone; the pad shows the zones, the stroke and, while it grows, the corridor
// the current settings give around it. The geometry it works with (the photo's rectangle, the
// stroke in wall metres thinned to 3 cm, the zone tests with a tolerance) is free functions here,
// so that the pad, the route pages and the full-screen pages agree on them.
//
// A corridor rebuild costs three 40-step bisections per kept point, so the pad rebuilds it lazily
// when it paints: at most once per frame however many samples a frame brings.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/widgets/route_band.h"

namespace dorv::generator {

struct PreparedWall;
class WallGeometry;

// The largest rectangle of `aspect` (width / height) inside `box` less `margin` on every side,
// centred in the box.
QRectF fitRect(QSizeF box, double aspect, double margin = 0);
// The template photo's aspect: 0.75 when a side is unknown.
double templateAspect(const WallTemplate& tpl);
// `position` divided by `size`, component by component (not clamped).
QPointF normOf(QPointF position, QSizeF size);

// The stroke in wall metres (x across, s along the wall): each point clamped to the photo, kept
// when it lies at least 3 cm from the last kept one; the first always.
QList<QPointF> drawnMeters(const WallGeometry& geometry, const QList<QPointF>& points);
// Whether the template marks a start zone (both start lines or a start area).
bool hasStartZone(const WallTemplate& tpl);
// The zone tests of a stroke's ends, forgiving by 0.03 of the photo along either axis; without a
// start zone a stroke may start anywhere.
bool inStartProbe(const WallTemplate& tpl, QPointF p);
bool inTopProbe(const WallTemplate& tpl, QPointF p);
// The stroke's corridor at the options' width, or none for fewer than 2 samples (or 2 kept points).
std::optional<RouteBand> drawnBand(const WallGeometry& geometry, const PreparedWall& wall,
                                   const GeneratorOptions& options, const QList<QPointF>& drawn);
// The stroke in metres when it can be taken: at least 3 samples, starting in the start zone and
// ending in the top zone; none otherwise.
std::optional<QList<QPointF>> acceptedStroke(const WallTemplate& tpl, const WallGeometry& geometry,
                                             const QList<QPointF>& drawn);

class DrawingPad final : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::shared_ptr<const WallTemplate> tpl;
    // The geometry and prepared wall of the template; read at every paint (they follow the
    // template while the pad is open). Null when there are none.
    std::function<const WallGeometry*()> geometry;
    std::function<const PreparedWall*()> wall;
    // The options of the current settings, read (not watched) when the corridor is rebuilt.
    std::function<GeneratorOptions()> options;
    // Makes the view of the template photo.
    std::function<QWidget*(const QString& url, QWidget* parent)> photo;
    // The stroke ended: the samples in photo fractions.
    std::function<void(QList<QPointF>)> onFinish;
    std::function<void()> onCancel;
  };

  explicit DrawingPad(Inputs inputs, QWidget* parent = nullptr);

  const QList<QPointF>& drawn() const { return drawn_; }
  void clearStroke();
  // The photo rectangle in the pad's coordinates.
  QRect photoRect() const;
  // How often the corridor was built (the pad builds it at most once per paint).
  int bandBuilds() const { return bandBuilds_; }
  const std::optional<RouteBand>& band() const { return band_; }

  // The gestures, in the photo rectangle's coordinates (the area's mouse handlers call them).
  void dragStart(QPointF local);
  void dragUpdate(QPointF local);
  void dragEnd();

 private:
  class Area;
  class Overlay;
  void retext();
  void paintOverlay(QPainter& p, QSizeF size);

  Inputs inputs_;
  QWidget* help_;
  Area* area_;
  QList<QPointF> drawn_;
  std::optional<RouteBand> band_;
  bool bandDirty_ = false;
  int bandBuilds_ = 0;
};

}  // namespace dorv::generator
