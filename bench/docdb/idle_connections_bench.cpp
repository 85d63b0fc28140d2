// A control client's request latency on a `dorv-backend` holding 10,000 idle connections, paired
// in one run against the same request on an idle `dorv-backend` (both on their SQLite stores, on
// 127.0.0.1). The idle connections have finished their WebSocket handshake and their hello and
// then send nothing; they come from eight loopback addresses (127.0.0.2-9), as clients of a gym
// would come from many. Each iteration asks both servers once, in turn (a read of one document
// without a token); the counters are each side's median, min and max in microseconds and the
// median of the per-iteration ratios loaded/idle.
//
// Run: build/ci/bench/bench --benchmark_filter='IdleConnectionsPaired'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "dorv/test_paths.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/transport/wire_codec.h"
#include "tests/platform/async/capture.h"

using namespace dorv::platform;
using dorv::platform::async::test::capture;

namespace idle_connections_bench {

constexpr int kIdle = 10000;

bool eventsUntil(const std::function<bool()>& done, int limitMs = 20000) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

struct Server {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  QString url;
  quint16 port = 0;
  ~Server() {
    if (process->state() != QProcess::NotRunning) {
      process->terminate();
      if (!process->waitForFinished(10000)) process->kill();
    }
  }
  bool start(const QString& folder) {
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(DORV_BUNDLE_DIR "/dorv-backend"),
                   {QStringLiteral("--data"), folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    static const QRegularExpression serving(QStringLiteral(" on (ws://127\\.0\\.0\\.1:(\\d+))"));
    QString output;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process->state() != QProcess::NotRunning) {
      process->waitForReadyRead(200);
      output += QString::fromUtf8(process->readAll());
      const QRegularExpressionMatch m = serving.match(output);
      if (m.hasMatch()) {
        url = m.captured(1);
        port = quint16(m.captured(2).toUInt());
        return true;
      }
    }
    std::fprintf(stderr, "dorv-backend did not start: %s\n", output.toUtf8().constData());
    return false;
  }
};

// The bytes of an idle client: its WebSocket handshake and its hello, masked as a client's frame.
QByteArray handshakeAndHello(quint16 port) {
  QByteArray bytes = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                     "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  const QByteArray hello = backend::wire::encodeFrame({{"t", "hello"}, {"v", qint64(backend::wire::kProtocolVersion)}});
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  bytes.append(char(0x82));
  bytes.append(char(0x80 | hello.size()));
  bytes.append(mask, 4);
  for (qsizetype i = 0; i < hello.size(); ++i) bytes.append(char(hello[i] ^ mask[i % 4]));
  return bytes;
}

// Opens `count` idle connections, each sending its handshake and hello. Plain sockets of the
// system, outside the event loop: the control client's turns do not poll them.
struct IdleSockets {
  std::vector<int> fds;
  ~IdleSockets() {
    for (int fd : fds) ::close(fd);
  }
  bool open(quint16 port, int count) {
    const QByteArray greeting = handshakeAndHello(port);
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      if (fd < 0) return false;
      fds.push_back(fd);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl((127u << 24) | quint32(2 + i % 8));
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
          ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
          ::send(fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL) != greeting.size())
        return false;
      // The server takes them as they come.
      if (i % 100 == 99) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
};

struct Side {
  Server server;
  std::unique_ptr<backend::NetworkTransport> control;
  std::vector<double> micros;

  bool open(const QString& folder) {
    if (!server.start(folder)) return false;
    backend::NetworkTransport::Options o;
    o.url = QUrl(server.url);
    control = std::make_unique<backend::NetworkTransport>(o);
    return eventsUntil([&] { return control->isConnected(); });
  }
  bool ask() {
    QElapsedTimer t;
    t.start();
    auto read = capture(control->getDocument(QString(), QStringLiteral("config/app_version")));
    if (!eventsUntil([&] { return read->done; })) return false;
    micros.push_back(double(t.nsecsElapsed()) / 1e3);
    return !read->error;
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_IdleConnectionsPaired_ControlRead(benchmark::State& state) {
  // The idle connections and the test's own need room for twice as many files as usual.
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_max < rlim_t(kIdle + 1000)) return state.SkipWithError("the file limit is below 11,000");
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  QTemporaryDir dir;
  Side loaded, idle;
  if (!loaded.open(dir.filePath("loaded")) || !idle.open(dir.filePath("idle")))
    return state.SkipWithError("a server did not start");
  IdleSockets sockets;
  if (!sockets.open(loaded.server.port, kIdle)) return state.SkipWithError("the idle connections did not open");
  // Until the server has read every hello (its log names each connection).
  const int open = int(sockets.fds.size());
  QString log;
  eventsUntil(
      [&] {
        log += QString::fromUtf8(loaded.server.process->readAll());
        return log.count(QStringLiteral(" connection ")) >= kIdle;
      },
      120000);
  std::vector<double> ratios;
  bool failed = false;
  for (auto _ : state) {
    // Which side goes first alternates, so that neither always follows the other.
    const bool loadedFirst = QRandomGenerator::global()->bounded(2) == 0;
    Side& first = loadedFirst ? loaded : idle;
    Side& second = loadedFirst ? idle : loaded;
    failed = failed || !first.ask() || !second.ask();
    ratios.push_back(idle.micros.back() > 0 ? loaded.micros.back() / idle.micros.back() : 0);
  }
  if (failed) return state.SkipWithError("a read failed");
  state.counters["idle_open"] = open;
  for (auto [name, side] : {std::pair{"loaded", &loaded}, std::pair{"idle", &idle}}) {
    state.counters[std::string(name) + "_median_us"] = median(side->micros);
    state.counters[std::string(name) + "_min_us"] = *std::min_element(side->micros.begin(), side->micros.end());
    state.counters[std::string(name) + "_max_us"] = *std::max_element(side->micros.begin(), side->micros.end());
  }
  state.counters["ratio"] = median(ratios);
}

}  // namespace idle_connections_bench

BENCHMARK(idle_connections_bench::BM_IdleConnectionsPaired_ControlRead)->Iterations(400)->Unit(benchmark::kMicrosecond);
