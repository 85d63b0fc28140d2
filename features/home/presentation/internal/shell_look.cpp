/*
 * Forwards the shell's questions about language, colours and layout to the core helpers, and turns
 * the core confirmation dialog's optional answer into a plain yes or no.
 */
#include "features/home/presentation/internal/shell_look.h"

#include "core/localization/app_localizations_x.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/confirm_dialogs.h"

namespace dorv::home {

const l10n::AppLocalizations& shellL10n(const QWidget* widget) { return core::l10nOf(widget); }

core::AppColors shellColors(const QWidget* widget) { return core::AppColorsX::col(widget); }

bool shellDesktopLayout(const QWidget* widget) { return core::DesktopLayout::of(widget); }

platform::ui::CompletionPtr showShellConfirm(QWidget* context, const QString& title, const QString& body,
                                             const QString& confirmLabel, const QString& cancelLabel,
                                             const QString& iconName) {
  core::ConfirmOptions options;
  options.title = title;
  options.body = body;
  options.confirmLabel = confirmLabel;
  options.cancelLabel = cancelLabel;
  options.icon = iconName;
  // The options are moved into the dialog, so they must be complete by here and not be read
  // afterwards.
  auto shown = core::openDorvConfirm(context, std::move(options));
  auto answer = platform::ui::Completion::create();
  shown->then([answer](const std::optional<QVariant>& value) {
    // No value, a value of another type and false all answer false; the type check keeps a string
    // such as "true" from converting to a yes.
    answer->complete(value && value->typeId() == QMetaType::Bool && value->toBool());
  });
  return answer;
}

}  // namespace dorv::home
