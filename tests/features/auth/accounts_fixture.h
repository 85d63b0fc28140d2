// The accounts layer over the shared test backend with the program's own rules and triggers: the
// account service, the authentication client, one database client signed in through them, and the
// fake scheduler. Google sign-ins go through the relay's identities without a browser.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "features/auth/data/auth_repository_impl.h"
#include "core/backend/auth_token_source.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::auth::test {

using platform::async::test::capture;

class AccountsTest : public ::testing::Test {
 protected:
  AccountsTest();
  ~AccountsTest() override;

  // Runs everything that is due now until nothing is left (worker-pool results included).
  void settle();
  void advance(std::chrono::milliseconds span);
  // A relay identity and a Google credential for it (a fresh state each time).
  platform::auth::AuthCredential googleCredentialFor(const QString& name, const QString& email);
  // Signs in through the repository with the next credential; the signed-in user's uid.
  QString signInAs(const QString& name, const QString& email);
  std::optional<platform::docdb::Document> serverDocument(const QString& path);
  void serverWrite(const QList<platform::docdb::Write>& writes);
  AuthEnvironment environment();

  dorv::test::TestBackend testBackend_{withAccounts(dorv::test::programBackend())};
  platform::async::FakeScheduler& fake_ = testBackend_.scheduler();
  platform::backend::ServerStore* store_ = &testBackend_.store();
  platform::backend::InProcessServer* server_ = &testBackend_.server();
  std::unique_ptr<platform::backend::accounts::AccountService> accounts_;
  std::unique_ptr<platform::auth::AuthClient> auth_;
  std::unique_ptr<core::AuthTokenSource> tokens_;
  std::unique_ptr<dorv::test::BackendClient> client_;
  std::unique_ptr<platform::backend::InProcessTransport>& transport_ = client_->transport;
  std::unique_ptr<platform::docdb::Database>& db_ = client_->db;
  // What the Google step hands out next; none: the user cancelled.
  std::optional<platform::auth::AuthCredential> nextCredential_;
  std::unique_ptr<AuthRepositoryImpl> repository_;
  int states_ = 0;

 private:
  // The backend's tokens are the account service's ID tokens, verified by it.
  dorv::test::BackendOptions withAccounts(dorv::test::BackendOptions options);
};

}  // namespace dorv::auth::test
