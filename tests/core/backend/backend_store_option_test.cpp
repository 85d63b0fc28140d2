// dorv-backend with its documents in a PostgreSQL database (--store): two processes on one
// database and one backend folder both serve (with the file index in the database), the connection string is never
// written to the log, and one that carries a password is refused without repeating it.
#include <QDir>
#include <QProcess>

#include "tests/core/backend/shared_backend_fixture.h"
#include "tests/support/postgres_cluster.h"

namespace dorv::core::test {
namespace {

TEST(BackendStoreOption, TwoProcessesServeOneDatabaseAndNeverLogItsConnectionString) {
  QString whyNot, schema;
  dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(&whyNot);
  if (!cluster) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
  const QString store = cluster->newStoreLocation(&schema);
  QTemporaryDir dir;
  BackendProcess first, second;
  const QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--store"),
                              store};
  ASSERT_TRUE(first.start(dir.filePath("backend"), arguments)) << first.output().toStdString();
  ASSERT_TRUE(second.start(dir.filePath("backend"), arguments)) << second.output().toStdString();
  EXPECT_NE(first.port(), second.port());
  EXPECT_EQ(cluster->queryText(QStringLiteral("SELECT count(*) FROM %1.meta WHERE key = 'last_commit'").arg(schema)),
            QStringList{"1"})
      << "the store's tables are in the database, made once";
  EXPECT_FALSE(QFile::exists(QDir(dir.filePath("backend")).filePath("documents.sqlite")));
  EXPECT_EQ(cluster->queryText(QStringLiteral("SELECT count(*) FROM %1.file_objects").arg(schema)), QStringList{"0"})
      << "the file index is in the database too";
  EXPECT_FALSE(QFile::exists(QDir(dir.filePath("backend")).filePath("files/files.sqlite")));
  EXPECT_EQ(first.terminate(), 0);
  EXPECT_EQ(second.terminate(), 0);
  for (const BackendProcess* p : {&first, &second}) {
    EXPECT_FALSE(p->output().contains(schema)) << p->output().toStdString();
    EXPECT_FALSE(p->output().contains(QLatin1String("postgresql://"))) << p->output().toStdString();
  }
}

TEST(BackendStoreOption, APasswordOnTheCommandLineIsRefusedUnrepeated) {
  QTemporaryDir dir;
  QProcess process;
  process.start(BackendProcess::programPath(),
                {QStringLiteral("--data"), dir.filePath("backend"), QStringLiteral("--store"),
                 QStringLiteral("postgresql://dorv:hunter2@db.example.org/dorv")});
  ASSERT_TRUE(process.waitForFinished(15000));
  const QString output = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(output.contains(QLatin1String("PGPASSFILE"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QLatin1String("hunter2"))) << output.toStdString();
}

}  // namespace
}  // namespace dorv::core::test
