/*
 * Process-wide settings; each setter emits changed() only when the stored value differs.
 */
#include "platform/ui/ui_settings.h"

#include <algorithm>

namespace dorv::platform::ui {

UiSettings& UiSettings::instance() {
  static UiSettings* settings = new UiSettings();
  return *settings;
}

void UiSettings::setReduceAnimations(bool reduce) {
  if (reduce == reduceAnimations_) return;
  reduceAnimations_ = reduce;
  emit changed();
}

void UiSettings::setTextScaleFactor(double factor) {
  // Clamped before the comparison, so 5.0 while already at 4.0 emits nothing.
  factor = std::clamp(factor, 0.5, 4.0);
  if (factor == textScale_) return;
  textScale_ = factor;
  emit changed();
}

}  // namespace dorv::platform::ui
