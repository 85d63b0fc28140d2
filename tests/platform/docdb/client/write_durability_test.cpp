// A child process (this test executable, re-run with the disabled child test) is a whole client with
// its embedded backend as the program runs them: the server store on its own thread, the client's
// cache on its worker, the real scheduler. It keeps writing batches that count one up and leave a
// mark of their own, and acknowledges each confirmed batch on stdout. The parent kills it with
// SIGKILL after a varying number of acknowledgements (none included: then it dies while it starts
// and re-sends what its queue kept), hundreds of times, lets a last child send what is left, and
// checks the server's count against the marks: a batch applied twice counts twice but leaves one
// mark, and every acknowledged batch must have left its mark.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "tests/support/backend_fixture.h"

namespace dorv::platform::docdb {
namespace {

using backend::Caller;

constexpr int kKills = 300;
constexpr int kMaxAcksBeforeKill = 6;
constexpr int kLanes = 3;  // batches under way at once: the queue holds several
constexpr char kDirVariable[] = "DORV_WRITE_DURABILITY_DIR";
constexpr char kRunVariable[] = "DORV_WRITE_DURABILITY_RUN";
constexpr char kDrainVariable[] = "DORV_WRITE_DURABILITY_DRAIN";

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

void acknowledge(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

async::Task<void> writeForever(Database& db, int run, int lane) {
  for (int i = 0;; ++i) {
    const QString mark = QStringLiteral("r%1_l%2_%3").arg(run).arg(lane).arg(i);
    async::Task<void> writing = db.engine().write(countAndMark(mark));
    co_await writing;
    acknowledge(QStringLiteral("ack ") + mark);
  }
}

// The queue sends in order: once this batch is confirmed, so is every batch stored before it.
async::Task<void> drain(Database& db, int run, QEventLoop& loop) {
  async::Task<void> writing = db.engine().write(countAndMark(QStringLiteral("r%1_drain").arg(run)));
  co_await writing;
  acknowledge(QStringLiteral("drained"));
  loop.quit();
}

TEST(ClientWriteDurabilityChild, DISABLED_WriteUntilKilled) {
  const QString dir = qEnvironmentVariable(kDirVariable);
  if (dir.isEmpty()) GTEST_SKIP() << "only run as the child of ClientWriteDurability";
  const int run = qEnvironmentVariableIntValue(kRunVariable);
  backend::InProcessServer server(
      std::make_unique<backend::ServerStore>(dir + QStringLiteral("/server.db"), countingRules()),
      [](const QString& token) -> std::optional<Caller> {
        if (token == QLatin1String("token-alice")) return Caller::user(QStringLiteral("alice"));
        return std::nullopt;
      });
  backend::InProcessTransport transport(server);
  dorv::test::FakeTokenSource tokens(QStringLiteral("alice"));
  DatabaseSettings settings;
  settings.cacheFile = dir + QStringLiteral("/alice.cache");
  settings.transport = &transport;
  settings.tokenSource = &tokens;
  Database db(settings);
  QEventLoop loop;
  if (qEnvironmentVariableIsSet(kDrainVariable)) {
    async::detach(drain(db, run, loop));
  } else {
    for (int lane = 0; lane < kLanes; ++lane) async::detach(writeForever(db, run, lane));
  }
  acknowledge(QStringLiteral("ready"));
  loop.exec();
}

class ChildOutput {
 public:
  explicit ChildOutput(QProcess& child) : child_(child) {}
  // The next line, or none when the child stopped talking.
  std::optional<QByteArray> next() {
    for (;;) {
      const qsizetype newline = pending_.indexOf('\n');
      if (newline >= 0) {
        QByteArray line = pending_.left(newline).trimmed();
        pending_.remove(0, newline + 1);
        return line;
      }
      if (!child_.waitForReadyRead(30000)) return std::nullopt;
      pending_ += child_.readAllStandardOutput();
    }
  }

 private:
  QProcess& child_;
  QByteArray pending_;
};

void startChild(QProcess& child, const QString& dir, int run, bool drain) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kDirVariable, dir);
  environment.insert(kRunVariable, QString::number(run));
  if (drain) environment.insert(kDrainVariable, QStringLiteral("1"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=ClientWriteDurabilityChild.*"});
}

TEST(ClientWriteDurability, NoBatchIsAppliedTwiceOrLostAcrossSigkills) {
  QTemporaryDir dir;
  std::mt19937 random(20261216);
  QSet<QString> acknowledged;
  for (int run = 0; run < kKills; ++run) {
    SCOPED_TRACE(run);
    const int acksWanted = std::uniform_int_distribution<int>(0, kMaxAcksBeforeKill)(random);
    QProcess child;
    startChild(child, dir.path(), run, false);
    ASSERT_TRUE(child.waitForStarted(30000));
    ChildOutput output(child);
    bool ready = false;
    int acks = 0;
    while (!ready || acks < acksWanted) {
      const std::optional<QByteArray> line = output.next();
      ASSERT_TRUE(line) << "the child stopped: " << child.readAllStandardError().toStdString();
      if (*line == "ready") ready = true;
      if (line->startsWith("ack ")) {
        acknowledged.insert(QString::fromLatin1(line->mid(4)));
        ++acks;
      }
    }
    child.kill();  // SIGKILL: no destructor runs, no queue is saved on the way out
    ASSERT_TRUE(child.waitForFinished(30000));
  }
  {
    QProcess child;
    startChild(child, dir.path(), kKills, true);
    ASSERT_TRUE(child.waitForStarted(30000));
    ChildOutput output(child);
    for (std::optional<QByteArray> line = output.next(); !line || *line != "drained"; line = output.next())
      ASSERT_TRUE(line) << "the last child stopped: " << child.readAllStandardError().toStdString();
    ASSERT_TRUE(child.waitForFinished(30000));
  }

  backend::ServerStore store(dir.filePath(QStringLiteral("server.db")), countingRules());
  const Caller backend = Caller::backendService();
  QSet<QString> marks;
  for (const Document& d : store.runQuery(backend, Query::collection(QStringLiteral("marks"))).documents)
    marks.insert(d.data.value("mark").toString());
  const std::optional<Document> counter = store.get(backend, QStringLiteral("counters/c"));
  ASSERT_TRUE(counter);
  const qint64 applied = counter->data.value("n").toInt();
  const qint64 doubles = applied - qint64(marks.size());
  qsizetype lost = 0;
  for (const QString& mark : std::as_const(acknowledged))
    if (!marks.contains(mark)) ++lost;
  std::printf("%d kills, %lld batches committed, %lld acknowledged, %lld applied twice, %lld acknowledged lost\n", kKills,
              qint64(marks.size()), qint64(acknowledged.size()), doubles, qint64(lost));
  EXPECT_EQ(doubles, 0) << "batches applied more than once";
  EXPECT_EQ(lost, 0) << "acknowledged batches missing";
  EXPECT_TRUE(marks.contains(QStringLiteral("r%1_drain").arg(kKills)));
}

}  // namespace
}  // namespace dorv::platform::docdb
