// Plain-socket HTTP from tests, for what a network access manager never sends (a head without
// its body, pipelined requests, HTTP/1.0, a flood of idle connections), and a lowered limit of
// open files so that running out of descriptors shows in a test. Everything waits on the event
// loop for a count of events; the wall clock only guards against a hang.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

#include <memory>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "tests/platform/async/capture.h"

namespace dorv::test {

// Long enough never to end a healthy test on a busy machine; it only stops a hung one.
inline constexpr int kHangGuardMs = 60000;

struct RawResponse {
  int status = 0;
  QByteArray head;
  QByteArray body;
  QByteArray header(const QByteArray& name) const {
    for (const QByteArray& line : head.split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
        return line.mid(colon + 1).trimmed();
    }
    return {};
  }
};

class RawConnection {
 public:
  explicit RawConnection(quint16 port) {
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
    platform::async::test::processEventsUntil(
        [this] {
          return socket_.state() == QAbstractSocket::ConnectedState ||
                 socket_.state() == QAbstractSocket::UnconnectedState;
        },
        kHangGuardMs);
  }
  bool isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.flush();
  }
  // The complete responses that have come so far, after waiting until `count` have come or the
  // server closed the connection.
  QList<RawResponse> responses(int count) {
    platform::async::test::processEventsUntil([&] { return parsed().size() >= count || !isOpen(); }, kHangGuardMs);
    received_ += socket_.readAll();
    return parsed();
  }
  // Whether the server closed the connection (waiting for it while events come).
  bool waitClosed() {
    platform::async::test::processEventsUntil([&] { return !isOpen(); }, kHangGuardMs);
    return !isOpen();
  }
  // Lets pending events run, so that a server had every chance to answer or close.
  void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

 private:
  QList<RawResponse> parsed() const {
    QList<RawResponse> out;
    qsizetype at = 0;
    while (true) {
      const qsizetype end = received_.indexOf("\r\n\r\n", at);
      if (end < 0) break;
      RawResponse r;
      r.head = received_.mid(at, end - at);
      r.status = r.head.split(' ').value(1).toInt();
      const qsizetype length = r.header("Content-Length").toLongLong();
      if (received_.size() < end + 4 + length) break;
      r.body = received_.mid(end + 4, length);
      out.append(r);
      at = end + 4 + length;
    }
    return out;
  }

  QTcpSocket socket_;
  QByteArray received_;
};

// Many connections that send nothing, opened in small batches so that the listen queue never
// overflows (which would make the system retry on its own clock).
class SocketFlood {
 public:
  void open(quint16 port, int count) {
    constexpr int kBatch = 25;
    for (int opened = 0; opened < count;) {
      std::vector<QTcpSocket*> batch;
      for (int i = 0; i < kBatch && opened < count; ++i, ++opened) {
        sockets_.push_back(std::make_unique<QTcpSocket>());
        sockets_.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        batch.push_back(sockets_.back().get());
      }
      platform::async::test::processEventsUntil(
          [&] {
            for (QTcpSocket* s : batch)
              if (s->state() != QAbstractSocket::ConnectedState && s->state() != QAbstractSocket::UnconnectedState)
                return false;
            return true;
          },
          kHangGuardMs);
    }
    // The server's closing of the connections it did not keep arrives as events.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  int openCount() const {
    int n = 0;
    for (const auto& s : sockets_) n += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
  }
  int size() const { return static_cast<int>(sockets_.size()); }
  // Waits until the server has closed every connection; whether it did.
  bool waitAllClosed() {
    return platform::async::test::processEventsUntil([&] { return openCount() == 0; }, kHangGuardMs);
  }

 private:
  std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

// Lowers this process's limit of open files to what is open now plus `headroom`, and restores it.
// Without it a machine with a high limit would hide a server that keeps every connection.
class ScopedFileLimit {
 public:
  explicit ScopedFileLimit(int headroom) {
#if defined(__linux__)
    if (getrlimit(RLIMIT_NOFILE, &previous_) != 0) return;
    const rlim_t open =
        static_cast<rlim_t>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    rlimit lowered = previous_;
    lowered.rlim_cur = open + static_cast<rlim_t>(headroom);
    if (lowered.rlim_cur > previous_.rlim_max) return;
    active_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
#else
    (void)headroom;
#endif
  }
  ~ScopedFileLimit() {
#if defined(__linux__)
    if (active_) setrlimit(RLIMIT_NOFILE, &previous_);
#endif
  }
  // False when the limit could not be set here (the flood then runs without it).
  bool active() const { return active_; }

 private:
#if defined(__linux__)
  rlimit previous_{};
#endif
  bool active_ = false;
};

}  // namespace dorv::test
