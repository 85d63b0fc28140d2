// The WebSocket layer of a `dorv-backend` process as a client that writes its own bytes sees it:
// the opening handshake's answer, frames of each length form, a fragmented message with a ping
// between its pieces, and the frames a client may not send (unmasked, reserved bits, an unknown
// opcode, a continuation of nothing, a fragmented ping, one over the size allowed before the
// hello), each of which closes the connection with its status, the client's other connections
// still served.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/transport/wire_codec.h"
#include "tests/core/backend/shared_backend_fixture.h"
#include "tests/platform/async/capture.h"

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using async::test::capture;

constexpr quint8 kContinuation = 0x0, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA;

// One frame as a client writes it: masked unless told otherwise, with the length in the form
// asked for (0: the shortest, else 7, 16 or 64 bits).
QByteArray frame(quint8 opcode, const QByteArray& payload, bool fin = true, bool masked = true, int lengthBits = 0,
                 quint8 reserved = 0) {
  QByteArray out;
  out.append(char((fin ? 0x80 : 0) | reserved | opcode));
  const quint64 size = quint64(payload.size());
  if (lengthBits == 0) lengthBits = size < 126 ? 7 : size <= 0xFFFF ? 16 : 64;
  const char maskBit = masked ? char(0x80) : char(0);
  if (lengthBits == 7) {
    out.append(char(maskBit | char(size)));
  } else if (lengthBits == 16) {
    out.append(char(maskBit | 126));
    uchar b[2];
    qToBigEndian<quint16>(quint16(size), b);
    out.append(reinterpret_cast<const char*>(b), 2);
  } else {
    out.append(char(maskBit | 127));
    uchar b[8];
    qToBigEndian<quint64>(size, b);
    out.append(reinterpret_cast<const char*>(b), 8);
  }
  if (!masked) return out + payload;
  const char key[4] = {char(0x37), char(0xfa), char(0x21), char(0x3d)};
  out.append(key, 4);
  for (qsizetype i = 0; i < payload.size(); ++i) out.append(char(payload[i] ^ key[i % 4]));
  return out;
}

QByteArray hello() {
  return backend::wire::encodeFrame({{"t", "hello"}, {"v", qint64(backend::wire::kProtocolVersion)}});
}

// A server frame as it came.
struct ServerFrame {
  quint8 opcode = 0;
  bool fin = false;
  QByteArray payload;
  quint16 closeCode() const { return payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 0; }
};

// A client on a bare TCP socket.
class ByteClient {
 public:
  explicit ByteClient(quint16 port) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { read(); });
    QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] { closed_ = true; });
    socket_.connectToHost(QHostAddress::LocalHost, port);
  }
  // The opening handshake; true when the server switched protocols with the right accept value.
  bool open() {
    if (!SharedBackendTest::waitFor([&] { return socket_.state() == QAbstractSocket::ConnectedState; })) return false;
    const QByteArray key = QByteArray("dorv-test-key-16").toBase64();
    socket_.write(
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: " +
        key + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    if (!SharedBackendTest::waitFor([&] { return !head_.isEmpty() || closed_; })) return false;
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    return head_.startsWith("HTTP/1.1 101") && head_.contains("Sec-WebSocket-Accept: " + accept + "\r\n");
  }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  // The next frame after `seen` frames, waited for; none when the connection closed first.
  std::optional<ServerFrame> frameAfter(size_t seen) {
    SharedBackendTest::waitFor([&] { return frames_.size() > seen || closed_; });
    if (frames_.size() <= seen) return std::nullopt;
    return frames_[seen];
  }
  bool waitClosed() {
    return SharedBackendTest::waitFor([&] { return closed_; });
  }
  const std::vector<ServerFrame>& frames() const { return frames_; }

 private:
  void read() {
    buffer_ += socket_.readAll();
    if (head_.isEmpty()) {
      const qsizetype end = buffer_.indexOf("\r\n\r\n");
      if (end < 0) return;
      head_ = buffer_.left(end + 4);
      buffer_.remove(0, end + 4);
    }
    while (buffer_.size() >= 2) {
      const quint8 b0 = quint8(buffer_[0]), b1 = quint8(buffer_[1]);
      qsizetype at = 2;
      quint64 size = b1 & 0x7F;
      if (size == 126) {
        if (buffer_.size() < 4) return;
        size = qFromBigEndian<quint16>(buffer_.constData() + 2);
        at = 4;
      } else if (size == 127) {
        if (buffer_.size() < 10) return;
        size = qFromBigEndian<quint64>(buffer_.constData() + 2);
        at = 10;
      }
      if (b1 & 0x80) at += 4;  // a server never masks; the test would see the bytes wrong
      if (quint64(buffer_.size() - at) < size) return;
      frames_.push_back({quint8(b0 & 0x0F), bool(b0 & 0x80), buffer_.mid(at, qsizetype(size))});
      buffer_.remove(0, at + qsizetype(size));
    }
  }

  QTcpSocket socket_;
  QByteArray head_;
  QByteArray buffer_;
  std::vector<ServerFrame> frames_;
  bool closed_ = false;
};

class WebSocketFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(process_.start(dir_.path())) << process_.output().toStdString(); }

  // A hello answered with the server's hello, on a frame read from `from`.
  static bool answeredHello(const std::optional<ServerFrame>& f) {
    if (!f || f->opcode != kBinary) return false;
    try {
      return backend::wire::decodeFrame(f->payload).value("t").toString() == "hello";
    } catch (...) {
      return false;
    }
  }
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

  QTemporaryDir dir_;
  BackendProcess process_;
  async::FakeScheduler retries_{QDateTime::currentDateTimeUtc()};
};

TEST_F(WebSocketFramesTest, EachLengthFormAndAFragmentedMessageWithAPingBetweenAreRead) {
  ByteClient client(process_.port());
  ASSERT_TRUE(client.open());
  // The hello in three pieces, a ping between the first two.
  const QByteArray h = hello();
  client.send(frame(kBinary, h.left(3), false));
  client.send(frame(kPing, "are you there"));
  client.send(frame(kContinuation, h.mid(3, 4), false));
  client.send(frame(kContinuation, h.mid(7)));
  const std::optional<ServerFrame> pong = client.frameAfter(0);
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->opcode, kPong);
  EXPECT_EQ(pong->payload, "are you there");
  EXPECT_TRUE(answeredHello(client.frameAfter(1)));

  // A request in each length form, padded past 125 and 65535 bytes for the longer ones; each is
  // answered (the pad is an unknown field, and the document does not exist).
  struct Case {
    const char* form;
    int lengthBits;
    qsizetype pad;
  };
  const Case cases[] = {{"7 bits", 7, 0}, {"16 bits", 16, 300}, {"64 bits", 64, 70000}, {"64 bits, short", 64, 0}};
  qint64 id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    docdb::Map get{{"t", "get"}, {"id", id}, {"p", "config/app_version"}};
    if (c.pad) get.insert("pad", QByteArray(c.pad, 'p'));
    const size_t seen = client.frames().size();
    client.send(frame(kBinary, backend::wire::encodeFrame(get), true, true, c.lengthBits));
    const std::optional<ServerFrame> answer = client.frameAfter(seen);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->opcode, kBinary);
    docdb::Map reply;
    EXPECT_NO_THROW(reply = backend::wire::decodeFrame(answer->payload));
    EXPECT_EQ(reply.value("id").toInt(), id);
    ++id;
  }

  // A close is answered with a close of the same status, and the connection ends.
  const size_t seen = client.frames().size();
  client.send(frame(kClose, QByteArray("\x03\xe8", 2)));
  const std::optional<ServerFrame> closing = client.frameAfter(seen);
  ASSERT_TRUE(closing);
  EXPECT_EQ(closing->opcode, kClose);
  EXPECT_EQ(closing->closeCode(), 1000);
  EXPECT_TRUE(client.waitClosed());
}

TEST_F(WebSocketFramesTest, AFrameNoClientMaySendClosesItsConnectionWithItsStatus) {
  struct Case {
    const char* what;
    QByteArray bytes;
    quint16 status;
  };
  const QByteArray h = hello();
  const Case cases[] = {
      {"an unmasked hello", frame(kBinary, h, true, false), 1002},
      {"reserved bits", frame(kBinary, h, true, true, 0, 0x40), 1002},
      {"an unknown opcode", frame(0x3, h), 1002},
      {"a continuation of nothing", frame(kContinuation, h), 1002},
      {"a fragmented ping", frame(kPing, "x", false), 1002},
      {"a ping over 125 bytes", frame(kPing, QByteArray(126, 'x')), 1002},
      // Only its header is sent: the server closes on the length it names.
      {"5 KiB before the hello", frame(kBinary, QByteArray(5 * 1024, 'x')).left(8), 1009},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteClient client(process_.port());
    ASSERT_TRUE(client.open());
    client.send(c.bytes);
    const std::optional<ServerFrame> closing = client.frameAfter(0);
    ASSERT_TRUE(closing) << "closed without a close frame";
    EXPECT_EQ(closing->opcode, kClose);
    EXPECT_EQ(closing->closeCode(), c.status);
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(client.frames().size(), 1u) << "something was answered";
  }
  // An unmasked frame after the hello closes the connection too.
  ByteClient greeted(process_.port());
  ASSERT_TRUE(greeted.open());
  greeted.send(frame(kBinary, h));
  ASSERT_TRUE(answeredHello(greeted.frameAfter(0)));
  greeted.send(
      frame(kBinary, backend::wire::encodeFrame({{"t", "get"}, {"id", qint64(1)}, {"p", "config/x"}}), true, false));
  const std::optional<ServerFrame> closing = greeted.frameAfter(1);
  ASSERT_TRUE(closing);
  EXPECT_EQ(closing->opcode, kClose);
  EXPECT_EQ(closing->closeCode(), 1002);
  EXPECT_TRUE(greeted.waitClosed());
  expectOthersAreServed();
}

}  // namespace
}  // namespace dorv::core::test
