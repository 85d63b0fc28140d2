// The embedded backend's side of the in-process transport: it owns the server store, verifies the
// ID token of each request, runs the request under the verified caller and keeps the watches that
// push the store's change feed to clients' listeners.
//
// By default the store lives on a thread of its own, so that commits (each one a disk sync) never
// hold up the UI thread; tests run it on the caller's thread, where every reply still reaches the
// client through the client's scheduler. The server must outlive its transports.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/backend/caller.h"
#include "platform/backend/files/storage_rules.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/client/transport.h"

namespace dorv::platform::backend {

class InProcessServer {
 public:
  // The caller of a verified token, or nothing when the token is refused ("unauthenticated").
  // An empty token is the anonymous caller and never reaches the verifier.
  using Verifier = std::function<std::optional<Caller>(const QString& idToken)>;
  enum class Threading { OwnThread, CallerThread };
  using WatchSink = std::function<void(const docdb::WatchEvent&)>;

  InProcessServer(std::unique_ptr<ServerStore> store, Verifier verifier, Threading threading = Threading::OwnThread);
  // Finishes the work already posted, then stops the thread and closes the store.
  ~InProcessServer();
  InProcessServer(const InProcessServer&) = delete;
  InProcessServer& operator=(const InProcessServer&) = delete;

  bool ownThread() const;
  // Runs fn with the store on the server's thread, after the work posted before it. Backend code
  // (triggers setup, administration) reaches the store this way.
  void post(std::function<void(ServerStore&)> fn);
  // Runs fn with the store on the server's thread after the work posted before it, and returns when
  // it has run; inline on the server's thread itself. For backend code that needs an answer (storage
  // rules reading documents); fn must never wait for the calling thread. Its exception is rethrown.
  void runAndWait(const std::function<void(ServerStore&)>& fn);
  // The file service's way to the store's documents for its storage rules: each judgement runs on
  // the server's thread (runAndWait) with a lookup cache of its own. Once the server is gone, a
  // rule that reads a document refuses. Called on the thread that owns the server.
  files::DocumentAccess documentAccess();

  // The requests of a transport; they run on the server's thread (inside post()).
  Caller authenticate(const QString& idToken) const;
  docdb::DocumentResponse getDocument(const Caller& caller, const QString& path);
  docdb::QueryResponse runQuery(const Caller& caller, const docdb::Query& query);
  qint64 count(const Caller& caller, const docdb::Query& query);
  // `reply` runs before the watch events of this commit are pushed, so the writer learns of its
  // commit before its listeners see the result. A batch whose key the caller committed before is
  // answered with that commit's result and the written documents as they are now.
  void commit(const Caller& caller, const QList<docdb::Write>& writes, const QString& batchKey,
              const std::function<void(std::exception_ptr, const docdb::CommitResponse&)>& reply);
  // Sends the current state as a Reset, then the changes; an unreadable document ends the watch
  // with "permission-denied".
  quint64 addWatch(const Caller& caller, const docdb::WatchTarget& target, WatchSink sink);
  void removeWatch(quint64 id);
  int watchCount() const;
  // How many times a commit's changes were judged for a watch since the server began (a commit
  // visits only the watches its documents concern): for tests.
  qint64 watchVisits() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::platform::backend
