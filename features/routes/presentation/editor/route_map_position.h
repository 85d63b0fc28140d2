// A route's start on the wall's situation map: the dot that marks it and the map image drawn at its
// own proportions that reports where it is touched. The route form places the start with it; the
// route page's cards show it.
#pragma once

#include "core/widgets/network_images.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace dorv::routes::editor {

// The dot of a route's place: x and y as fractions of the painted area, which is exactly the box
// the map photo fills; the same size on any box.
struct RouteMapDotPainter {
  static constexpr double kShadowRadius = 11;
  static constexpr double kRadius = 10;
  static constexpr double kRing = 2.5;
  static constexpr QRgb kBlue = 0xFF1A73E8;

  double x = 0, y = 0;
  QPointF centre(QSizeF area) const { return {x * area.width(), y * area.height()}; }
  void paint(QPainter& painter, QSizeF area) const;
  bool shouldRepaint(const RouteMapDotPainter& previous) const { return x != previous.x || y != previous.y; }
};

// A map image as wide as its parent and as high as its own proportions (clamped) ask, covered by
// the photo, with the route's dot when both coordinates are given.
class RouteMapPositionImage : public QWidget {
  Q_OBJECT
 public:
  using OnTap = std::function<void(double x, double y)>;
  static constexpr int kLoadingHeight = 160;

  RouteMapPositionImage(QString imageUrl, std::optional<double> x, std::optional<double> y, OnTap onTap = {},
                        QWidget* parent = nullptr);
  ~RouteMapPositionImage() override;
  void setImageUrl(const QString& url);
  void setPosition(std::optional<double> x, std::optional<double> y);
  // Radii of the top and bottom corners.
  void setCornerRadii(double top, double bottom);
  void setAspectLimits(double minRatio, double maxRatio);

  // Until the map's size is known: none.
  std::optional<double> aspectRatio() const { return ratio_; }
  double shownRatio() const;
  std::optional<RouteMapDotPainter> dotPainter() const;
  // The position a touch at the local point reports (clamped into the box).
  QPointF positionAt(QPointF local) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  platform::async::Task<void> resolve(QString url, quint64 generation);
  void loadPhoto();
  platform::async::Task<void> loadAt(int width, quint64 generation);

  QString url_;
  std::optional<double> x_, y_;
  OnTap onTap_;
  double topRadius_ = 0, bottomRadius_ = 0;
  double minRatio_ = 0.4, maxRatio_ = 3.0;
  std::optional<double> ratio_;
  QImage image_;
  int loadedWidth_ = 0;
  core::NextTurn boxLoad_;
  bool failed_ = false;
  quint64 generation_ = 0;
  QWidget* spinner_ = nullptr;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes::editor
