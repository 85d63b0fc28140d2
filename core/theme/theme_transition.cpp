#include "core/theme/theme_transition.h"

#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"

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
  AppTheme::setCurrent(theme);
  if (!host_) return;
  platform::state::Scope<AppTheme>::provide(host_, theme);
  host_->window()->update();
  for (QWidget* w : host_->window()->findChildren<QWidget*>()) w->update();
}

}  // namespace dorv::core
