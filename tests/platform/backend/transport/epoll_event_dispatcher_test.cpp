// The server threads' event dispatcher, on a thread of its own: Qt's timers fire in deadline order
// and stop when stopped, sockets and their notifiers work (a TCP echo on loopback), idle sockets
// are never told anything, events posted from another thread wake a loop that waits without
// timers, and removed notifiers leave the epoll set. Each scenario ends on its own or by a bound.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/backend/transport/epoll_event_dispatcher.h"

namespace dorv::platform::backend {
namespace {

// Runs `scenario` on a new thread with the dispatcher; false when it did not end within 20 s.
bool onDispatcherThread(const std::function<void(EpollEventDispatcher&)>& scenario) {
  auto* dispatcher = new EpollEventDispatcher;
  std::unique_ptr<QThread> thread(QThread::create([&] { scenario(*dispatcher); }));
  thread->setEventDispatcher(dispatcher);
  thread->start();
  return thread->wait(QDeadlineTimer(20000));
}

// Runs the thread's loop until `loop` quits, at most `limitMs`.
void runLoop(QEventLoop& loop, int limitMs = 10000) {
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  bound.start(limitMs);
  loop.exec();
}

TEST(EpollEventDispatcherTest, TimersFireInDeadlineOrderAndARepeatingOneStopsWhenStopped) {
  std::vector<int> order;
  int rounds = 0;
  int remaining = -2;
  bool registered = false;
  ASSERT_TRUE(onDispatcherThread([&](EpollEventDispatcher& dispatcher) {
    QEventLoop loop;
    QTimer::singleShot(30, Qt::PreciseTimer, &loop, [&] { order.push_back(3); });
    QTimer::singleShot(0, &loop, [&] { order.push_back(1); });
    QTimer::singleShot(8, Qt::PreciseTimer, &loop, [&] { order.push_back(2); });
    QTimer repeating;
    repeating.setTimerType(Qt::PreciseTimer);
    QObject::connect(&repeating, &QTimer::timeout, &loop, [&] {
      if (++rounds == 5) repeating.stop();
    });
    repeating.start(2);
    QTimer far;
    far.start(10000);
    QTimer::singleShot(60, Qt::PreciseTimer, &loop, [&] {
      remaining = far.remainingTime();
      registered = !dispatcher.registeredTimers(&far).isEmpty();
      loop.quit();
    });
    runLoop(loop);
  }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rounds, 5);
  EXPECT_GT(remaining, 9000);
  EXPECT_LE(remaining, 10000);
  EXPECT_TRUE(registered);
}

TEST(EpollEventDispatcherTest, SocketsWorkIdleOnesAreNeverToldAndOtherThreadsWakeTheLoop) {
  constexpr int kIdle = 500;
  QByteArray echoed;
  int idleTold = -1;
  int watchedWithIdle = 0, watchedAfter = 0;
  bool wokenFromOutside = false;
  std::atomic<QObject*> receiver{nullptr};
  std::atomic<bool> waiting{false};

  std::thread poster([&] {
    // Once the loop waits with no timer and no socket ready, an event posted from here wakes it.
    const QDeadlineTimer deadline(15000);
    while (!waiting.load() && !deadline.hasExpired()) std::this_thread::yield();
    if (QObject* r = receiver.load())
      QMetaObject::invokeMethod(r, [&wokenFromOutside, r] {
        wokenFromOutside = true;
        static_cast<QEventLoop*>(r)->quit();
      });
  });
  ASSERT_TRUE(onDispatcherThread([&](EpollEventDispatcher& dispatcher) {
    // Idle sockets, each with a read notifier that is never told.
    std::vector<int> pairs;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    int told = 0;
    for (int i = 0; i < kIdle; ++i) {
      int fds[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) break;
      pairs.push_back(fds[0]);
      pairs.push_back(fds[1]);
      notifiers.push_back(std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read));
      QObject::connect(notifiers.back().get(), &QSocketNotifier::activated, [&told] { ++told; });
    }
    watchedWithIdle = dispatcher.watchedSockets();

    // A TCP echo on loopback among them.
    QEventLoop loop;
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      QTcpSocket* s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
    });
    QTcpSocket client;
    QObject::connect(&client, &QTcpSocket::connected, [&] { client.write(QByteArray(200000, 'e')); });
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
      echoed += client.readAll();
      if (echoed.size() >= 200000) loop.quit();
    });
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    runLoop(loop);
    idleTold = told;

    notifiers.clear();
    for (int fd : pairs) ::close(fd);
    client.abort();
    server.close();
    watchedAfter = dispatcher.watchedSockets();

    QEventLoop outside;
    receiver.store(&outside);
    QTimer::singleShot(0, &outside, [&] { waiting.store(true); });
    runLoop(outside, 15000);
  }));
  poster.join();
  EXPECT_EQ(echoed, QByteArray(200000, 'e'));
  EXPECT_EQ(idleTold, 0);
  EXPECT_GE(watchedWithIdle, kIdle);
  EXPECT_LT(watchedAfter, 5) << "the removed notifiers' sockets stay in the epoll set";
  EXPECT_TRUE(wokenFromOutside);
}

}  // namespace
}  // namespace dorv::platform::backend
