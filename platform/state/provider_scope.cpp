/*
 * Holds one container for a widget subtree; widgets below find it by walking up their parents.
 * Swapping the container only schedules refreshes, so consumers may still be tied to the old one
 * when replaceContainer returns.
 */
#include "platform/state/provider_scope.h"

#include "platform/state/consumer_widget.h"
#include "platform/state/provider_container.h"

#include <QVBoxLayout>

namespace dorv::platform::state {

ProviderScope::ProviderScope(std::unique_ptr<ProviderContainer> container, QWidget* parent)
    : QWidget(parent), container_(std::move(container)) {
  if (!container_) container_ = std::make_unique<ProviderContainer>();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

ProviderScope::ProviderScope(QWidget* parent) : ProviderScope(std::make_unique<ProviderContainer>(), parent) {}

ProviderScope::~ProviderScope() {
  // The widgets below go first: their subscriptions end while the container still exists.
  delete child_;
  // Members are destroyed before the QWidget base deletes its children, so any direct child left
  // to the base would outlive container_.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void ProviderScope::setChild(QWidget* child) {
  if (child_ == child) return;
  delete child_;
  child_ = child;
  if (child_) layout()->addWidget(child_);
}

std::unique_ptr<ProviderContainer> ProviderScope::replaceContainer(std::unique_ptr<ProviderContainer> container) {
  // A null argument becomes an empty container, as in the constructor, so container() can
  // dereference container_ without a check.
  auto old = std::exchange(container_, container ? std::move(container) : std::make_unique<ProviderContainer>());
  for (ConsumerWidget* consumer : findChildren<ConsumerWidget*>()) consumer->scheduleRefresh();
  return old;
}

ProviderContainer* ProviderScope::containerOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* scope = qobject_cast<const ProviderScope*>(w)) return scope->container_.get();
  }
  return nullptr;
}

}  // namespace dorv::platform::state
