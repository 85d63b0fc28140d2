// Shared-element tags: a widget tagged on the page going away flies, during the page transition,
// to the place of the widget with the same tag on the page coming in ("wall-" + id on the walls
// list card and on the wall page's header photo).
#pragma once

#include <QString>

class QWidget;

namespace dorv::platform::router {

void setSharedElementTag(QWidget* widget, const QString& tag);
// The widget's tag, empty when it has none.
QString sharedElementTag(const QWidget* widget);
// The visible widget of `page` (or the page itself) that carries `tag`, or null.
QWidget* findSharedElement(QWidget* page, const QString& tag);

}  // namespace dorv::platform::router
