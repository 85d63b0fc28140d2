// The database client's tests: the shared test backend on open rules of their own (the engine is
// tested here, not the program's rules), clients (one per user) on in-process transports and the
// fake scheduler: everything the client does happens inside settle() / advance(), deterministically.
//
// With DORV_TEST_CLIENT_WIRE=network in the environment the clients go over network transports to
// a WebSocket server of the backend instead (settle() then also waits for the answers they are
// owed), and with DORV_TEST_CLIENT_STORE=postgresql the store is a PostgreSQL database (skipped,
// with the reason, without a cluster): the ctest runs "OverTheNetwork.<engine>." of the cases that
// do not steer the in-process transport itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/async/stream.h"
#include "platform/docdb/error.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::platform::docdb::test {

using async::test::capture;
using async::test::Outcome;
using dorv::test::FakeTokenSource;
using Client = dorv::test::BackendClient;

using async::test::record;
using async::test::Recorder;

ErrorCode errorCode(std::exception_ptr error);

// Items: any signed-in user writes `items/*` and `items/*/notes/*`; `locked/*` nobody writes;
// users read everything.
backend::AccessRules testRules();

// The backend of the environment's run (see above); `whyNot` says why its store is missing.
dorv::test::BackendOptions clientBackendOptions(QString* whyNot);

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!noStore_.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << noStore_.toStdString();
  }
  // A client of `uid` whose cache is the file `cacheName` in the test's folder.
  std::unique_ptr<Client> makeClient(const QString& uid, const QString& cacheName = {}) {
    return backend_.makeClient(uid, cacheName);
  }
  // Restarts a client on the same cache file (the transport stays).
  void restart(Client& client, const QString& cacheName, bool settleAfter = true) {
    backend_.restart(client, cacheName, settleAfter);
  }
  // Runs everything that is due now, results of results included.
  void settle() { backend_.settle(); }
  void advance(std::chrono::milliseconds span) { backend_.advance(span); }
  // The server's copy of a document, read as the backend.
  std::optional<Document> serverDocument(const QString& path) { return backend_.serverDocument(path); }
  void serverWrite(const QList<Write>& writes) { backend_.serverWrite(writes); }

  QString noStore_;
  dorv::test::TestBackend backend_{clientBackendOptions(&noStore_)};
  async::FakeScheduler& fake_ = backend_.scheduler();
  backend::ServerStore* store_ = &backend_.store();
};

}  // namespace dorv::platform::docdb::test
