#include "tests/platform/device/test_http_server.h"

#include <QTcpSocket>

namespace dorv::platform::device::test {

QByteArray ReceivedRequest::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

TestHttpServer::TestHttpServer() {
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
  socket->setParent(this);
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0) return;
    ReceivedRequest request;
    const QList<QByteArray> lines = buffer->left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = lines[i].left(colon).trimmed();
      const QByteArray value = lines[i].mid(colon + 1).trimmed();
      request.headers.append({name, value});
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    if (buffer->size() < end + 4 + length) return;  // the body is still coming
    request.body = buffer->mid(end + 4, length);
    buffer->clear();
    requests_.append(request);

    const TestAnswer answer = answers_.value(request.path, TestAnswer{404, {}, "not found"});
    if (answer.hang) return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    for (const auto& [k, v] : answer.headers) out += k + ": " + v + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += answer.body;
    socket->write(out);
    socket->disconnectFromHost();
  });
}

}  // namespace dorv::platform::device::test
