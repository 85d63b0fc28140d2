// The account operations of a backend server, over a network transport's connection: each one an
// "account" request frame naming its operation, answered by the server's account service, which
// verifies every token it is given. A connection that is down or lost fails the operation with
// "network-request-failed"; the operation may then be tried again.
#pragma once

#include "platform/backend/accounts/account_backend.h"
#include "platform/docdb/value.h"

namespace dorv::platform::backend {

class NetworkTransport;

class NetworkAccountBackend final : public accounts::AccountBackend {
 public:
  // The transport must outlive the backend.
  explicit NetworkAccountBackend(NetworkTransport& transport) : transport_(transport) {}

  async::Task<accounts::SignInResult> signInWithIdp(QString providerId, QString idpToken) override;
  async::Task<accounts::SignInResult> linkWithIdp(QString idToken, QString providerId, QString idpToken) override;
  async::Task<accounts::SignInResult> reauthenticateWithIdp(QString idToken, QString providerId,
                                                            QString idpToken) override;
  async::Task<accounts::Account> unlinkProvider(QString idToken, QString providerId) override;
  async::Task<accounts::TokenPair> refresh(QString refreshToken) override;
  async::Task<accounts::Account> lookup(QString idToken) override;
  async::Task<accounts::Account> updateProfile(QString idToken, std::optional<QString> displayName,
                                               std::optional<QString> photoUrl) override;
  async::Task<void> deleteAccount(QString idToken) override;

  // Tells the server's sign-in relay page of a desktop sign-in attempt (its loopback listener's
  // port and its state) before the browser opens there; the page serves announced attempts only.
  // "resource-exhausted" when the server holds as many attempts of this address as it keeps.
  static async::Task<void> registerRelayAttempt(NetworkTransport& transport, quint16 port, QString state);

 private:
  static async::Task<docdb::Map> send(NetworkTransport& transport, docdb::Map frame);
  NetworkTransport& transport_;
};

}  // namespace dorv::platform::backend
