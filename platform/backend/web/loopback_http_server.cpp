/*
 * Serves HTTP/1.0 and 1.1 on TCP streams that it accepts on the loopback address or is handed, one
 * request at a time on each. A connection runs through head, body, handling and writing and
 * returns to head when it is kept alive. onReadable fills its buffer, processInput cuts the
 * request out, dispatch calls the handler, and answers leave through send, with feed adding the
 * rest of a streamed body as the socket drains. A timer limits the wait for a request and for a
 * client that does not read, but not the handler's work. drop is where a connection ends, whatever
 * the cause.
 */
#include "platform/backend/web/loopback_http_server.h"

#include "platform/async/scheduler.h"
#include "platform/modules/network.h"

#include <QIODevice>
#include <QTcpSocket>

namespace dorv::platform::backend::web {

namespace detail {

// The state of one connection. The server's list owns it, while socket events, timers and
// responders hold it weakly, so taking it off the list frees it once the calls still using it have
// returned. Those calls see from ended that it is over.
struct HttpConnection {
  // Input is taken from the socket in head and body only, and a responder's answer is accepted in
  // handling only.
  enum class Phase { head, body, handling, writing };

  std::unique_ptr<modules::TcpStream> socket;  // released (on a later turn) with the connection
  LoopbackHttpServer* server = nullptr;
  Phase phase = Phase::head;
  QByteArray buffer;  // the head read so far, or the body
  HttpRequest request;
  // What the request allows; closeAfterAnswer is what send finally decided, and the answer itself
  // can ask for the close.
  bool keepAlive = true;
  bool closeAfterAnswer = false;
  // When the wait for the present request began. Progress does not move it, and adopt compares it
  // to choose whom to drop.
  std::chrono::milliseconds idleSince{0};
  async::ScopedTimer timer;
  // Taken out of here before it is called, so it runs at most once.
  std::function<void()> sent;
  bool ended = false;
  std::shared_ptr<QIODevice> stream;  // the rest of the answer's body, while it is being sent
  qint64 streamLeft = 0;
};

}  // namespace detail

namespace {

// The socket keeps at most this much unread: a client that sends faster than it is answered waits.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// The largest qint64 has 19 digits, so a length of up to 18 digits cannot overflow.
constexpr int kMaxContentLengthDigits = 18;

bool isTokenChar(char c) {
  static const QByteArray kSpecials = "!#$%&'*+-.^_`|~";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kSpecials.contains(c);
}

bool isToken(const QByteArray& text) {
  if (text.isEmpty()) return false;
  for (const char c : text)
    if (!isTokenChar(c)) return false;
  return true;
}

bool hasControlOrSpace(const QByteArray& text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
  // controls.
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return true;
  return false;
}

bool hasControl(const QByteArray& text) {
  // A tab is allowed within a header value; a lone carriage return in the middle of one is caught
  // here.
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return true;
  return false;
}

// Whether a comma-separated header value lists `token` (case-insensitive).
bool listsToken(const QByteArray& value, const QByteArray& token) {
  for (const QByteArray& part : value.split(','))
    if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// Gives the first header of that name; a missing header and an empty one look the same.
QByteArray HttpRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QUrl HttpRequest::url() const { return QUrl::fromEncoded(target); }

// Turns false as soon as the connection is dropped, for example when the client leaves while the
// handler still works.
bool HttpResponder::isOpen() const {
  const auto connection = connection_.lock();
  return connection && !connection->ended;
}

// Takes one answer: send moves the phase on to writing, so a second call returns false and its
// callback never runs. The answer may come long after the handler has returned. After true, the
// callback runs when the answer is written or the connection fails, but not when the server itself
// closes.
bool HttpResponder::respond(HttpResponse response, std::function<void()> sent) {
  const auto connection = connection_.lock();
  if (!connection || connection->ended || connection->phase != detail::HttpConnection::Phase::handling) return false;
  connection->server->send(connection, std::move(response), !connection->keepAlive, std::move(sent));
  return true;
}

LoopbackHttpServer::LoopbackHttpServer(async::Scheduler& scheduler, Limits limits, HeadCheck checkHead, Handler handle,
                                       QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      limits_(limits),
      checkHead_(std::move(checkHead)),
      handle_(std::move(handle)) {}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Ended first, so that a dispatch still on the stack, whose handler destroyed the server, sees
  // it and leaves the members alone.
  lifetime_.end();
  close();
}

// Returns true also when the preferred port was taken and the system chose another (port 0 asks
// for a free one), so the caller has to read port() to learn which it got.
bool LoopbackHttpServer::listen(quint16 preferredPort) {
  if (!server_) server_ = modules::newTcpListener([this] { onNewConnections(); });
  if (!server_) return false;
  if (preferredPort != 0 && server_->listenOnLoopback(preferredPort)) return true;
  return server_->listenOnLoopback(0);
}

quint16 LoopbackHttpServer::port() const { return server_ ? server_->port() : 0; }

QString LoopbackHttpServer::addressText() const { return server_ ? server_->address() : QString(); }

bool LoopbackHttpServer::isListening() const { return server_ && server_->isListening(); }

// Connections already accepted go on being served.
void LoopbackHttpServer::stopListening() {
  if (server_) server_->close();
}

void LoopbackHttpServer::close() {
  if (server_) server_->close();
  // A copy, because drop removes each connection from the list while this loop runs.
  const auto connections = connections_;
  for (const auto& connection : connections) drop(connection, false);
}

int LoopbackHttpServer::connectionCount() const { return static_cast<int>(connections_.size()); }

qint64 LoopbackHttpServer::queuedBytes() const {
  qint64 total = 0;
  for (const auto& c : connections_) total += c->socket->bytesToWrite();
  return total;
}

void LoopbackHttpServer::write(const std::shared_ptr<Connection>& connection, const QByteArray& bytes) {
  connection->socket->write(bytes);
  // Measured after the write, so the peak includes the bytes just queued.
  peakQueued_ = std::max(peakQueued_, queuedBytes());
}

// Returns false when it has dropped the connection, which the caller must then leave alone.
bool LoopbackHttpServer::feed(const std::shared_ptr<Connection>& connection) {
  // Below one chunk waiting, the next is read: at most two are held at any time.
  while (connection->stream && connection->socket->bytesToWrite() < kStreamChunk) {
    // The stream is released once its last byte is read, which can be before the client has
    // received it.
    if (connection->streamLeft == 0) {
      connection->stream.reset();
      break;
    }
    // The limit keeps a file that has grown meanwhile from sending more than the length announced
    // in the head.
    const QByteArray chunk = connection->stream->read(std::min(kStreamChunk, connection->streamLeft));
    if (chunk.isEmpty()) {
      // The file ended (or failed) before the length the head announced.
      drop(connection, true);
      return false;
    }
    connection->streamLeft -= chunk.size();
    write(connection, chunk);
  }
  return true;
}

QByteArray LoopbackHttpServer::reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Request Entity Too Large";
    case 415:
      return "Unsupported Media Type";
    case 421:
      return "Misdirected Request";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      // Clients go by the number; a status not listed, such as 204, still gets some phrase.
      return status < 400 ? "OK" : "Error";
  }
}

void LoopbackHttpServer::onNewConnections() {
  while (auto socket = server_->nextPendingConnection()) adopt(std::move(socket));
}

void LoopbackHttpServer::adopt(QTcpSocket* socket) {
  auto connection = modules::adoptTcpSocket(socket);
  if (connection) {
    adopt(std::move(connection));
  } else {
    // Nothing to serve it with: the module that would is missing.
    socket->deleteLater();
  }
}

void LoopbackHttpServer::adopt(std::unique_ptr<modules::TcpStream> socket) {
  {
    if (connectionCount() >= limits_.maxConnections) {
      // The place of the connection that has waited longest, whatever it waits for: a head, a body
      // that never comes or a reader that does not read, so that no set of sockets can keep the
      // server from new requests.
      std::shared_ptr<Connection> longest;
      // With equal times the connection accepted earlier goes, as the list is in order of arrival.
      for (const auto& c : connections_)
        if (!longest || c->idleSince < longest->idleSince) longest = c;
      // Nothing to drop although the limit is reached: the limit is 0, so the new socket is turned
      // away.
      if (!longest) {
        socket->abort();
        return;
      }
      // Takes the connection off the list, which makes room for the new one.
      drop(longest, true);
    }
    auto connection = std::make_shared<Connection>();
    modules::TcpStream* s = socket.get();
    connection->socket = std::move(socket);
    connection->server = this;
    s->setReadBufferSize(kSocketReadBuffer);
    connections_.append(connection);
    // The connection owns the socket and the socket holds these callbacks, so a strong pointer in
    // them would be a cycle that keeps both alive.
    const std::weak_ptr<Connection> weak = connection;
    modules::TcpStream::Events events;
    events.readyRead = [this, weak] {
      if (const auto c = weak.lock()) onReadable(c);
    };
    events.bytesWritten = [this, weak] {
      if (const auto c = weak.lock()) onWritten(c);
    };
    events.disconnected = [this, weak] {
      if (const auto c = weak.lock()) drop(c, true);
    };
    events.error = [this, weak] {
      if (const auto c = weak.lock()) drop(c, true);
    };
    s->setEvents(std::move(events));
    waitForRequest(connection);
    // Bytes that arrived before the events were set would not be announced again, so they are
    // fetched here.
    if (s->bytesAvailable() > 0) onReadable(connection);
  }
}

// Starts the wait for the next request. The buffer is left as it is, because it may already hold
// the start of that request.
void LoopbackHttpServer::waitForRequest(const std::shared_ptr<Connection>& connection) {
  connection->phase = Connection::Phase::head;
  connection->request = HttpRequest{};
  connection->request.peer = connection->socket->peerAddress();
  connection->request.peerPort = connection->socket->peerPort();
  connection->request.local = connection->socket->localAddress();
  connection->request.localPort = connection->socket->localPort();
  connection->idleSince = scheduler_.monotonic();
  // One deadline for the whole request: bytes trickling in do not extend it.
  armTimer(connection);
}

// Replaces the connection's earlier timer, so one deadline counts at a time. When it runs out, the
// connection ends without an answer.
void LoopbackHttpServer::armTimer(const std::shared_ptr<Connection>& connection) {
  const std::weak_ptr<Connection> weak = connection;
  connection->timer = async::ScopedTimer(scheduler_, scheduler_.after(limits_.idleTimeout, [this, weak] {
    if (const auto c = weak.lock()) drop(c, true);
  }));
}

void LoopbackHttpServer::onReadable(const std::shared_ptr<Connection>& connection) {
  if (connection->ended) return;
  if (connection->phase == Connection::Phase::head) {
    // At most one byte more than a head may have, so that an endless head is noticed.
    const qint64 room = limits_.maxHeadBytes + 1 - connection->buffer.size();
    // With a limit of 1000 bytes and 990 held, up to 11 are read; the 1001st is what makes
    // processInput refuse the head.
    if (room > 0) connection->buffer += connection->socket->read(room);
  } else if (connection->phase == Connection::Phase::body) {
    // What came along with the head counts: for a body of 500 bytes with 120 already held, at most
    // 380 are read.
    const qint64 missing = connection->request.contentLength - connection->buffer.size();
    if (missing > 0) connection->buffer += connection->socket->read(missing);
  } else {
    // Read once the answer is out (the socket's buffer holds the rest meanwhile).
    return;
  }
  processInput(connection);
}

// Works on the buffer alone. Both steps can follow in one call, so a request that arrived whole is
// dispatched at once, and one without a body passes through the body phase with length 0.
void LoopbackHttpServer::processInput(const std::shared_ptr<Connection>& connection) {
  if (connection->phase == Connection::Phase::head) {
    // Empty lines before a request are ignored.
    qsizetype skip = 0;
    while (connection->buffer.mid(skip, 2) == "\r\n") skip += 2;
    if (skip > 0) connection->buffer.remove(0, skip);
    const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
    // The four bytes of the closing empty line count towards the limit.
    if (headEnd < 0 || headEnd + 4 > limits_.maxHeadBytes) {
      if (connection->buffer.size() > limits_.maxHeadBytes) refuse(connection, 431);
      return;
    }
    // On false an answer is already on its way, so the request goes no further.
    if (!parseHead(connection, headEnd)) return;
  }
  if (connection->phase == Connection::Phase::body) {
    const qint64 length = connection->request.contentLength;
    if (connection->buffer.size() < length) return;
    // What follows the body is the start of the next request.
    connection->request.body = connection->buffer.left(length);
    connection->buffer.remove(0, length);
    dispatch(connection);
  }
}

// Fills in the request from its head and decides whether the connection may go on. Returns true
// with the phase set to body, or false after it has sent an answer itself.
bool LoopbackHttpServer::parseHead(const std::shared_ptr<Connection>& connection, qsizetype headEnd) {
  const QByteArray head = connection->buffer.left(headEnd);
  // Whatever follows the head is the start of the body.
  connection->buffer.remove(0, headEnd + 4);
  const QList<QByteArray> lines = head.split('\n');
  HttpRequest& request = connection->request;

  QByteArray requestLine = lines.first();
  if (!requestLine.endsWith('\r') && lines.size() > 1) return refuse(connection, 400);
  // The last line lost its carriage return with the end of the head, so a head of a single line
  // has none to take off. A bare newline as line end was refused above.
  requestLine.chop(lines.size() > 1 ? 1 : 0);
  const QList<QByteArray> parts = requestLine.split(' ');
  // Splitting at single spaces makes "GET  /x HTTP/1.1" with two spaces four parts, which is
  // refused.
  if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || hasControlOrSpace(parts[1]))
    return refuse(connection, 400);
  if (parts[2] == "HTTP/1.1") {
    request.minorVersion = 1;
  } else if (parts[2] == "HTTP/1.0") {
    request.minorVersion = 0;
  } else {
    // "HTTP/2.0" gets 505, while a third part that names no HTTP version gets 400.
    return refuse(connection, parts[2].startsWith("HTTP/") ? 505 : 400);
  }
  request.method = parts[0];
  request.target = parts[1];

  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    if (i + 1 < lines.size()) {
      if (!line.endsWith('\r')) return refuse(connection, 400);
      line.chop(1);
    }
    const qsizetype colon = line.indexOf(':');
    // A line folded onto the previous one (leading blank) is obsolete and refused.
    if (colon <= 0 || !isToken(line.left(colon))) return refuse(connection, 400);
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (hasControl(value)) return refuse(connection, 400);
    // Checked before the header is added, so exactly maxHeaderCount headers pass and one more is
    // refused.
    if (request.headers.size() >= limits_.maxHeaderCount) return refuse(connection, 431);
    request.headers.append({line.left(colon), value});
  }

  std::optional<QByteArray> length;
  bool transferEncoding = false;
  QByteArray connectionHeader;
  for (const auto& [key, value] : request.headers) {
    if (key.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) transferEncoding = true;
    // Several Connection headers are joined with commas, so that a "close" in any of them is
    // found.
    if (key.compare("Connection", Qt::CaseInsensitive) == 0) connectionHeader += value + ',';
    if (key.compare("Content-Length", Qt::CaseInsensitive) == 0) {
      // Several Content-Length headers must agree; anything but digits is refused.
      if (value.isEmpty() || value.size() > kMaxContentLengthDigits || (length && *length != value))
        return refuse(connection, 400);
      for (const char c : value)
        if (c < '0' || c > '9') return refuse(connection, 400);
      // Compared as text: "5" and "05" do not agree and are refused.
      length = value;
    }
  }
  // Chunked bodies are not decoded, so the end of the body is unknown and the connection closes
  // after the answer.
  if (transferEncoding) return refuse(connection, 501);
  request.contentLength = length ? length->toLongLong() : 0;
  // HTTP/1.0 connections close after one answer, even when the client asks to keep them.
  connection->keepAlive = request.minorVersion == 1 && !listsToken(connectionHeader, "close");

  HeadVerdict verdict;
  try {
    // Asked before the rest of the body is read, so a request can be answered or limited by its
    // head alone.
    verdict = checkHead_ ? checkHead_(request) : HeadVerdict{};
  } catch (const std::exception&) {
    return refuse(connection, 500);
  }
  if (verdict.answer) {
    // The body, if any, is never read: the connection cannot go on after it.
    send(connection, std::move(*verdict.answer), true, {});
    return false;
  }
  if (request.contentLength > verdict.maxBody) return refuse(connection, 413);
  connection->phase = Connection::Phase::body;
  return true;
}

// Hands a complete request to the handler, which may answer at once or keep the responder for
// later. The timer stops so that slow work is not cut off, though adopt may still drop the
// connection when places run out.
void LoopbackHttpServer::dispatch(const std::shared_ptr<Connection>& connection) {
  connection->phase = Connection::Phase::handling;
  connection->timer.cancel();
  HttpResponder responder;
  responder.connection_ = connection;
  const async::AliveToken alive = lifetime_.token();
  try {
    handle_(connection->request, responder);
  } catch (const std::exception&) {
    // An exception after the answer was given changes nothing. Before it, the client gets a 500,
    // and a responder the handler kept can no longer answer.
    if (alive && !connection->ended && connection->phase == Connection::Phase::handling)
      send(connection, HttpResponse{500, {{"Content-Length", "0"}}, {}}, true, {});
  }
}

// Answers with an empty body and closes. The result is always false, so that parseHead can return
// it directly.
bool LoopbackHttpServer::refuse(const std::shared_ptr<Connection>& connection, int status) {
  send(connection, HttpResponse{status, {{"Content-Length", "0"}}, {}}, true, {});
  return false;
}

// Sends the headers as given and adds none but Connection, so a response must bring its own
// Content-Length. A "close" in its Connection header ends the connection even when the caller
// would keep it.
void LoopbackHttpServer::send(const std::shared_ptr<Connection>& connection, HttpResponse response, bool close,
                              std::function<void()> sent) {
  bool hasConnectionHeader = false;
  for (const auto& [key, value] : response.headers) {
    if (key.compare("Connection", Qt::CaseInsensitive) != 0) continue;
    hasConnectionHeader = true;
    if (listsToken(value, "close")) close = true;
  }
  QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
  for (const auto& [key, value] : response.headers) out += key + ": " + value + "\r\n";
  if (close && !hasConnectionHeader) out += "Connection: close\r\n";
  out += "\r\n";
  out += response.body;
  // Phase, callback and stream are set before the first write, because onWritten and feed work
  // from them.
  connection->phase = Connection::Phase::writing;
  connection->closeAfterAnswer = close;
  connection->sent = std::move(sent);
  connection->stream = std::move(response.stream);
  connection->streamLeft = connection->stream ? response.streamLength : 0;
  armTimer(connection);
  write(connection, out);
  feed(connection);
}

void LoopbackHttpServer::onWritten(const std::shared_ptr<Connection>& connection) {
  if (connection->ended || connection->phase != Connection::Phase::writing) return;
  // Feeding comes before the check below, so an empty queue there means that the whole stream has
  // gone out as well.
  if (!feed(connection)) return;
  if (connection->socket->bytesToWrite() > 0) {
    // Progress: the client reads, so it gets another idle span.
    armTimer(connection);
    return;
  }
  // Taken out first, so that neither drop nor the next request's answer can run or replace it.
  std::function<void()> sent = std::exchange(connection->sent, {});
  if (connection->closeAfterAnswer) {
    drop(connection, false);
  } else {
    waitForRequest(connection);
    // A request that came while this one was answered waits in the buffer or the socket.
    if (!connection->buffer.isEmpty() || connection->socket->bytesAvailable() > 0)
      QMetaObject::invokeMethod(
          this,
          [this, weak = std::weak_ptr<Connection>(connection)] {
            // Runs on a later turn of the event loop, so the callback below comes first and a row
            // of waiting requests does not nest calls ever deeper.
            if (const auto c = weak.lock()) onReadable(c);
          },
          Qt::QueuedConnection);
  }
  if (sent) sent();
}

// Ends a connection once; further calls do nothing. notify says whether a pending sent callback
// still runs. The caller must pass a pointer of its own and not the list's element, which is
// removed here.
void LoopbackHttpServer::drop(const std::shared_ptr<Connection>& connection, bool notify) {
  if (connection->ended) return;
  connection->ended = true;
  connection->timer.cancel();
  connections_.removeOne(connection);
  modules::TcpStream* socket = connection->socket.get();
  // Closing would otherwise report back through these events and enter drop again.
  socket->clearEvents();
  if (socket->isConnected() && socket->bytesToWrite() == 0) {
    // What the client sent beyond what was read (a refused body) is let go first: closing over
    // unread bytes would reset the connection and could cost the client the answer just sent.
    socket->readAll();
    socket->disconnectFromHost();
  }
  // When bytes are still queued the orderly close above is skipped, and this throws them away.
  socket->abort();
  connection->stream.reset();
  std::function<void()> sent = std::exchange(connection->sent, {});
  // Called last, when the connection is off the list and its socket is closed.
  if (notify && sent) sent();
}

}  // namespace dorv::platform::backend::web
