/*
 * Bridges the blocking account service to the coroutine interface of the account backend. Each
 * body obtains the service through service_, makes the one matching call and passes the result to
 * co_return. There are no checks or state here beyond that callback, and an AccountError the
 * service throws is raised inside the coroutine, so it reaches the task's promise.
 */
#include "platform/backend/accounts/account_backend.h"

#include "platform/backend/accounts/account_service.h"

namespace dorv::platform::backend::accounts {

async::Task<SignInResult> LocalAccountBackend::signInWithIdp(QString providerId, QString idpToken) {
  co_return service_().signInWithIdp(providerId, idpToken);
}

async::Task<SignInResult> LocalAccountBackend::linkWithIdp(QString idToken, QString providerId, QString idpToken) {
  co_return service_().linkWithIdp(idToken, providerId, idpToken);
}

async::Task<SignInResult> LocalAccountBackend::reauthenticateWithIdp(QString idToken, QString providerId,
                                                                     QString idpToken) {
  co_return service_().reauthenticateWithIdp(idToken, providerId, idpToken);
}

async::Task<Account> LocalAccountBackend::unlinkProvider(QString idToken, QString providerId) {
  co_return service_().unlinkProvider(idToken, providerId);
}

async::Task<TokenPair> LocalAccountBackend::refresh(QString refreshToken) {
  co_return service_().refresh(refreshToken);
}

async::Task<Account> LocalAccountBackend::lookup(QString idToken) { co_return service_().lookup(idToken); }

async::Task<Account> LocalAccountBackend::updateProfile(QString idToken, std::optional<QString> displayName,
                                                        std::optional<QString> photoUrl) {
  co_return service_().updateProfile(idToken, displayName, photoUrl);
}

async::Task<void> LocalAccountBackend::deleteAccount(QString idToken) {
  service_().deleteAccount(idToken);
  // The service call gives no value, and this statement is what makes the function a coroutine;
  // without it no task would be produced.
  co_return;
}

}  // namespace dorv::platform::backend::accounts
