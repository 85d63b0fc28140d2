// Bad input on the wire: each kind is refused, and the server goes on serving the other
// connections. The server runs in the test's process over a store on its own thread, with small
// limits so that the cases stay small; its idle timers run on a fake clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <cstring>

#include "platform/async/fake_scheduler.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/network_server.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/transport/wire_codec.h"
#include "platform/docdb/client/write_codec.h"
#include "tests/platform/async/capture.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;
using namespace std::chrono_literals;
using async::test::capture;
using async::test::processEventsUntil;

// A WebSocket client that sends whatever the test says and keeps what comes back.
struct RawClient {
  // The handlers are connected before the socket opens, so no frame and no close can be missed.
  explicit RawClient(const QString& url) {
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, [this](const QByteArray& bytes) {
      try {
        frames.push_back(wire::decodeFrame(bytes));
      } catch (...) {
        // The exception is stopped here because it must not leave a slot and travel through Qt's
        // event loop.
        ++undecodable;
      }
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
      closed = true;
      // Meaningful only once `closed` is true: until then the field holds its initial
      // CloseCodeNormal.
      closeCode = socket.closeCode();
    });
    socket.open(QUrl(url));
  }
  bool open() {
    return processEventsUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  void send(const Map& frame) { socket.sendBinaryMessage(wire::encodeFrame(frame)); }
  // To be called first on a new connection: the wait ends as soon as any frame is there, so one
  // that arrived earlier would be taken for the answer.
  bool hello() {
    send({{"t", "hello"}, {"v", qint64(wire::kProtocolVersion)}});
    return processEventsUntil([&] { return !frames.empty(); }) && frames.back().value("t").toString() == "hello";
  }
  // The next frame after `seen` frames, waited for.
  std::optional<Map> frameAfter(size_t seen) {
    // Empty on a timeout or when the connection closed without another frame; a frame that came
    // before the close is still returned. Take `seen` before sending: after the hello it is 1, and
    // the answer is then frames[1].
    if (!processEventsUntil([&] { return frames.size() > seen || closed; }) || frames.size() <= seen)
      return std::nullopt;
    return frames[seen];
  }

  QWebSocket socket;
  std::vector<Map> frames;
  int undecodable = 0;
  bool closed = false;
  QWebSocketProtocol::CloseCode closeCode = QWebSocketProtocol::CloseCodeNormal;
};

AccessRules openRules() {
  AccessRules rules = AccessRules::defaults();
  // Lets any signed-in caller write items, so a test that is refused such a write was refused for
  // its token or its frame, not for the user's name.
  rules.allowWrite(QStringLiteral("items/{id}"), [](const WriteRequest& r) { return r.caller.signedIn(); });
  return rules;
}

// The fixture is built anew for each test, so connections, watches and log lines don't carry over.
// The store answers from its own thread, which is why results are awaited with processEventsUntil
// instead of being read right after a send.
class NetworkWireTest : public ::testing::Test {
 protected:
  NetworkWireTest() {
    NetworkServer::Options o;
    // The oversized frame in the tests is one byte longer than this, and the deeply nested one has
    // to stay below it.
    o.maxFrameSize = 1024 * 1024;
    o.maxWatches = 5;
    o.idleTimeout = 2min;
    o.scheduler = &clock;
    o.log = [this](const QString& line) { log << line; };
    network = std::make_unique<NetworkServer>(server, o);
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and can't be used
    // in a constructor.
    EXPECT_TRUE(network->listen());
  }

  // A well-behaved client's read still answers.
  void expectOthersAreServed() {
    NetworkTransport::Options o;
    o.url = QUrl(network->url());
    o.scheduler = &clock;
    NetworkTransport good(o);
    ASSERT_TRUE(processEventsUntil([&] { return good.isConnected(); }));
    // This is a commit by a signed-in user, so it goes through the handshake, the token check, the
    // write rule and the store before it counts as served.
    auto read = capture(
        good.commit(QStringLiteral("token-alice"), {Write::set(QStringLiteral("items/a"), {{"n", 1}})}, QString()));
    ASSERT_TRUE(processEventsUntil([&] { return read->done; }));
    EXPECT_FALSE(read->error) << async::describeError(read->error).toStdString();
  }

  // Declared before the server, so the directory exists when the store opens its file and is
  // removed only after the store is gone.
  QTemporaryDir dir;
  async::FakeScheduler clock{QDateTime::currentDateTimeUtc()};
  InProcessServer server{std::make_unique<ServerStore>(dir.filePath("server.db"), openRules()),
                         [](const QString& token) -> std::optional<Caller> {
                           // "token-alice" becomes the user "alice" by dropping the first six
                           // characters. Any other beginning gives no caller, which the forged
                           // token case relies on.
                           if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
                           return Caller::user(token.mid(6));
                         }};
  std::unique_ptr<NetworkServer> network;
  QStringList log;
};

// A frame whose field "x" is an array nested `depth` deep, built byte by byte (the encoder
// would refuse to make it).
QByteArray deeplyNested(int depth) {
  QByteArray frame = wire::encodeFrame({{"t", "get"}, {"id", qint64(1)}, {"p", "items/a"}});
  QByteArray deep;
  // Each level takes 9 bytes: a type byte, a 4-byte length and a 4-byte count. The last byte is
  // the null. At depth 100000 this makes 900,001 bytes, still under the fixture's 1 MiB frame
  // limit, so the frame is refused for its nesting and not for its size.
  const qsizetype total = qsizetype(depth) * 9 + 1;
  deep.reserve(total);
  for (int level = 0; level < depth; ++level) {
    // The length counts what follows the length field itself: this level's count and everything
    // inside. With depth 2 the total is 19, so the outer array says 14 (4 + 9 + 1) and the inner
    // one 5 (4 + 1).
    const quint32 length = quint32(total - qsizetype(level) * 9 - 5);
    const quint32 count = 1;
    deep.append(char(10));  // an array
    // Copied in the byte order of the machine, as are the other numbers patched in by hand here.
    deep.append(reinterpret_cast<const char*>(&length), 4);
    deep.append(reinterpret_cast<const char*>(&count), 4);
  }
  deep.append(char(0));  // null, at the bottom
  const quint32 keyLength = 1;
  frame.append(reinterpret_cast<const char*>(&keyLength), 4);
  frame.append('x');
  frame.append(deep);
  // The map's byte length and its field count.
  quint32 length = 0, fields = 0;
  // The frame is itself a map with the same layout as an array: type at byte 0, length at 1 to 4,
  // count at 5 to 8. Both must be raised to cover the added field, or the decoder would meet a
  // wrong length instead of deep nesting.
  std::memcpy(&length, frame.constData() + 1, 4);
  std::memcpy(&fields, frame.constData() + 5, 4);
  // The 5 stands for the key: 4 bytes of key length and the single character x.
  length += quint32(5 + deep.size());
  fields += 1;
  std::memcpy(frame.data() + 1, &length, 4);
  std::memcpy(frame.data() + 5, &fields, 4);
  return frame;
}

TEST_F(NetworkWireTest, EachMalformedRequestIsRefusedOnItsConnectionWhichStaysUsable) {
  RawClient raw(network->url());
  ASSERT_TRUE(raw.open());
  ASSERT_TRUE(raw.hello());
  // Used twice: cut short as the first malformed case, and whole at the end to show that the
  // connection still works.
  const QByteArray good = wire::encodeFrame({{"t", "get"}, {"id", qint64(2)}, {"k", "token-alice"}, {"p", "items/a"}});
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* code;
  };
  // The cases go wrong at different stages: bytes that can't be decoded, a sound frame with a
  // wrong or absent field, and a sound request whose token names nobody. Only the last has a code
  // of its own.
  const std::vector<Case> cases = {
      {"truncated", good.left(good.size() - 3), "invalid-argument"},
      {"not a frame at all", QByteArray("\xff\xff\xff\xff", 4), "invalid-argument"},
      {"nested 100000 deep", deeplyNested(100000), "invalid-argument"},
      {"unknown kind", wire::encodeFrame({{"t", "drop-tables"}, {"id", qint64(3)}}), "invalid-argument"},
      {"no id", wire::encodeFrame({{"t", "get"}, {"p", "items/a"}}), "invalid-argument"},
      {"a query that is no query",
       wire::encodeFrame({{"t", "query"}, {"id", qint64(4)}, {"q", Map{{"c", "items"}, {"w", "x"}}}}),
       "invalid-argument"},
      {"writes that are no writes", wire::encodeFrame({{"t", "commit"}, {"id", qint64(5)}, {"w", QByteArray("junk")}}),
       "invalid-argument"},
      {"a forged token", wire::encodeFrame({{"t", "get"}, {"id", qint64(6)}, {"k", "forged"}, {"p", "items/a"}}),
       "unauthenticated"},
  };
  for (const Case& c : cases) {
    // Counted anew before each send, so an answer is matched to its own case. This needs exactly
    // one frame per request, as a second one would be taken for the next case's answer.
    const size_t seen = raw.frames.size();
    raw.socket.sendBinaryMessage(c.bytes);
    const std::optional<Map> answer = raw.frameAfter(seen);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->value("t").toString(), "error") << c.name;
    EXPECT_EQ(answer->value("c").toString(), c.code) << c.name;
  }
  // A watch of a query that is no query ends at once, as an event of that watch.
  const size_t beforeWatch = raw.frames.size();
  // The token is valid and the collection is given; the text where the order belongs is what
  // spoils the query.
  raw.send({{"t", "watch"}, {"id", qint64(7)}, {"k", "token-alice"}, {"q", Map{{"c", "items"}, {"o", "x"}}}});
  const std::optional<Map> ended = raw.frameAfter(beforeWatch);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value("t").toString(), "event");
  EXPECT_EQ(ended->value("e").toString(), "error");
  EXPECT_EQ(ended->value("c").toString(), "invalid-argument");

  EXPECT_FALSE(raw.closed);
  const size_t seen = raw.frames.size();
  // Nothing has written items/a in this test, so a plain reply is also what a read of an absent
  // document gets.
  raw.socket.sendBinaryMessage(good);
  const std::optional<Map> answer = raw.frameAfter(seen);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value("t").toString(), "reply");
  // A lower bound, since the refused watch or other lines may contain the word too.
  EXPECT_GE(log.filter("refused").size(), int(cases.size()));
  expectOthersAreServed();
}

TEST_F(NetworkWireTest, ARequestBeforeTheHelloAndAFrameOverTheMaximumCloseThatConnectionOnly) {
  RawClient early(network->url());
  ASSERT_TRUE(early.open());
  early.send({{"t", "get"}, {"id", qint64(1)}, {"p", "items/a"}});
  ASSERT_TRUE(processEventsUntil([&] { return early.closed; }));
  ASSERT_FALSE(early.frames.empty());
  // The connection is closed, but the reason is sent first, so the client has a frame to read.
  EXPECT_EQ(early.frames.front().value("c").toString(), "failed-precondition");

  RawClient large(network->url());
  ASSERT_TRUE(large.open());
  ASSERT_TRUE(large.hello());
  // One byte over maxFrameSize. The content is no valid frame either, but the close code tells the
  // two apart: malformed frames within the limit get an error and leave the connection open.
  large.socket.sendBinaryMessage(QByteArray(1024 * 1024 + 1, 'x'));
  ASSERT_TRUE(processEventsUntil([&] { return large.closed; }));
  EXPECT_EQ(large.closeCode, QWebSocketProtocol::CloseCodeTooMuchData);
  expectOthersAreServed();
}

TEST_F(NetworkWireTest, AWatchFloodEndsTheWatchesOverTheCapAndUnwatchingMakesRoom) {
  RawClient flood(network->url());
  ASSERT_TRUE(flood.open());
  ASSERT_TRUE(flood.hello());
  for (int i = 1; i <= 50; ++i)
    flood.send({{"t", "watch"}, {"id", qint64(i)}, {"k", "token-mallory"}, {"p", QStringLiteral("items/w%1").arg(i)}});
  // One hello and one event for each of the 50 watches, whether it was accepted or refused.
  ASSERT_TRUE(processEventsUntil([&] { return flood.frames.size() >= 51; }));
  int resets = 0, refused = 0;
  for (const Map& f : flood.frames) {
    if (f.value("t").toString() != "event") continue;
    if (f.value("e").toString() == "reset") ++resets;
    if (f.value("e").toString() == "error" && f.value("c").toString() == "resource-exhausted") ++refused;
  }
  // With maxWatches at 5, five watches start with a reset and the other 45 end with an error,
  // while the connection itself stays open.
  EXPECT_EQ(resets, 5);
  EXPECT_EQ(refused, 45);
  EXPECT_FALSE(flood.closed);

  // Watch 1 was sent first and so should hold one of the five places. No frame is expected for the
  // unwatch: the next one to arrive must already be the reset of watch 100, or the check below
  // reads the wrong frame.
  flood.send({{"t", "unwatch"}, {"id", qint64(1)}});
  const size_t seen = flood.frames.size();
  flood.send({{"t", "watch"}, {"id", qint64(100)}, {"k", "token-mallory"}, {"p", "items/again"}});
  const std::optional<Map> answer = flood.frameAfter(seen);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value("e").toString(), "reset");
  expectOthersAreServed();
}

TEST_F(NetworkWireTest, AThousandIdleConnectionsDoNotKeepOthersOutAndAreClosedAfterTheTimeout) {
  std::vector<std::unique_ptr<RawClient>> idle;
  // These clients open a socket but never send a hello. Both ends live in this process, so the
  // test needs about 2,000 file descriptors.
  for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<RawClient>(network->url()));
  ASSERT_TRUE(processEventsUntil([&] { return network->connectionCount() == 1000; }, 30000))
      << network->connectionCount();
  expectOthersAreServed();

  // Exactly the idleTimeout of the fixture, passed on the fake clock, so the test doesn't spend
  // two real minutes.
  clock.advance(2min);
  ASSERT_TRUE(processEventsUntil(
      [&] { return std::all_of(idle.begin(), idle.end(), [](const auto& c) { return c->closed; }); }, 30000));
  // Zero also covers the helper's connection from before, which ended with its transport.
  EXPECT_EQ(network->connectionCount(), 0);
  expectOthersAreServed();
}

// With a web server on the same port, each connection is sorted by its first request: WebSocket
// handshakes go on as before, anything else reaches the web server with its request unread, and a
// connection that never completes its first request is closed after the handshake timeout.
TEST(NetworkDoorTest, SortsConnectionsByTheirFirstRequestAndClosesSilentOnes) {
  QTemporaryDir dir;
  async::FakeScheduler clock{QDateTime::currentDateTimeUtc()};
  InProcessServer server{std::make_unique<ServerStore>(dir.filePath("server.db"), openRules()),
                         [](const QString& token) -> std::optional<Caller> {
                           if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
                           return Caller::user(token.mid(6));
                         }};
  // Declared before the network server because the handler below writes to it by reference.
  QByteArrayList webRequests;
  NetworkServer::Options o;
  o.scheduler = &clock;
  o.handshakeTimeout = 10s;
  // The handler takes over the socket: it answers, closes and arranges the deletion. What readAll
  // returns here is what the test compares, so bytes the server had already consumed while sorting
  // would show up as lost.
  o.plainHttp = [&](QTcpSocket* socket) {
    webRequests << socket->readAll();
    socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Qt sends what is still buffered before it closes. The deletion goes through deleteLater
    // because the signal comes from the socket itself, which can't be destroyed while it is still
    // emitting.
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  };
  NetworkServer network(server, o);
  ASSERT_TRUE(network.listen());

  // A plain request, sent in two pieces: handed over once its head is complete, whole (the web
  // server reads what the socket holds when it gets it).
  QTcpSocket web;
  web.connectToHost(QHostAddress::LocalHost, network.port());
  ASSERT_TRUE(processEventsUntil([&] { return web.state() == QAbstractSocket::ConnectedState; }));
  // No blank line yet, so the request head is incomplete. The flush and the round of events push
  // this piece out before the second one is written; otherwise both could arrive as one and the
  // case would go untested.
  web.write("GET /desktop-login/ HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  web.flush();
  QCoreApplication::processEvents();
  web.write("Accept: */*\r\n\r\n");
  ASSERT_TRUE(processEventsUntil([&] { return !webRequests.isEmpty(); }));
  EXPECT_EQ(webRequests.first(), "GET /desktop-login/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n");
  // The server closes right after answering, so the client may already be disconnected when this
  // is checked. Bytes received before the close can still be read.
  ASSERT_TRUE(
      processEventsUntil([&] { return web.bytesAvailable() > 0 || web.state() != QAbstractSocket::ConnectedState; }));
  EXPECT_TRUE(web.readAll().startsWith("HTTP/1.1 204"));

  // A WebSocket client on the same port is served.
  NetworkTransport::Options t;
  t.url = QUrl(network.url());
  t.scheduler = &clock;
  NetworkTransport client(t);
  ASSERT_TRUE(processEventsUntil([&] { return client.isConnected(); }));
  auto written =
      capture(client.commit(QStringLiteral("token-alice"), {Write::set(QStringLiteral("items/a"), {{"n", 1}})}, {}));
  ASSERT_TRUE(processEventsUntil([&] { return written->done; }));
  EXPECT_FALSE(written->error) << async::describeError(written->error).toStdString();

  // A connection that says nothing is closed once the handshake timeout has passed.
  QTcpSocket silent;
  silent.connectToHost(QHostAddress::LocalHost, network.port());
  ASSERT_TRUE(processEventsUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }));
  // Gives the server a chance to accept the connection before the clock moves, since its timeout
  // can only run from then.
  QCoreApplication::processEvents();
  clock.advance(5s);
  QCoreApplication::processEvents();
  EXPECT_EQ(silent.state(), QAbstractSocket::ConnectedState) << "closed before its time";
  // 5 s and 6 s make 11 s, just past the 10 s handshake timeout, whereas the check above was made
  // at half of it.
  clock.advance(6s);
  EXPECT_TRUE(processEventsUntil([&] { return silent.state() != QAbstractSocket::ConnectedState; }));
  // Still only the plain request from the start: the silent connection was closed without being
  // handed to the web server. The WebSocket client lived through the same 11 seconds, so the
  // handshake timeout no longer applies once a connection has been sorted.
  EXPECT_EQ(webRequests.size(), 1);
  EXPECT_TRUE(client.isConnected());
}

}  // namespace
}  // namespace dorv::platform::backend
