// A destination's icon with its badge: the icon font's glyph, or the spray-wall drawing for the
// walls, and a red count on its corner ("9+" from 10 on).
#pragma once

#include <QColor>
#include <QWidget>

#include "features/home/presentation/app_nav_destinations.h"

namespace dorv::home {

class AppNavIcon final : public QWidget {
  Q_OBJECT
 public:
  AppNavIcon(AppNavDestination destination, QColor colour, int size = 24, QWidget* parent = nullptr);

  void setDestination(const AppNavDestination& destination);
  void setColour(const QColor& colour);
  const AppNavDestination& destination() const { return destination_; }
  QColor colour() const { return colour_; }
  // What the badge shows; empty when there is none.
  QString badgeShown() const { return badgeText(destination_.badge); }

  QSize sizeHint() const override;

  // Paints the icon and badge of `destination` centred in `rect` (used by the items, which draw
  // their whole content themselves).
  static void paint(QPainter& painter, const QRectF& rect, const AppNavDestination& destination, const QColor& colour,
                    int size);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void updateAccessibleName();

  AppNavDestination destination_;
  QColor colour_;
  int size_;
};

}  // namespace dorv::home
