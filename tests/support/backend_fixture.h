// The embedded backend of a test, deterministic: a server store in the test's folder, the
// in-process server on the caller's thread, and database clients (one per user, each on its own
// in-process transport) with their cache jobs inline, everything on the fake scheduler. What the
// clients do happens inside settle() / advance().
//
//   TestBackend backend;                                   // the program's own rules and triggers
//   TestBackend backend(BackendOptions{.rules = open});    // a test that needs other rules says so
//   auto alice = backend.makeClient("alice");
//   alice->db->doc("walls/w1").set({{"name", "North"}});
//   backend.settle();
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/stream.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/backend/transport/network_server.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/token_source.h"

namespace dorv::test {

// Signs in whoever the test says; its tokens are "token-<uid>", which the backend's default
// verifier accepts, or the ID token an account service issued to the user signed in at the start.
class FakeTokenSource final : public platform::docdb::TokenSource {
 public:
  explicit FakeTokenSource(QString uid) : uid_(std::move(uid)) {}
  FakeTokenSource(QString uid, QString issuedToken) : uid_(std::move(uid)), issued_(std::move(issuedToken)) {}
  QString currentUid() const override { return uid_; }
  // The token idToken() hands out now; empty while nobody is signed in.
  QString token() const;
  platform::async::Task<platform::docdb::IdToken> idToken() override;
  platform::async::Stream<QString> uidChanges() override { return changes_.stream(); }
  void signIn(const QString& uid) {
    uid_ = uid;
    issued_.clear();
    changes_.add(uid);
  }

 private:
  QString uid_;
  QString issued_;
  platform::async::StreamController<QString> changes_ = platform::async::StreamController<QString>::broadcast();
};

// One database client over its own connection to the backend.
struct BackendClient {
  // Held while the client lives (the backend waits on its network transport only meanwhile).
  std::shared_ptr<void> alive = std::make_shared<int>(0);
  // The client's fake sign-in; null when the client was given another token source.
  std::unique_ptr<FakeTokenSource> tokens;
  platform::docdb::TokenSource* tokenSource = nullptr;
  // The in-process transport; null over the network.
  std::unique_ptr<platform::backend::InProcessTransport> transport;
  // The network transport (BackendOptions::network); null in process.
  std::unique_ptr<platform::backend::NetworkTransport> network;
  std::unique_ptr<platform::docdb::Database> db;
};

struct BackendOptions {
  platform::backend::AccessRules rules;
  // Added to the store once it is open.
  std::function<void(platform::backend::ServerStore&)> triggers;
  // Turns a client's token into its caller; unset: "token-<uid>" is uid's token, nothing else is.
  platform::backend::InProcessServer::Verifier verifier;
  // Where the fake wall clock starts.
  QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  // The clients over network transports to a WebSocket server of the backend (the server
  // program's own) in the test's process on 127.0.0.1, instead of in-process transports. Their
  // timers run on the fake clock; settle() also waits for the answers they are owed.
  bool network = false;
  // The store's location instead of the test folder's SQLite file (a PostgreSQL connection URI).
  QString store;
};

// The program's own registered rules and triggers. Defined by the support library of the test
// areas that link the program's backend (tests/support/program_backend.cpp); a test of the
// platform layer names its rules instead.
BackendOptions programBackend();

class TestBackend {
 public:
  explicit TestBackend(BackendOptions options = programBackend());
  ~TestBackend();
  TestBackend(const TestBackend&) = delete;
  TestBackend& operator=(const TestBackend&) = delete;

  platform::async::FakeScheduler& scheduler() { return fake_; }
  platform::backend::ServerStore& store() { return *store_; }
  platform::backend::InProcessServer& server() { return *server_; }
  // A file of the test's folder.
  QString filePath(const QString& name) const { return dir_.filePath(name); }

  // A client signed in as `uid` (empty: signed out) whose cache is the file `cacheName` (default
  // "<uid>.cache") in the test's folder.
  std::unique_ptr<BackendClient> makeClient(const QString& uid, const QString& cacheName = {});
  // A client signed in through `tokens`, which must outlive it.
  std::unique_ptr<BackendClient> makeClient(platform::docdb::TokenSource& tokens, const QString& cacheName);
  // Restarts a client on the cache file `cacheName` (its transport stays).
  void restart(BackendClient& client, const QString& cacheName, bool settleAfter = true);

  // Runs everything that is due now, results of results included, until nothing is left.
  void settle();
  // Moves the fake clock, then settles.
  void advance(std::chrono::milliseconds span);

  // The server's copy of a document, read as the backend.
  std::optional<platform::docdb::Document> serverDocument(const QString& path);
  // Commits as the backend (no rule applies; triggers run).
  void serverWrite(const QList<platform::docdb::Write>& writes);

 private:
  // Whether a network client still waits on the server.
  bool awaitingServer();

  QTemporaryDir dir_;
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  platform::backend::ServerStore* store_ = nullptr;
  std::unique_ptr<platform::backend::InProcessServer> server_;
  std::unique_ptr<platform::backend::NetworkServer> network_;
  std::vector<std::pair<std::weak_ptr<void>, platform::backend::NetworkTransport*>> networkClients_;
};

}  // namespace dorv::test
