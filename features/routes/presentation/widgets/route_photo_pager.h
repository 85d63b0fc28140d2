// A route's photos side by side with the holds drawn over each, paged sideways, with the user's
// photo look (view cycle and look button), the hold peek, a swipe hint and the full-screen viewer
// on a tap. Self-contained, so a screen outside the route page (the competition boulder tile)
// shows a route the same way; the route page uses it too, with its own height rule, its favourite
// heart in the corner and its number chips instead of the counter.
#pragma once

#include "core/widgets/network_images.h"
#include "features/routes/domain/climbing_route.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;

namespace dorv::platform::ui {
class Animation;
class PageController;
class PageView;
}  // namespace dorv::platform::ui

namespace dorv::core {
class PagePeekHint;
class PhotoLookButton;
}  // namespace dorv::core

namespace dorv::routes {

class RoutePhotoWithOverlay;
namespace pages {
class OverlayIconButton;
}

class RoutePhotoPager : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kHeightMs = 150;
  static constexpr double kPlaceholderAlpha = 0.08;

  // The height of the strip for its width and the aspect shown (width / height).
  using HeightRule = std::function<double(double width, double aspect)>;

  struct Options {
    double radius = 16;
    double minHeight = 200;
    double maxHeight = 520;
    HeightRule height;        // none: width / aspect within minHeight..maxHeight
    bool showCounter = true;  // "2/5" at the bottom right with two or more photos
  };

  RoutePhotoPager(QStringList imageUrls, QList<RoutePoint> points, Options options, QWidget* parent = nullptr);
  RoutePhotoPager(QStringList imageUrls, QList<RoutePoint> points, QWidget* parent = nullptr)
      : RoutePhotoPager(std::move(imageUrls), std::move(points), Options{}, parent) {}
  ~RoutePhotoPager() override;

  // New photos and holds of the same route: the index is kept, clamped at the next build.
  void setPhotos(QStringList imageUrls, QList<RoutePoint> points);
  // A widget shown at the top right over the photos (hidden during the peek).
  void setCornerWidget(QWidget* widget);
  // Called when the shown photo changes (swipe, viewer, setIndex).
  void setOnIndexChanged(std::function<void(int)> onIndex) { onIndex_ = std::move(onIndex); }
  void setOnPeekChanged(std::function<void(bool)> onPeek) { onPeek_ = std::move(onPeek); }

  int index() const;
  // Shows photo i: animated (220 ms) or at once.
  void setIndex(int index, bool animate);
  bool isPeeking() const { return peek_; }
  void setPeek(bool peek);
  double ratioFor(const QString& url) const;
  // The aspect the height follows: the hold region's when the shown photo has holds.
  double shownAspect() const;
  double targetHeight() const;
  void openFullscreen(int index);

  platform::ui::PageView* pageView() const { return view_; }
  platform::ui::PageController* controller() const { return controller_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }
  bool hasHeightForWidth() const override { return false; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* buildPage(int index);
  void ensureRatio(const QString& url);
  platform::async::Task<void> resolveRatio(QString url);
  void applyLook();
  void placeOverlays();
  void updateHeight(bool animate);
  QList<RoutePoint> holdsOf(int photo) const;

  QStringList urls_;
  QList<RoutePoint> points_;
  Options options_;
  int index_ = 0;
  bool peek_ = false;
  QHash<QString, double> ratios_;
  QSet<QString> pending_;
  std::function<void(int)> onIndex_;
  std::function<void(bool)> onPeek_;

  platform::ui::PageController* controller_;
  platform::ui::PageView* view_;
  core::PagePeekHint* hint_;
  pages::OverlayIconButton* viewButton_;
  core::PhotoLookButton* lookButton_;
  QLabel* counter_;
  QWidget* corner_ = nullptr;
  platform::ui::Animation* heightAnimation_;
  double height_ = 0;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
