/*
 * Writes random names into a line edit that belongs to the surrounding form. refresh() follows the
 * names provider and switches the button on or off, while a click runs roll(), which reads the
 * provider again, replaces the text and then calls the callback. The field is held weakly, so it
 * may be deleted or swapped while the button lives.
 */
#include "features/routes/presentation/editor/random_name_button.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "features/routes/presentation/editor/route_names_provider.h"
#include "platform/ui/icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRandomGenerator>

namespace dorv::routes::editor {

// The generator is seeded per button from the system source, so two buttons don't repeat one
// sequence.
RandomNameButton::RandomNameButton(QLineEdit* field, std::function<void()> onRolled, QWidget* parent)
    : ConsumerWidget(parent),
      field_(field),
      onRolled_(std::move(onRolled)),
      random_(QRandomGenerator::system()->generate64()) {
  button_ = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("auto_awesome"), kIconSize), {}, this);
  button_->setObjectName(QStringLiteral("randomNameButton"));
  button_->setBoxSize(kSide);
  button_->setEnabled(false);
  connect(button_, &QAbstractButton::clicked, this, [this] { roll(); });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  core::onLanguageChange(this, [this] { button_->setToolTip(core::l10nOf(this).routeNameRandom()); });
}

void RandomNameButton::setField(QLineEdit* field) { field_ = field; }

void RandomNameButton::refresh(platform::state::WidgetRef& ref) {
  const auto names = ref.watch(routeNamesProvider);
  // A finished load can still carry a null pointer, so both are tested.
  ready_ = names.hasValue() && names.value() != nullptr;
  button_->setEnabled(ready_);
  const core::AppColors c = core::AppColorsX::col(this);
  const QColor colour = ready_ ? core::withOpacity(c.accent, 0.75) : c.textMuted;
  button_->setIcon(platform::ui::Icon(QStringLiteral("auto_awesome"), kIconSize, colour));
}

void RandomNameButton::roll() {
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container || !field_) return;
  const auto names = container->read(routeNamesProvider);
  // roll() is public and can run while the button is disabled, hence the repeated checks.
  if (!names.hasValue() || !names.value() || names.value()->isEmpty()) return;
  const QString name = names.value()->next(random_);
  field_->setText(name);
  field_->deselect();
  field_->setCursorPosition(int(name.size()));
  // The callback is copied first, so it may replace itself through setOnRolled() while it runs.
  if (auto f = onRolled_) f();
}

QSize RandomNameButton::sizeHint() const { return {kSide, kSide}; }

}  // namespace dorv::routes::editor
