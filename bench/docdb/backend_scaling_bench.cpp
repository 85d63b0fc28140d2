// Commit throughput of 1, 2 and 4 `dorv-backend` processes (the tests' server program) on one PostgreSQL database (the
// tests' throwaway cluster), under 24 clients, paired in one run: the four processes and the clients' connections (one
// to each process) are made once; each round gives every configuration the same time, in turn, with the clients spread
// over its processes, each client committing one batch at a time to a note of its own (commits of different documents)
// and sending the next when the last is answered. Reported: the commits per second of each configuration (median, min,
// max over the rounds) and the median ratios of 2 and 4 processes to 1.
//
// Run: build/ci/bench/bench --benchmark_filter='BackendScaling'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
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

namespace backend_scaling_bench {

constexpr int kClients = 24;
constexpr int kProcesses = 4;
constexpr int kRounds = 5;
constexpr int kRoundMs = 3000;

bool eventsUntil(const std::function<bool()>& done, int limitMs = 15000) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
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
        // The log is read no more: it goes nowhere.
        process->setStandardOutputFile(QProcess::nullDevice());
        return true;
      }
    }
    std::fprintf(stderr, "dorv-backend did not start: %s\n", output.toUtf8().constData());
    return false;
  }
};

struct Client {
  QString uid, token;
  std::array<std::unique_ptr<backend::NetworkTransport>, kProcesses> transports;
  std::shared_ptr<async::test::Outcome<CommitResponse>> inFlight;
  int sent = 0;
  int failed = 0;

  void send(int process) {
    inFlight = capture(transports[size_t(process)]->commit(
        token, {Write::set(QStringLiteral("users/%1/notes/bench").arg(uid), {{"n", ++sent}})}, QString()));
  }
};

double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_BackendScalingPaired_CommitsPerSecond(benchmark::State& state) {
  QString whyNot;
  dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(&whyNot);
  if (!cluster) return state.SkipWithError(whyNot.toUtf8().constData());
  QTemporaryDir dir;
  const QString store = cluster->newStoreLocation();
  backend::accounts::AccountService accounts(
      dir.filePath("unused"),
      backend::accounts::AccountService::Options{QString::fromLatin1(dorv::build::kBackendProjectId), {}, store});
  std::vector<Client> clients(kClients);
  for (int i = 0; i < kClients; ++i) {
    const auto identity =
        accounts.createRelayIdentity(QStringLiteral("Bench %1").arg(i), QStringLiteral("bench%1@example.org").arg(i));
    const auto r =
        accounts.signInWithIdp(QString::fromLatin1(backend::accounts::kGoogleProviderId),
                               accounts.issueRelayToken(identity.subject, QStringLiteral("state-%1").arg(i)));
    clients[size_t(i)].uid = r.account.uid;
    clients[size_t(i)].token = r.tokens.idToken;
  }
  std::array<Process, kProcesses> processes;
  for (int p = 0; p < kProcesses; ++p)
    if (!processes[size_t(p)].start({QStringLiteral("--data"), dir.filePath(QStringLiteral("p%1").arg(p)),
                                     QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                     QStringLiteral("--store"), store}))
      return state.SkipWithError("a dorv-backend process did not start");
  for (Client& c : clients)
    for (int p = 0; p < kProcesses; ++p) {
      backend::NetworkTransport::Options o;
      o.url = QUrl(processes[size_t(p)].url);
      c.transports[size_t(p)] = std::make_unique<backend::NetworkTransport>(o);
    }
  if (!eventsUntil([&] {
        for (const Client& c : clients)
          for (const auto& t : c.transports)
            if (!t->isConnected()) return false;
        return true;
      }))
    return state.SkipWithError("not every client connected");

  // Every client commits to its processes' share for `ms`; the commits answered per second.
  auto run = [&](int processCount, int ms) {
    int answered = 0;
    for (int i = 0; i < kClients; ++i) clients[size_t(i)].send(i % processCount);
    QElapsedTimer t;
    t.start();
    bool stop = false;
    eventsUntil(
        [&] {
          stop = t.elapsed() >= ms;
          bool idle = true;
          for (int i = 0; i < kClients; ++i) {
            Client& c = clients[size_t(i)];
            if (c.inFlight && c.inFlight->done) {
              if (c.inFlight->error) {
                if (++c.failed == 1 && i == 0)
                  std::fprintf(stderr, "a commit failed: %s\n",
                               async::describeError(c.inFlight->error).toUtf8().constData());
              } else if (!stop)
                ++answered;
              c.inFlight.reset();
              if (!stop) c.send(i % processCount);
            }
            if (c.inFlight) idle = false;
          }
          return stop && idle;
        },
        ms + 30000);
    return double(answered) * 1000.0 / double(ms);
  };

  const std::array<int, 3> configurations = {1, 2, 4};
  std::array<std::vector<double>, 3> rates;
  std::vector<double> ratio2, ratio4;
  run(kProcesses, 1000);  // warm up: every process has its tables and statements
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      std::array<double, 3> r{};
      for (size_t k = 0; k < configurations.size(); ++k) {
        r[k] = run(configurations[k], kRoundMs);
        rates[k].push_back(r[k]);
      }
      ratio2.push_back(r[0] > 0 ? r[1] / r[0] : 0);
      ratio4.push_back(r[0] > 0 ? r[2] / r[0] : 0);
    }
  }
  int failed = 0;
  for (const Client& c : clients) failed += c.failed;
  const char* names[] = {"p1", "p2", "p4"};
  for (size_t k = 0; k < configurations.size(); ++k) {
    state.counters[std::string(names[k]) + "_commits_s"] = medianOf(rates[k]);
    state.counters[std::string(names[k]) + "_min"] = *std::min_element(rates[k].begin(), rates[k].end());
    state.counters[std::string(names[k]) + "_max"] = *std::max_element(rates[k].begin(), rates[k].end());
  }
  state.counters["ratio_p2_p1"] = medianOf(ratio2);
  state.counters["ratio_p4_p1"] = medianOf(ratio4);
  state.counters["failed"] = failed;
}

}  // namespace backend_scaling_bench

BENCHMARK(backend_scaling_bench::BM_BackendScalingPaired_CommitsPerSecond)->Iterations(1)->Unit(benchmark::kSecond);
