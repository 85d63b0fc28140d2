#include "platform/ui/popup_menu.h"

#include <QMenu>
#include <QWidget>

namespace dorv::platform::ui {

QMenu* showPopupMenu(QWidget* anchor, QPoint globalPos, const QList<MenuAction>& actions, int itemHeight) {
    if (actions.isEmpty()) return nullptr;
    auto* menu = new QMenu(anchor);
    menu->setObjectName("popupMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's menu has no item-height setting; the style sheet's minimum height gives each entry its size.
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 24px 0 16px; }")
                            .arg(std::max(0, itemHeight - 8)));
    for (const MenuAction& entry : actions) {
        QAction* a = menu->addAction(entry.label);
        if (!entry.icon.isNull()) a->setIcon(entry.icon.toQIcon());
        auto action = entry.action;
        QObject::connect(a, &QAction::triggered, menu, [action] {
            if (action) action();
        });
    }
    menu->popup(globalPos);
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
