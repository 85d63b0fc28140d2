#include "core/theme/theme_transition.h"

#include "core/theme/theme_change.h"
#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"

#include <QApplication>
#include <QWidget>

namespace dorv::core {

ThemeTransition::ThemeTransition(QWidget* host)
    : QObject(host), host_(host), animation_(new platform::ui::Animation(this)), shown_(AppTheme::lightTheme()) {
  connect(animation_, &platform::ui::Animation::valueChanged, this, [this](double t) {
    apply(AppTheme::build(from_.colors.lerp(to_.colors, t), t >= 0.5 ? to_.dark : from_.dark));
  });
  connect(animation_, &platform::ui::Animation::finished, this, [this] { apply(to_); });
}

void ThemeTransition::setMode(ThemeMode mode) {
  if (mode_ == mode) return;
  const bool first = !mode_;
  mode_ = mode;
  to_ = AppTheme::of(mode);
  if (first) {
    apply(to_);
    return;
  }
  from_ = shown_;
  animation_->start(0, 1, kDurationMs, QEasingCurve::Linear);
}

void ThemeTransition::apply(const AppTheme& theme) {
  shown_ = theme;
  // The view tree first: the hooks that AppTheme::setCurrent wakes read the theme at their widget.
  if (host_) platform::state::Scope<AppTheme>::provide(host_, theme);
  applyToolkitLook(theme);
  AppTheme::setCurrent(theme);
  // Painted widgets read the theme in paintEvent; every window repaints, sheets and dialogs too.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    window->update();
    for (QWidget* w : window->findChildren<QWidget*>()) w->update();
  }
}

}  // namespace dorv::core
