// The default transport of the database client: calls into an InProcessServer in the same process.
// One transport per client; several clients (one per user) can share a server.
//
// Controls for tests of offline behaviour: cut the connection and restore it, add latency to every
// request and pushed event, and fail the next requests with an error code.
#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "platform/async/scheduler.h"
#include "platform/docdb/client/transport.h"
#include "platform/docdb/error.h"

namespace dorv::platform::backend {

class InProcessServer;

class InProcessTransport final : public docdb::Transport {
 public:
  explicit InProcessTransport(InProcessServer& server, async::Scheduler* scheduler = nullptr);
  ~InProcessTransport() override;

  async::Task<docdb::DocumentResponse> getDocument(const QString& idToken, const QString& path) override;
  async::Task<docdb::QueryResponse> runQuery(const QString& idToken, const docdb::Query& query) override;
  async::Task<qint64> count(const QString& idToken, const docdb::Query& query) override;
  async::Task<docdb::CommitResponse> commit(const QString& idToken, const QList<docdb::Write>& writes,
                                            const QString& batchKey) override;
  docdb::WatchId watch(const QString& idToken, const docdb::WatchTarget& target, WatchCallback onEvent) override;
  void unwatch(docdb::WatchId id) override;
  bool isConnected() const override;
  async::Stream<bool> connectionChanges() override;

  // Requests fail "unavailable" and watches end until restoreConnection(); replies to requests
  // that were under way are lost (the request may have reached the server).
  void cutConnection();
  void restoreConnection();
  // Each request reaches the server, and each pushed event the client, this much later.
  void setLatency(std::chrono::milliseconds latency);
  // The next `count` requests (get, query, count, commit) fail with `code` without reaching the server.
  void failNextCalls(int count, docdb::ErrorCode code);
  // How many requests reached the server (tests check what was sent).
  int requestsSent() const;

 private:
  struct State;
  std::shared_ptr<State> d_;
};

}  // namespace dorv::platform::backend
