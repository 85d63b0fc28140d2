// A tiny HTTP/1.1 server on 127.0.0.1 for tests: fixed answers by path, requests recorded.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>

namespace dorv::platform::device::test {

struct TestAnswer {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  bool hang = false;  // never answer
};

struct ReceivedRequest {
  QByteArray method;
  QByteArray path;  // with the query
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray header(const QByteArray& name) const;
};

class TestHttpServer : public QObject {
 public:
  TestHttpServer();
  // Unknown paths get 404.
  void answer(const QByteArray& path, TestAnswer answer) { answers_.insert(path, std::move(answer)); }
  QString url(const QByteArray& path) const;
  // Stops listening and drops open connections: later requests are refused.
  void stop();
  const QList<ReceivedRequest>& requests() const { return requests_; }
  int countFor(const QByteArray& path) const;

 private:
  void serve(QTcpSocket* socket);
  QTcpServer server_;
  quint16 port_ = 0;
  QHash<QByteArray, TestAnswer> answers_;
  QList<ReceivedRequest> requests_;
};

}  // namespace dorv::platform::device::test
