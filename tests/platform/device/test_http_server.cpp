/*
 * Accepts local connections, records the one request read from each and replies with the answer
 * set for its target. All of it runs in socket signals, so requests are served only while the
 * event loop runs.
 */
#include "tests/platform/device/test_http_server.h"

#include <QTcpSocket>

#include "tests/support/http_wire.h"

namespace dorv::platform::device::test {

// Header names are compared without case. The first match wins, and a missing header looks like an
// empty one.
QByteArray ReceivedRequest::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

TestHttpServer::TestHttpServer() {
  // Port 0 lets the system pick a free port, which is read back for url().
  server_.listen(QHostAddress::LocalHost, 0);
  port_ = server_.serverPort();
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
  });
}

QString TestHttpServer::url(const QByteArray& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QString::fromLatin1(path));
}

void TestHttpServer::stop() {
  server_.close();
  for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->abort();
}

int TestHttpServer::countFor(const QByteArray& path) const {
  int n = 0;
  for (const auto& r : requests_) n += r.path == path;
  return n;
}

void TestHttpServer::serve(QTcpSocket* socket) {
  // Sockets start as children of server_; stop() finds them only because they are moved here.
  socket->setParent(this);
  // A request may arrive in pieces, so the buffer lives as long as the connection's handler.
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
    buffer->append(socket->readAll());
    std::optional<dorv::test::WireRequest> wire = dorv::test::takeWireRequest(*buffer);
    if (!wire) return;
    buffer->clear();  // one request per connection
    requests_.append(ReceivedRequest{wire->method, wire->target, wire->headers, wire->body});

    const TestAnswer answer = answers_.value(wire->target, TestAnswer{404, {}, "not found"});
    // The request is already recorded; the connection just stays open.
    if (answer.hang) return;
    socket->write(dorv::test::wireAnswer(answer.status, answer.headers, answer.body, true));
    socket->disconnectFromHost();
  });
}

}  // namespace dorv::platform::device::test
