// The account operations as the authentication client reaches them: the embedded account service
// in process, or a backend server's over the network. Refusals are AccountErrors with the
// service's codes either way; a backend that cannot be reached fails with the code
// "network-request-failed".
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/async/task.h"
#include "platform/backend/accounts/account.h"

namespace dorv::platform::backend::accounts {

class AccountService;

class AccountBackend {
 public:
  virtual ~AccountBackend() = default;
  virtual async::Task<SignInResult> signInWithIdp(QString providerId, QString idpToken) = 0;
  virtual async::Task<SignInResult> linkWithIdp(QString idToken, QString providerId, QString idpToken) = 0;
  virtual async::Task<SignInResult> reauthenticateWithIdp(QString idToken, QString providerId, QString idpToken) = 0;
  virtual async::Task<Account> unlinkProvider(QString idToken, QString providerId) = 0;
  virtual async::Task<TokenPair> refresh(QString refreshToken) = 0;
  virtual async::Task<Account> lookup(QString idToken) = 0;
  virtual async::Task<Account> updateProfile(QString idToken, std::optional<QString> displayName,
                                             std::optional<QString> photoUrl) = 0;
  virtual async::Task<void> deleteAccount(QString idToken) = 0;
};

// The embedded account service, asked for on the first operation (so that a client with no
// session opens no account store). Each operation finishes before its task is returned.
class LocalAccountBackend final : public AccountBackend {
 public:
  explicit LocalAccountBackend(std::function<AccountService&()> service) : service_(std::move(service)) {}
  async::Task<SignInResult> signInWithIdp(QString providerId, QString idpToken) override;
  async::Task<SignInResult> linkWithIdp(QString idToken, QString providerId, QString idpToken) override;
  async::Task<SignInResult> reauthenticateWithIdp(QString idToken, QString providerId, QString idpToken) override;
  async::Task<Account> unlinkProvider(QString idToken, QString providerId) override;
  async::Task<TokenPair> refresh(QString refreshToken) override;
  async::Task<Account> lookup(QString idToken) override;
  async::Task<Account> updateProfile(QString idToken, std::optional<QString> displayName,
                                     std::optional<QString> photoUrl) override;
  async::Task<void> deleteAccount(QString idToken) override;

 private:
  std::function<AccountService&()> service_;
};

}  // namespace dorv::platform::backend::accounts
