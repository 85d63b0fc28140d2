// The loopback listener of one desktop sign-in attempt: an HTTP listener on 127.0.0.1 only, on a
// port the system assigns. Requests are answered one at a time in arrival order; the first request
// that carries "idToken" or "error" together with the attempt's state is the answer.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <optional>

#include "platform/async/completer.h"

class QTcpSocket;

namespace dorv::auth {

using RelayAnswer = QMap<QString, QString>;

class RelayListener final : public QObject {
 public:
  explicit RelayListener(QString expectedState, QObject* parent = nullptr);
  ~RelayListener() override;

  // False when binding failed.
  bool listen();
  quint16 port() const { return server_.serverPort(); }
  QHostAddress address() const { return server_.serverAddress(); }
  bool isListening() const { return server_.isListening(); }

  // The answer's query, or none when the listener closed first.
  platform::async::Task<std::optional<RelayAnswer>> answer() const;
  // Forced: drops open connections and ends the wait with none.
  void close();

  // The confirmation page: `completed` false for an "error" answer.
  static QByteArray confirmationPage(bool completed);

 private:
  void onConnection();
  void onReadable(QTcpSocket* socket);
  void serveNext();

  QString expectedState_;
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  std::deque<std::pair<QPointer<QTcpSocket>, QByteArray>> queue_;  // complete requests (their target)
  bool serving_ = false;
  bool answered_ = false;
  platform::async::Completer<std::optional<RelayAnswer>> done_;
};

}  // namespace dorv::auth
