// Values handed down the view tree (grade scale, rude-word setting, desktop layout).
//
//   Scope<GradeScale>::provide(rootWidget, GradeScale::Font);   // again with a new value to change it
//   const GradeScale* scale = Scope<GradeScale>::of(this);      // nearest value at or above `this`
//
// of() walks up the parents. Called from a ConsumerWidget (or a widget inside one), it makes the
// nearest ConsumerWidget a dependant: when the value changes (operator!=), that widget refreshes
// once on a later turn.
#pragma once

#include <QWidget>

#include <memory>
#include <typeindex>

namespace dorv::platform::state {

namespace detail {

class ScopeSlot;

// The non-typed part: slots live as child objects of the widget that provides the value.
ScopeSlot* findScopeSlot(const QWidget* widget, std::type_index type);
ScopeSlot* ensureScopeSlot(QWidget* host, std::type_index type);
std::shared_ptr<void> scopeValue(const ScopeSlot* slot);
void setScopeValue(ScopeSlot* slot, std::shared_ptr<void> value, bool notify);
void addScopeDependant(ScopeSlot* slot, const QWidget* from);

}  // namespace detail

template <typename T>
class Scope {
 public:
  static void provide(QWidget* host, T value) {
    detail::ScopeSlot* slot = detail::ensureScopeSlot(host, typeid(T));
    auto current = std::static_pointer_cast<T>(detail::scopeValue(slot));
    const bool changed = !current || !(*current == value);
    if (!changed) return;
    detail::setScopeValue(slot, std::make_shared<T>(std::move(value)), current != nullptr);
  }

  // The nearest value at or above `widget`, or nullptr when none is provided.
  static const T* of(const QWidget* widget) {
    detail::ScopeSlot* slot = detail::findScopeSlot(widget, typeid(T));
    if (!slot) return nullptr;
    detail::addScopeDependant(slot, widget);
    return static_cast<const T*>(detail::scopeValue(slot).get());
  }
  static T of(const QWidget* widget, T fallback) {
    const T* v = of(widget);
    return v ? *v : std::move(fallback);
  }
};

}  // namespace dorv::platform::state
