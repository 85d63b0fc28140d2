// The small pieces of the route page's sections: the tag chip, the grade chip of the title row, the
// favourite heart over the photo and the box of a route without photos.
#pragma once

#include "features/routes/presentation/widgets/route_page_kit.h"
#include "features/routes/presentation/routes_style.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace dorv::core {
class RouteTagLabel;
}

namespace dorv::routes {

inline constexpr double kRouteDetailPhotoRadius = 20;

// A small chip of a tag that leads to the wall's routes with that tag.
class RouteTagChip final : public QWidget {
 public:
  RouteTagChip(const QString& tag, std::function<void()> onTap);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  core::RouteTagLabel* label_;
  std::function<void()> onTap_;
};

// The grade chip of the title row: the label in the user's scale, with a pen for an unknown grade.
class RouteGradeChip final : public QWidget {
 public:
  RouteGradeChip();
  void setGrade(const QString& label, bool unknown);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* label_;
  QWidget* edit_;
};

// The favourite heart over the photo: red and filled for a favourite, a white outline otherwise.
class RouteFavouriteHeart final : public pages::OverlayIconButton {
 public:
  RouteFavouriteHeart();
  void setFavourite(bool favourite);
  bool isFavourite() const { return favourite_; }

 private:
  bool favourite_ = false;
};

// The tinted box of a route without photos.
class RouteNoPhotoBox final : public QWidget {
 public:
  RouteNoPhotoBox();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
};

}  // namespace dorv::routes
