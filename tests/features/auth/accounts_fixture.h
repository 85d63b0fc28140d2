// The accounts layer over a real embedded backend, deterministic: the account service, the
// authentication client, a server store with the user rules and triggers on the caller's thread,
// the database client on the in-process transport, and the fake scheduler. Google sign-ins go
// through the relay's identities without a browser.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "features/auth/data/auth_repository_impl.h"
#include "core/backend/auth_token_source.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "tests/platform/async/capture.h"

namespace dorv::auth::test {

using platform::async::test::capture;

// Users rules and triggers, plus signed-in access to every other collection the tests touch.
platform::backend::AccessRules accountsTestRules();

class AccountsTest : public ::testing::Test {
 protected:
  AccountsTest();
  ~AccountsTest() override;

  void settle();
  void advance(std::chrono::milliseconds span);
  // A relay identity and a Google credential for it (a fresh state each time).
  platform::auth::AuthCredential googleCredentialFor(const QString& name, const QString& email);
  // Signs in through the repository with the next credential; the signed-in user's uid.
  QString signInAs(const QString& name, const QString& email);
  std::optional<platform::docdb::Document> serverDocument(const QString& path);
  void serverWrite(const QList<platform::docdb::Write>& writes);
  AuthEnvironment environment();

  QTemporaryDir dir_;
  platform::async::FakeScheduler fake_{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  std::unique_ptr<platform::backend::accounts::AccountService> accounts_;
  std::unique_ptr<platform::auth::AuthClient> auth_;
  platform::backend::ServerStore* store_ = nullptr;
  std::unique_ptr<platform::backend::InProcessServer> server_;
  std::unique_ptr<platform::backend::InProcessTransport> transport_;
  std::unique_ptr<core::AuthTokenSource> tokens_;
  std::unique_ptr<platform::docdb::Database> db_;
  // What the Google step hands out next; none: the user cancelled.
  std::optional<platform::auth::AuthCredential> nextCredential_;
  std::unique_ptr<AuthRepositoryImpl> repository_;
  int states_ = 0;
};

}  // namespace dorv::auth::test
