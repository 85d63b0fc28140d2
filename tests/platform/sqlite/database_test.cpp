/*
 * Exercises the SQLite wrapper on real database files in temporary directories. The fixture tests
 * get a fresh WAL database each and cover bound values, reuse of prepared statements, transactions
 * and how failures are thrown. The remaining tests open their own files and look at what reaches
 * the disk: a counting file layer placed in front of SQLite's default one records syncs per file,
 * and on POSIX systems the file modes are read back. The counting layer has to be installed before
 * a connection opens and removed after it closes, because the open files point into it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/sqlite/database.h"

#include <sqlite3.h>

namespace dorv::platform::sqlite {
namespace {

// The journal mode is stored in the database file, whereas synchronous belongs to the connection
// and has to be asked for at each opening.
OpenOptions walOptions() {
  OpenOptions o;
  o.pragmas = {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=FULL")};
  return o;
}

// Member order matters: dir_ comes before db_, so the directory exists when the file is opened and
// the connection is closed before the directory is deleted.
class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() : db_(dir_.filePath("test.db"), options()) {
    db_.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, data BLOB, n INTEGER)"));
  }
  static OpenOptions options() { return walOptions(); }
  // The result of step() needs no check, since COUNT(*) gives exactly one row even for an empty
  // table.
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
  // The integer is -(2^53 + 1), which a double cannot hold, so a detour through floating point
  // would show as a wrong last digit. The blob is given its length, 3, because construction from a
  // plain C string would stop at the NUL.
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
    // The value goes into all three columns, but SQLite's column affinity may convert it, for
    // example an integer stored in the TEXT column. Each branch below therefore reads the column
    // whose type fits the value.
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
      // A null QString equals an empty one in Qt, so the comparisons above cannot tell whether
      // "empty text" was stored as NULL; this check does.
      EXPECT_FALSE(s.isNull(0)) << c.name;
    } else {
      EXPECT_EQ(s.blob(1), std::get<QByteArray>(c.value)) << c.name;
    }
    EXPECT_FALSE(s.step()) << c.name;
  }
  // Also proves that the table survived the value containing DROP TABLE.
  EXPECT_EQ(rows(), 1);
}

TEST_F(DatabaseTest, KeptStatementsAreResetForTheNextUse) {
  for (qint64 i = 1; i <= 3; ++i) {
    // The same SQL is prepared in each round after the previous handle has gone out of scope, so
    // bindings or a finished state left over from the last use would show here.
    Statement insert = db_.prepare(QStringLiteral("INSERT INTO t(id, n) VALUES(?, ?)"));
    insert.bindAll({i, i * 10});
    EXPECT_EQ(insert.run(), 1);
    // An INTEGER PRIMARY KEY is SQLite's row id itself, so the last row id equals the bound id.
    EXPECT_EQ(db_.lastInsertRowId(), i);
  }
  // A statement left in the middle of its rows is reset when it goes, so it starts afresh.
  for (int round = 0; round < 2; ++round) {
    Statement s = db_.prepare(QStringLiteral("SELECT n FROM t ORDER BY id"));
    ASSERT_TRUE(s.step());
    // The rows hold 10, 20 and 30. A statement that carried on from round 0 would give 20 in round
    // 1.
    EXPECT_EQ(s.int64(0), 10) << "round " << round;
  }
  // run() returns the number of changed rows: ids 2 and 3.
  EXPECT_EQ(db_.run(QStringLiteral("UPDATE t SET n = 0 WHERE id >= ?"), {qint64(2)}), 2);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  {
    // Leaves its scope without commit(), which is what undoes the insert.
    Transaction t(db_);
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(1)"), {});
  }
  EXPECT_EQ(rows(), 0);
  try {
    Transaction t(db_);
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(1)"), {});
    // The exception leaves the block before commit() is reached, so unwinding destroys t and the
    // first insert is undone along with the failed one.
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
    // A transaction with a name nests inside the open one as a savepoint. Going out of scope
    // uncommitted, it takes back row 2 only, and row 1 is still there for the outer commit.
    Transaction inner(db_, QStringLiteral("part"));
    db_.run(QStringLiteral("INSERT INTO t(id) VALUES(2)"), {});
  }
  outer.commit();
  EXPECT_EQ(rows(), 1);
}

TEST_F(DatabaseTest, FailuresBecomeTheOwnersException) {
  // Not derived from Error, so catching it proves that the raise hook ran and not the wrapper's
  // own throw.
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
      {"step",
       [&] {
         // The first two statements make sure that the table and row 1 exist, however often the
         // case runs. Only the last insert fails, and it does so on execution, since its SQL is
         // valid and the key is a duplicate.
         own.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS u(id INTEGER PRIMARY KEY)"));
         own.run(QStringLiteral("INSERT OR REPLACE INTO u(id) VALUES(1)"), {});
         own.run(QStringLiteral("INSERT INTO u(id) VALUES(1)"), {});
       }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.run(), Refused) << c.name;
  // Without a translation the wrapper's own error is thrown.
  EXPECT_THROW(db_.exec(QStringLiteral("NOT SQL")), Error);
  // SQLite creates a missing file but not missing folders, so the constructor itself throws.
  EXPECT_THROW(Database(dir_.filePath("no/such/folder/x.db")), Error);
}

// Counts the syncs of every file SQLite opens while it is installed as the default file layer.
class SyncCounter {
 public:
  // Copies the current default layer and replaces xOpen, so that files are wrapped as they are
  // opened. pAppData carries this, which is how the static open() finds the counter.
  SyncCounter() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "sync_counter";
    // SQLite allocates szOsFile bytes for each file and passes them to xOpen. The size must cover
    // Wrapped, whose extra members come on top of the plain sqlite3_file.
    vfs_.szOsFile = base_->szOsFile + int(sizeof(Wrapped) - sizeof(sqlite3_file));
    vfs_.pAppData = this;
    vfs_.xOpen = &SyncCounter::open;
    // The 1 makes this the default layer, used by connections that name no other.
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Must run after the last connection opened through this layer has closed, because SQLite keeps
  // calling through vfs_ and methods_ until then.
  ~SyncCounter() { sqlite3_vfs_unregister(&vfs_); }
  // Per file name suffix: "" for the database, "-journal", "-wal".
  int syncs(const QString& suffix) const { return syncs_.value(suffix); }

 private:
  // file has to stay the first member: SQLite only knows the sqlite3_file pointer, and the
  // callbacks cast it back to Wrapped.
  struct Wrapped {
    sqlite3_file file;  // the methods of the wrapper
    SyncCounter* counter;
    QString suffix;
    sqlite3_file* real;  // the base layer's file, in the bytes that follow
  };
  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<SyncCounter*>(vfs->pAppData);
    // The base layer's file gets its own allocation of the size that layer asks for; close() frees
    // it.
    auto* real = static_cast<sqlite3_file*>(sqlite3_malloc(self->base_->szOsFile));
    const int rc = self->base_->xOpen(self->base_, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
      sqlite3_free(real);
      // Null methods tell SQLite that the file was not opened, so it will not call xClose on it.
      file->pMethods = nullptr;
      return rc;
    }
    // SQLite passes no name for temporary files. These, like any name without one of the three
    // endings, are counted under the empty suffix together with the database.
    const QString path = name ? QString::fromUtf8(name) : QString();
    QString suffix;
    for (const char* s : {"-journal", "-wal", "-shm"})
      if (path.endsWith(QLatin1String(s))) suffix = QLatin1String(s);
    auto* w = reinterpret_cast<Wrapped*>(file);
    // The memory comes raw from SQLite, so the QString must be constructed in place before use;
    // close() destroys it by hand.
    new (&w->suffix) QString(suffix);
    w->counter = self;
    w->real = real;
    // The copy takes over iVersion, which tells SQLite which of the later methods, such as shared
    // memory and memory mapping, it may call.
    self->methods_ = *real->pMethods;
    self->methods_.xClose = &SyncCounter::close;
    self->methods_.xSync = &SyncCounter::sync;
    self->forward(&self->methods_);
    file->pMethods = &self->methods_;
    return rc;
  }
  // Every other method goes to the real file.
  void forward(sqlite3_io_methods* m) {
    // The lambdas capture nothing, as they must convert to C function pointers; the real file is
    // found through the argument. It also has to be the one passed on, because the base layer
    // casts the pointer to its own type.
    m->xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return real(f)->pMethods->xRead(real(f), b, n, o);
    };
    m->xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return real(f)->pMethods->xWrite(real(f), b, n, o);
    };
    m->xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); };
    m->xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); };
    m->xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
    m->xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
    m->xCheckReservedLock = [](sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); };
    m->xFileControl = [](sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); };
    m->xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
    m->xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
    m->xShmMap = [](sqlite3_file* f, int p, int s, int e, void volatile** o) {
      return real(f)->pMethods->xShmMap(real(f), p, s, e, o);
    };
    m->xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); };
    m->xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
    m->xShmUnmap = [](sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
    m->xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
      return real(f)->pMethods->xFetch(real(f), o, n, p);
    };
    m->xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); };
  }
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<Wrapped*>(f)->real; }
  static int sync(sqlite3_file* f, int flags) {
    auto* w = reinterpret_cast<Wrapped*>(f);
    // Counted before the real sync, so a failing one counts too.
    ++w->counter->syncs_[w->suffix];
    return w->real->pMethods->xSync(w->real, flags);
  }
  static int close(sqlite3_file* f) {
    auto* w = reinterpret_cast<Wrapped*>(f);
    // The base layer closes its file before the memory goes. The Wrapped block itself belongs to
    // SQLite, so only its QString is destroyed here.
    const int rc = w->real->pMethods->xClose(w->real);
    sqlite3_free(w->real);
    w->suffix.~QString();
    return rc;
  }

  sqlite3_vfs* base_;
  sqlite3_vfs vfs_;
  // Every wrapped file points to this one table, so the counter must stay at its address while
  // files are open.
  sqlite3_io_methods methods_{};
  // A suffix that was never synced has no entry and reads as 0.
  QHash<QString, int> syncs_;
};

// A new file goes to WAL before its first write: no rollback journal is ever synced, and the
// connection keeps the syncing it was opened with (as asked, else SQLite's default, FULL). Closing a
// WAL synced on every commit leaves the main file alone; with less syncing the close checkpoints.
TEST(DatabaseFiles, ANewFileIsInWalFromItsFirstWrite) {
  struct Case {
    const char* name;
    QStringList pragmas;
    // As SQLite reports it: 1 is NORMAL, 2 is FULL.
    qint64 synchronous;
    bool checkpointsOnClose;
  };
  const Case cases[] = {
      {"synchronous=NORMAL", {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=NORMAL")}, 1, true},
      {"synchronous=FULL", {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=FULL")}, 2, false},
      {"default synchronous", {QStringLiteral("journal_mode=WAL")}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("new.db");
    // Installed before the database opens and declared outside its block, so the syncs of the
    // close are counted as well.
    SyncCounter counter;
    int mainFileSyncsBeforeClose = 0;
    {
      OpenOptions options;
      options.pragmas = c.pragmas;
      Database db(path, options);
      db.exec(QStringLiteral("BEGIN; CREATE TABLE a(n INTEGER); CREATE TABLE b(n INTEGER); COMMIT"));
      db.exec(QStringLiteral("INSERT INTO a(n) VALUES(1)"));
      EXPECT_EQ(counter.syncs(QStringLiteral("-journal")), 0);
      Statement mode = db.prepareOnce(QStringLiteral("PRAGMA journal_mode"));
      ASSERT_TRUE(mode.step());
      EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
      Statement sync = db.prepareOnce(QStringLiteral("PRAGMA synchronous"));
      ASSERT_TRUE(sync.step());
      EXPECT_EQ(sync.int64(0), c.synchronous);
      // Taken while the connection is still open, so any increase seen afterwards comes from the
      // close alone.
      mainFileSyncsBeforeClose = counter.syncs(QString());
    }
    EXPECT_EQ(counter.syncs(QString()) > mainFileSyncsBeforeClose, c.checkpointsOnClose);
    // Whatever the close did, the rows are there for the next opening.
    Database again(path, OpenOptions{});
    Statement rows = again.prepareOnce(QStringLiteral("SELECT COUNT(*) FROM a"));
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.int64(0), 1);
  }
}

// A file that holds a database keeps its syncing throughout: it is opened as it always was.
TEST(DatabaseFiles, AnExistingFileOpensWithItsPragmasOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath("old.db");
  {
    OpenOptions plain;
    Database made(path, plain);
    made.exec(QStringLiteral("CREATE TABLE t(n INTEGER); INSERT INTO t(n) VALUES(1)"));
  }
  SyncCounter counter;
  Database db(path, walOptions());
  // The switch of a file with content goes through its rollback journal, as SQLite does it.
  EXPECT_GT(counter.syncs(QString()) + counter.syncs(QStringLiteral("-journal")), 0);
  Statement rows = db.prepareOnce(QStringLiteral("SELECT COUNT(*) FROM t"));
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.int64(0), 1);
}

#ifndef _WIN32
// Gives the permission bits without the file type: 0100600 becomes 0600. A failed stat gives -1,
// which no real mode equals.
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
      // Set after the file is closed, so the next opening meets exactly this mode whatever the
      // umask was.
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.modeBefore)), 0);
    }
    Database db(path, walOptions());
    // The write gives the WAL its content, and db stays open during the checks below because a
    // close may remove the -wal and -shm files.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t(n INTEGER); INSERT INTO t(n) VALUES(1)"));
    // Expected for each starting mode: an existing 0644 or 0664 file is narrowed on opening, not
    // just a new one created narrow.
    EXPECT_EQ(modeOf(path), 0600);
    ASSERT_TRUE(QFile::exists(path + "-wal"));
    EXPECT_EQ(modeOf(path + "-wal"), 0600);
    EXPECT_EQ(modeOf(path + "-shm"), 0600);
  }
}
#endif

}  // namespace
}  // namespace dorv::platform::sqlite
