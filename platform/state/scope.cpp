/*
 * Stores each provided value in a slot, a QObject child of the providing widget, so the slot dies
 * with its host. A host has at most one slot per type, and a lookup climbs the parents to the
 * first match. Reading registers the nearest consumer on that slot, and a later change schedules
 * its refresh.
 */
#include "platform/state/scope.h"

#include "platform/state/consumer_widget.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace dorv::platform::state::detail {

class ScopeSlot : public QObject {
 public:
  ScopeSlot(QWidget* host, std::type_index type) : QObject(host), type(type) {}
  std::type_index type;
  std::shared_ptr<void> value;
  std::vector<QPointer<ConsumerWidget>> dependants;
};

namespace {

ScopeSlot* slotOn(const QWidget* widget, std::type_index type) {
  for (QObject* child : widget->children()) {
    // ScopeSlot has no Q_OBJECT, so qobject_cast cannot be used here.
    if (auto* slot = dynamic_cast<ScopeSlot*>(child); slot && slot->type == type) return slot;
  }
  return nullptr;
}

}  // namespace

ScopeSlot* findScopeSlot(const QWidget* widget, std::type_index type) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (ScopeSlot* slot = slotOn(w, type)) return slot;
  }
  return nullptr;
}

ScopeSlot* ensureScopeSlot(QWidget* host, std::type_index type) {
  if (ScopeSlot* slot = slotOn(host, type)) return slot;
  return new ScopeSlot(host, type);
}

std::shared_ptr<void> scopeValue(const ScopeSlot* slot) { return slot->value; }

void setScopeValue(ScopeSlot* slot, std::shared_ptr<void> value, bool notify) {
  // The slot may hold the last reference to the old value, so a pointer from Scope::of must not be
  // kept across a change.
  slot->value = std::move(value);
  if (!notify) return;
  auto& deps = slot->dependants;
  // Deleted consumers leave null QPointers, which the loop below would dereference.
  deps.erase(std::remove_if(deps.begin(), deps.end(), [](const auto& p) { return p.isNull(); }), deps.end());
  for (const auto& dependant : deps) dependant->scheduleRefresh();
}

void addScopeDependant(ScopeSlot* slot, const QWidget* from) {
  for (const QWidget* w = from; w; w = w->parentWidget()) {
    auto* consumer = qobject_cast<ConsumerWidget*>(const_cast<QWidget*>(w));
    if (!consumer) continue;
    for (const auto& d : slot->dependants)
      if (d == consumer) return;
    slot->dependants.emplace_back(consumer);
    return;
  }
}

}  // namespace dorv::platform::state::detail
