#include "platform/ui/popup_menu.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace dorv::platform::ui {

QPoint insideWindow(const QWidget* anchor, QPoint globalPos, QSize menuSize) {
  // Qt keeps a menu on the screen only; a menu opened at a button near the window's right or
  // bottom edge would stand half outside the window. It is moved back in (left of, or above,
  // the point), never further out than the window's top-left corner.
  if (!anchor || !anchor->window()) return globalPos;
  const QWidget* window = anchor->window();
  const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
  QPoint pos = globalPos;
  if (pos.x() + menuSize.width() > area.right() + 1) pos.setX(area.right() + 1 - menuSize.width());
  if (pos.y() + menuSize.height() > area.bottom() + 1) pos.setY(area.bottom() + 1 - menuSize.height());
  pos.setX(std::max(pos.x(), area.left()));
  pos.setY(std::max(pos.y(), area.top()));
  return pos;
}

QMenu* showPopupMenu(QWidget* anchor, QPoint globalPos, const QList<MenuAction>& actions, int itemHeight) {
  if (actions.isEmpty()) return nullptr;
  auto* menu = new QMenu(anchor);
  menu->setObjectName("popupMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's menu has no item-height setting; the style sheet's minimum height gives each entry its size.
  menu->setStyleSheet(
      QStringLiteral("QMenu::item { min-height: %1px; padding: 0 24px 0 16px; }").arg(std::max(0, itemHeight)));
  for (const MenuAction& entry : actions) {
    QAction* a = menu->addAction(entry.label);
    if (!entry.icon.isNull()) a->setIcon(entry.icon.toQIcon());
    auto action = entry.action;
    QObject::connect(a, &QAction::triggered, menu, [action] {
      if (action) action();
    });
  }
  menu->popup(insideWindow(anchor, globalPos, menu->sizeHint()));
  return menu;
}

void installContextMenu(QWidget* widget, std::function<QList<MenuAction>()> actions, int itemHeight) {
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                   [widget, actions = std::move(actions), itemHeight](const QPoint& pos) {
                     showPopupMenu(widget, widget->mapToGlobal(pos), actions ? actions() : QList<MenuAction>{},
                                   itemHeight);
                   });
}

}  // namespace dorv::platform::ui
