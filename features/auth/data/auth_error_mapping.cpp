/*
 * Translates errors of sign-in, linking and re-authentication into the failures the repository
 * throws, and picks an account's display name. In signIn and link, isCancelCode first filters out
 * cancellations; other backend errors go to mapBackendError and the rest to mapOtherError. Both
 * mappers return an exception_ptr instead of throwing, so the caller decides when to rethrow.
 */
#include "features/auth/data/auth_error_mapping.h"

#include "platform/async/task.h"

namespace dorv::auth {

bool isCancelCode(const QString& code) {
  static const QStringList kCodes = {QStringLiteral("canceled"), QStringLiteral("cancelled"),
                                     QStringLiteral("web-context-canceled"), QStringLiteral("user-cancelled"),
                                     QStringLiteral("popup-closed-by-user")};
  return kCodes.contains(code);
}

std::exception_ptr mapBackendError(const platform::auth::AuthException& error, AuthProviderKind kind) {
  const QString code = error.code();
  const QString message = code + QStringLiteral(": ") + error.message();
  // Handled before the lists because this failure carries more than a message: the provider
  // already in use, the e-mail and the credential. The provider is the other one of the two, so a
  // Google attempt names Apple.
  if (code == QLatin1String("account-exists-with-different-credential")) {
    const QString existing =
        providerIdOf(kind == AuthProviderKind::google ? AuthProviderKind::apple : AuthProviderKind::google);
    return std::make_exception_ptr(AuthAccountExistsFailure(message, existing, error.email(), error.credential()));
  }
  static const QStringList kInUse = {QStringLiteral("credential-already-in-use"),
                                     QStringLiteral("provider-already-linked"), QStringLiteral("email-already-in-use")};
  static const QStringList kConfiguration = {QStringLiteral("operation-not-allowed"),
                                             QStringLiteral("invalid-credential"),
                                             QStringLiteral("app-not-authorized"),
                                             QStringLiteral("invalid-api-key"),
                                             QStringLiteral("missing-client-identifier"),
                                             QStringLiteral("invalid-cert-hash"),
                                             QStringLiteral("internal-error")};
  if (kInUse.contains(code)) return std::make_exception_ptr(AuthCredentialInUseFailure(message));
  if (code == QLatin1String("network-request-failed")) return std::make_exception_ptr(AuthNetworkFailure(message));
  if (code == QLatin1String("user-disabled")) return std::make_exception_ptr(AuthUserDisabledFailure(message));
  if (code == QLatin1String("too-many-requests")) return std::make_exception_ptr(AuthTooManyRequestsFailure(message));
  if (kConfiguration.contains(code)) return std::make_exception_ptr(AuthConfigurationFailure(message));
  // A code in none of the lists ends here, still readable at the start of the message.
  return std::make_exception_ptr(AuthUnknownFailure(message));
}

std::exception_ptr mapOtherError(std::exception_ptr error) {
  try {
    // Rethrowing reveals the type behind the exception_ptr, which the handlers below sort.
    std::rethrow_exception(error);
  } catch (const AuthFailure&) {
    return error;
  } catch (const PlatformChannelError& e) {
    // Code and message are searched as one text: code "sign_in_failed" with message "10: "
    // contains "10:" and becomes a configuration failure, whichever half holds the mark.
    const QString text = e.code + QLatin1Char(' ') + e.message.value_or(QString());
    // The configuration tests come first: "10:" with "network" is a configuration fault.
    if (text.contains(QLatin1String("10:")) || text.contains(QLatin1String("12500")) ||
        text.contains(QLatin1String("DEVELOPER_ERROR")))
      return std::make_exception_ptr(AuthConfigurationFailure(text));
    if (text.contains(QLatin1String("7:")) || text.contains(QLatin1String("network")))
      return std::make_exception_ptr(AuthNetworkFailure(text));
    return std::make_exception_ptr(AuthUnknownFailure(text));
  } catch (...) {
    return std::make_exception_ptr(AuthUnknownFailure(platform::async::describeError(error)));
  }
}

QString bestDisplayName(const platform::auth::User& user, const QString& appleRelayDomain) {
  QStringList candidates;
  candidates.append(user.displayName.value_or(QString()));
  for (const platform::auth::UserInfo& info : user.providerData) candidates.append(info.displayName);
  // The account's own name was added first, so it wins over the providers' names; a name of spaces
  // is passed over.
  for (const QString& candidate : candidates)
    if (const QString trimmed = candidate.trimmed(); !trimmed.isEmpty()) return trimmed;
  const QString email = user.email.value_or(QString());
  // The empty test is needed because endsWith is true for an empty text, which would mark every
  // address as relayed.
  const bool relayed = !appleRelayDomain.isEmpty() && email.endsWith(appleRelayDomain, Qt::CaseInsensitive);
  if (email.contains(QLatin1Char('@')) && !relayed) return email.left(email.indexOf(QLatin1Char('@')));
  // ensureUserDocument treats this word as a missing name, so the two must change together.
  return QStringLiteral("Vezad");
}

}  // namespace dorv::auth
