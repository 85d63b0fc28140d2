/*
 * Passes a client's calls to an embedded server as posted jobs and brings each answer back to the
 * client's thread. A request waits out the set latency, runs in a server job under the caller its
 * token yields, and completes its future through the Link. Watches take the same route, but keep a
 * client-side set of live ids and a server-side map from those ids to the server's own. Cutting or
 * restoring the connection moves a shared epoch on, and whatever was sent under an earlier epoch
 * is failed or dropped when it arrives.
 */
#include "platform/backend/transport/in_process_transport.h"

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <map>
#include <mutex>

#include "platform/async/completer.h"
#include "platform/backend/transport/in_process_server.h"

namespace dorv::platform::backend {

using namespace docdb;
using namespace std::chrono_literals;

namespace {

// Carries replies from the server's thread to the client's. Once the transport is gone nothing more
// is delivered.
struct Link {
  // Guards `alive` and `context` together, so the context cannot be destroyed between the check
  // and the queued call. `threaded` and `scheduler` are set before the first job is posted and
  // then stay fixed, so they are read without it.
  std::mutex mutex;
  // A server job may be the last holder of the Link, so the transport's destructor resets this
  // itself instead of leaving it to the Link's destruction on the wrong thread.
  std::unique_ptr<QObject> context;  // lives on the client's thread
  bool alive = true;
  bool threaded = false;
  async::Scheduler* scheduler = nullptr;

  void send(std::function<void()> fn) {
    if (!threaded) {
      // Server work ran inline on the client's thread: the reply still comes on a later turn.
      scheduler->after(0ms, std::move(fn));
      return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!alive) return;
    QMetaObject::invokeMethod(context.get(), std::move(fn), Qt::QueuedConnection);
  }
};

// Server-thread bookkeeping of this transport's watches (only touched inside server jobs).
struct ServerSide {
  // Client watch id to server watch id. It is shared with the posted jobs, so the clean-up posted
  // by the destructor can still read it after State is gone.
  std::map<WatchId, quint64> watches;
};

std::exception_ptr unavailable() {
  return std::make_exception_ptr(DocdbError(ErrorCode::Unavailable, QStringLiteral("The server cannot be reached")));
}

}  // namespace

// Touched on the client's thread only. Timers and replies hold it weakly, so work still pending
// does not keep a destroyed transport's state alive.
struct InProcessTransport::State {
  InProcessServer* server = nullptr;
  async::Scheduler* scheduler = nullptr;
  std::shared_ptr<Link> link;
  std::shared_ptr<ServerSide> serverSide;
  async::StreamController<bool> connection = async::StreamController<bool>::broadcast();
  bool connected = true;
  // Rises on both cut and restore: a request sent at 1 that meets a cut (2) and a restore (3)
  // still fails, although the connection is up again when its reply arrives.
  quint64 epoch = 1;
  std::chrono::milliseconds latency{0};
  int failCount = 0;
  ErrorCode failCode = ErrorCode::Unavailable;
  // Counts requests handed to the server; those failed for a lost connection or by injection are
  // not included.
  int requests = 0;
  WatchId nextWatch = 1;
  QSet<WatchId> watches;

  // Fails a call on a later turn, as a real connection would.
  template <typename R>
  void failLater(const async::Completer<R>& done, std::exception_ptr error) {
    scheduler->after(latency, [done, error] { done.completeError(error); });
  }

  // Runs `work` on the server under the verified caller of `token` and completes `done` with its
  // result on the client's thread.
  template <typename R>
  async::Task<R> request(
      const std::shared_ptr<State>& self, const QString& token,
      std::function<void(InProcessServer&, const Caller&, std::function<void(std::exception_ptr, R)>)> work) {
    async::Completer<R> done;
    // Tested before the injected failures, so a call made while disconnected does not use one up.
    if (!connected) {
      failLater(done, unavailable());
      return done.future();
    }
    if (failCount > 0) {
      --failCount;
      failLater(done, std::make_exception_ptr(DocdbError(failCode, QStringLiteral("Injected failure"))));
      return done.future();
    }
    const quint64 sentEpoch = epoch;
    std::weak_ptr<State> weak = self;
    auto send = [weak, token, work, done, sentEpoch] {
      auto s = weak.lock();
      if (!s) return;
      if (s->epoch != sentEpoch || !s->connected) {
        done.completeError(unavailable());
        return;
      }
      ++s->requests;
      std::shared_ptr<Link> link = s->link;
      InProcessServer* server = s->server;
      // The job captures the link and server directly and leaves `weak` unlocked until it is back
      // on the client's thread. Locking it here could make the server's thread the last owner and
      // destroy State there.
      server->post([server, link, weak, token, work, done, sentEpoch](ServerStore&) {
        auto reply = [link, weak, done, sentEpoch](std::exception_ptr error, R value) {
          link->send([weak, done, sentEpoch, error, value = std::move(value)]() mutable {
            auto s = weak.lock();
            if (!s) return;
            // A reply that comes back over a connection cut in the meantime is lost.
            if (s->epoch != sentEpoch) {
              // The work may have been carried out all the same, so the caller cannot tell whether
              // a commit took effect. Repeating it with the same batch key gets the first commit's
              // result.
              done.completeError(unavailable());
            } else if (error) {
              done.completeError(error);
            } else {
              done.complete(std::move(value));
            }
          });
        };
        try {
          const Caller caller = server->authenticate(token);
          work(*server, caller, reply);
        } catch (...) {
          // Exceptions from authenticate or from the work end up here as the call's error. R must
          // be default constructible for the placeholder, which is ignored because the error is
          // tested first.
          reply(std::current_exception(), R{});
        }
      });
    };
    // A server on its own thread answers on a later turn anyway: without a latency to stand in for,
    // the request goes to it at once rather than after a turn of this thread.
    if (latency == 0ms && link->threaded)
      send();
    else
      scheduler->after(latency, std::move(send));
    // The reply is handed over by move: a large answer is never copied on the client's thread.
    return done.takeFuture();
  }
};

InProcessTransport::InProcessTransport(InProcessServer& server, async::Scheduler* scheduler)
    : d_(std::make_shared<State>()) {
  d_->server = &server;
  d_->scheduler = scheduler ? scheduler : &async::defaultScheduler();
  d_->link = std::make_shared<Link>();
  d_->link->context = std::make_unique<QObject>();
  d_->link->threaded = server.ownThread();
  d_->link->scheduler = d_->scheduler;
  d_->serverSide = std::make_shared<ServerSide>();
}

InProcessTransport::~InProcessTransport() {
  {
    std::lock_guard<std::mutex> lock(d_->link->mutex);
    d_->link->alive = false;
  }
  std::shared_ptr<ServerSide> side = d_->serverSide;
  InProcessServer* server = d_->server;
  // Posted after any job that added a watch, so the map is complete by the time it is emptied.
  server->post([server, side](ServerStore&) {
    for (const auto& [id, serverId] : side->watches) server->removeWatch(serverId);
    side->watches.clear();
  });
  // The reply context must go on the client's thread; nothing reaches it once `alive` is false.
  std::lock_guard<std::mutex> lock(d_->link->mutex);
  d_->link->context.reset();
}

async::Task<DocumentResponse> InProcessTransport::getDocument(const QString& idToken, const QString& path) {
  return d_->request<DocumentResponse>(d_, idToken,
                                       [path](InProcessServer& server, const Caller& caller,
                                              std::function<void(std::exception_ptr, DocumentResponse)> reply) {
                                         reply(nullptr, server.getDocument(caller, path));
                                       });
}

async::Task<QueryResponse> InProcessTransport::runQuery(const QString& idToken, const Query& query) {
  return d_->request<QueryResponse>(d_, idToken,
                                    [query](InProcessServer& server, const Caller& caller,
                                            std::function<void(std::exception_ptr, QueryResponse)> reply) {
                                      reply(nullptr, server.runQuery(caller, query));
                                    });
}

async::Task<qint64> InProcessTransport::count(const QString& idToken, const Query& query) {
  return d_->request<qint64>(
      d_, idToken,
      [query](InProcessServer& server, const Caller& caller, std::function<void(std::exception_ptr, qint64)> reply) {
        reply(nullptr, server.count(caller, query));
      });
}

async::Task<CommitResponse> InProcessTransport::commit(const QString& idToken, const QList<Write>& writes,
                                                       const QString& batchKey) {
  return d_->request<CommitResponse>(
      d_, idToken,
      [writes, batchKey](InProcessServer& server, const Caller& caller,
                         std::function<void(std::exception_ptr, CommitResponse)> reply) {
        // `reply` is captured by reference and lives only as long as the enclosing job, so the
        // server must call it before commit returns.
        server.commit(caller, writes, batchKey,
                      [&reply](std::exception_ptr error, const CommitResponse& r) { reply(error, r); });
      });
}

WatchId InProcessTransport::watch(const QString& idToken, const WatchTarget& target, WatchCallback onEvent) {
  const WatchId id = d_->nextWatch++;
  // The id is returned but not registered: no event will come for it, even after a restore, and
  // the client has to watch again.
  if (!d_->connected) return id;
  d_->watches.insert(id);
  const quint64 sentEpoch = d_->epoch;
  std::weak_ptr<State> weak = d_;
  // Goes through the scheduler even at zero latency, so a request made right after watch() can
  // reach a threaded server first.
  d_->scheduler->after(d_->latency, [weak, id, sentEpoch, idToken, target, onEvent] {
    auto s = weak.lock();
    if (!s || s->epoch != sentEpoch || !s->watches.contains(id)) return;
    std::shared_ptr<Link> link = s->link;
    std::shared_ptr<ServerSide> side = s->serverSide;
    InProcessServer* server = s->server;
    auto deliver = [weak, id, sentEpoch, onEvent](const std::shared_ptr<const WatchEvent>& event) {
      auto s = weak.lock();
      // Checked again on delivery, because an unwatch or a cut may have happened while the event
      // was on its way.
      if (!s || s->epoch != sentEpoch || !s->watches.contains(id)) return;
      // Removed before the callback runs, so the id is already dead if the callback calls unwatch,
      // and later events for it are dropped.
      if (event->kind == WatchEvent::Kind::Error) s->watches.remove(id);
      onEvent(event);
    };
    server->post([server, link, side, weak, id, idToken, target, deliver](ServerStore&) {
      auto sink = [link, weak, deliver](const WatchEvent& answer) {
        // Copied once, here on the server's thread; the client's thread only shares it.
        auto event = std::make_shared<const WatchEvent>(answer);
        link->send([weak, deliver, event] {
          auto s = weak.lock();
          if (!s) return;
          if (s->latency > 0ms && s->link->threaded)
            s->scheduler->after(s->latency, [deliver, event] { deliver(event); });
          else
            deliver(event);
        });
      };
      try {
        const Caller caller = server->authenticate(idToken);
        const quint64 serverId = server->addWatch(caller, target, sink);
        // Zero is not recorded, so a later unwatch finds no entry and leaves the server alone.
        if (serverId) side->watches[id] = serverId;
      } catch (...) {
        WatchEvent error;
        error.kind = WatchEvent::Kind::Error;
        error.error = std::current_exception();
        sink(error);
      }
    });
  });
  return id;
}

void InProcessTransport::unwatch(WatchId id) {
  // An unknown, ended or already removed id is ignored. If the watch is still waiting out its
  // latency, removing the id here keeps it from ever being added on the server.
  if (!d_->watches.remove(id)) return;
  std::shared_ptr<ServerSide> side = d_->serverSide;
  InProcessServer* server = d_->server;
  server->post([server, side, id](ServerStore&) {
    auto it = side->watches.find(id);
    if (it == side->watches.end()) return;
    server->removeWatch(it->second);
    side->watches.erase(it);
  });
}

bool InProcessTransport::isConnected() const { return d_->connected; }

async::Stream<bool> InProcessTransport::connectionChanges() { return d_->connection.stream(); }

void InProcessTransport::cutConnection() {
  if (!d_->connected) return;
  d_->connected = false;
  ++d_->epoch;
  // The watches end without an Error event; the client learns of the cut from connectionChanges()
  // and must set them up again after a restore.
  const QSet<WatchId> watches = std::exchange(d_->watches, {});
  std::shared_ptr<ServerSide> side = d_->serverSide;
  InProcessServer* server = d_->server;
  server->post([server, side, watches](ServerStore&) {
    for (WatchId id : watches) {
      auto it = side->watches.find(id);
      // A watch that was cut before its delayed start, or that failed on the server, has no entry
      // here.
      if (it == side->watches.end()) continue;
      server->removeWatch(it->second);
      side->watches.erase(it);
    }
  });
  // Announced last, so a listener that asks isConnected() or starts a new call already finds the
  // connection down.
  d_->connection.add(false);
}

void InProcessTransport::restoreConnection() {
  if (d_->connected) return;
  d_->connected = true;
  ++d_->epoch;
  d_->connection.add(true);
}

// Requests already scheduled keep their old delay, while events of running watches use the new
// value as they arrive.
void InProcessTransport::setLatency(std::chrono::milliseconds latency) { d_->latency = latency; }

void InProcessTransport::failNextCalls(int count, ErrorCode code) {
  // Replaces what was left of an earlier count instead of adding to it; zero cancels it. Only
  // requests use it up, not watches.
  d_->failCount = count;
  d_->failCode = code;
}

int InProcessTransport::requestsSent() const { return d_->requests; }

}  // namespace dorv::platform::backend
