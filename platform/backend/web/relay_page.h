// The HTML of the desktop sign-in relay page: the person chooses one of the local accounts or
// creates one by name and e-mail. The pages speak the program's language (its two-letter code,
// one of the program's languages; Slovak for any other).
#pragma once

#include "platform/backend/accounts/account.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace dorv::platform::backend::web {

// `formNonce` ties the submitted form to this page (and to the port and state it was opened
// with); `error` is shown above the form when not empty; `demoBanner` tells the person that on
// this server anyone can sign in as anyone. Every text is HTML-escaped.
QByteArray relayPageHtml(const QList<accounts::RelayIdentity>& identities, const QString& formNonce,
                         const QString& error, const QString& typedName, const QString& typedEmail,
                         bool demoBanner = false, const QString& language = {});

// The page for a request that cannot be answered (bad parameters, an expired form).
QByteArray relayErrorHtml(const QString& message, const QString& language = {});

// What the relay pages tell the person.
enum class RelayMessage {
  tooLarge,
  unavailable,
  otherUser,
  invalidRequest,
  unknownAttempt,
  tooManyAttempts,
  usedAnswer,
  expiredForm,
  enterEmail,
  enterName,
  noSuchAccount,
  answered,
};
QString relayMessage(RelayMessage message, const QString& language);

// The page language for `wanted` (a code the program passes, or a browser's Accept-Language
// list): the first of the program's languages it names, else Slovak.
QString relayLanguage(const QString& wanted);

}  // namespace dorv::platform::backend::web
