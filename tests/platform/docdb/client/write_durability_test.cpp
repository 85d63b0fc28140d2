// A child process (docdb_write_child, beside this executable) is a whole client with its embedded
// backend as the program runs them. It keeps writing batches that count one up and leave a mark of
// their own, and acknowledges each confirmed batch on stdout. The parent kills it with SIGKILL after
// a varying number of acknowledgements (none included: then it dies while it starts and re-sends
// what its queue kept), hundreds of times, lets a last child send what is left, and checks the
// server's count against the marks: a batch applied twice counts twice but leaves one mark, and
// every acknowledged batch must have left its mark.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "platform/backend/server_store.h"

namespace dorv::platform::docdb {
namespace {

using backend::Caller;

constexpr int kKills = 300;
constexpr int kMaxAcksBeforeKill = 6;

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
  QStringList args{dir, QString::number(run)};
  if (drain) args << QStringLiteral("--drain");
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("docdb_write_child")), args);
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
    for (std::optional<QByteArray> line = output.next(); !line || *line != "drained"; line = output.next()) {
      ASSERT_TRUE(line) << "the last child stopped: " << child.readAllStandardError().toStdString();
      if (line->startsWith("ack ")) acknowledged.insert(QString::fromLatin1(line->mid(4)));
    }
    ASSERT_TRUE(child.waitForFinished(30000));
  }

  backend::ServerStore store(dir.filePath(QStringLiteral("server.db")));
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
  std::printf("%d kills, %lld batches committed, %lld acknowledged, %lld applied twice, %lld acknowledged lost\n",
              kKills, qint64(marks.size()), qint64(acknowledged.size()), doubles, qint64(lost));
  EXPECT_EQ(doubles, 0) << "batches applied more than once";
  EXPECT_EQ(lost, 0) << "acknowledged batches missing";
  EXPECT_TRUE(marks.contains(QStringLiteral("r%1_drain").arg(kKills)));
}

}  // namespace
}  // namespace dorv::platform::docdb
