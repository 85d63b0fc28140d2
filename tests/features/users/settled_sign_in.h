// The accounts fixture with a sign-in that waits until it has finished, also on a busy machine:
// work the backend does on its own threads is waited for (events, never sleeps), and the fake
// clock is flushed between rounds.
#pragma once

#include <QCoreApplication>

#include "tests/features/auth/accounts_fixture.h"

namespace dorv::auth::test {

class SettledAccountsTest : public AccountsTest {
 protected:
  // Settles until `done` holds (or a generous number of rounds passed); returns whether it holds.
  bool settleUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      settle();
      if (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    settle();
    return done();
  }

  // A few rounds that also let work finish which waits on real timers or other threads.
  void settleBusy() {
    for (int i = 0; i < 3; ++i) {
      settle();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    settle();
  }
  QString signInSettled(const QString& name, const QString& email) {
    nextCredential_ = googleCredentialFor(name, email);
    auto out = capture(repository_->signIn(AuthProviderKind::google));
    for (int i = 0; i < 500 && !out->done; ++i) {
      settle();
      if (!out->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_TRUE(out->done);
    if (out->error) ADD_FAILURE() << platform::async::describeError(out->error).toStdString();
    settle();
    return auth_->currentUser() ? auth_->currentUser()->uid : QString();
  }
};

}  // namespace dorv::auth::test
