// A child process (this test executable, re-run with the disabled child test) commits numbered
// batches and acknowledges each one on stdout; the parent kills it with SIGKILL after a varying number
// of acknowledgements, reopens the store and checks that every acknowledged batch is there whole and
// that no batch is there in part. Once on each engine of the store (the child commits to the same
// PostgreSQL schema over its own connection).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "platform/backend/server_store.h"
#include "tests/support/store_engines.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;

constexpr int kDocsPerBatch = 12;
// The child is started with a fixed command line, so the store's location and the first batch
// number reach it through these variables.
constexpr char kStoreVariable[] = "DORV_DURABILITY_STORE";
constexpr char kStartVariable[] = "DORV_DURABILITY_START";

// The DISABLED_ prefix keeps this endless loop out of ordinary runs. If somebody runs the disabled
// tests by hand, the missing variable makes it skip.
TEST(StoreDurabilityChild, DISABLED_CommitBatchesUntilKilled) {
  const QString file = qEnvironmentVariable(kStoreVariable);
  if (file.isEmpty()) GTEST_SKIP() << "only run as the child of StoreDurability";
  ServerStore store(file);
  const Caller backend = Caller::backendService();
  for (int batch = qEnvironmentVariableIntValue(kStartVariable);; ++batch) {
    QList<Write> writes;
    for (int i = 0; i < kDocsPerBatch; ++i)
      writes << Write::set(QStringLiteral("items/b%1_%2").arg(batch).arg(i),
                           Map{{"batch", Value(batch)}, {"payload", Value(QByteArray(2000, char('a' + i)))}});
    // Part of the same commit as the items. The increment makes `count` the number of batches
    // committed so far, so a batch lost or applied twice would set it apart from the batch number.
    writes << Write::setMerge("meta/last", Map{{"batch", Value(batch)}, {"count", Value::increment(qint64(1))}});
    store.commit(backend, writes);
    // Printed only after commit() has returned, so an acknowledgement promises a durable batch.
    // The flush is needed because stdout is a pipe here and would otherwise hold the lines back.
    std::printf("ack %d\n", batch);
    std::fflush(stdout);
  }
}

class StoreDurability : public ::testing::TestWithParam<dorv::test::StoreEngine> {};

TEST_P(StoreDurability, AcknowledgedBatchesSurviveSigkill) {
  QTemporaryDir dir;
  QString whyNot;
  const QString file = dorv::test::newStoreLocation(GetParam(), dir, &whyNot);
  if (file.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
  // A fixed seed repeats the same kill points from run to run.
  std::mt19937 random(20261215);
  int nextBatch = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const int acksWanted = std::uniform_int_distribution<int>(1, 25)(random);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kStoreVariable, file);
    environment.insert(kStartVariable, QString::number(nextBatch));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=StoreDurabilityChild.*"});
    ASSERT_TRUE(child.waitForStarted(30000));
    int lastAck = -1, acks = 0;
    QByteArray pending;
    while (acks < acksWanted) {
      ASSERT_TRUE(child.waitForReadyRead(30000))
          << "the child stopped acknowledging: " << child.readAllStandardError().toStdString();
      pending += child.readAllStandardOutput();
      qsizetype newline;
      // One read may bring half a line or several lines, so the rest is kept in `pending`. The
      // test framework prints to the same stream, hence the check for the prefix; "ack 17" gives
      // batch 17.
      while ((newline = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(newline).trimmed();
        pending.remove(0, newline + 1);
        if (line.startsWith("ack ")) {
          lastAck = line.mid(4).toInt();
          ++acks;
        }
      }
    }
    child.kill();  // SIGKILL: no destructor, no store shutdown
    // The child must be gone before the store is opened here, or it could still be writing.
    ASSERT_TRUE(child.waitForFinished(30000));

    ServerStore store(file);
    const Caller backend = Caller::backendService();
    QMap<int, int> docsPerBatch;
    for (const Document& d : store.runQuery(backend, Query::collection("items")).documents)
      ++docsPerBatch[int(d.data.value("batch").toInt())];
    int highest = -1;
    for (auto it = docsPerBatch.begin(); it != docsPerBatch.end(); ++it) {
      EXPECT_EQ(it.value(), kDocsPerBatch) << "batch " << it.key() << " is partly there";
      highest = std::max(highest, it.key());
    }
    // Batches count from 0, so without gaps the number of batches is the highest plus one: 0 to 17
    // makes 18.
    EXPECT_EQ(docsPerBatch.size(), highest + 1) << "a batch before the last one is missing";
    EXPECT_GE(highest, lastAck) << "an acknowledged batch was lost";
    EXPECT_LE(highest, lastAck + 1) << "more was committed than the child had started";
    const std::optional<Document> meta = store.get(backend, "meta/last");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->data.value("batch"), Value(highest));
    // With batch 17 as the last one, `batch` must be 17 and `count` 18.
    EXPECT_EQ(meta->data.value("count"), Value(highest + 1));
    // The next child goes on right after the last batch found, so the numbers stay without gaps
    // across all rounds and the checks cover the earlier rounds too.
    nextBatch = highest + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreDurability, dorv::test::kStoreEngines, dorv::test::storeEngineName);

}  // namespace
}  // namespace dorv::platform::backend
