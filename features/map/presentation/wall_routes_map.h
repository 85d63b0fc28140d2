// The wall's routes plotted on its map photo: small circles coloured by difficulty and labelled
// with the grade, pushed apart where they overlap (with leader lines to their true spots), filtered
// by the climber's progress and by tags, opening the route page when tapped. Embedded on the wall
// information page (a tap on the photo opens the full-screen viewer) or full screen in the viewer,
// where the photo zooms (1 to 6) and pans and the markers glide to a fresh spread after a zoom.
// Holding the photo hides the markers while it is held.
#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

#include "features/map/domain/wall_routes_filter.h"
#include "features/walls/domain/wall_entity.h"
#include "features/walls/domain/wall_map_markers.h"
#include "core/io/shown_width_decode.h"
#include "core/widgets/network_images.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::platform::ui {
class Animation;
class ZoomPanView;
class FlowLayout;
}  // namespace dorv::platform::ui

namespace dorv::map {

class WallMapStack;

class WallRoutesMap final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  WallRoutesMap(walls::WallEntity wall, std::optional<QString> highlightRouteId, bool fullscreen, bool showTitle,
                QWidget* parent = nullptr);
  ~WallRoutesMap() override;

  const WallMapFilters& filters() const { return filters_; }
  // The width / height of the photo once it was read (none while it loads).
  std::optional<double> ratio() const { return ratio_; }
  WallMapStack* stack() const { return stack_; }

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void rebuildPanel();
  void rebuildMap();
  void openViewer();

  walls::WallEntity wall_;
  std::optional<QString> highlight_;
  bool fullscreen_;
  bool showTitle_;
  WallMapFilters filters_;
  std::optional<double> ratio_;
  QString photoUrl_;  // once its shape was read; empty when it could not be
  QList<routes::ClimbingRoute> positioned_;
  QHash<QString, routes::RouteStat> records_;
  bool hasRoutes_ = false;
  QVBoxLayout* column_;
  QLabel* title_ = nullptr;
  QWidget* panel_ = nullptr;
  QWidget* mapBox_ = nullptr;
  WallMapStack* stack_ = nullptr;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

// The photo with its markers (an internal part of WallRoutesMap, public for tests): the spread
// positions, the glide after a zoom and the peek.
class WallMapStack final : public QWidget {
  Q_OBJECT
 public:
  struct Plotted {
    QString id;
    QString name;
    QString grade;
    QPointF spot;  // 0..1 of the photo
  };
  // The photo at `photoUrl` is decoded at the width it is shown at: the stack's, and zoomed in, the
  // zoomed width.
  WallMapStack(QString wallId, QString photoUrl, bool interactive, std::optional<QString> highlightRouteId,
               std::function<void()> open, QWidget* parent = nullptr);
  void setRoutes(QList<Plotted> routes);
  void setPhoto(QImage photo);

  double zoom() const { return zoom_; }
  double spreadScale() const { return spreadScale_; }
  bool isGliding() const;
  bool isPeeking() const { return peeking_; }
  // How visible the marker layer is: 1 shown, 0 faded out while the photo is held to peek.
  double markerOpacity() const;
  static constexpr int kPeekFadeMs = 150;
  // Marker centres in photo layout pixels as shown now, and the true spots.
  QList<QPointF> currentPositions() const;
  QList<QPointF> spots() const;
  platform::ui::ZoomPanView* view() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QPointF> spread(double scale) const;
  void sync(bool force);
  void onTransform();
  void placeMarkers();
  void paintContent(QPainter& painter);
  void setPeek(bool peek);
  void rebuildMarkers();
  void decodeLater();
  int shownWidth() const;

  QString wallId_;
  QString photoUrl_;
  QImage photo_;
  bool interactive_;
  std::optional<QString> highlight_;
  std::function<void()> open_;
  QList<Plotted> routes_;
  QList<QWidget*> markers_;
  QStringList syncedIds_;
  QList<QPointF> from_, to_;
  double spreadScale_ = 1;
  double zoom_ = 1;
  QSizeF syncedSize_;
  bool peeking_ = false;
  bool pressed_ = false;
  QPointF pressPos_;
  bool pressMoved_ = false;
  platform::ui::ZoomPanView* view_;
  platform::ui::Animation* glide_;
  platform::ui::Animation* fade_;
  platform::async::LifetimeGuard lifetime_;
  quint64 holdTimer_ = 0;
  core::ViewImageLoader loader_;
  core::ShownWidthDecode decode_;
};

// Pushes the full-screen viewer of the wall's map photo on the root navigator; completes when it
// is closed.
platform::async::Task<void> showWallMapViewer(QWidget* context, walls::WallEntity wall,
                                              std::optional<QString> highlightRouteId = std::nullopt);

}  // namespace dorv::map
