/*
 * Runs the server's side of a WebSocket as a state machine fed by the socket's readyRead signal.
 * While state_ is Handshake the bytes go to readHandshake; after that they go to readFrames, which
 * gathers one frame at a time and passes it to handleFrame, which joins fragments and calls
 * onMessage. Partial input stays in the socket or in the frame fields, so each signal resumes
 * where the last one stopped. A broken rule goes through fail to close, and every ending meets in
 * finish, which reports the disconnection once. Callbacks should be set before start, since a
 * handshake already buffered is answered inside it.
 */
#include "platform/backend/transport/server_websocket.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QtEndian>

#include <cstring>

namespace dorv::platform::backend {

namespace {

// The opening handshake's request, at most this long (the door reads no more either).
constexpr qint64 kMaxHead = 16 * 1024;
constexpr quint8 kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA;

// XORs `bytes` with the frame's masking key, the key's position going on from `offset`.
void unmask(char* bytes, qsizetype size, const quint8 (&key)[4], qint64 offset) {
  quint8 rotated[8];
  for (int i = 0; i < 8; ++i) rotated[i] = key[(offset + i) % 4];
  quint64 word;
  std::memcpy(&word, rotated, 8);
  qsizetype i = 0;
  for (; i + 8 <= size; i += 8) {
    quint64 chunk;
    std::memcpy(&chunk, bytes + i, 8);
    chunk ^= word;
    std::memcpy(bytes + i, &chunk, 8);
  }
  // The tail keeps its place in the key because i is a multiple of 8 here: of 11 bytes, the last
  // three use rotated[0] to rotated[2].
  for (; i < size; ++i) bytes[i] = char(quint8(bytes[i]) ^ rotated[i % 8]);
}

// The value of a header of the request (the names compared without case), repeated ones joined.
QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name) {
  QByteArray value;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon <= 0 || lines[i].left(colon).trimmed().toLower() != name) continue;
    if (!value.isEmpty()) value += ", ";
    value += lines[i].mid(colon + 1).trimmed();
  }
  return value;
}

// `token` must be in lower case. "keep-alive, Upgrade" holds "upgrade": each item is trimmed and
// lowered before it is compared whole.
bool hasToken(const QByteArray& list, const QByteArray& token) {
  for (const QByteArray& item : list.split(','))
    if (item.trimmed().toLower() == token) return true;
  return false;
}

}  // namespace

ServerWebSocket::ServerWebSocket(QTcpSocket* socket, async::Scheduler& scheduler)
    : socket_(socket), scheduler_(&scheduler) {
  socket->setParent(this);
  // Copied now because the socket forgets its peer once it disconnects.
  peerAddress_ = socket->peerAddress();
  peerPort_ = socket->peerPort();
  QObject::connect(socket, &QTcpSocket::readyRead, this, [this] {
    if (state_ == State::Handshake)
      readHandshake();
    else
      readFrames();
  });
  QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { finish(); });
}

ServerWebSocket::~ServerWebSocket() {
  // Both the callback and the signal links go before the abort, which emits disconnected and would
  // otherwise run finish on an object being destroyed.
  onDisconnected = nullptr;
  if (socket_) {
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
  }
}

// A socket that dropped before this call sends no further signal, so finish is called here to have
// onDisconnected still arrive.
void ServerWebSocket::start(std::chrono::milliseconds handshakeTimeout) {
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
    finish();
    return;
  }
  timer_ = async::ScopedTimer(*scheduler_, scheduler_->after(handshakeTimeout, [this] {
    if (state_ == State::Handshake) abort();
  }));
  // Bytes that came before the constructor connected readyRead may raise no new signal, so they
  // are read here.
  if (socket_->bytesAvailable() > 0) readHandshake();
}

void ServerWebSocket::readHandshake() {
  if (!socket_) return;
  // Only peeked at: an incomplete head stays in the socket and is looked at again, from its start,
  // when more arrives.
  const QByteArray head = socket_->peek(kMaxHead);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    // A full peek without the blank line can never succeed later, since the peek does not grow.
    if (head.size() >= kMaxHead) refuseHandshake("431 Request Header Fields Too Large");
    return;
  }
  // Takes exactly the head and its blank line; frames sent right behind it remain for readFrames.
  socket_->skip(end + 4);
  QList<QByteArray> lines = head.left(end).split('\n');
  for (QByteArray& line : lines) line = line.trimmed();
  const QList<QByteArray> request = lines.value(0).split(' ');
  if (request.size() != 3 || request[0] != "GET" || !request[2].startsWith("HTTP/1.1")) {
    refuseHandshake("400 Bad Request");
    return;
  }
  if (!hasToken(headerValue(lines, "upgrade"), "websocket") || !hasToken(headerValue(lines, "connection"), "upgrade")) {
    refuseHandshake("400 Bad Request");
    return;
  }
  if (headerValue(lines, "sec-websocket-version") != "13") {
    // The status text carries a header of its own, which works because refuseHandshake writes it
    // straight after "HTTP/1.1 ".
    refuseHandshake("426 Upgrade Required\r\nSec-WebSocket-Version: 13");
    return;
  }
  const QByteArray key = headerValue(lines, "sec-websocket-key");
  if (QByteArray::fromBase64(key).size() != 16) {
    refuseHandshake("400 Bad Request");
    return;
  }
  // The key is hashed as the text the client sent, not as the 16 bytes it decodes to.
  const QByteArray accept =
      QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
  socket_->write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      accept + "\r\n\r\n");
  // Set before onOpened, so that the callback can already send.
  state_ = State::Open;
  timer_.cancel();
  if (onOpened) onOpened();
  // onOpened may have closed the connection, hence the second look at the state. Frames already
  // buffered may bring no further readyRead.
  if (state_ == State::Open && socket_ && socket_->bytesAvailable() > 0) readFrames();
}

void ServerWebSocket::refuseHandshake(const QByteArray& status) {
  if (!socket_) return;
  state_ = State::Closing;
  socket_->write("HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  // Lets the bytes already written go out before the socket closes, unlike abort.
  socket_->disconnectFromHost();
}

// Each early return for lack of bytes leaves header_, payload_ and remaining_ as they are, and the
// next readyRead carries on from them. The loop tests the socket and state again each time because
// handling a frame can end the connection.
void ServerWebSocket::readFrames() {
  if (failed_ && socket_) {
    // After a frame broke the protocol nothing the client sends is read: its close frame may
    // still be on its way out.
    socket_->skip(socket_->bytesAvailable());
    return;
  }
  while (socket_ && (state_ == State::Open || state_ == State::Closing)) {
    if (!haveHeader_) {
      // The first two bytes tell how long the rest of the header is, so no more than those are
      // taken at first.
      if (header_.size() < 2) header_ += socket_->read(2 - header_.size());
      if (header_.size() < 2) return;
      const quint8 b0 = quint8(header_[0]), b1 = quint8(header_[1]);
      // A client masks every frame it sends (RFC 6455 5.1); the server closes on one that is not.
      if (!(b1 & 0x80)) return fail(ProtocolError, QStringLiteral("unmasked frame"));
      if (b0 & 0x70) return fail(ProtocolError, QStringLiteral("reserved bits set"));
      const quint8 opcode = b0 & 0x0F;
      const bool fin = b0 & 0x80;
      const quint8 length7 = b1 & 0x7F;
      if (opcode != kContinuation && opcode != kText && opcode != kBinary && opcode != kClose && opcode != kPing &&
          opcode != kPong)
        return fail(ProtocolError, QStringLiteral("unknown opcode"));
      const bool control = opcode & 0x08;
      if (control && (!fin || length7 > 125)) return fail(ProtocolError, QStringLiteral("bad control frame"));
      // Two fixed bytes, the extended length and the four mask bytes: 6 in all for a short frame,
      // 8 when length7 is 126 and 14 when it is 127.
      const qsizetype need = 2 + (length7 == 126 ? 2 : length7 == 127 ? 8 : 0) + 4;
      if (header_.size() < need) header_ += socket_->read(need - header_.size());
      if (header_.size() < need) return;
      const auto* h = reinterpret_cast<const uchar*>(header_.constData());
      quint64 length = length7;
      if (length7 == 126) length = qFromBigEndian<quint16>(h + 2);
      if (length7 == 127) {
        length = qFromBigEndian<quint64>(h + 2);
        if (length >> 63) return fail(ProtocolError, QStringLiteral("bad frame length"));
      }
      std::memcpy(mask_, h + need - 4, 4);
      if (!control) {
        if (opcode == kContinuation && !inMessage_) return fail(ProtocolError, QStringLiteral("stray continuation"));
        if (opcode != kContinuation && inMessage_) return fail(ProtocolError, QStringLiteral("unfinished message"));
        const quint64 before = inMessage_ ? quint64(message_.size()) : 0;
        // The length is compared alone first so that the sum cannot wrap. With a limit of 4096 and
        // 4000 bytes held, a 200-byte fragment is refused, as 4200 is over.
        if (length > quint64(maxMessage_) || before + length > quint64(maxMessage_))
          return fail(TooMuchData, QStringLiteral("message too large"));
      }
      opcode_ = opcode;
      fin_ = fin;
      remaining_ = qint64(length);
      // Held as it arrives, not at the length announced: a frame that never comes whole costs what
      // was sent of it.
      payload_.clear();
      haveHeader_ = true;
    }
    // An empty frame skips this block and is handled at once.
    if (remaining_ > 0) {
      // The mask runs on across chunks: if 5 bytes came before, the next chunk starts at key byte
      // 1.
      const qint64 offset = payload_.size();
      const QByteArray chunk = socket_->read(std::min(remaining_, socket_->bytesAvailable()));
      if (chunk.isEmpty()) return;
      payload_ += chunk;
      unmask(payload_.data() + offset, chunk.size(), mask_, offset);
      remaining_ -= chunk.size();
      if (remaining_ > 0) continue;
    }
    // Cleared before the frame is handled, so the next round starts on a new header.
    haveHeader_ = false;
    header_.clear();
    QByteArray payload = std::exchange(payload_, {});
    if (!handleFrame(opcode_, fin_, std::move(payload))) return;
  }
}

// Control frames are answered without touching inMessage_ or message_, so a ping between two
// fragments leaves the message intact.
bool ServerWebSocket::handleFrame(quint8 opcode, bool fin, QByteArray payload) {
  switch (opcode) {
    case kClose:
      // A close payload is either empty or starts with a two-byte status; a single byte is
      // neither.
      if (payload.size() == 1) {
        fail(ProtocolError, QStringLiteral("bad close frame"));
        return false;
      }
      if (state_ == State::Open) {
        // Answered with its own status, then the socket closes.
        writeFrame(kClose, payload.left(2));
        state_ = State::Closing;
      }
      if (socket_) socket_->disconnectFromHost();
      return false;
    case kPing:
      if (state_ == State::Open) writeFrame(kPong, payload);
      return true;
    case kPong:
      return true;
    default:
      break;
  }
  if (state_ != State::Open) return true;  // closing: what still comes is dropped
  if (opcode != kContinuation) {
    // Only the first frame names the kind; continuations carry opcode 0 and leave it alone.
    messageIsText_ = opcode == kText;
    message_ = std::move(payload);
  } else {
    message_ += payload;
  }
  inMessage_ = !fin;
  if (!fin) return true;
  const QByteArray message = std::exchange(message_, {});
  if (onMessage) onMessage(message, messageIsText_);
  // The members are read after onMessage returns, so that callback may close or abort but must not
  // delete this object directly; deleteLater is fine.
  return socket_ && (state_ == State::Open || state_ == State::Closing);
}

// Writes one whole frame, final bit set and no mask. The shortest length form is chosen: 125 fits
// in the second byte, 300 is sent as 126 followed by 0x01 0x2C, and sizes over 65535 use 127 and
// eight bytes.
void ServerWebSocket::writeFrame(quint8 opcode, const QByteArray& payload) {
  if (!socket_) return;
  QByteArray header;
  header.append(char(0x80 | opcode));
  const quint64 size = quint64(payload.size());
  if (size < 126) {
    header.append(char(size));
  } else if (size <= 0xFFFF) {
    header.append(char(126));
    uchar b[2];
    qToBigEndian<quint16>(quint16(size), b);
    header.append(reinterpret_cast<const char*>(b), 2);
  } else {
    header.append(char(127));
    uchar b[8];
    qToBigEndian<quint64>(size, b);
    header.append(reinterpret_cast<const char*>(b), 8);
  }
  socket_->write(header);
  if (!payload.isEmpty()) socket_->write(payload);
}

// Outside the Open state the message is dropped without a sign to the caller.
void ServerWebSocket::sendBinary(const QByteArray& message) {
  if (state_ == State::Open) writeFrame(kBinary, message);
}

qint64 ServerWebSocket::bytesToWrite() const { return socket_ ? socket_->bytesToWrite() : 0; }

void ServerWebSocket::close(quint16 code, const QString& reason) {
  if (!socket_ || state_ == State::Closed) return;
  // No close frame can be sent before the handshake is accepted, so the socket is simply dropped.
  if (state_ == State::Handshake) {
    abort();
    return;
  }
  if (state_ == State::Open) {
    QByteArray payload(2, '\0');
    // The status goes first, high byte first: 1002 becomes 0x03 0xEA.
    qToBigEndian<quint16>(code, payload.data());
    // A control frame's payload is at most 125 bytes: the reason is cut on a character.
    QString cut = reason;
    while (cut.toUtf8().size() > 123) cut.chop(1);
    payload += cut.toUtf8();
    writeFrame(kClose, payload);
    state_ = State::Closing;
  }
  // What the client still sends is not read: the socket closes once the close frame is out.
  socket_->disconnectFromHost();
}

void ServerWebSocket::fail(quint16 code, const QString& reason) {
  const bool closing = state_ == State::Closing;
  // Set before close, so that readFrames discards whatever arrives while the close frame is on its
  // way.
  failed_ = true;
  if (socket_) socket_->skip(socket_->bytesAvailable());
  // Once closing, the close frame went out already.
  if (!closing) close(code, reason);
}

void ServerWebSocket::abort() {
  if (socket_) socket_->abort();
  // The socket's disconnected signal may already have run finish; the second call then does
  // nothing.
  finish();
}

void ServerWebSocket::finish() {
  if (notified_) return;
  // Several paths can lead here for one connection; this flag keeps the callback to a single call.
  notified_ = true;
  state_ = State::Closed;
  timer_.cancel();
  // Queued, so the callback runs from the event loop with none of this object's functions on the
  // stack and may dispose of it. Qt drops the call if the object is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (onDisconnected) onDisconnected();
      },
      Qt::QueuedConnection);
}

}  // namespace dorv::platform::backend
