// Pop-up menus at the pointer: one entry per action, each of a fixed height; choosing an entry runs
// its action, dismissing runs nothing.
#pragma once

#include "platform/ui/icon.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace dorv::platform::ui {

struct MenuAction {
  QString label;
  std::function<void()> action;
  Icon icon = {};
  bool destructive = false;
};

// Opens the menu at a global position; returns it (it deletes itself once closed), or nullptr when
// there are no actions.
// Opens at `globalPos`, moved so that the whole menu stands inside the anchor's window.
QMenu* showPopupMenu(QWidget* anchor, QPoint globalPos, const QList<MenuAction>& actions, int itemHeight = 48);
// Where a menu of `menuSize` opened at `globalPos` stands so that it lies inside the anchor's window.
QPoint insideWindow(const QWidget* anchor, QPoint globalPos, QSize menuSize);

// Opens the menu of `actions()` on a secondary click on `widget` (nothing when it gives none).
void installContextMenu(QWidget* widget, std::function<QList<MenuAction>()> actions, int itemHeight = 48);

}  // namespace dorv::platform::ui
