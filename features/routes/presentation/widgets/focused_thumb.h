// A square thumbnail of a route's first photo, zoomed onto the route's holds once the photo's
// shape is known (route cards, home feeds, profile rows). The shape of each photo is resolved once
// per run and shared by every thumbnail, so long scrolling lists do not decode a photo twice for
// its size; the resolution decodes at the thumbnail's own width, never at full size, and none
// starts for a route without holds on its first photo (such a thumbnail is never zoomed).
#pragma once

#include "core/widgets/network_images.h"
#include "features/routes/domain/climbing_route.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorv::core {
class DorvNetworkImage;
}

namespace dorv::routes {

class FocusedThumb final : public QWidget {
  Q_OBJECT
 public:
  // Marks at 56 px have radius 3.2, scaled with the thumbnail.
  static constexpr double kMarkRadiusAt56 = 3.2;

  FocusedThumb(std::optional<QString> imageUrl, QList<RoutePoint> points, double size, int cacheWidth,
               std::function<QWidget*()> placeholder = {}, QWidget* parent = nullptr);
  ~FocusedThumb() override;

  void setImageUrl(std::optional<QString> imageUrl);
  void setPoints(QList<RoutePoint> points);

  // Whether the holds of photo 0 give a focus rectangle.
  static bool focusNeeded(const QList<RoutePoint>& points);
  // Photo address -> width / height, shared by every thumbnail and kept for the whole run.
  static QHash<QString, double>& aspects();

  bool isZoomed() const { return zoomed_; }
  // The width the shown photo is decoded at.
  int decodeWidth() const { return decodeWidth_; }
  // Where the whole photo is drawn in the square.
  QRectF photoRect() const { return photoRect_; }
  bool showsMarks() const;
  QSize sizeHint() const override;

 private:
  class Marks;
  void resolve();
  void unlisten();
  void rebuild();
  platform::async::Task<void> resolveAspect(QString url, quint64 generation);

  std::optional<QString> imageUrl_;
  QList<RoutePoint> points_;
  double size_;
  int cacheWidth_;
  std::function<QWidget*()> placeholder_;
  std::optional<double> aspect_;
  quint64 generation_ = 0;  // a resolution of an older address is ignored
  bool listening_ = false;
  bool zoomed_ = false;
  int decodeWidth_ = 0;
  QRectF photoRect_;
  QPointer<core::DorvNetworkImage> image_;
  Marks* marks_;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
