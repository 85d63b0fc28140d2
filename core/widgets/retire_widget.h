// Taking a widget away while one of its own events may still be running.
#pragma once

#include <QLayout>
#include <QObject>
#include <QString>
#include <QWidget>

namespace dorv::core {

// Takes a widget off the screen at once and deletes it later: it may be the one whose click is
// being handled, and its name (and its children's) must not be found while it waits.
inline void retireWidget(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setObjectName(QString());
  for (QObject* child : widget->findChildren<QObject*>()) child->setObjectName(QString());
  widget->deleteLater();
}

// Takes every item out of the layout; their widgets are deleted later (one of them may be the one
// whose event is being handled). Nested layouts are deleted with their items, not their widgets.
inline void emptyLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace dorv::core
