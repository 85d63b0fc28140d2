/*
 * Tests the wake lock over a real but private D-Bus daemon that runs as a child process. The test
 * plays both ends: one named connection exports a fake screen saver, the other is given to the
 * lock. Calls from the lock may reach the fake only once events are processed, so the tests wait
 * before they look at its state. Without a dbus-daemon the tests that need one are skipped.
 */
#include "platform/device/wake_lock.h"
#include "tests/platform/device/await_task.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

using test::awaitValue;

// A screen-saver service as the desktop offers it: hands out cookies, takes them back.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  // Cookies handed out and not yet returned; empty means that nothing keeps the screen awake.
  QList<quint32> held;
  QStringList applications;

 public slots:
  quint32 Inhibit(const QString& application, const QString&) {
    applications << application;
    // The counter is raised first, so the first cookie is 41 and the recorded one equals the one
    // returned.
    held << ++next_;
    return next_;
  }
  void UnInhibit(quint32 cookie) { held.removeAll(cookie); }

 private:
  quint32 next_ = 40;
};

// A private session bus for the test, so the machine's own desktop is never touched.
class PrivateBus {
 public:
  PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) return;
    // --print-address makes the daemon write its address to standard output, and --nofork keeps it
    // the process that the destructor kills.
    process_.start(daemon, {"--session", "--nofork", "--print-address"});
    if (!process_.waitForStarted(10000)) return;
    // Waits until a whole line is there or 10 seconds pass without output. With no output the
    // address stays empty and available() is false.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~PrivateBus() {
    // Qt keeps connections by name. Without this, the next test asking for "wake-client" would get
    // the connection to the dead bus.
    QDBusConnection::disconnectFromBus("wake-client");
    QDBusConnection::disconnectFromBus("wake-service");
    process_.kill();
    process_.waitForFinished(10000);
  }
  QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address_, name); }
  bool available() const { return !address_.isEmpty(); }

 private:
  QProcess process_;
  QString address_;
};

TEST(WakeLock, InhibitsTheScreenSaverAndReleasesIt) {
  PrivateBus bus;
  if (!bus.available()) GTEST_SKIP() << "no dbus-daemon on this machine";
  QDBusConnection service = bus.connect("wake-service");
  FakeScreenSaver saver;
  // The object is exported before the service name is taken, so whoever sees the name also finds
  // the object.
  ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));

  {
    SystemWakeLock lock(bus.connect("wake-client"), "Dorv");
    EXPECT_TRUE(lock.isSupported());
    EXPECT_TRUE(awaitValue(lock.enable()));
    EXPECT_TRUE(lock.isEnabled());
    EXPECT_TRUE(awaitValue(lock.enable())) << "a second enable keeps the one inhibit";
    // A second Inhibit call would leave two cookies here, 41 and 42.
    ASSERT_TRUE(async::test::processEventsUntil([&] { return saver.held.size() == 1; }));
    EXPECT_EQ(saver.applications, QStringList{"Dorv"});

    awaitValue(lock.disable());
    EXPECT_FALSE(lock.isEnabled());
    ASSERT_TRUE(async::test::processEventsUntil([&] { return saver.held.isEmpty(); }));

    // Left enabled on purpose, so that only the destructor can give the cookie back.
    EXPECT_TRUE(awaitValue(lock.enable()));
  }
  ASSERT_TRUE(async::test::processEventsUntil([&] { return saver.held.isEmpty(); }))
      << "destroying the lock releases it";
}

TEST(WakeLock, WithoutAScreenSaverServiceItReportsFailureWithoutBlocking) {
  PrivateBus bus;
  if (!bus.available()) GTEST_SKIP() << "no dbus-daemon on this machine";
  // The bus works here but nobody owns the screen saver's name, so it is enable() that has to
  // fail.
  SystemWakeLock lock(bus.connect("wake-client"));
  EXPECT_FALSE(awaitValue(lock.enable()));
  EXPECT_FALSE(lock.isEnabled());
}

TEST(WakeLock, WithoutASessionBusItIsUnsupported) {
  SystemWakeLock lock(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"));
  EXPECT_FALSE(lock.isSupported());
  EXPECT_FALSE(awaitValue(lock.enable()));
  // Disabling a lock that was not enabled must finish too, even without a bus.
  awaitValue(lock.disable());
  QDBusConnection::disconnectFromBus("no-bus");
}

}  // namespace
}  // namespace dorv::platform::device

#include "wake_lock_test.moc"
