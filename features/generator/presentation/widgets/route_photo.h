// A generated route on its template photo: the photo in the user's photo look, a veil that dims it
// (around the holds in focus mode), the route's corridor while generator insights are on, its holds
// and its dynamic move. It always sits in a box of the photo's aspect, so photo fractions map
// linearly onto it. The drawing pad's painters (the stroke being drawn and the template's start and
// top zones) live here too.
#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>

#include "core/photo_look/photo_look.h"
#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/widgets/route_band.h"
#include "features/routes/domain/climbing_route.h"
#include "platform/state/consumer_widget.h"

class QPainter;

namespace dorv::core {
class HoldToPeekDetector;
}
namespace dorv::platform::ui {
class ZoomPanView;
}
namespace dorv::routes {
class RoutePhotoWithOverlay;
}

namespace dorv::generator {

// Which layers a route photo draws over the photo.
struct RoutePhotoLayers {
  enum class Veil { none, plain, focus };
  enum class Dyno { none, hint, detailed };
  double dim = 0;  // the veil's opacity
  Veil veil = Veil::none;
  bool band = false;
  bool holds = false;
  bool holdEmphasis = false;  // grown, with a glow: focus dimming
  Dyno dyno = Dyno::none;

  static double dimOf(core::PhotoView view);
  static RoutePhotoLayers of(core::PhotoView view, bool focus, bool insights, bool hasHolds, bool hasBand,
                             bool hasDyno);
  bool operator==(const RoutePhotoLayers&) const = default;
};

// The jump: a dashed hint arrow labelled "DYNO", or in detail the line, the arrow, the hand rings
// and the feet.
struct DynoPainter {
  std::shared_ptr<const DynoInfo> dyno;
  bool detailed = false;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const DynoPainter& old) const { return old.dyno != dyno || old.detailed != detailed; }
  static void paintHint(QPainter& painter, QPointF a, QPointF b, double u);
};

// The custom path while it is drawn (points in photo fractions, changed in place by the pad).
struct PathPainter {
  const QList<QPointF>* points = nullptr;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const PathPainter&) const { return true; }
};

// The template's start zone (its area, else the band between its two start lines) and top zone.
struct ZonesPainter {
  std::shared_ptr<const WallTemplate> tpl;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const ZonesPainter& old) const { return old.tpl != tpl; }
  static std::optional<QList<QPointF>> startZone(const WallTemplate& tpl);
  static QList<QPointF> topZone(const WallTemplate& tpl);
};

class RoutePhoto final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QString photoUrl;
    double aspect = 0.75;  // width / height
    QList<routes::RoutePoint> holds;
    core::PhotoView view = core::PhotoView::route;
    std::shared_ptr<const RouteBand> band;
    std::shared_ptr<const DynoInfo> dyno;
  };

  explicit RoutePhoto(QWidget* parent = nullptr);
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }
  // How the box is shown (identity unless a zoom view drives it).
  void setContentTransform(const QTransform& transform);

  const RoutePhotoLayers& layers() const { return layers_; }
  routes::RoutePhotoWithOverlay* photo() const { return photo_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  class Overlay;
  void apply();

  Inputs inputs_;
  bool insights_ = false;
  bool focus_ = true;
  RoutePhotoLayers layers_;
  routes::RoutePhotoWithOverlay* photo_;
  Overlay* overlay_;
  QTransform transform_;
};

// A route photo in a zoom view under a hold-to-peek detector, as the browser's pages and the full
// screen view show it: a tap cycles the view, a hold shows the plain photo while it lasts, a drag
// past the tap distance pans the zoomed photo, and after each gesture `onZoomed` says whether the
// photo is zoomed in. The zoom view is a child of `owner`.
struct ZoomedRoutePhoto {
  platform::ui::ZoomPanView* zoom;
  RoutePhoto* photo;
  core::HoldToPeekDetector* peek;
};
struct ZoomedRoutePhotoSetup {
  QString zoomName;
  QString peekName;
  double maxScale;
  std::function<void()> onTap;
  std::function<void(bool)> onPeek;
  std::function<void(bool)> onZoomed;
};
ZoomedRoutePhoto zoomedRoutePhoto(QWidget* owner, ZoomedRoutePhotoSetup setup);

}  // namespace dorv::generator
