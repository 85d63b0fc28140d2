// The one map view of the application: raster tiles in Web Mercator (zoom 3 to 18), dragged,
// flung, wheeled, pinched and double-clicked when interactive, a still picture when not (its owner
// lays its own tap target over it). Markers are child widgets anchored at their bottom centre;
// the dark theme draws the tiles through a colour matrix; an information button at the bottom
// right credits the map data and opens its copyright page.
//
//   auto* map = new DorvMap({.center = {48.9, 19.5}, .zoom = 6.2});
//   map->setMarkers({dorvPin({48.14, 17.1}, {.label = wall.name, .onTap = [..] {..}})});
//   map->setOnCameraChanged([](LatLng c, double z, bool byGesture) { ... });
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "features/map/domain/web_mercator.h"
#include "core/theme/app_colors.h"
#include "platform/async/lifetime_guard.h"

namespace dorv::map {

class TileImages;

// A widget shown on the map with its bottom centre on the position; the map owns the widget.
struct MapMarker {
  LatLng position;
  QWidget* widget = nullptr;
};

struct PinOptions {
  QColor color = QColor::fromRgba(core::kBrandBlue);
  QString label;
  std::function<void()> onTap;
  int size = 44;
};
// The wall marker: a rounded location pin of `size` in `color` with a soft shadow, whose tip is
// the position. Focusable and announced as a button only with a tap action.
MapMarker dorvPin(LatLng position, PinOptions options = {});

// The tile colours of the dark theme: rows give red, green, blue and alpha from the tile's red,
// green, blue, alpha and a constant 1 (the constants on the 0..255 scale).
QImage darkTile(const QImage& tile);

class DorvMap : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LatLng center;
    double zoom = 6.2;
    bool interactive = true;
  };
  static constexpr QRgb kBackground = 0xFFE0E0E0;

  explicit DorvMap(Options options, QWidget* parent = nullptr);
  ~DorvMap() override;

  LatLng center() const { return center_; }
  double zoom() const { return zoom_; }
  bool isInteractive() const { return interactive_; }
  // Moves the camera (zoom kept within the limits); reported as not caused by a gesture.
  void moveTo(LatLng center, double zoom);
  void setMarkers(QList<MapMarker> markers);
  const QList<MapMarker>& markers() const { return markers_; }
  void setOnTap(std::function<void(LatLng)> onTap) { onTap_ = std::move(onTap); }
  // The new centre, the new zoom and whether a user gesture moved the camera.
  void setOnCameraChanged(std::function<void(LatLng, double, bool)> onCamera) { onCamera_ = std::move(onCamera); }
  // Where tiles come from (null: the session's tileImagesProvider); must outlive the map.
  void setTileImages(TileImages* tiles);
  // Room at the bottom that a screen covers with its own card: the attribution button and its popup
  // sit above it, so the card never hides them.
  void setBottomInset(int inset);
  int bottomInset() const { return bottomInset_; }

  QPointF toView(LatLng position) const;
  LatLng toLatLng(QPointF viewPoint) const;
  // How many tiles the last paint drew from memory, and how many downloads are running.
  int tilesDrawn() const { return tilesDrawn_; }
  int pendingTiles() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct State;
  // The tiles set on this map, else those of its session.
  TileImages& tileImages() const;
  void setCamera(LatLng center, double zoom, bool byGesture);
  void panBy(QPointF viewDelta, bool byGesture);
  void zoomAround(QPointF viewPoint, double newZoom, bool byGesture);
  void layoutOverlay();
  void requestTile(int z, int x, int y);

  LatLng center_;
  double zoom_;
  bool interactive_;
  int bottomInset_ = 0;
  QList<MapMarker> markers_;
  std::function<void(LatLng)> onTap_;
  std::function<void(LatLng, double, bool)> onCamera_;
  std::unique_ptr<State> state_;
  int tilesDrawn_ = 0;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::map
