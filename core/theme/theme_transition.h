// A change of theme mode blended over 200 ms: each step hands the mixed theme down from the host
// and repaints the window, so every widget that reads AppColorsX follows.
#pragma once

#include "core/theme/app_theme.h"

#include <QObject>
#include <QPointer>

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::core {

class ThemeTransition final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDurationMs = 200;
  explicit ThemeTransition(QWidget* host);
  // The first call applies the mode at once; later changes blend.
  void setMode(ThemeMode mode);
  const AppTheme& theme() const { return shown_; }

 private:
  void apply(const AppTheme& theme);
  QPointer<QWidget> host_;
  platform::ui::Animation* animation_;
  AppTheme from_, to_, shown_;
  std::optional<ThemeMode> mode_;
};

}  // namespace dorv::core
