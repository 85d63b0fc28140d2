// A server store on the caller's thread, clients (one per user) on in-process transports and the
// fake scheduler: everything the client does happens inside settle() / advance(), deterministically.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/stream.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "tests/platform/async/capture.h"

namespace dorv::platform::docdb::test {

using async::test::capture;
using async::test::Outcome;

// Signs in whoever the test says; tokens are "token-<uid>", which the test verifier accepts.
class FakeTokenSource final : public TokenSource {
 public:
  explicit FakeTokenSource(QString uid) : uid_(std::move(uid)) {}
  QString currentUid() const override { return uid_; }
  async::Task<IdToken> idToken() override;
  async::Stream<QString> uidChanges() override { return changes_.stream(); }
  void signIn(const QString& uid) {
    uid_ = uid;
    changes_.add(uid);
  }

 private:
  QString uid_;
  async::StreamController<QString> changes_ = async::StreamController<QString>::broadcast();
};

template <typename T>
struct Recorder {
  std::vector<T> values;
  std::exception_ptr error;
  async::Subscription subscription;
  const T& last() const { return values.back(); }
};

template <typename T>
std::shared_ptr<Recorder<T>> record(const async::Stream<T>& stream) {
  auto r = std::make_shared<Recorder<T>>();
  std::weak_ptr<Recorder<T>> weak = r;
  r->subscription = stream.listen([weak](const T& v) { if (auto s = weak.lock()) s->values.push_back(v); },
                                  [weak](std::exception_ptr e) { if (auto s = weak.lock()) s->error = e; });
  return r;
}

struct Client {
  std::unique_ptr<FakeTokenSource> tokens;
  std::unique_ptr<backend::InProcessTransport> transport;
  std::unique_ptr<Database> db;
};

ErrorCode errorCode(std::exception_ptr error);

// Items: any signed-in user writes `items/*` and `items/*/notes/*`; `locked/*` nobody writes;
// users read everything.
backend::AccessRules testRules();

class ClientTest : public ::testing::Test {
 protected:
  ClientTest();
  ~ClientTest() override;

  // A client of `uid` whose cache is the file `cacheName` in the test's folder.
  std::unique_ptr<Client> makeClient(const QString& uid, const QString& cacheName = {});
  // Restarts a client on the same cache file (the transport stays).
  void restart(Client& client, const QString& cacheName);
  // Runs everything that is due now, results of results included.
  void settle();
  void advance(std::chrono::milliseconds span);
  // The server's copy of a document, read as the backend.
  std::optional<Document> serverDocument(const QString& path);
  void serverWrite(const QList<Write>& writes);

  QTemporaryDir dir_;
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler useFake_{fake_};
  backend::ServerStore* store_ = nullptr;
  std::unique_ptr<backend::InProcessServer> server_;
};

}  // namespace dorv::platform::docdb::test
