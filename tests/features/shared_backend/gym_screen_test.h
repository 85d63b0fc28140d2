// The screen tests that run the program against a gym's backend process: a GymServer started on
// a folder of the test's own before each case, and its clients signed in through the relay page.
//
//   class ProfileOverNetworkTest : public test::GymScreenTest {};
//   TEST_F(ProfileOverNetworkTest, ...) {
//     auto ada = signedIn(QStringLiteral("Ada"));
//     ASSERT_TRUE(waitUi([&] { return ada->transport->isConnected(); }));
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "platform/docdb/write.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/support/screen_fixture.h"

namespace dorv::test {

class GymScreenTest : public ScreenTest {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start(folder())) << server_.output().toStdString(); }
  // The server's folder.
  QString folder() const { return testBackend_.filePath("server"); }

  // The program's due work and the sockets' answers, until `done`; at most 30 s.
  bool waitUi(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30000);
    while (true) {
      settleUi();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
  }

  // A computer of its own, signed in as `name`, whose waits run the program's work too.
  std::unique_ptr<GymClient> signedIn(const QString& name) {
    auto client = std::make_unique<GymClient>(server_.webUrl(), testBackend_.filePath(name), retryClock_,
                                              [this](const std::function<bool()>& done) { return waitUi(done); });
    QString error;
    EXPECT_TRUE(client->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return client;
  }

  // writeWhileStopped on this test's server, with its retry clock and waitUi.
  bool writeWhileStopped(const QList<GymClient*>& clients, const QList<platform::docdb::Write>& writes) {
    return ::dorv::test::writeWhileStopped(server_, folder(), clients, writes, retryClock_,
                                           [this](const std::function<bool()>& done) { return waitUi(done); });
  }

  // The clients' reconnect timers run on it.
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  GymServer server_;
};

}  // namespace dorv::test
