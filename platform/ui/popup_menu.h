// Pop-up menus at the pointer: one entry per action, each of a fixed height; choosing an entry runs
// its action, dismissing runs nothing.
#pragma once

#include "platform/ui/icon.h"

#include <QList>
#include <QPoint>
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
QMenu* showPopupMenu(QWidget* anchor, QPoint globalPos, const QList<MenuAction>& actions, int itemHeight = 48);

// Opens the menu of `actions()` on a secondary click on `widget` (nothing when it gives none).
void installContextMenu(QWidget* widget, std::function<QList<MenuAction>()> actions, int itemHeight = 48);

}  // namespace dorv::platform::ui
