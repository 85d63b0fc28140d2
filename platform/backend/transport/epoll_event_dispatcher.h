// An event dispatcher for a server's threads on Linux that costs an idle socket nothing: socket
// notifiers are registered with one epoll set (changed only when a notifier is added, removed or
// toggled), so a turn of the event loop looks at the sockets that are ready rather than at every
// open one. Timers are kept ordered by their deadline, posted events are sent at the start of each
// turn, and wakeUp() writes an eventfd that the epoll set watches.
//
//   QCoreApplication::setEventDispatcher(new EpollEventDispatcher);  // before the application
//   QCoreApplication app(argc, argv);
//
// Used on its own thread, but for wakeUp() and interrupt(), which any thread may call.
#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <chrono>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorv::platform::backend {

class EpollEventDispatcher final : public QAbstractEventDispatcher {
 public:
  explicit EpollEventDispatcher(QObject* parent = nullptr);
  ~EpollEventDispatcher() override;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;
  void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;
  void wakeUp() override;
  void interrupt() override;

  // How many sockets the epoll set holds (for tests).
  int watchedSockets() const { return int(sockets_.size()); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Socket {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    QSocketNotifier* exception = nullptr;
    bool inSet = false;
    // A descriptor epoll cannot watch (a regular file): always ready, as poll() reports it.
    bool alwaysReady = false;
  };
  struct Timer {
    QObject* object = nullptr;
    qint64 interval = 0;
    Qt::TimerType type = Qt::CoarseTimer;
    Clock::time_point due;
    bool firing = false;  // its event is being sent: a nested loop does not send it again
  };

  void updateInterest(int fd, Socket& socket);
  bool activateSockets(const std::vector<std::pair<int, quint32>>& ready);
  bool activateTimers();
  // Milliseconds until the next timer is due (0: one is due), -1 without timers.
  int timeUntilNextTimer() const;

  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> interrupted_{false};
  std::unordered_map<int, Socket> sockets_;
  std::set<int> alwaysReady_;
  std::unordered_map<int, Timer> timers_;
  std::set<std::pair<Clock::time_point, int>> queue_;  // the timers by deadline
};

}  // namespace dorv::platform::backend
