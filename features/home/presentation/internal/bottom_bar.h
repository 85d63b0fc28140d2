// The main shell's bottom bar: one item per destination, each an equal share of the width, on the
// frosted bar colour with a hairline above.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "features/home/presentation/app_nav_destinations.h"
#include "features/home/presentation/internal/shell_look.h"

namespace dorv::home {

class NavItem;

class BottomBar final : public QWidget {
  Q_OBJECT
 public:
  BottomBar(std::function<void(int)> onTap, QWidget* parent = nullptr);

  void setDestinations(const QList<AppNavDestination>& destinations);
  void setCurrentIndex(int index);
  void setColors(const core::AppColors& colors);
  NavItem* item(int index) const { return items_.value(index); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(int)> onTap_;
  QList<NavItem*> items_;
  core::AppColors colors_ = core::AppColors::light();
};

}  // namespace dorv::home
