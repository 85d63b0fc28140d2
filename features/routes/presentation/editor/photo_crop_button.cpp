/*
 * Wraps a crop task in a button that shows its own busy state. A tap or a call to activate() goes
 * through the runner that setAction() builds around the stored action. The once_ guard reports
 * when that run is busy, and applyBusy() turns the report into opacity.
 */
#include "features/routes/presentation/editor/photo_crop_button.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/photo_look/photo_look_panel.h"
#include "l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>

namespace dorv::routes::editor {

PhotoCropButton::PhotoCropButton(Action action, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("photoCropButton"));
  setFixedSize(36, 36);
  button_ = new core::PhotoOverlayButton(
      QStringLiteral("crop"), [this] { activate(); }, this);
  button_->setObjectName(QStringLiteral("photoCropOverlayButton"));
  opacity_ = new QGraphicsOpacityEffect(button_);
  opacity_->setOpacity(1);
  // The effect is off while idle, since Qt renders a widget with an enabled graphics effect
  // through an offscreen pixmap.
  opacity_->setEnabled(false);
  button_->setGraphicsEffect(opacity_);
  core::onLanguageChange(this, [this] { button_->setToolTip(core::l10nOf(this).cropTooltip()); });
  setAction(std::move(action));
}

void PhotoCropButton::setAction(Action action) {
  action_ = std::move(action);
  run_ = once_.wrapAsync(
      [this]() -> platform::async::Task<void> {
        emit cropStarted();
        return action_();
      },
      [this] { applyBusy(); });
}

void PhotoCropButton::activate() {
  // Calling an empty std::function throws, so a missing action ends here.
  if (!action_ || once_.busy()) return;
  run_();
}

void PhotoCropButton::applyBusy() {
  opacity_->setEnabled(once_.busy());
  opacity_->setOpacity(once_.busy() ? kBusyOpacity : 1.0);
}

}  // namespace dorv::routes::editor
