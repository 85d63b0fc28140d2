#include "features/auth/data/relay_listener.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include "features/auth/data/windows_google_auth.h"

namespace dorv::auth {

namespace {

// A request head larger than this is no answer of the relay page; its connection is dropped.
constexpr qsizetype kMaxRequestHead = 16 * 1024;

RelayAnswer queryOf(const QByteArray& target) {
  RelayAnswer out;
  const QUrlQuery query(QUrl::fromEncoded(target).query(QUrl::FullyEncoded));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
    if (!out.contains(key)) out.insert(key, value);
  return out;
}

}  // namespace

RelayListener::RelayListener(QString expectedState, QObject* parent)
    : QObject(parent), expectedState_(std::move(expectedState)) {
  connect(&server_, &QTcpServer::newConnection, this, [this] { onConnection(); });
}

RelayListener::~RelayListener() { close(); }

bool RelayListener::listen() {
  // The IPv4 loopback address only: no other interface can reach the listener.
  return server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

platform::async::Task<std::optional<RelayAnswer>> RelayListener::answer() const { return done_.future(); }

void RelayListener::close() {
  server_.close();
  for (auto it = buffers_.keyBegin(); it != buffers_.keyEnd(); ++it) {
    QTcpSocket* socket = *it;
    socket->disconnect(this);
    socket->abort();
    // Not owned by the server any more: the listener may go while a socket's signal still runs.
    socket->setParent(nullptr);
    socket->deleteLater();
  }
  buffers_.clear();
  queue_.clear();
  done_.tryComplete(std::nullopt);
}

void RelayListener::onConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    if (answered_) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    buffers_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      buffers_.remove(socket);
      socket->deleteLater();
    });
  }
}

void RelayListener::onReadable(QTcpSocket* socket) {
  auto it = buffers_.find(socket);
  if (it == buffers_.end()) return;
  *it += socket->readAll();
  if (it->size() > kMaxRequestHead) {
    buffers_.erase(it);
    socket->abort();
    socket->deleteLater();
    return;
  }
  const qsizetype end = it->indexOf("\r\n\r\n");
  if (end < 0) return;
  // "GET /path?query HTTP/1.1": the method and the path do not matter, only the query.
  const QByteArray requestLine = it->left(it->indexOf("\r\n"));
  const QList<QByteArray> parts = requestLine.split(' ');
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
  queue_.emplace_back(socket, parts.value(1));
  serveNext();
}

void RelayListener::serveNext() {
  while (!serving_ && !queue_.empty()) {
    auto [socket, target] = std::move(queue_.front());
    queue_.pop_front();
    if (!socket) continue;
    const RelayAnswer query = queryOf(target);
    const bool carriesAnswer = query.contains(QStringLiteral("idToken")) || query.contains(QStringLiteral("error"));
    // The state first: an answer that is not this attempt's is treated like any stray request.
    const bool isAnswer = !answered_ && carriesAnswer &&
                          constantTimeEquals(query.value(QStringLiteral("state")), expectedState_);
    QByteArray body;
    QByteArray status = "404 Not Found";
    if (isAnswer) {
      answered_ = true;
      status = "200 OK";
      body = confirmationPage(!query.contains(QStringLiteral("error")));
    }
    QByteArray response = "HTTP/1.1 " + status +
                          "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                          "Connection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body;
    serving_ = true;
    auto finished = std::make_shared<bool>(false);
    auto finish = [this, socket = socket.data(), finished, isAnswer, query] {
      if (*finished) return;
      *finished = true;
      socket->disconnect(this);
      buffers_.remove(socket);
      socket->setParent(nullptr);
      socket->disconnectFromHost();
      socket->deleteLater();
      serving_ = false;
      if (isAnswer) {
        // The answer ends the wait once its page is on its way; later requests are not taken. The
        // waiting attempt resumes on a later turn, outside this socket's signal, since it
        // releases the listener.
        server_.close();
        QMetaObject::invokeMethod(this, [this, query] { done_.tryComplete(query); }, Qt::QueuedConnection);
        return;
      }
      QMetaObject::invokeMethod(this, [this] { serveNext(); }, Qt::QueuedConnection);
    };
    connect(socket, &QTcpSocket::bytesWritten, this, [socket = socket.data(), finish] {
      if (socket->bytesToWrite() == 0) finish();
    });
    connect(socket, &QTcpSocket::disconnected, this, finish);
    connect(socket, &QTcpSocket::errorOccurred, this, finish);
    socket->write(response);
  }
}

QByteArray RelayListener::confirmationPage(bool completed) {
  const QString heading = completed ? QStringLiteral("Hotovo") : QStringLiteral("Prihlásenie sa nedokončilo");
  const QString text = completed ? QStringLiteral("Si prihlásený. Toto okno môžeš zavrieť a vrátiť sa do Dorvu.")
                                 : QStringLiteral("Prihlásenie sa nedokončilo. Toto okno môžeš zavrieť a vrátiť sa do Dorvu.");
  const QString mark = completed ? QStringLiteral("&#10004;") : QStringLiteral("&#10006;");
  const QString page = QStringLiteral(
                           "<!DOCTYPE html><html lang=\"sk\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                           "<title>Dorv</title>"
                           "<script>try{history.replaceState(null,'','/');}catch(e){}</script>"
                           "<style>body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
                           "background:#f7f8fc;font-family:system-ui,sans-serif;color:#1a1c28}"
                           ".card{background:#fff;border-radius:20px;padding:32px 40px;text-align:center;"
                           "box-shadow:0 8px 30px rgba(0,0,0,.08);max-width:420px}"
                           ".mark{font-size:44px;color:%1}h1{margin:8px 0;font-size:24px}p{color:#5a5f73}</style>"
                           "</head><body><div class=\"card\"><div class=\"mark\">%2</div><h1>%3</h1><p>%4</p></div>"
                           "</body></html>")
                           .arg(completed ? QStringLiteral("#1769cc") : QStringLiteral("#ef4444"), mark, heading, text);
  return page.toUtf8();
}

}  // namespace dorv::auth
