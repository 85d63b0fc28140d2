/*
 * Starts a PostgreSQL server for the test process, or joins one named by the environment, and
 * hands out connection URIs to fresh schemas. shared() makes a single attempt: it finds the
 * programs, runs initdb, starts the server, waits for the ready line in its log and opens an admin
 * connection. exec() and queryText() send SQL over that connection, and newStoreLocation() makes
 * its schema through exec(). Impl owns the folder, the server process, the log thread and the
 * connection, so its destructor undoes a half-finished start as well as a finished one.
 */
#include "tests/support/postgres_cluster.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dorv::test {

namespace {

// The folder of the PostgreSQL programs: DORV_POSTGRES_BIN, else the newest Debian one.
QString postgresBin() {
  const QString fromEnvironment = qEnvironmentVariable("DORV_POSTGRES_BIN");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  QDir versions(QStringLiteral("/usr/lib/postgresql"));
  QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Compared as numbers, since as text "9" would come before "16"; a name that isn't a number
  // counts as 0 and goes last.
  std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
  for (const QString& v : found) {
    const QString bin = versions.filePath(v + QStringLiteral("/bin"));
    if (QFile::exists(bin + QStringLiteral("/initdb"))) return bin;
  }
  return {};
}

struct Child {
  pid_t pid = -1;
  int output = -1;  // the child's stdout and stderr
};

// Starts a program as `uid`/`gid` (when set) in `folder`, its output on a pipe; the program gets
// `deathSignal` should this process end first.
Child spawn(const QStringList& arguments, const QString& folder, std::optional<uid_t> uid, gid_t gid, int deathSignal) {
  // The argument array is built before the fork and points into these byte arrays, so they must
  // stay unchanged until the exec.
  std::vector<QByteArray> bytes;
  for (const QString& a : arguments) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const QByteArray dir = folder.toLocal8Bit();
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {};
  }
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (uid) {
      // The groups go first, because after setuid the process no longer has the right to change
      // them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(*uid) != 0) ::_exit(126);
    }
    // Set after the change of user, which clears it.
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    // If the parent ended before prctl took effect, no signal would ever come; a changed parent id
    // shows that case.
    if (::getppid() != parent) ::_exit(125);
    if (::chdir(dir.constData()) != 0) ::_exit(124);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

// Returns once no process holds the pipe's write end, or on a read error; a read broken off by a
// signal is tried again.
QByteArray readAll(int fd) {
  QByteArray out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, n);
  }
  return out;
}

}  // namespace

struct PostgresCluster::Impl {
  QString folder;
  pid_t server = -1;
  std::thread drain;
  PGconn* admin = nullptr;
  int schemas = 0;

  pid_t owner = ::getpid();

  ~Impl() {
    // A child forked without exec leaves its parent's cluster alone.
    if (::getpid() != owner) {
      // Fork copies the thread object but not the thread: a join would never end, and destroying
      // it while joinable would terminate the process.
      if (drain.joinable()) drain.detach();
      return;
    }
    if (admin) PQfinish(admin);
    if (server > 0) {
      // A fast shutdown: the connections are closed, nothing is kept.
      ::kill(server, SIGINT);
      int status = 0;
      ::waitpid(server, &status, 0);
    }
    // Joined after the server is gone, since only then does its log pipe reach the end and let the
    // thread finish.
    if (drain.joinable()) drain.join();
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
  }

  // When set, server stays -1 and folder empty, so the destructor closes just the connection.
  QString given;  // the cluster of the whole run, when scripts/test started one

  QString location(const QString& options) const {
    QString uri = !given.isEmpty() ? given
                                   : QStringLiteral("postgresql://dorv@/postgres?host=") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(folder));
    // Added with '&', so a given URI must already have a '?' part. For example,
    // -csearch_path=store41_1 is added as &options=-csearch_path%3Dstore41_1.
    if (!options.isEmpty()) uri += QStringLiteral("&options=") + QString::fromLatin1(QUrl::toPercentEncoding(options));
    return uri;
  }
};

PostgresCluster* PostgresCluster::shared(QString* whyNot) {
  static std::unique_ptr<PostgresCluster> instance;
  static QString failure;
  // Set before the attempt, so a failure is kept and later calls return nullptr at once instead of
  // trying again.
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto d = std::make_unique<Impl>();
    [&] {
      // One cluster for the whole run, started by scripts/test (scripts/test-postgres).
      const QString given = qEnvironmentVariable("DORV_TEST_POSTGRES");
      if (!given.isEmpty()) {
        d->given = given;
        d->admin = PQconnectdb(given.toUtf8().constData());
        if (PQstatus(d->admin) != CONNECTION_OK) {
          failure = QStringLiteral("cannot connect to DORV_TEST_POSTGRES: %1")
                        .arg(QString::fromUtf8(PQerrorMessage(d->admin)).trimmed());
          return;
        }
        PQclear(PQexec(d->admin, "SET client_min_messages = warning"));
        instance.reset(new PostgresCluster(std::move(d)));
        return;
      }
      const QString bin = postgresBin();
      if (bin.isEmpty()) {
        failure = QStringLiteral("no PostgreSQL server programs (/usr/lib/postgresql/*/bin; set DORV_POSTGRES_BIN)");
        return;
      }
      char pattern[] = "/tmp/dorv-pg-XXXXXX";
      if (!::mkdtemp(pattern)) {
        failure = QStringLiteral("cannot make a temporary folder");
        return;
      }
      d->folder = QString::fromLocal8Bit(pattern);
      std::optional<uid_t> uid;
      gid_t gid = 0;
      if (::geteuid() == 0) {
        // initdb and the server refuse to run as root.
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
          failure = QStringLiteral("running as root and there is no user \"nobody\" to run the server as");
          return;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // mkdtemp opens the folder to its owner alone; without this the child could not enter it
        // after the change of user.
        if (::chown(pattern, *uid, gid) != 0) {
          failure = QStringLiteral("cannot give the temporary folder to \"nobody\"");
          return;
        }
      }
      const QString data = d->folder + QStringLiteral("/data");
      Child init = spawn({bin + QStringLiteral("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
                          QStringLiteral("dorv"), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                          QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("-N")},
                         d->folder, uid, gid, SIGKILL);
      if (init.pid < 0) {
        failure = QStringLiteral("cannot start initdb");
        return;
      }
      // Read to the end before waiting: were the pipe to fill up, initdb would block and waitpid
      // would never return.
      const QByteArray initOutput = readAll(init.output);
      ::close(init.output);
      int status = 0;
      ::waitpid(init.pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = QStringLiteral("initdb failed: %1").arg(QString::fromLocal8Bit(initOutput.right(400)).trimmed());
        return;
      }
      // The tests need no durability across a crash of the machine; no TCP port at all.
      Child server =
          spawn({bin + QStringLiteral("/postgres"), QStringLiteral("-D"), data, QStringLiteral("-k"), d->folder,
                 QStringLiteral("-c"), QStringLiteral("listen_addresses="), QStringLiteral("-c"),
                 QStringLiteral("fsync=off"), QStringLiteral("-c"), QStringLiteral("synchronous_commit=off"),
                 QStringLiteral("-c"), QStringLiteral("full_page_writes=off"), QStringLiteral("-c"),
                 QStringLiteral("max_connections=200"), QStringLiteral("-c"), QStringLiteral("shared_buffers=64MB")},
                d->folder, uid, gid, SIGQUIT);
      if (server.pid < 0) {
        failure = QStringLiteral("cannot start postgres");
        return;
      }
      // Recorded at once, so that on each later failing return the destructor stops the server.
      d->server = server.pid;
      // Its log, read until it is ready, then drained (unread, a full pipe would stop the server).
      QByteArray log;
      bool ready = false;
      char buffer[1024];
      while (!ready) {
        const ssize_t n = ::read(server.output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        log.append(buffer, n);
        // The whole log is searched, because one read may end in the middle of the message.
        ready = log.contains("ready to accept connections");
      }
      const int fd = server.output;
      // Started even when the server isn't ready, since the thread also closes the pipe; it holds
      // the descriptor by value because it outlives this call.
      d->drain = std::thread([fd] {
        readAll(fd);
        ::close(fd);
      });
      if (!ready) {
        failure = QStringLiteral("postgres did not start: %1").arg(QString::fromLocal8Bit(log.right(400)).trimmed());
        return;
      }
      d->admin = PQconnectdb(d->location({}).toUtf8().constData());
      if (PQstatus(d->admin) != CONNECTION_OK) {
        failure =
            QStringLiteral("cannot connect to the test cluster: %1").arg(QString::fromUtf8(PQerrorMessage(d->admin)));
        return;
      }
      PQclear(PQexec(d->admin, "SET client_min_messages = warning"));
      instance.reset(new PostgresCluster(std::move(d)));
    }();
    // Printed once per process, while whyNot below is filled on each failing call.
    if (!instance) std::fprintf(stderr, "PostgreSQL tests skipped: %s\n", failure.toLocal8Bit().constData());
  }
  if (!instance && whyNot) *whyNot = failure;
  return instance.get();
}

PostgresCluster::PostgresCluster(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
PostgresCluster::~PostgresCluster() = default;

// In process 4312 the second call makes store4312_2. When CREATE SCHEMA fails, the URI is still
// returned and the message goes to stderr.
QString PostgresCluster::newStoreLocation(QString* schemaName) {
  // Test processes running at once share the run's cluster: the process id keeps names apart.
  const QString schema = QStringLiteral("store%1_%2").arg(::getpid()).arg(++d_->schemas);
  if (schemaName) *schemaName = schema;
  QString error;
  if (!exec(QStringLiteral("CREATE SCHEMA %1").arg(schema), &error))
    std::fprintf(stderr, "cannot make schema %s: %s\n", schema.toUtf8().constData(), error.toUtf8().constData());
  return d_->location(QStringLiteral("-csearch_path=") + schema);
}

QString PostgresCluster::commitChannel(const QString& schema) {
  // The 5 characters of the prefix and the first 24 of 40 hex digits give 29, whatever the
  // schema's length, below PostgreSQL's usual limit of 63 bytes for names.
  return QStringLiteral("dorv_") +
         QString::fromLatin1(QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

QString PostgresCluster::baseLocation() const { return d_->location({}); }

// A null result counts as a failure, since libpq reports its status as a fatal error; on success
// the caller's error is left untouched.
bool PostgresCluster::exec(const QString& sql, QString* error) {
  PGresult* r = PQexec(d_->admin, sql.toUtf8().constData());
  const ExecStatusType status = PQresultStatus(r);
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok && error) *error = QString::fromUtf8(PQresultErrorMessage(r));
  PQclear(r);
  return ok;
}

// An empty list means no rows or a failure, and only the error text tells them apart. NULL reads
// as empty text, so a row of 1, NULL and a becomes "1||a".
QStringList PostgresCluster::queryText(const QString& sql, QString* error) {
  PGresult* r = PQexec(d_->admin, sql.toUtf8().constData());
  QStringList rows;
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    if (error) *error = QString::fromUtf8(PQresultErrorMessage(r));
  } else {
    for (int i = 0; i < PQntuples(r); ++i) {
      QStringList columns;
      for (int c = 0; c < PQnfields(r); ++c) columns << QString::fromUtf8(PQgetvalue(r, i, c));
      rows << columns.join(QLatin1Char('|'));
    }
  }
  PQclear(r);
  return rows;
}

}  // namespace dorv::test
