// The server's end of one WebSocket connection (RFC 6455) over an accepted TCP or TLS socket: it
// answers the client's opening handshake, reads the client's frames (7, 16 and 64-bit lengths,
// fragmented messages, ping, pong and close) and writes unmasked binary messages and close frames.
//
// Every client frame must be masked: an unmasked one, a frame with reserved bits or an unknown
// opcode, a broken fragmentation or a control frame that is fragmented or over 125 bytes closes the
// connection with status 1002 (protocol error). A message over the size allowed closes it with
// 1009 as soon as a frame's header names the length, before the payload is read.
//
//   auto* ws = new ServerWebSocket(socket, scheduler);   // takes the socket over
//   ws->onMessage = [](const QByteArray& bytes, bool text) { ... };
//   ws->onDisconnected = [ws] { ws->deleteLater(); };
//   ws->start();                                          // the handshake, within the timeout
//
// Lives on the socket's thread.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

#include "platform/async/scheduler.h"

class QTcpSocket;

namespace dorv::platform::backend {

class ServerWebSocket final : public QObject {
 public:
  enum CloseCode : quint16 {
    Normal = 1000,
    GoingAway = 1001,
    ProtocolError = 1002,
    TooMuchData = 1009,
  };

  // Takes `socket` over (it becomes this object's child). Timers run on `scheduler`.
  ServerWebSocket(QTcpSocket* socket, async::Scheduler& scheduler);
  ~ServerWebSocket() override;
  ServerWebSocket(const ServerWebSocket&) = delete;
  ServerWebSocket& operator=(const ServerWebSocket&) = delete;

  // Reads the opening handshake (already in the socket or still coming) within `handshakeTimeout`
  // and answers it: onOpened once it is accepted, onDisconnected when it is not.
  void start(std::chrono::milliseconds handshakeTimeout);

  // The largest message (all its fragments) a client may send; larger closes with 1009.
  void setMaxMessageSize(qint64 bytes) { maxMessage_ = bytes; }
  void sendBinary(const QByteArray& message);
  // Bytes handed to the socket and not yet sent.
  qint64 bytesToWrite() const;
  // Sends a close frame, reads nothing more but the client's answering close, then closes the
  // socket (at the latest after a short wait).
  void close(quint16 code, const QString& reason);
  void abort();
  bool isOpen() const { return state_ == State::Open; }

  QHostAddress peerAddress() const { return peerAddress_; }
  quint16 peerPort() const { return peerPort_; }

  std::function<void()> onOpened;
  // A whole message: its bytes, and whether it was sent as text.
  std::function<void(const QByteArray& bytes, bool text)> onMessage;
  // Once, when the socket has closed (whoever closed it); never called from inside a call to this
  // object's functions.
  std::function<void()> onDisconnected;

 private:
  enum class State { Handshake, Open, Closing, Closed };
  void readHandshake();
  void readFrames();
  // False when the frame closed the connection.
  bool handleFrame(quint8 opcode, bool fin, QByteArray payload);
  void writeFrame(quint8 opcode, const QByteArray& payload);
  void fail(quint16 code, const QString& reason);
  void refuseHandshake(const QByteArray& status);
  void finish();

  QPointer<QTcpSocket> socket_;
  async::Scheduler* scheduler_;
  async::ScopedTimer timer_;  // the handshake's, then the closing's
  State state_ = State::Handshake;
  QHostAddress peerAddress_;
  quint16 peerPort_ = 0;
  qint64 maxMessage_ = 4096;
  bool notified_ = false;
  bool failed_ = false;  // a frame broke the protocol: the rest is not read

  // The frame being read.
  QByteArray header_;
  bool haveHeader_ = false;
  quint8 opcode_ = 0;
  bool fin_ = false;
  quint8 mask_[4] = {0, 0, 0, 0};
  qint64 remaining_ = 0;
  QByteArray payload_;
  // The message being assembled from fragments.
  bool inMessage_ = false;
  bool messageIsText_ = false;
  QByteArray message_;
};

}  // namespace dorv::platform::backend
