// A route's photos one at a time on the whole window, zoomable from 1 to 8 times and draggable up
// to 260 px past the edges, with the holds drawn over each photo in its own space so they stay on
// their holds at every zoom. Pushed as a page without a location on the root navigator: closed
// with its back button it answers the index of the photo shown last, closed by a system back it
// answers nothing (its caller keeps its own photo).
//
//   RouteFullscreenPhotoViewer::open(this, route.imageUrls, route.points, shown,
//                                    [this](std::optional<int> index) { if (index) select(*index); });
#pragma once

#include "core/widgets/network_images.h"
#include "features/routes/domain/climbing_route.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;

namespace dorv::core {
class HoldToPeekDetector;
class PhotoLookButton;
}  // namespace dorv::core

namespace dorv::platform::router {
class Navigator;
}

namespace dorv::platform::ui {
class ZoomPanView;
}

namespace dorv::routes {

class RoutePhotoWithOverlay;
namespace detail {
class FsOverlayBtn;
}

class RouteFullscreenPhotoViewer final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr double kMinScale = 1;
  static constexpr double kMaxScale = 8;
  static constexpr double kBoundaryMargin = 260;
  static constexpr double kCornerRadius = 12;

  RouteFullscreenPhotoViewer(QStringList imageUrls, QList<RoutePoint> points, int initialIndex,
                             QWidget* parent = nullptr);
  ~RouteFullscreenPhotoViewer() override;

  // Pushes a viewer on the root navigator of the router that shows `context`; null without one.
  static RouteFullscreenPhotoViewer* open(QWidget* context, QStringList imageUrls, QList<RoutePoint> points,
                                          int initialIndex, std::function<void(std::optional<int>)> onClosed = {});
  // The same on a given navigator.
  static RouteFullscreenPhotoViewer* openOn(platform::router::Navigator* navigator, QStringList imageUrls,
                                            QList<RoutePoint> points, int initialIndex,
                                            std::function<void(std::optional<int>)> onClosed = {});

  int photoIndex() const { return photoIdx_; }
  bool isPeeking() const { return peek_; }
  // The known width / height of a photo, else 4/3.
  double aspectRatioFor(const QString& url) const;
  platform::ui::ZoomPanView* zoomView() const { return zoom_; }
  RoutePhotoWithOverlay* photo() const { return photo_; }

  // Shows photo i unzoomed; ignored outside the photos and for the photo shown.
  void setPhoto(int index);
  // The next view of the user's photo look cycle (shared with the route page behind).
  void toggleOverlay();
  void setPeek(bool peek);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void close();
  void ensureAspectRatio(const QString& url);
  platform::async::Task<void> resolveAspectRatio(QString url);
  void applyState();
  void placeButtons();

  QStringList imageUrls_;
  QList<RoutePoint> points_;
  int photoIdx_ = 0;
  QHash<QString, double> aspectRatios_;
  QSet<QString> pendingRatios_;
  bool peek_ = false;
  QList<RoutePoint> shownHolds_;  // the holds of the shown photo, one list object per photo
  int shownHoldsOf_ = -1;

  platform::ui::ZoomPanView* zoom_;
  core::HoldToPeekDetector* peekDetector_;
  RoutePhotoWithOverlay* photo_;
  detail::FsOverlayBtn* back_;
  detail::FsOverlayBtn* overlayButton_;
  core::PhotoLookButton* lookButton_;
  QWidget* bottomBar_;
  detail::FsOverlayBtn* previous_;
  QLabel* counter_;
  detail::FsOverlayBtn* next_;
  QPointer<platform::router::Navigator> navigator_;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
