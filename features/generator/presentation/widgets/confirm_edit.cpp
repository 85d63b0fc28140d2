/*
 * Fills in the options of the shared confirmation dialog for editing a template and hands its
 * answer on to the awaiting caller, with the wording looked up through a callback that receives
 * the localizations.
 */
#include "features/generator/presentation/widgets/confirm_edit.h"

#include "core/widgets/confirm_dialogs.h"
#include "l10n/app_localizations.h"

namespace dorv::generator {

platform::async::Task<bool> confirmTemplateEdit(QWidget* context) {
  core::ConfirmOptions options;
  options.icon = QStringLiteral("edit");
  options.texts = [](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = l.genEditConfirmTitle();
    o.body = l.genEditConfirmBody();
    o.confirmLabel = l.edit();
    o.cancelLabel = l.commonCancel();
  };
  platform::async::Task<bool> asking = core::showDorvConfirm(context, std::move(options));
  co_return co_await asking;
}

}  // namespace dorv::generator
