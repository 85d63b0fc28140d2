// Commit to listener between real `dorv-backend` processes, paired in one run: a = two processes on
// one PostgreSQL database (the tests' throwaway cluster, fsync off), a commit sent through the
// first until its change reaches a watch on the second (NOTIFY between them); b = one process on its
// SQLite store, a commit sent on one connection until it reaches a watch on another connection to
// the same process. Both are the program's network transports over WebSockets on 127.0.0.1, with
// a user signed in by an account service on the same store, writing a note of its own. Each
// iteration runs both in turn and reports their medians and the median ratio a/b (a_us, b_us,
// ratio).
//
// Run: build/ci/bench/bench --benchmark_filter='BackendProcessesPaired'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include "dorv/build_settings.h"
#include "dorv/test_paths.h"
#include "platform/backend/accounts/account.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/postgres_cluster.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;
using dorv::platform::async::test::capture;

namespace backend_processes_bench {

// Runs the event loop until `done`, at most ten seconds; false when it ran out.
bool eventsUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

struct Process {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  QString url;
  ~Process() {
    if (process->state() != QProcess::NotRunning) {
      process->terminate();
      if (!process->waitForFinished(10000)) process->kill();
    }
  }
  bool start(const QStringList& arguments) {
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The tests' server program: dorv-backend's run serving the users' private notes too.
    process->start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tests/backend_test_server")),
        arguments);
    static const QRegularExpression serving(QStringLiteral(" on (ws://127\\.0\\.0\\.1:\\d+)"));
    QString output;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process->state() != QProcess::NotRunning) {
      process->waitForReadyRead(200);
      output += QString::fromUtf8(process->readAll());
      const QRegularExpressionMatch m = serving.match(output);
      if (m.hasMatch()) {
        url = m.captured(1);
        return true;
      }
    }
    std::fprintf(stderr, "dorv-backend did not start: %s\n", output.toUtf8().constData());
    return false;
  }
};

// A signed-in user's transports: one that writes, one that listens.
struct Pair {
  QString uid, token;
  std::unique_ptr<backend::NetworkTransport> writer, listener;
  int heard = 0;
  QString expected;

  bool open(const QString& writerUrl, const QString& listenerUrl) {
    for (auto [slot, url] : {std::pair{&writer, writerUrl}, std::pair{&listener, listenerUrl}}) {
      backend::NetworkTransport::Options o;
      o.url = QUrl(url);
      *slot = std::make_unique<backend::NetworkTransport>(o);
    }
    if (!eventsUntil([&] { return writer->isConnected() && listener->isConnected(); })) return false;
    const QString path = QStringLiteral("users/%1/notes/bench").arg(uid);
    listener->watch(token, WatchTarget{path, std::nullopt}, [this](const std::shared_ptr<const WatchEvent>& event) {
      for (const Document& d : event->documents)
        if (d.data.value("text").toString() == expected) ++heard;
    });
    return write(QStringLiteral("first"));
  }
  // Commits a new name and waits until the listener has it.
  bool write(const QString& name) {
    expected = name;
    const int wanted = heard + 1;
    auto answer = capture(writer->commit(
        token, {Write::set(QStringLiteral("users/%1/notes/bench").arg(uid), {{"text", name}})}, QString()));
    const bool arrived = eventsUntil([&] { return heard >= wanted && answer->done; });
    if (answer->error)
      std::fprintf(stderr, "the commit failed: %s\n", async::describeError(answer->error).toUtf8().constData());
    return arrived && !answer->error;
  }
};

struct Deployments {
  QTemporaryDir dir;
  Process postgresA, postgresB, sqlite;
  Pair acrossProcesses, oneProcess;
  std::unique_ptr<backend::accounts::AccountService> postgresAccounts, sqliteAccounts;

  static std::pair<QString, QString> signIn(backend::accounts::AccountService& accounts) {
    const auto identity = accounts.createRelayIdentity(QStringLiteral("Bench"), QStringLiteral("bench@example.org"));
    const auto r =
        accounts.signInWithIdp(QString::fromLatin1(backend::accounts::kGoogleProviderId),
                               accounts.issueRelayToken(identity.subject, QStringLiteral("state-bench-0123456789")));
    return {r.account.uid, r.tokens.idToken};
  }

  bool open(QString* whyNot) {
    dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(whyNot);
    if (!cluster) return false;
    const QString store = cluster->newStoreLocation();
    const QString project = QString::fromLatin1(dorv::build::kBackendProjectId);
    postgresAccounts = std::make_unique<backend::accounts::AccountService>(
        dir.filePath("unused"), backend::accounts::AccountService::Options{project, {}, store});
    std::tie(acrossProcesses.uid, acrossProcesses.token) = signIn(*postgresAccounts);
    // The SQLite process's accounts and key: made in its folder before it starts.
    sqliteAccounts = std::make_unique<backend::accounts::AccountService>(
        QDir(dir.filePath("sqlite")).filePath("accounts"), backend::accounts::AccountService::Options{project, {}});
    std::tie(oneProcess.uid, oneProcess.token) = signIn(*sqliteAccounts);
    const QStringList listen{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
    const QStringList shared = listen + QStringList{QStringLiteral("--store"), store};
    if (!postgresA.start(QStringList{QStringLiteral("--data"), dir.filePath("a")} + shared) ||
        !postgresB.start(QStringList{QStringLiteral("--data"), dir.filePath("b")} + shared) ||
        !sqlite.start(QStringList{QStringLiteral("--data"), dir.filePath("sqlite")} + listen)) {
      *whyNot = QStringLiteral("a dorv-backend process did not start");
      return false;
    }
    if (!acrossProcesses.open(postgresA.url, postgresB.url) || !oneProcess.open(sqlite.url, sqlite.url)) {
      *whyNot = QStringLiteral("a first commit did not reach its listener");
      return false;
    }
    return true;
  }
};

double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_BackendProcessesPaired_CommitToListener(benchmark::State& state) {
  // The processes live for the one run of a fixed number of iterations.
  auto deployments = std::make_unique<Deployments>();
  QString whyNot;
  if (!deployments->open(&whyNot)) return state.SkipWithError(whyNot.toUtf8().constData());
  std::vector<double> ta, tb, ratios;
  int round = 0;
  bool lost = false;
  for (auto _ : state) {
    const QString name = QStringLiteral("n%1").arg(++round);
    QElapsedTimer t;
    t.start();
    lost = lost || !deployments->acrossProcesses.write(name);
    const qint64 mid = t.nsecsElapsed();
    lost = lost || !deployments->oneProcess.write(name);
    const qint64 end = t.nsecsElapsed();
    ta.push_back(double(mid) / 1e3);
    tb.push_back(double(end - mid) / 1e3);
    ratios.push_back(tb.back() > 0 ? ta.back() / tb.back() : 0);
  }
  if (lost) return state.SkipWithError("a commit did not reach its listener");
  state.counters["a_us"] = medianOf(ta);
  state.counters["b_us"] = medianOf(tb);
  state.counters["ratio"] = medianOf(ratios);
}

}  // namespace backend_processes_bench

BENCHMARK(backend_processes_bench::BM_BackendProcessesPaired_CommitToListener)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
