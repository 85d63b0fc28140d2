// The database client's transport to a backend server over the network: one WebSocket connection
// (wss:// with TLS) speaking the frames of wire_codec.h. Requests carry the caller's ID token; the
// server verifies each one. When the connection is lost, requests under way fail "unavailable"
// (a commit may still have been applied: the client sends it again under its batch key, and the
// server applies it once), watches end silently, and the transport connects again after a
// capped, jittered backoff; the client watches again when it learns the connection is back.
//
// A server that speaks another protocol version is not retried against in a loop of silent
// failures: requests fail with "the backend speaks another protocol version" until a later
// attempt finds a server that speaks this one.
#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

#include "platform/async/scheduler.h"
#include "platform/docdb/client/transport.h"
#include "platform/modules/network.h"

namespace dorv::platform::backend {

class NetworkTransport final : public docdb::Transport {
 public:
  struct Options {
    // ws://host:port or wss://host:port; http(s):// is taken as ws(s)://.
    QUrl url;
    // The retry and heartbeat timers' clock; default: the default scheduler.
    async::Scheduler* scheduler = nullptr;
    std::chrono::milliseconds firstRetry{250};
    std::chrono::milliseconds maxRetry{std::chrono::seconds(30)};
    // A frame is sent at least this often, so that the server does not close a quiet connection
    // that still follows watches.
    std::chrono::milliseconds heartbeat{std::chrono::seconds(30)};
    // The certificates to trust for wss:// (a gym's own certificate); default: the system's.
    modules::TlsConfiguration tls;
    // The version named in the first frame; a test sets another one.
    int protocolVersion = 0;  // 0: this build's
  };

  explicit NetworkTransport(Options options);
  ~NetworkTransport() override;
  // Ends the connection for good: the requests still owed an answer fail ("cancelled") at once,
  // while whoever awaits them still exists, and nothing is sent or connected any more. (The end of
  // the program does this before it lets go of the clients that await them.)
  void close();

  async::Task<docdb::DocumentResponse> getDocument(const QString& idToken, const QString& path) override;
  async::Task<docdb::QueryResponse> runQuery(const QString& idToken, const docdb::Query& query) override;
  async::Task<qint64> count(const QString& idToken, const docdb::Query& query) override;
  async::Task<docdb::CommitResponse> commit(const QString& idToken, const QList<docdb::Write>& writes,
                                            const QString& batchKey) override;
  docdb::WatchId watch(const QString& idToken, const docdb::WatchTarget& target, WatchCallback onEvent) override;
  void unwatch(docdb::WatchId id) override;
  bool isConnected() const override;
  async::Stream<bool> connectionChanges() override;

  // A request of another service on the same connection (the account service's): `frame` with
  // its kind, answered with the reply frame; it fails like the database's requests, or with the
  // error frame's own fields read by `refusal`.
  async::Task<docdb::Map> call(docdb::Map frame, std::function<std::exception_ptr(const docdb::Map& error)> refusal);

  // The address of the server's web server (files, download URLs, the sign-in relay page,
  // functions) as its last hello named it; empty before the first connection.
  QString webUrl() const;
  // Why the last attempt to connect failed (empty while connected or never tried).
  QString lastError() const;
  // The delay before the next attempt to connect, or zero while connected or connecting.
  std::chrono::milliseconds retryDelay() const;
  // How many times the transport has tried to connect.
  int attempts() const;
  // What the transport still waits on from the server: requests sent and not yet answered,
  // watches not yet answered by their first event, and a connection being made. Zero when nothing
  // it sent is owed an answer (what a test that settles over a real socket waits for).
  int requestsInFlight() const;

 private:
  struct State;
  std::shared_ptr<State> d_;
};

}  // namespace dorv::platform::backend
