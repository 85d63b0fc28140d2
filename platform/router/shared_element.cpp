/*
 * Keeps each tag as a dynamic property on its widget, so tags need no registry and vanish with
 * their widgets.
 */
#include "platform/router/shared_element.h"

#include <QVariant>
#include <QWidget>

namespace dorv::platform::router {
namespace {
constexpr const char kTagProperty[] = "dorvSharedElementTag";
}

void setSharedElementTag(QWidget* widget, const QString& tag) {
  // Setting an invalid QVariant removes the property, which clears an earlier tag.
  widget->setProperty(kTagProperty, tag.isEmpty() ? QVariant() : QVariant(tag));
}

QString sharedElementTag(const QWidget* widget) { return widget->property(kTagProperty).toString(); }

QWidget* findSharedElement(QWidget* page, const QString& tag) {
  if (!page || tag.isEmpty()) return nullptr;
  if (sharedElementTag(page) == tag) return page;
  for (auto* child : page->findChildren<QWidget*>()) {
    // Also true while the page itself is still hidden.
    if (sharedElementTag(child) == tag && child->isVisibleTo(page)) return child;
  }
  return nullptr;
}

}  // namespace dorv::platform::router
