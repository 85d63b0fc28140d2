#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/sqlite/database.h"

namespace dorv::platform::sqlite {
namespace {

OpenOptions walOptions() {
  OpenOptions o;
  o.pragmas = {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=FULL")};
  return o;
}

class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() : db_(dir_.filePath("test.db"), options()) {
    db_.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, data BLOB, n INTEGER)"));
  }
  static OpenOptions options() { return walOptions(); }
  qint64 rows() {
    Statement s = db_.prepare(QStringLiteral("SELECT COUNT(*) FROM t"));
    s.step();
    return s.int64(0);
  }

  QTemporaryDir dir_;
  Database db_;
};

TEST_F(DatabaseTest, OpensWithItsPragmas) {
  Statement mode = db_.prepareOnce(QStringLiteral("PRAGMA journal_mode"));
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
  Statement sync = db_.prepareOnce(QStringLiteral("PRAGMA synchronous"));
  ASSERT_TRUE(sync.step());
  EXPECT_EQ(sync.int64(0), 2);  // FULL
}

TEST_F(DatabaseTest, EveryKindOfValueComesBackAsBound) {
  struct Case {
    const char* name;
    Value value;
  };
  const Case cases[] = {
      {"null", std::monostate{}},
      {"integer", qint64(-9'007'199'254'740'993)},
      {"text with a quote and non-ASCII", QStringLiteral("O'Brien · Zürich")},
      {"empty text", QString()},
      {"blob with a NUL", QByteArray("a\0b", 3)},
      {"SQL in a value stays a value", QStringLiteral("x'); DROP TABLE t; --")},
  };
  for (const Case& c : cases) {
    db_.run(QStringLiteral("DELETE FROM t"), {});
    db_.run(QStringLiteral("INSERT INTO t(id, name, data, n) VALUES(1, ?, ?, ?)"), {c.value, c.value, c.value});
    Statement s = db_.query(QStringLiteral("SELECT name, data, n FROM t WHERE id = ?"), {qint64(1)});
    ASSERT_TRUE(s.step()) << c.name;
    if (std::holds_alternative<std::monostate>(c.value)) {
      EXPECT_TRUE(s.isNull(0)) << c.name;
      EXPECT_EQ(s.optionalText(0), std::nullopt) << c.name;
    } else if (const auto* i = std::get_if<qint64>(&c.value)) {
      EXPECT_EQ(s.int64(2), *i) << c.name;
    } else if (const auto* t = std::get_if<QString>(&c.value)) {
      EXPECT_EQ(s.text(0), *t) << c.name;
      EXPECT_EQ(s.optionalText(0), std::optional<QString>(*t)) << c.name;
      EXPECT_FALSE(s.isNull(0)) << c.name;
    } else {
      EXPECT_EQ(s.blob(1), std::get<QByteArray>(c.value)) << c.name;
    }
    EXPECT_FALSE(s.step()) << c.name;
  }
  EXPECT_EQ(rows(), 1);
}

TEST_F(DatabaseTest, KeptStatementsAreResetForTheNextUse) {
  for (qint64 i = 1; i <= 3; ++i) {
    Statement insert = db_.prepare(QStringLiteral("INSERT INTO t(id, n) VALUES(?, ?)"));
    insert.bindAll({i, i * 10});
    EXPECT_EQ(insert.run(), 1);
    EXPECT_EQ(db_.lastInsertRowId(), i);
  }
  // A statement left in the middle of its rows is reset when it goes, so it starts afresh.
  for (int round = 0; round < 2; ++round) {
    Statement s = db_.prepare(QStringLiteral("SELECT n FROM t ORDER BY id"));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.int64(0), 10) << "round " << round;
  }
  EXPECT_EQ(db_.run(QStringLiteral("UPDATE t SET n = 0 WHERE id >= ?"), {qint64(2)}), 2);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  {
    Transaction t(db_);
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(1)"), {});
  }
  EXPECT_EQ(rows(), 0);
  try {
    Transaction t(db_);
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(1)"), {});
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(1)"), {});  // the same key again
    t.commit();
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const Error& e) {
    EXPECT_NE(e.code(), 0);
  }
  EXPECT_EQ(rows(), 0);
  {
    Transaction t(db_);
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(2)"), {});
    t.commit();
  }
  EXPECT_EQ(rows(), 1);
}

TEST_F(DatabaseTest, SavepointUndoesOnlyItsOwnPart) {
  Transaction outer(db_);
  db_.run(QStringLiteral("INSERT INTO t(id) VALUES(1)"), {});
  {
    Transaction inner(db_, QStringLiteral("part"));
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(2)"), {});
  }
  outer.commit();
  EXPECT_EQ(rows(), 1);
}

TEST_F(DatabaseTest, FailuresBecomeTheOwnersException) {
  struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  OpenOptions o;
  o.raise = [](const Error& e) { throw Refused(e.message().toStdString()); };
  Database own(dir_.filePath("own.db"), std::move(o));
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"exec", [&] { own.exec(QStringLiteral("NOT SQL")); }},
      {"prepare", [&] { own.prepare(QStringLiteral("SELECT * FROM missing")); }},
      {"step", [&] {
         own.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS u(id INTEGER PRIMARY KEY)"));
         own.run(QStringLiteral("INSERT OR REPLACE INTO u(id) VALUES(1)"), {});
         own.run(QStringLiteral("INSERT INTO u(id) VALUES(1)"), {});
       }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.run(), Refused) << c.name;
  // Without a translation the wrapper's own error is thrown.
  EXPECT_THROW(db_.exec(QStringLiteral("NOT SQL")), Error);
  EXPECT_THROW(Database(dir_.filePath("no/such/folder/x.db")), Error);
}

#ifndef _WIN32
int modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return int(st.st_mode & 07777);
}

TEST(DatabaseFiles, TheFileAndItsJournalsAreForTheirOwnerOnly) {
  struct Case {
    const char* name;
    int modeBefore;  // -1: no file yet
  };
  const Case cases[] = {
      {"a new file", -1}, {"a file made readable by everyone", 0644}, {"a group-writable file", 0664}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("owned.db");
    if (c.modeBefore >= 0) {
      {
        Database made(path, walOptions());
        made.exec(QStringLiteral("CREATE TABLE t(n INTEGER)"));
      }
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.modeBefore)), 0);
    }
    Database db(path, walOptions());
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t(n INTEGER); INSERT INTO t(n) VALUES(1)"));
    EXPECT_EQ(modeOf(path), 0600);
    ASSERT_TRUE(QFile::exists(path + "-wal"));
    EXPECT_EQ(modeOf(path + "-wal"), 0600);
    EXPECT_EQ(modeOf(path + "-shm"), 0600);
  }
}
#endif

}  // namespace
}  // namespace dorv::platform::sqlite
