// A small HTTP/1.1 server on 127.0.0.1 that stands in for an outside host (map tiles, place
// search, the places proxy): each request is answered by the test's handler, or never (a server
// that does not answer in time). Header-only, for the feature tests of the walls and the map.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "tests/support/http_wire.h"

namespace dorv::test {

struct FakeRequest {
  QByteArray method;
  QByteArray target;  // path with the query
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
      if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
  }
  QUrl url() const { return QUrl(QString::fromLatin1("http://h") + QString::fromLatin1(target)); }
};

struct FakeAnswer {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
};

class LoopbackHttpFake : public QObject {
 public:
  // None from the handler: the request is left without an answer.
  using Handler = std::function<std::optional<FakeAnswer>(const FakeRequest&)>;

  explicit LoopbackHttpFake(Handler handler = {}) : handler_(std::move(handler)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  const QList<FakeRequest>& requests() const { return requests_; }
  // Stops listening and cuts the open connections: later requests are refused.
  void stop() {
    server_.close();
    for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->abort();
  }

 private:
  void serve(QTcpSocket* socket) {
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      while (std::optional<WireRequest> wire = takeWireRequest(*buffer)) {
        FakeRequest request{wire->method, wire->target, wire->headers, wire->body};
        requests_.append(request);
        const std::optional<FakeAnswer> answer = handler_ ? handler_(request) : FakeAnswer{404, {}, "not found"};
        if (!answer) return;
        socket->write(wireAnswer(answer->status, answer->headers, answer->body, false));
      }
    });
  }

  Handler handler_;
  QTcpServer server_;
  QList<FakeRequest> requests_;
};

}  // namespace dorv::test
