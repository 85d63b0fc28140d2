// The counters the backend keeps for route creations survive a crash of the store: a child process
// (this test executable, re-run with the disabled child test) creates routes as a climber through
// the program's rules and triggers, acknowledging each; the parent kills it with SIGKILL at varying
// points, reopens the store and checks that the wall's route count and the creator's day count
// agree with the routes that are there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "platform/backend/backend_registry.h"
#include "platform/backend/server_store.h"
#include "tests/support/rules_fixture.h"

namespace dorv::routes {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Query;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::BackendRegistry;
using platform::backend::Caller;
using platform::backend::ServerStore;

constexpr char kStoreVariable[] = "DORV_ROUTE_COUNTERS_STORE";
constexpr char kStartVariable[] = "DORV_ROUTE_COUNTERS_START";
// Each creation one hour of server time after the last: past the route stamp's interval, and the
// creator's day window turns over on its own every 24 routes, below the daily limit.
constexpr qint64 kStepMicros = 3'600'000'000;

std::unique_ptr<ServerStore> openStore(const QString& file, qint64* clock) {
  auto store = std::make_unique<ServerStore>(file, test::programRules(), [clock] { return Timestamp{*clock}; });
  BackendRegistry::addTriggersTo(*store);
  return store;
}

TEST(RouteCountersKillChild, DISABLED_CreateRoutesUntilKilled) {
  const QString file = qEnvironmentVariable(kStoreVariable);
  if (file.isEmpty()) GTEST_SKIP() << "only run as the child of RouteCountersKill";
  qint64 clock = 0;
  std::unique_ptr<ServerStore> store = openStore(file, &clock);
  const Caller climber = Caller::user("u1");
  for (int n = qEnvironmentVariableIntValue(kStartVariable);; ++n) {
    clock = store->now().micros + kStepMicros;
    const Map route{{"wallId", "w1"},       {"name", QStringLiteral("R%1").arg(n)},
                    {"grade", "6A"},        {"points", Array{}},
                    {"imageUrls", Array{}}, {"creatorId", "u1"},
                    {"creatorName", "Eva"}, {"createdAt", Value::serverTimestamp()},
                    {"hidden", false},      {"visibleSince", Value::serverTimestamp()},
                    {"syncRevision", 1}};
    store->commit(climber, {Write::set(QStringLiteral("walls/w1/routes/r%1").arg(n), route),
                            Write::setMerge("rateLimits/u1", {{"route", Value::serverTimestamp()}})});
    std::printf("ack %d\n", n);
    std::fflush(stdout);
  }
}

TEST(RouteCountersKill, TheWallsAndTheCreatorsCountsEqualTheRoutesAfterEveryKill) {
  QTemporaryDir dir;
  const QString file = dir.filePath("store.sqlite");
  {
    qint64 clock = 1'700'000'000'000'000;
    std::unique_ptr<ServerStore> store = openStore(file, &clock);
    store->commit(Caller::backendService(),
                  {Write::set("walls/w1", {{"name", "North"}, {"creatorId", "u4"}, {"routeCount", 0}})});
  }
  std::mt19937 random(20261217);
  int next = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kStoreVariable, file);
    environment.insert(kStartVariable, QString::number(next));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=RouteCountersKillChild.*"});
    ASSERT_TRUE(child.waitForStarted(30000));
    const int acksWanted = std::uniform_int_distribution<int>(1, 12)(random);
    int acks = 0, lastAck = -1;
    QByteArray pending;
    while (acks < acksWanted) {
      ASSERT_TRUE(child.waitForReadyRead(30000)) << "the child stopped: " << child.readAllStandardError().toStdString();
      pending += child.readAllStandardOutput();
      qsizetype newline;
      while ((newline = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(newline).trimmed();
        pending.remove(0, newline + 1);
        if (line.startsWith("ack ")) {
          lastAck = line.mid(4).toInt();
          ++acks;
        }
      }
    }
    // Killed in the middle of a later creation: between the route's commit and its counters, when
    // they were two commits.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));

    qint64 clock = 0;
    std::unique_ptr<ServerStore> store = openStore(file, &clock);
    const Caller backend = Caller::backendService();
    const std::vector<docdb::Document> routes =
        store->runQuery(backend, Query::collection("walls/w1/routes")).documents;
    ASSERT_GE(qsizetype(routes.size()), lastAck + 1) << "an acknowledged route was lost";
    EXPECT_EQ(store->get(backend, "walls/w1")->data.value("routeCount"), Value(qint64(routes.size())))
        << "the child said: " << child.readAllStandardError().toStdString();
    const std::optional<docdb::Document> counters = store->get(backend, "userCounters/u1");
    ASSERT_TRUE(counters);
    const Value dayStart = counters->data.value("routesDayStart");
    ASSERT_EQ(dayStart.type(), docdb::ValueType::Timestamp);
    qint64 today = 0;
    for (const docdb::Document& r : routes)
      if (r.createTime.micros >= dayStart.toTimestamp().micros) ++today;
    EXPECT_EQ(counters->data.value("routesCount"), Value(today)) << "the creator's day holds " << today << " routes";
    next = int(routes.size());
  }
}

}  // namespace
}  // namespace dorv::routes
