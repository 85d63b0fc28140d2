/*
 * Runs a Qt event loop over one level-triggered epoll set. Registering a notifier or timer only
 * updates the tables; processEvents then sends posted events, sleeps in epoll_wait until the
 * nearest deadline, and hands what is ready to activateSockets and then activateTimers. Handlers
 * may add or remove notifiers and timers while they are being told, so both functions work from a
 * copied list of descriptors or ids and look each one up again. A timer lives in timers_ and,
 * under its exact deadline, in queue_, and the two must change together.
 */
#include "platform/backend/transport/epoll_event_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <QtDebug>

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dorv::platform::backend {

namespace {

// Not a limit on sockets: descriptors ready beyond this many stay ready in the set and are
// reported by a later epoll_wait.
constexpr int kEventsPerTurn = 256;

}  // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject* parent) : QAbstractEventDispatcher(parent) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) qFatal("cannot create the event loop's epoll set: %s", strerror(errno));
  epoll_event ev{};
  ev.events = EPOLLIN;
  // processEvents recognises the wake-up by this descriptor, which has no entry in sockets_.
  ev.data.fd = wake_;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0)
    qFatal("cannot watch the event loop's wake-up descriptor: %s", strerror(errno));
}

EpollEventDispatcher::~EpollEventDispatcher() {
  ::close(wake_);
  ::close(epoll_);
}

// One descriptor has one registration, so the mask is rebuilt from all three notifiers and
// replaces the old one. With read and write present it is EPOLLIN | EPOLLOUT; once the write
// notifier goes, the same call leaves EPOLLIN.
void EpollEventDispatcher::updateInterest(int fd, Socket& socket) {
  quint32 events = 0;
  if (socket.read) events |= EPOLLIN;
  if (socket.write) events |= EPOLLOUT;
  if (socket.exception) events |= EPOLLPRI;
  if (socket.alwaysReady) return;
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  if (socket.inSet) {
    if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) == 0) return;
    // The descriptor was closed (which leaves the set) and its number is in use again.
    if (errno != ENOENT && errno != EBADF) return;
    socket.inSet = false;
  }
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0) {
    socket.inSet = true;
  } else if (errno == EPERM) {
    // Later updates return early for this descriptor, and while alwaysReady_ holds anything
    // processEvents polls with a zero timeout instead of sleeping.
    socket.alwaysReady = true;
    alwaysReady_.insert(fd);
  } else if (errno == EEXIST && ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) == 0) {
    socket.inSet = true;
  } else {
    qWarning("EpollEventDispatcher: cannot watch descriptor %d: %s", fd, strerror(errno));
  }
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  const int fd = int(notifier->socket());
  if (fd < 0) return;
  Socket& socket = sockets_[fd];
  QSocketNotifier** slot = notifier->type() == QSocketNotifier::Read    ? &socket.read
                           : notifier->type() == QSocketNotifier::Write ? &socket.write
                                                                        : &socket.exception;
  if (*slot && *slot != notifier)
    qWarning("EpollEventDispatcher: multiple socket notifiers for descriptor %d of one type", fd);
  *slot = notifier;
  updateInterest(fd, socket);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  // The notifier must still report the descriptor it was registered with, as that number is the
  // key of its entry.
  const int fd = int(notifier->socket());
  const auto it = sockets_.find(fd);
  if (it == sockets_.end()) return;
  Socket& socket = it->second;
  for (QSocketNotifier** slot : {&socket.read, &socket.write, &socket.exception})
    if (*slot == notifier) *slot = nullptr;
  if (socket.read || socket.write || socket.exception) {
    updateInterest(fd, socket);
    return;
  }
  if (socket.inSet) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);  // fails harmlessly once it is closed
  alwaysReady_.erase(fd);
  sockets_.erase(it);
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) {
  if (timerId <= 0 || !object) return;
  // Registering an id again replaces its timer. The old queue entry has to go first, because
  // overwriting due would leave no key to find it by.
  unregisterTimer(timerId);
  Timer& t = timers_[timerId];
  t.object = object;
  t.interval = std::max<qint64>(0, interval);
  t.type = timerType;
  t.due = Clock::now() + std::chrono::milliseconds(t.interval);
  queue_.emplace(t.due, timerId);
}

bool EpollEventDispatcher::unregisterTimer(int timerId) {
  const auto it = timers_.find(timerId);
  if (it == timers_.end()) return false;
  // The set is searched by deadline and id, so due must still be the value that was queued.
  queue_.erase({it->second.due, timerId});
  timers_.erase(it);
  return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject* object) {
  bool any = false;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second.object == object) {
      queue_.erase({it->second.due, it->first});
      it = timers_.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject* object) const {
  QList<TimerInfo> list;
  for (const auto& [id, t] : timers_)
    if (t.object == object) list.append(TimerInfo(id, int(t.interval), t.type));
  return list;
}

int EpollEventDispatcher::remainingTime(int timerId) {
  const auto it = timers_.find(timerId);
  if (it == timers_.end()) return -1;
  // Rounded up, so that 0.3 ms left reads as 1 and 0 means the timer is due.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->second.due - Clock::now()).count();
  return int(std::max<qint64>(0, left));
}

void EpollEventDispatcher::wakeUp() {
  const quint64 one = 1;
  // A full counter still wakes the loop: the write may fail with EAGAIN then.
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void EpollEventDispatcher::interrupt() {
  // Set before the wake-up, so that a loop woken by it finds the flag.
  interrupted_.store(true);
  wakeUp();
}

int EpollEventDispatcher::timeUntilNextTimer() const {
  if (queue_.empty()) return -1;
  // Rounding down would turn the last fraction of a millisecond into zero timeouts and spin until
  // the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(queue_.begin()->first - Clock::now()).count();
  // Capped at a day, 86400000 ms, so the value fits an int: 30 days would be 2592000000. A sleep
  // that ends early finds no timer due and the next turn waits again.
  return int(std::clamp<qint64>(left, 0, 24 * 3600 * 1000));
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  interrupted_.store(false);
  emit awake();
  QCoreApplication::sendPostedEvents();

  const bool alwaysReady = !alwaysReady_.empty();
  int timeout = 0;
  // The flag is read again because a posted event handled above may have called interrupt(). A
  // timeout of -1, without timers, sleeps until a descriptor is ready.
  if ((flags & QEventLoop::WaitForMoreEvents) && !interrupted_.load() && !alwaysReady) timeout = timeUntilNextTimer();
  if (timeout != 0) emit aboutToBlock();

  epoll_event events[kEventsPerTurn];
  int n = ::epoll_wait(epoll_, events, kEventsPerTurn, timeout);
  if (n < 0) n = 0;  // EINTR: a signal came, the turn goes on
  if (timeout != 0) emit awake();

  bool handled = false;
  std::vector<std::pair<int, quint32>> ready;
  ready.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    if (events[i].data.fd == wake_) {
      quint64 count;
      // The first read takes the whole count and resets it, however many wake-ups were written;
      // the next fails because the descriptor is non-blocking. Left unread, it would be reported
      // on every turn.
      while (::read(wake_, &count, sizeof count) > 0) {
      }
      handled = true;
      continue;
    }
    const int fd = events[i].data.fd;
    const quint32 revents = events[i].events;
    ready.emplace_back(fd, revents);
  }
  // Copied, since a handler that unregisters its notifier erases from alwaysReady_.
  for (const int fd : alwaysReady_) ready.emplace_back(fd, quint32(EPOLLIN | EPOLLOUT));
  // The call stands on the left of || so that an earlier handled event cannot skip it.
  if (!(flags & QEventLoop::ExcludeSocketNotifiers)) handled = activateSockets(ready) || handled;
  if (interrupted_.load()) return handled;
  handled = activateTimers() || handled;
  return handled;
}

bool EpollEventDispatcher::activateSockets(const std::vector<std::pair<int, quint32>>& ready) {
  bool any = false;
  // Each notifier is looked up again before it is told: one told before may have removed it.
  const auto tell = [&](int fd, QSocketNotifier* Socket::*slot) {
    const auto it = sockets_.find(fd);
    if (it == sockets_.end() || !(it->second.*slot)) return;
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(it->second.*slot, &event);
    any = true;
  };
  for (const auto& [fd, revents] : ready) {
    // epoll reports errors and hang-ups whatever the mask asks for, so both the reader and the
    // writer are told and can meet the failure in their next call.
    if (revents & (EPOLLIN | EPOLLHUP | EPOLLERR)) tell(fd, &Socket::read);
    if (revents & (EPOLLOUT | EPOLLHUP | EPOLLERR)) tell(fd, &Socket::write);
    if (revents & EPOLLPRI) tell(fd, &Socket::exception);
    // An error or hang-up that nobody reads or writes: told to whoever watches, or the set would
    // report it on every turn.
    if (revents & (EPOLLHUP | EPOLLERR)) {
      const auto it = sockets_.find(fd);
      if (it != sockets_.end() && !it->second.read && !it->second.write) tell(fd, &Socket::exception);
    }
    // Sockets not yet told are still ready and come up again next turn.
    if (interrupted_.load()) break;
  }
  return any;
}

bool EpollEventDispatcher::activateTimers() {
  if (queue_.empty()) return false;
  const Clock::time_point now = Clock::now();
  // The timers due now, in their order: one that a handler starts (or a zero interval's next
  // round) waits for the next turn.
  std::vector<int> due;
  for (auto it = queue_.begin(); it != queue_.end() && it->first <= now; ++it) due.push_back(it->second);
  bool any = false;
  for (const int id : due) {
    auto it = timers_.find(id);
    // Gone because an earlier handler removed it, or already being told further up the stack.
    if (it == timers_.end() || it->second.firing) continue;
    Timer& t = it->second;
    queue_.erase({t.due, id});
    // The next round from its deadline, or from now when the loop fell behind by more.
    t.due += std::chrono::milliseconds(t.interval);
    // With an interval of 100 and a deadline of 1000, a turn at 1030 sets 1100. A turn at 1250
    // finds 1100 already past and sets 1350, so missed rounds are dropped rather than sent in a
    // burst.
    if (t.due < now) t.due = now + std::chrono::milliseconds(t.interval);
    // Queued before the event is sent, so that a handler that stops the timer removes this entry
    // too.
    queue_.emplace(t.due, id);
    t.firing = true;
    QObject* object = t.object;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    any = true;
    // The handler may have removed the timer, which leaves t dangling, so it is looked up by id.
    it = timers_.find(id);
    if (it != timers_.end()) it->second.firing = false;
    if (interrupted_.load()) break;
  }
  return any;
}

}  // namespace dorv::platform::backend
