// A small HTTP/1.1 server on 127.0.0.1 for the program's loopback endpoints: the backend's web
// server and the desktop sign-in listener. Per connection it reads one request at a time: the
// request line and the headers within fixed limits, then shows the head to its owner, and only
// when the owner accepts it reads the body that Content-Length announces (never more than the
// owner allows), so that neither a foreign request nor a huge body is read into memory.
// Bodies with a Transfer-Encoding are refused (501); no client of these endpoints sends them.
//
// Connections are capped: when all places are taken, a new connection takes the place of the one
// that has waited longest for its request, and when every connection is being answered the new one
// is closed at once. A connection is closed when its request is not complete within the idle
// limit, or when an answer makes no progress for as long (the client does not read). The idle
// timers run on the Scheduler. A large answer (a download) is streamed from its file in chunks as
// the client reads, so a slow reader costs the server two chunks, not the file. "Connection: close" and HTTP/1.0 end
// the connection after the answer.
//
// Everything runs on the thread that owns the server (the UI thread).
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/lifetime_guard.h"

class QIODevice;
class QTcpSocket;

namespace dorv::platform::async {
class Scheduler;
}
namespace dorv::platform::modules {
class TcpListener;
class TcpStream;
}  // namespace dorv::platform::modules

namespace dorv::platform::backend::web {

struct HttpRequest {
  QByteArray method;     // as sent ("GET")
  QByteArray target;     // as sent ("/path?query")
  int minorVersion = 1;  // HTTP/1.<minorVersion>
  QList<QPair<QByteArray, QByteArray>> headers;
  qint64 contentLength = 0;
  QByteArray body;  // empty while the head is checked
  QString peer;     // the client's address as text ("127.0.0.1")
  quint16 peerPort = 0;
  QString local;  // this server's end of the connection

  quint16 localPort = 0;

  // The first header of that name (case-insensitive), or empty.
  QByteArray header(const QByteArray& name) const;
  // The target as a URL: its path and query.
  QUrl url() const;
};

struct HttpResponse {
  int status = 200;
  // Written in this order, Content-Length included: the server adds only "Connection: close"
  // when it closes the connection after this answer.
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  // A body read from a device after `body`, `streamLength` bytes of it, a chunk at a time as the
  // client takes them: the server never holds more than two chunks of it. A device that ends
  // early ends the connection (the client sees the answer cut short, never a wrong one).
  std::shared_ptr<QIODevice> stream;
  qint64 streamLength = 0;
};

namespace detail {
struct HttpConnection;
}

// Answers one request; it may be kept and used on a later turn.
class HttpResponder {
 public:
  // False once the connection has ended.
  bool isOpen() const;
  // Sends the answer. `sent` runs once: when the answer is written out, or when the connection
  // ends before that. Returns false (and never runs `sent`) when the connection had already ended.
  bool respond(HttpResponse response, std::function<void()> sent = {});

 private:
  friend class LoopbackHttpServer;
  std::weak_ptr<detail::HttpConnection> connection_;
};

class LoopbackHttpServer final : public QObject {
 public:
  struct Limits {
    int maxConnections = 64;
    std::chrono::milliseconds idleTimeout{5000};
    qsizetype maxHeadBytes = 16 * 1024;
    int maxHeaderCount = 100;
  };
  // What to do with a request once its head is read: read a body of at most `maxBody` bytes, or
  // send `answer` without reading the body (the connection then closes).
  struct HeadVerdict {
    qint64 maxBody = 0;
    std::optional<HttpResponse> answer;
  };
  using HeadCheck = std::function<HeadVerdict(const HttpRequest& head)>;
  using Handler = std::function<void(const HttpRequest& request, HttpResponder responder)>;

  LoopbackHttpServer(async::Scheduler& scheduler, Limits limits, HeadCheck checkHead, Handler handle,
                     QObject* parent = nullptr);
  ~LoopbackHttpServer() override;

  // Binds to 127.0.0.1 on `preferredPort` when it is free, else on a system-assigned port (also
  // for 0); false when binding failed, also when the network module, which the first listen loads,
  // cannot be loaded (modules::networkModuleError() says why).
  bool listen(quint16 preferredPort = 0);
  // Serves a connection accepted elsewhere (the backend server program's one port, which hands
  // over the requests that are not WebSocket handshakes), under the same limits as its own; takes
  // ownership. Unread bytes already in the socket are its first request.
  void adopt(QTcpSocket* socket);
  void adopt(std::unique_ptr<modules::TcpStream> socket);
  quint16 port() const;
  QHostAddress address() const { return QHostAddress(addressText()); }
  // The address listened on as text; empty while not listening.
  QString addressText() const;
  bool isListening() const;
  // Takes no new connections; the open ones go on.
  void stopListening();
  // Stops listening and drops every connection (no `sent` callback runs).
  void close();
  // The connections held now.
  int connectionCount() const;
  // The answer bytes the server holds for its connections now (written, not yet taken by the
  // system), and the most it held at once since it was made.
  qint64 queuedBytes() const;
  qint64 peakQueuedBytes() const { return peakQueued_; }

  // How much of a streamed body is read at a time.
  static constexpr qint64 kStreamChunk = 64 * 1024;

  // The status line's reason phrase of a status code.
  static QByteArray reasonPhrase(int status);

 private:
  using Connection = detail::HttpConnection;
  friend class HttpResponder;

  void onNewConnections();
  void onReadable(const std::shared_ptr<Connection>& connection);
  void processInput(const std::shared_ptr<Connection>& connection);
  bool parseHead(const std::shared_ptr<Connection>& connection, qsizetype headEnd);
  void dispatch(const std::shared_ptr<Connection>& connection);
  void send(const std::shared_ptr<Connection>& connection, HttpResponse response, bool close,
            std::function<void()> sent);
  // Answers with an empty body and closes; false, for the parser's early returns.
  bool refuse(const std::shared_ptr<Connection>& connection, int status);
  void onWritten(const std::shared_ptr<Connection>& connection);
  // Tops up the socket from the answer's stream; false when the stream ended early (dropped).
  bool feed(const std::shared_ptr<Connection>& connection);
  void write(const std::shared_ptr<Connection>& connection, const QByteArray& bytes);
  void waitForRequest(const std::shared_ptr<Connection>& connection);
  void armTimer(const std::shared_ptr<Connection>& connection);
  // Ends the connection; runs a pending `sent` when `notify`.
  void drop(const std::shared_ptr<Connection>& connection, bool notify);

  async::Scheduler& scheduler_;
  Limits limits_;
  HeadCheck checkHead_;
  Handler handle_;
  std::unique_ptr<modules::TcpListener> server_;    // made with the first listen()
  QList<std::shared_ptr<Connection>> connections_;  // in order of acceptance
  qint64 peakQueued_ = 0;
  async::LifetimeGuard lifetime_;
};

}  // namespace dorv::platform::backend::web
