// The child process of the client's kill-loop test (tests/platform/docdb/client/write_durability_test):
// a whole client with its embedded backend as the program runs them, the server store on its own
// thread, the client's cache on its worker and the real scheduler, and nothing else, so that it
// starts quickly hundreds of times.
//
//   docdb_write_child <folder> <run>            writes batches until it is killed
//   docdb_write_child <folder> <run> --drain    writes one batch, waits for it and exits
//
// Each batch counts one up in counters/c and leaves its own mark in marks/<mark>; each confirmed
// batch is acknowledged on stdout as "ack <mark>". "ready" comes once the client is made.
#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>

#include "platform/async/task.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/token_source.h"

namespace {

using namespace dorv::platform;
using backend::Caller;
using docdb::Value;
using docdb::Write;

constexpr int kLanes = 3;  // batches under way at once: the queue holds several

// Alice is signed in for good.
class AliceTokens final : public docdb::TokenSource {
 public:
  QString currentUid() const override { return QStringLiteral("alice"); }
  async::Task<docdb::IdToken> idToken() override {
    co_return docdb::IdToken{QStringLiteral("alice"), QStringLiteral("token-alice")};
  }
  async::Stream<QString> uidChanges() override { return changes_.stream(); }

 private:
  async::StreamController<QString> changes_ = async::StreamController<QString>::broadcast();
};

backend::AccessRules countingRules() {
  backend::AccessRules rules = backend::AccessRules::defaults();
  auto signedIn = [](const backend::WriteRequest& r) { return r.caller.signedIn(); };
  rules.allowWrite(QStringLiteral("counters/{id}"), signedIn);
  rules.allowWrite(QStringLiteral("marks/{id}"), signedIn);
  return rules;
}

QList<Write> countAndMark(const QString& mark) {
  return {Write::setMerge(QStringLiteral("counters/c"), {{"n", Value::increment(qint64(1))}}),
          Write::set(QStringLiteral("marks/") + mark, {{"mark", mark}})};
}

void say(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

async::Task<void> writeForever(docdb::Database& db, int run, int lane) {
  for (int i = 0;; ++i) {
    const QString mark = QStringLiteral("r%1_l%2_%3").arg(run).arg(lane).arg(i);
    async::Task<void> writing = db.engine().write(countAndMark(mark));
    co_await writing;
    say(QStringLiteral("ack ") + mark);
  }
}

// The queue sends in order: once this batch is confirmed, so is every batch stored before it.
async::Task<void> drain(docdb::Database& db, int run, QEventLoop& loop) {
  const QString mark = QStringLiteral("r%1_drain").arg(run);
  async::Task<void> writing = db.engine().write(countAndMark(mark));
  co_await writing;
  say(QStringLiteral("ack ") + mark);
  say(QStringLiteral("drained"));
  loop.quit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: docdb_write_child <folder> <run> [--drain]\n");
    return 2;
  }
  const QString folder = args[1];
  const int run = args[2].toInt();
  backend::InProcessServer server(
      std::make_unique<backend::ServerStore>(folder + QStringLiteral("/server.db"), countingRules()),
      [](const QString& token) -> std::optional<Caller> {
        if (token == QLatin1String("token-alice")) return Caller::user(QStringLiteral("alice"));
        return std::nullopt;
      });
  backend::InProcessTransport transport(server);
  AliceTokens tokens;
  docdb::DatabaseSettings settings;
  settings.cacheFile = folder + QStringLiteral("/alice.cache");
  settings.transport = &transport;
  settings.tokenSource = &tokens;
  docdb::Database db(settings);
  QEventLoop loop;
  if (args.contains(QStringLiteral("--drain"))) {
    async::detach(drain(db, run, loop));
  } else {
    for (int lane = 0; lane < kLanes; ++lane) async::detach(writeForever(db, run, lane));
  }
  say(QStringLiteral("ready"));
  loop.exec();
  return 0;
}
