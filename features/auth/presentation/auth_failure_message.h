// The text a sign-in failure is shown with: the catalogue text of its kind, and below it
// "[debug] " with the raw error text.
#pragma once

#include <QString>

class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::auth {

class AuthFailure;

QString authFailureMessage(const l10n::AppLocalizations& texts, const AuthFailure& failure);
QString authFailureMessage(const QWidget* context, const AuthFailure& failure);

// A floating note at the bottom of the window: `error` gives it the error look.
void showAuthNote(QWidget* anyWidget, const QString& text, bool error);

}  // namespace dorv::auth
