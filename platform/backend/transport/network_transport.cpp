/*
 * Runs a client's requests, watches and account calls over one WebSocket link and keeps that link
 * alive. Opening the link sends a hello; until an accepted answer arrives, requests fail at once
 * instead of waiting in a queue. After that, a reply finds its handler by request id and a pushed
 * event finds its callback by watch id. Losing the link fails every owed request, forgets the
 * watches and sets a timer that opens the next link. The public methods build frames and decode
 * answers, while the shared State holds the rest, reached from socket and timer callbacks through
 * weak pointers.
 */
#include "platform/backend/transport/network_transport.h"

#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>

#include <map>
#include <set>

#include "platform/async/completer.h"
#include "platform/backend/transport/wire_codec.h"
#include "platform/docdb/error.h"
#include "platform/modules/network.h"

namespace dorv::platform::backend {

using namespace docdb;
using namespace std::chrono_literals;

namespace {

QUrl webSocketUrl(QUrl url) {
  if (url.scheme() == QLatin1String("http")) url.setScheme(QStringLiteral("ws"));
  if (url.scheme() == QLatin1String("https")) url.setScheme(QStringLiteral("wss"));
  return url;
}

}  // namespace

// Must be owned by a shared_ptr before open() runs, because weak_from_this() gives an empty
// pointer otherwise and every callback would then do nothing.
struct NetworkTransport::State : std::enable_shared_from_this<NetworkTransport::State> {
  using Handler = std::function<void(const Map* reply, std::exception_ptr error)>;

  Options options;
  async::Scheduler* scheduler = nullptr;
  std::unique_ptr<QObject> context;  // queued calls on the client's thread
  std::unique_ptr<modules::WebSocketLink> socket;
  // True only from an accepted hello until the link is lost or closed, not as soon as the socket
  // opens.
  bool connected = false;
  // Kept across failed attempts until a server answers a hello again, so requests go on failing
  // with the version message while retries run.
  bool otherVersion = false;
  QString lastError;
  QString webUrl;
  // Also serves as the number of the current link, by which events of earlier ones are told apart.
  int attempts = 0;
  // The delay before jitter; zero makes the next retry start from firstRetry.
  std::chrono::milliseconds backoff{0};
  std::chrono::milliseconds nextDelay{0};
  async::ScopedTimer retry;
  async::ScopedTimer heartbeat;
  // A handler leaves this map before it is called, so each one runs at most once.
  std::map<qint64, Handler> pending;
  std::map<WatchId, WatchCallback> watches;
  // The watches whose first event has not come yet.
  std::set<WatchId> unanswered;
  bool connecting = false;
  bool closed = false;  // for good: no request goes out and no connection is made any more
  // Request and watch ids are counted separately and may coincide, since the frame's kind decides
  // which map is searched. Neither count restarts with a new connection.
  qint64 nextRequest = 1;
  WatchId nextWatch = 1;
  async::StreamController<bool> connection = async::StreamController<bool>::broadcast();

  int version() const { return options.protocolVersion ? options.protocolVersion : wire::kProtocolVersion; }

  std::exception_ptr notConnected() const {
    if (otherVersion)
      return std::make_exception_ptr(DocdbError(ErrorCode::FailedPrecondition, wire::otherProtocolVersionMessage()));
    return std::make_exception_ptr(DocdbError(ErrorCode::Unavailable, QStringLiteral("The server cannot be reached")));
  }

  // Runs the function from the event loop, so a caller has its future in hand before an immediate
  // failure reaches it.
  void later(std::function<void()> fn) {
    QMetaObject::invokeMethod(context.get(), std::move(fn), Qt::QueuedConnection);
  }

  void open() {
    if (closed) return;
    retry.cancel();
    nextDelay = 0ms;
    ++attempts;
    connecting = true;
    std::weak_ptr<State> weak = weak_from_this();
    // The events of an earlier connection that come after this one was made are not this one's.
    const int attempt = attempts;
    modules::WebSocketSetup setup;
    setup.maxIncomingSize = wire::kMaxFrameSize;
    setup.tls = options.tls;
    // The hello goes out first, and connected stays false here: onFrame sets it when the server's
    // answer fits.
    setup.events.connected = [weak] {
      auto st = weak.lock();
      if (!st) return;
      Map hello;
      hello.insert(QStringLiteral("t"), QStringLiteral("hello"));
      hello.insert(QStringLiteral("v"), qint64(st->version()));
      st->socket->sendBinary(wire::encodeFrame(hello));
    };
    setup.events.binaryMessage = [weak](const QByteArray& bytes) {
      if (auto st = weak.lock()) st->onFrame(bytes);
    };
    // After a version mismatch the socket's own reason is dropped, as it would hide the message
    // that explains the failure.
    setup.events.error = [weak](const QString& reason) {
      auto st = weak.lock();
      if (st && !st->otherVersion) st->lastError = reason;
    };
    // Without the attempt check, a late event from link 3 would fail the requests of link 4 and
    // start a needless retry. The socket check covers events that come after close() has let the
    // socket go.
    setup.events.disconnected = [weak, attempt] {
      auto st = weak.lock();
      if (st && st->socket && st->attempts == attempt) st->onLost();
    };
    socket = modules::newWebSocket(setup);
    if (!socket) {
      // Without the network module there is no connection to make: the attempt fails like one
      // the server refused, and is tried again after the backoff.
      lastError = modules::networkModuleError();
      later([weak, attempt] {
        auto st = weak.lock();
        if (st && !st->socket && st->attempts == attempt) st->onLost();
      });
      return;
    }
    socket->open(webSocketUrl(options.url));
  }

  // The first frame that decodes on a new link is taken as the answer to the hello, whatever its
  // kind. Later frames are events, replies or errors; other kinds, and ids no longer known, are
  // ignored.
  void onFrame(const QByteArray& bytes) {
    Map frame;
    try {
      frame = wire::decodeFrame(bytes);
    } catch (const DocdbError& e) {
      lastError = e.message();
      return;
    }
    const QString kind = frame.value(QStringLiteral("t")).toString();
    if (!connected) {
      connecting = false;
      if (kind == QLatin1String("hello") && frame.value(QStringLiteral("v")).toInt() == version()) {
        connected = true;
        otherVersion = false;
        // Cleared when the hello names no address, so that one from an earlier connection does not
        // linger.
        webUrl = frame.value(QStringLiteral("w")).type() == docdb::ValueType::String
                     ? frame.value(QStringLiteral("w")).toString()
                     : QString();
        lastError.clear();
        // Only an accepted hello resets the backoff; a server that accepts sockets but refuses the
        // hello is still retried at growing intervals.
        backoff = 0ms;
        beat();
        // Comes last, so a listener that reacts by sending requests or watches finds the
        // connection ready.
        connection.add(true);
      } else {
        // The server refused the hello: another version, or something that is not this server.
        const DocdbError error = wire::decodeError(frame);
        // Either sign is enough: the known message, or a version field that differs, such as 4 in
        // the answer when this side speaks 3.
        otherVersion = error.message() == wire::otherProtocolVersionMessage() ||
                       (frame.contains(QStringLiteral("v")) && frame.value(QStringLiteral("v")).toInt() != version());
        lastError = otherVersion ? wire::otherProtocolVersionMessage() : error.message();
        // No retry is scheduled here; that is left to the disconnected event, which leads to
        // onLost().
        socket->close();
      }
      return;
    }
    const qint64 id = frame.value(QStringLiteral("id")).toInt();
    if (kind == QLatin1String("event")) {
      const auto it = watches.find(id);
      // An event may already be on its way when its watch is given up.
      if (it == watches.end()) return;
      std::shared_ptr<const WatchEvent> event;
      try {
        event = std::make_shared<const WatchEvent>(wire::decodeWatchEvent(frame));
      } catch (...) {
        // An event that cannot be decoded is turned into an error event, so the watcher learns
        // that its watch has ended.
        auto failed = std::make_shared<WatchEvent>();
        failed->kind = WatchEvent::Kind::Error;
        failed->error = std::current_exception();
        event = failed;
      }
      unanswered.erase(id);
      // Copied because the entry may go before or during the call: an error event erases it on the
      // next line, and the callback may itself call unwatch(). The iterator must not be used after
      // the callback.
      WatchCallback callback = it->second;
      if (event->kind == WatchEvent::Kind::Error) watches.erase(it);
      callback(event);
      return;
    }
    if (kind != QLatin1String("reply") && kind != QLatin1String("error")) return;
    const auto it = pending.find(id);
    if (it == pending.end()) return;
    Handler handler = std::move(it->second);
    // Erased before the handler runs, so the handler may start new requests and a repeated reply
    // finds nothing.
    pending.erase(it);
    handler(&frame, nullptr);
  }

  // Started by each accepted hello and cancelled by onLost(). Pings carry no id and nothing is
  // recorded as waiting for an answer to them.
  void beat() {
    std::weak_ptr<State> weak = weak_from_this();
    heartbeat = async::ScopedTimer(*scheduler, scheduler->every(options.heartbeat, [weak] {
      auto st = weak.lock();
      if (!st || !st->connected) return;
      Map ping;
      ping.insert(QStringLiteral("t"), QStringLiteral("ping"));
      st->socket->sendBinary(wire::encodeFrame(ping));
    }));
  }

  // connected is cleared first, so a handler that sends its request again gets a fresh failure
  // instead of writing to the dead link. Also reached when an attempt never got through its hello;
  // listeners are then told nothing, as the state did not change.
  void onLost() {
    const bool was = connected;
    connected = false;
    connecting = false;
    heartbeat.cancel();
    // The replies still owed are lost with the connection; a commit among them may have been
    // applied, which its batch key settles when the client sends it again.
    auto owed = std::exchange(pending, {});
    const std::exception_ptr error = notConnected();
    for (auto& [id, handler] : owed) handler(nullptr, error);
    watches.clear();
    unanswered.clear();
    if (was) connection.add(false);
    scheduleRetry();
  }

  void scheduleRetry() {
    // With the default options the backoff runs 250, 500, 1000 and so on up to 16000 ms, then
    // stays at 30000 since 32000 passes the cap.
    backoff = backoff == 0ms ? options.firstRetry : std::min(backoff * 2, options.maxRetry);
    // Between half the backoff and all of it, so that many clients of a restarted server do not
    // come back on the same tick.
    const qint64 half = std::max<qint64>(1, backoff.count() / 2);
    // The upper bound is exclusive, hence the plus one: a backoff of 250 gives half 125, plus 0 to
    // 125, so 125 to 250 ms. Half is at least 1, so even a firstRetry of zero leaves a pause.
    nextDelay = std::chrono::milliseconds(half + QRandomGenerator::global()->bounded(half + 1));
    std::weak_ptr<State> weak = weak_from_this();
    retry = async::ScopedTimer(*scheduler, scheduler->after(nextDelay, [weak] {
      if (auto st = weak.lock()) st->open();
    }));
  }

  // Sends the frame under a fresh id and completes the task from whichever comes first, the reply
  // or the end of the connection. `decode` reads a successful reply; `refusal`, when given, turns
  // an error frame into the caller's own exception type.
  template <typename R>
  async::Task<R> request(Map frame, std::function<R(const Map&)> decode,
                         std::function<std::exception_ptr(const Map&)> refusal = {}) {
    async::Completer<R> done;
    if (!connected) {
      later([done, error = notConnected()] { done.completeError(error); });
      return done.future();
    }
    const qint64 id = nextRequest++;
    frame.insert(QStringLiteral("id"), id);
    const QByteArray bytes = wire::encodeFrame(frame);
    // Refused here because the server closes a connection over an oversized frame, which would
    // take all other requests and watches with it. Nothing has been added to pending yet.
    if (bytes.size() > wire::kMaxFrameSize) {
      later([done] {
        done.completeError(std::make_exception_ptr(
            DocdbError(ErrorCode::InvalidArgument, QStringLiteral("The request is larger than a frame may be"))));
      });
      return done.future();
    }
    // Exactly one argument is set: the error when the link ended, the reply otherwise. Stored
    // before the frame is sent, so that the answer always finds it.
    pending[id] = [done, decode = std::move(decode), refusal = std::move(refusal)](const Map* reply,
                                                                                   std::exception_ptr error) {
      if (error) {
        done.completeError(error);
        return;
      }
      if (reply->value(QStringLiteral("t")).toString() == QLatin1String("error")) {
        done.completeError(refusal ? refusal(*reply) : std::make_exception_ptr(wire::decodeError(*reply)));
        return;
      }
      // A reply that does not decode fails this one task instead of throwing into the socket's
      // event callback.
      try {
        done.complete(decode(*reply));
      } catch (...) {
        done.completeError(std::current_exception());
      }
    };
    socket->sendBinary(bytes);
    return done.takeFuture();
  }

  // An empty token is left out of the frame altogether rather than sent as an empty string.
  static Map requestFrame(const char* kind, const QString& token) {
    Map frame;
    frame.insert(QStringLiteral("t"), QString::fromLatin1(kind));
    if (!token.isEmpty()) frame.insert(QStringLiteral("k"), token);
    return frame;
  }
};

NetworkTransport::NetworkTransport(Options options) : d_(std::make_shared<State>()) {
  d_->options = std::move(options);
  d_->scheduler = d_->options.scheduler ? d_->options.scheduler : &async::defaultScheduler();
  d_->context = std::make_unique<QObject>();
  // Comes after the scheduler and context are set, since open() uses the context at once when no
  // socket can be made.
  d_->open();
}

NetworkTransport::~NetworkTransport() { close(); }

// May be called more than once, as the destructor does after an explicit call: the second time
// there is no socket and nothing owed. Setting closed first makes any later open() return without
// connecting.
void NetworkTransport::close() {
  d_->closed = true;
  d_->connected = false;
  d_->retry.cancel();
  d_->heartbeat.cancel();
  if (d_->socket) d_->socket->abort();
  d_->socket.reset();
  auto owed = std::exchange(d_->pending, {});
  const auto error = std::make_exception_ptr(DocdbError(ErrorCode::Cancelled, QStringLiteral("The client closed")));
  for (auto& [id, handler] : owed) handler(nullptr, error);
  d_->watches.clear();
}

// A null "d" means there is no such document: `document` stays unset while the read time is still
// filled in.
async::Task<DocumentResponse> NetworkTransport::getDocument(const QString& idToken, const QString& path) {
  Map frame = State::requestFrame("get", idToken);
  frame.insert(QStringLiteral("p"), path);
  return d_->request<DocumentResponse>(std::move(frame), [](const Map& reply) {
    DocumentResponse r;
    const Value d = reply.value(QStringLiteral("d"));
    if (!d.isNull()) r.document = wire::decodeDocument(d);
    r.readTime = reply.value(QStringLiteral("rt")).toTimestamp();
    return r;
  });
}

async::Task<QueryResponse> NetworkTransport::runQuery(const QString& idToken, const Query& query) {
  Map frame = State::requestFrame("query", idToken);
  frame.insert(QStringLiteral("q"), wire::encodeQuery(query));
  return d_->request<QueryResponse>(std::move(frame), [](const Map& reply) {
    QueryResponse r;
    r.documents = wire::decodeDocuments(reply.value(QStringLiteral("docs")));
    r.readTime = reply.value(QStringLiteral("rt")).toTimestamp();
    return r;
  });
}

async::Task<qint64> NetworkTransport::count(const QString& idToken, const Query& query) {
  Map frame = State::requestFrame("count", idToken);
  frame.insert(QStringLiteral("q"), wire::encodeQuery(query));
  return d_->request<qint64>(std::move(frame),
                             [](const Map& reply) { return reply.value(QStringLiteral("n")).toInt(); });
}

async::Task<CommitResponse> NetworkTransport::commit(const QString& idToken, const QList<Write>& writes,
                                                     const QString& batchKey) {
  Map frame = State::requestFrame("commit", idToken);
  frame.insert(QStringLiteral("w"), wire::encodeWrites(writes));
  // The key lets the server recognise a commit sent again after a lost connection; without one the
  // field is absent.
  if (!batchKey.isEmpty()) frame.insert(QStringLiteral("b"), batchKey);
  return d_->request<CommitResponse>(std::move(frame),
                                     [](const Map& reply) { return wire::decodeCommitResponse(reply); });
}

// Returns a new id even while disconnected, but then nothing is stored or sent and the callback
// never runs; the caller has to watch again once connected.
WatchId NetworkTransport::watch(const QString& idToken, const WatchTarget& target, WatchCallback onEvent) {
  const WatchId id = d_->nextWatch++;
  if (!d_->connected) return id;
  Map frame = State::requestFrame("watch", idToken);
  frame.insert(QStringLiteral("id"), qint64(id));
  if (target.query)
    frame.insert(QStringLiteral("q"), wire::encodeQuery(*target.query));
  else
    frame.insert(QStringLiteral("p"), target.documentPath);
  d_->watches[id] = std::move(onEvent);
  d_->unanswered.insert(id);
  d_->socket->sendBinary(wire::encodeFrame(frame));
  return id;
}

// Does nothing for an id that is unknown, already ended or lost with its connection, so it can be
// called for any id watch() returned.
void NetworkTransport::unwatch(WatchId id) {
  d_->unanswered.erase(id);
  if (!d_->watches.erase(id) || !d_->connected) return;
  Map frame;
  frame.insert(QStringLiteral("t"), QStringLiteral("unwatch"));
  frame.insert(QStringLiteral("id"), qint64(id));
  d_->socket->sendBinary(wire::encodeFrame(frame));
}

// The frame must already hold its kind and any token; only the id is set on the way out. The whole
// reply frame is handed back undecoded.
async::Task<Map> NetworkTransport::call(Map frame, std::function<std::exception_ptr(const Map&)> refusal) {
  return d_->request<Map>(
      std::move(frame), [](const Map& reply) { return reply; }, std::move(refusal));
}

bool NetworkTransport::isConnected() const { return d_->connected; }

async::Stream<bool> NetworkTransport::connectionChanges() { return d_->connection.stream(); }

QString NetworkTransport::lastError() const { return d_->lastError; }

QString NetworkTransport::webUrl() const { return d_->webUrl; }

std::chrono::milliseconds NetworkTransport::retryDelay() const { return d_->nextDelay; }

int NetworkTransport::attempts() const { return d_->attempts; }

int NetworkTransport::requestsInFlight() const {
  // Two unanswered reads and one new watch give 3; a watch counts no more after its first event.
  // Between attempts the sum is zero, because onLost() has emptied both collections.
  return int(d_->pending.size() + d_->unanswered.size()) + (d_->connecting ? 1 : 0);
}

}  // namespace dorv::platform::backend
