/*
 * Builds a row of five items once, with empty destinations, and afterwards only hands them new
 * destinations, a current index and colours. A click reports the item's index through the callback
 * and does not light the item itself; that waits for setCurrentIndex.
 */
#include "features/home/presentation/internal/bottom_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/widgets/dorv_card.h"
#include "features/home/presentation/internal/nav_items.h"

namespace dorv::home {

BottomBar::BottomBar(std::function<void(int)> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("bottomBar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 6);
  row->setSpacing(0);
  for (int i = 0; i < 5; ++i) {
    auto* item = new NavItem({}, this);
    item->setObjectName(QStringLiteral("navItem:%1").arg(i));
    connect(item, &QAbstractButton::clicked, this, [this, i] {
      if (onTap_) onTap_(i);
    });
    row->addWidget(item, 1);
    items_.append(item);
  }
}

void BottomBar::setDestinations(const QList<AppNavDestination>& destinations) {
  // Pairs items and destinations up to the shorter list: with three destinations, items 3 and 4
  // keep what they had.
  for (int i = 0; i < items_.size() && i < destinations.size(); ++i) items_[i]->setDestination(destinations[i]);
}

void BottomBar::setCurrentIndex(int index) {
  // At most one item is lit; an index outside the row, such as -1, lights none.
  for (int i = 0; i < items_.size(); ++i) items_[i]->setLit(i == index);
}

void BottomBar::setColors(const core::AppColors& colors) {
  colors_ = colors;
  for (auto* item : items_) item->setColors(colors);
  update();
}

void BottomBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), core::FrostedBackdrop::color(this));
  QColor hairline = colors_.border;
  hairline.setAlphaF(0.5);
  painter.fillRect(QRectF(0, 0, width(), 0.5), hairline);
}

}  // namespace dorv::home
