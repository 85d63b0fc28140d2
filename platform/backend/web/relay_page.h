// The HTML of the desktop sign-in relay page: the person chooses one of the local accounts or
// creates one by name and e-mail.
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
                         bool demoBanner = false);

// The page for a request that cannot be answered (bad parameters, an expired form).
QByteArray relayErrorHtml(const QString& message);

}  // namespace dorv::platform::backend::web
