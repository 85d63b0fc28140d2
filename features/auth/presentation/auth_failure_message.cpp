/*
 * Turns a failure object into the text the user reads and puts texts on the window as floating
 * notes. The failure's runtime type picks a translated sentence, to which the failure's own
 * message is added. Showing is a separate step: callers pass the finished text to showAuthNote().
 */
#include "features/auth/presentation/auth_failure_message.h"

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "features/auth/domain/auth_failure.h"
#include "l10n/app_localizations.h"
#include "platform/ui/note_host.h"

namespace dorv::auth {

QString authFailureMessage(const l10n::AppLocalizations& t, const AuthFailure& failure) {
  QString text;
  // The first match wins, so a class derived from a listed one has to be tested before it. A kind
  // without a branch ends at the unknown text.
  if (dynamic_cast<const AuthAccountExistsFailure*>(&failure))
    text = t.authAccountExistsTitle();
  else if (dynamic_cast<const AuthCredentialInUseFailure*>(&failure))
    text = t.authErrorInUse();
  else if (dynamic_cast<const AuthTooManyRequestsFailure*>(&failure))
    text = t.authErrorTooMany();
  else if (dynamic_cast<const AuthUserDisabledFailure*>(&failure))
    text = t.authErrorDisabled();
  else if (dynamic_cast<const AuthProviderUnavailableFailure*>(&failure))
    text = t.authErrorUnavailable();
  else if (dynamic_cast<const AuthNetworkFailure*>(&failure))
    text = t.authErrorNetwork();
  else if (dynamic_cast<const AuthConfigurationFailure*>(&failure))
    text = t.authErrorConfig();
  else
    text = t.authErrorUnknown();
  return text + QStringLiteral("\n[debug] ") + failure.message();
}

QString authFailureMessage(const QWidget* context, const AuthFailure& failure) {
  return authFailureMessage(core::l10nOf(context), failure);
}

void showAuthNote(QWidget* anyWidget, const QString& text, bool error) {
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(anyWidget);
  // Without a host for this widget the note is dropped silently.
  if (!host) return;
  platform::ui::Note note;
  note.text = text;
  if (error) {
    note.style.background = QColor(core::kErrorRed);
    note.style.text = Qt::white;
  }
  host->show(note);
}

}  // namespace dorv::auth
