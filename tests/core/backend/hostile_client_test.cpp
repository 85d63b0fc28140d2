// What a stranger on the gym's network can send a `dorv-backend` process before and after its
// hello: each case is refused or closed, the server's memory and log stay bounded, and a normal
// client is still served.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <cstring>

#include "dorv/build_settings.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/accounts/account.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/transport/wire_codec.h"
#include "tests/core/backend/shared_backend_fixture.h"
#include "tests/platform/async/capture.h"

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using namespace std::chrono_literals;
using async::test::capture;
using async::test::processEventsUntil;

// The value codec's bytes, written by hand where the encoder would refuse or where the test
// wants a shape no encoder makes.
QByteArray u32(quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
QByteArray entry(const QByteArray& key, const QByteArray& value) { return u32(quint32(key.size())) + key + value; }
QByteArray mapOf(const QList<QByteArray>& entries) {
  const QByteArray body = entries.join();
  return char(11) + u32(quint32(4 + body.size())) + u32(quint32(entries.size())) + body;
}
QByteArray text(const QByteArray& s) { return char(6) + u32(quint32(s.size())) + s; }
QByteArray integer(qint64 v) { return char(3) + QByteArray(reinterpret_cast<const char*>(&v), 8); }
QByteArray bytes(const QByteArray& b) { return char(7) + u32(quint32(b.size())) + b; }
// An array of `count` nulls: one byte each.
QByteArray nulls(quint32 count) { return char(10) + u32(4 + count) + u32(count) + QByteArray(qsizetype(count), '\0'); }

// A WebSocket client that sends whatever the test says and keeps what comes back.
struct RawClient {
  explicit RawClient(const QString& url) {
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, [this](const QByteArray& b) {
      try {
        frames.push_back(backend::wire::decodeFrame(b));
      } catch (...) {
      }
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
      closed = true;
      closeCode = socket.closeCode();
    });
    socket.open(QUrl(url));
  }
  bool open() {
    return processEventsUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  bool hello() {
    socket.sendBinaryMessage(
        backend::wire::encodeFrame({{"t", "hello"}, {"v", qint64(backend::wire::kProtocolVersion)}}));
    return processEventsUntil([&] { return !frames.empty() || closed; }) && !frames.empty() &&
           frames.back().value("t").toString() == "hello";
  }
  std::optional<docdb::Map> frameAfter(size_t seen) {
    if (!processEventsUntil([&] { return frames.size() > seen || closed; }) || frames.size() <= seen)
      return std::nullopt;
    return frames[seen];
  }
  QWebSocket socket;
  std::vector<docdb::Map> frames;
  bool closed = false;
  QWebSocketProtocol::CloseCode closeCode = QWebSocketProtocol::CloseCodeNormal;
};

class HostileClientTest : public ::testing::Test {
 protected:
  explicit HostileClientTest(QString program = BackendProcess::programPath()) : process_(std::move(program)) {}
  void SetUp() override { ASSERT_TRUE(process_.start(dir_.path())) << process_.output().toStdString(); }

  // A well-behaved client's read still answers.
  void expectOthersAreServed() {
    backend::NetworkTransport::Options o;
    o.url = QUrl(process_.url());
    o.scheduler = &retries_;
    backend::NetworkTransport good(o);
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return good.isConnected(); }));
    auto read = capture(good.getDocument(QString(), QStringLiteral("config/app_version")));
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return read->done; }));
    EXPECT_FALSE(read->error) << async::describeError(read->error).toStdString();
  }
  // The server's log so far (it stops to give it whole).
  QString stoppedLog() {
    EXPECT_EQ(process_.terminate(), 0);
    return process_.output();
  }

  QTemporaryDir dir_;
  BackendProcess process_;
  async::FakeScheduler retries_{QDateTime::currentDateTimeUtc()};
};

// Before its hello a connection may send only a small frame, and a malformed one closes it.
TEST_F(HostileClientTest, ALargeOrMalformedFrameBeforeTheHelloClosesTheConnection) {
  RawClient large(process_.url());
  ASSERT_TRUE(large.open());
  // A hello carrying a megabyte: read whole, it would be answered.
  large.socket.sendBinaryMessage(mapOf({entry("pad", bytes(QByteArray(1024 * 1024, 'x'))), entry("t", text("hello")),
                                        entry("v", integer(backend::wire::kProtocolVersion))}));
  ASSERT_TRUE(processEventsUntil([&] { return large.closed; }));
  EXPECT_EQ(large.closeCode, QWebSocketProtocol::CloseCodeTooMuchData);
  EXPECT_TRUE(large.frames.empty()) << "a hello was answered";

  RawClient damaged(process_.url());
  ASSERT_TRUE(damaged.open());
  damaged.socket.sendBinaryMessage(QByteArray("\x0b\xff\xff\xff\x7f", 5));
  EXPECT_TRUE(processEventsUntil([&] { return damaged.closed; }));
  expectOthersAreServed();
}

// A frame of one-byte values would take 32 bytes of memory per byte once decoded: it is refused
// before it is built, whether the values are in the frame or in its writes.
TEST_F(HostileClientTest, AFrameThatWouldGrowManyTimesInMemoryIsRefusedBeforeItIsBuilt) {
  RawClient raw(process_.url());
  ASSERT_TRUE(raw.open());
  ASSERT_TRUE(raw.hello());
  const quint32 count = 4 * 1024 * 1024;
  const QList<QByteArray> frames = {
      mapOf({entry("id", integer(1)), entry("p", nulls(count)), entry("t", text("get"))}),
      mapOf(
          {entry("id", integer(2)), entry("t", text("commit")), entry("w", bytes(mapOf({entry("w", nulls(count))})))}),
  };
  for (const QByteArray& frame : frames) {
    const size_t seen = raw.frames.size();
    raw.socket.sendBinaryMessage(frame);
    const std::optional<docdb::Map> answer = raw.frameAfter(seen);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("c").toString(), "invalid-argument");
    EXPECT_TRUE(answer->value("m").toString().contains("more memory than its size allows"))
        << answer->value("m").toString().toStdString();
  }
  EXPECT_FALSE(raw.closed);
  expectOthersAreServed();
}

// A refused frame is logged as what it is, and one client's stream of them does not fill the log.
TEST_F(HostileClientTest, RefusedFramesAreLoggedAsFramesAndAtABoundedRatePerAddress) {
  RawClient raw(process_.url());
  ASSERT_TRUE(raw.open());
  ASSERT_TRUE(raw.hello());
  constexpr int kFrames = 300;
  for (int i = 0; i < kFrames; ++i) raw.socket.sendBinaryMessage(QByteArray("\x0b\xff\xff\xff\x7f", 5));
  ASSERT_TRUE(processEventsUntil([&] { return raw.frames.size() > size_t(kFrames) || raw.closed; }));
  EXPECT_EQ(raw.frames.size(), size_t(kFrames) + 1) << "the hello and each frame are answered";
  const QString log = stoppedLog();
  EXPECT_FALSE(log.contains("Damaged document data in the store")) << log.toStdString();
  EXPECT_TRUE(log.contains("refused frame from 127.0.0.1:")) << log.toStdString();
  EXPECT_TRUE(log.contains("the bytes are damaged")) << log.toStdString();
  EXPECT_LE(log.count("refused frame from"), 20) << "one client's refusals fill the log";
}

// Every connection that ends gives its place back, WebSocket and plain HTTP alike: many more
// connections than the cap, one after the other, are all served.
TEST_F(HostileClientTest, EndedConnectionsGiveTheirPlacesBack) {
  process_.setOpenFileLimit(320);
  ASSERT_TRUE(process_.start(dir_.filePath("places"))) << process_.output().toStdString();
  ASSERT_TRUE(process_.output().contains("at most 64 connections")) << process_.output().toStdString();
  QNetworkAccessManager web;
  for (int i = 0; i < 100; ++i) {
    expectOthersAreServed();
    if (HasFatalFailure()) {
      process_.readOutput();
      ADD_FAILURE() << "round " << i << process_.output().right(3000).toStdString();
      return;
    }
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/nothing").arg(process_.port())));
    request.setRawHeader("Connection", "close");
    QNetworkReply* reply = web.get(request);
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return reply->isFinished(); })) << "request " << i;
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    delete reply;
  }
}

// What the server keeps in its folder is its own account's alone.
TEST_F(HostileClientTest, TheDataFolderAndEverythingInItAreTheServersAccountsAlone) {
  const QString folder = dir_.filePath("private");
  ASSERT_TRUE(process_.start(folder)) << process_.output().toStdString();
  expectOthersAreServed();
  int seen = 0;
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(QFileInfo(folder).permissions() & others, QFileDevice::Permissions()) << "the folder";
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    ++seen;
    EXPECT_EQ(entry.permissions() & others, QFileDevice::Permissions()) << entry.filePath().toStdString();
  }
  EXPECT_GT(seen, 2) << "the store, the accounts and the signing key";
}

// Idle sockets from a few addresses cannot take the server past its file limit, and new clients
// are served while they are there.
TEST_F(HostileClientTest, IdleSocketsStayUnderTheCapsAndNewClientsAreStillServed) {
  process_.setOpenFileLimit(512);
  ASSERT_TRUE(process_.start(dir_.filePath("capped"))) << process_.output().toStdString();
  // limit - 256 in all, a quarter from one address.
  EXPECT_TRUE(process_.output().contains("at most 256 connections, 64 from one address"))
      << process_.output().toStdString();
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  // Opened in batches, so that the listen queue never overflows (the system would then retry on
  // its own clock).
  const auto flood = [&](const QString& source, int count) {
    for (int opened = 0; opened < count;) {
      for (int i = 0; i < 25 && opened < count; ++i, ++opened) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(source));
        socket->connectToHost(QHostAddress::LocalHost, process_.port());
        idle.push_back(std::move(socket));
      }
      processEventsUntil([&] {
        return std::all_of(idle.begin(), idle.end(), [](const auto& s) {
          return s->state() != QAbstractSocket::ConnectingState && s->state() != QAbstractSocket::HostLookupState;
        });
      });
    }
  };
  const auto openFrom = [&](const QString& source) {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return int(std::count_if(idle.begin(), idle.end(), [&](const auto& s) {
      return s->localAddress() == QHostAddress(source) && s->state() == QAbstractSocket::ConnectedState;
    }));
  };
  // One address: its share, and the rest are closed.
  flood("127.0.0.2", 100);
  ASSERT_TRUE(processEventsUntil([&] { return openFrom("127.0.0.2") <= 64; }));
  EXPECT_EQ(openFrom("127.0.0.2"), 64);
  // Five addresses more than fill the server: it keeps no more than its total, below its file
  // limit, the newest in place of those that waited longest at the door.
  const QStringList sources = {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
  for (const QString& source : sources) flood(source, 110);
  const auto openFiles = [&] {
    return QDir(QStringLiteral("/proc/%1/fd").arg(process_.pid())).entryList(QDir::Files | QDir::System).size();
  };
  // A client sees its socket connected as soon as the system has taken it, a moment before the
  // server has accepted it and closed the one it replaces: count once those closes have arrived.
  const auto openInAll = [&] {
    int open = openFrom("127.0.0.2");
    for (const QString& source : sources) open += openFrom(source);
    return open;
  };
  EXPECT_TRUE(processEventsUntil([&] { return openInAll() <= 256; })) << openInAll() << " open";
  EXPECT_LT(openFiles(), 512);
  // It waits for clients without spending the processor on accepting: its CPU ticks stay few over
  // many turns of the test's own event loop.
  const auto ticks = [&] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.pid()));
    if (!stat.open(QIODevice::ReadOnly)) return qint64(-1);
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();  // utime, stime
  };
  const qint64 before = ticks();
  for (int i = 0; i < 100; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_LT(ticks() - before, 10) << "the server spins";
  // A new client takes the place of one that waited longest at the door.
  expectOthersAreServed();
  idle.clear();
  expectOthersAreServed();
}

// The tests' server program (the private notes beside the program's rules), a user signed up in
// its folder.
class SignedInHostileClientTest : public HostileClientTest {
 protected:
  SignedInHostileClientTest() : HostileClientTest(BackendProcess::testProgramPath()) {}
  void SetUp() override {
    const QString folder = dir_.filePath("signed-in");
    backend::accounts::AccountService accounts(
        QDir(folder).filePath(QStringLiteral("accounts")),
        backend::accounts::AccountService::Options{QString::fromLatin1(build::kBackendProjectId), {}, {}});
    const auto identity = accounts.createRelayIdentity(QStringLiteral("Mallory"), QStringLiteral("m@example.org"));
    const auto signedIn = accounts.signInWithIdp(QString::fromLatin1(backend::accounts::kGoogleProviderId),
                                                 accounts.issueRelayToken(identity.subject, QStringLiteral("state-m")));
    uid_ = signedIn.account.uid;
    token_ = signedIn.tokens.idToken;
    ASSERT_TRUE(process_.start(folder)) << process_.output().toStdString();
  }
  QString uid_, token_;
};

// One account's watches are counted over all its connections.
TEST_F(SignedInHostileClientTest, AnAccountsWatchesAreCappedOverAllItsConnections) {
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<RawClient>(process_.url()));
    ASSERT_TRUE(clients.back()->open());
    ASSERT_TRUE(clients.back()->hello());
    for (int w = 1; w <= 200; ++w)
      clients.back()->socket.sendBinaryMessage(backend::wire::encodeFrame(
          {{"t", "watch"}, {"id", qint64(w)}, {"k", token_}, {"p", QStringLiteral("users/%1").arg(uid_)}}));
  }
  ASSERT_TRUE(processEventsUntil(
      [&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->frames.size() >= 201; });
      },
      30000));
  int resets = 0, refused = 0;
  for (const auto& c : clients)
    for (const docdb::Map& f : c->frames) {
      if (f.value("e").toString() == "reset") ++resets;
      if (f.value("e").toString() == "error" && f.value("c").toString() == "resource-exhausted") ++refused;
    }
  EXPECT_EQ(resets, 400);
  EXPECT_EQ(refused, 200);
  // Signed-out clients are each their own: together they follow more than one account may.
  std::vector<std::unique_ptr<RawClient>> signedOut;
  for (int i = 0; i < 3; ++i) {
    signedOut.push_back(std::make_unique<RawClient>(process_.url()));
    ASSERT_TRUE(signedOut.back()->open());
    ASSERT_TRUE(signedOut.back()->hello());
    for (int w = 1; w <= 150; ++w)
      signedOut.back()->socket.sendBinaryMessage(
          backend::wire::encodeFrame({{"t", "watch"}, {"id", qint64(w)}, {"p", "config/app_version"}}));
  }
  ASSERT_TRUE(processEventsUntil(
      [&] {
        return std::all_of(signedOut.begin(), signedOut.end(), [](const auto& c) { return c->frames.size() >= 151; });
      },
      30000));
  int anonymousResets = 0;
  for (const auto& c : signedOut)
    anonymousResets += int(std::count_if(c->frames.begin(), c->frames.end(),
                                         [](const docdb::Map& f) { return f.value("e").toString() == "reset"; }));
  EXPECT_EQ(anonymousResets, 450);
  // Ended watches make room again.
  clients.front()->socket.sendBinaryMessage(backend::wire::encodeFrame({{"t", "unwatch"}, {"id", qint64(1)}}));
  const size_t seen = clients.back()->frames.size();
  clients.back()->socket.sendBinaryMessage(backend::wire::encodeFrame(
      {{"t", "watch"}, {"id", qint64(500)}, {"k", token_}, {"p", QStringLiteral("users/%1").arg(uid_)}}));
  const std::optional<docdb::Map> again = clients.back()->frameAfter(seen);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->value("e").toString(), "reset");
}

// A client that never reads what its watch is sent is closed before its frames pile up in the
// server.
TEST_F(SignedInHostileClientTest, AConnectionThatDoesNotReadIsClosedBeforeItsFramesPileUp) {
  RawClient reader(process_.url());
  ASSERT_TRUE(reader.open());
  ASSERT_TRUE(reader.hello());
  reader.socket.sendBinaryMessage(backend::wire::encodeFrame(
      {{"t", "watch"},
       {"id", qint64(1)},
       {"k", token_},
       {"q", backend::wire::encodeQuery(docdb::Query::collection(QStringLiteral("users/%1/notes").arg(uid_)))}}));
  ASSERT_TRUE(processEventsUntil([&] { return reader.frames.size() >= 2; }));
  // From here on it reads nothing (a little, then nothing).
  reader.socket.setReadBufferSize(64);
  backend::NetworkTransport::Options o;
  o.url = QUrl(process_.url());
  o.scheduler = &retries_;
  backend::NetworkTransport writer(o);
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return writer.isConnected(); }));
  const QString big(400 * 1024, QLatin1Char('n'));
  bool closed = false;
  for (int i = 0; i < 60 && !closed; ++i) {
    auto written = capture(writer.commit(
        token_, {docdb::Write::set(QStringLiteral("users/%1/notes/n%2").arg(uid_).arg(i), {{"text", big}})}, {}));
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return written->done; }));
    ASSERT_FALSE(written->error) << async::describeError(written->error).toStdString();
    process_.readOutput();
    closed = process_.output().contains(QStringLiteral("bytes unsent"));
  }
  EXPECT_TRUE(closed) << "the server kept every frame for a client that does not read";
  EXPECT_TRUE(process_.output().contains(
      QStringLiteral("closing connection from 127.0.0.1:%1: ").arg(reader.socket.localPort())))
      << "not the reader's" << process_.output().toStdString();
  expectOthersAreServed();
}

}  // namespace
}  // namespace dorv::core::test
