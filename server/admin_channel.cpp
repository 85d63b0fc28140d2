/*
 * Lets another process hand a command to the running server over a local socket, one JSON line
 * each way. The server side turns away peers of another user, passes the words to the handler and
 * closes the connection after the reply. askRunningServer() is the blocking client side, which
 * writes its line and waits for the answer. Both sides find the socket through adminSocketPath(),
 * so they must be given the same data folder.
 */
#include "server/admin_channel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace dorv::server {

namespace {

constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 60000;

// The user on the other end of a local socket is this process's own.
bool peerIsOwnUser(const QLocalSocket& socket) {
  struct ucred credentials = {};
  socklen_t size = sizeof credentials;
  // The kernel reports the peer's credentials; when the query fails, the peer counts as another
  // user.
  if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::geteuid();
}

}  // namespace

QString adminSocketPath(const QString& dataFolder) {
  return QDir(dataFolder).absoluteFilePath(QStringLiteral("admin.socket"));
}

AdminChannel::AdminChannel(Handler handler) : handler_(std::move(handler)) {
  // The access option takes effect when the socket is created, so it must be set before listen().
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) serve(socket);
  });
}

bool AdminChannel::listen(const QString& dataFolder, QString* error) {
  const QString path = adminSocketPath(dataFolder);
  {
    // A successful connection shows that a server is live. The probe has to come before
    // removeServer(), which would otherwise take the path away from it.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(200)) {
      *error = QStringLiteral("another server answers on %1").arg(path);
      return false;
    }
  }
  QLocalServer::removeServer(path);
  if (!server_.listen(path)) {
    *error = server_.errorString();
    return false;
  }
  return true;
}

void AdminChannel::serve(QLocalSocket* socket) {
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!peerIsOwnUser(*socket)) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
    // A request may arrive in pieces, so parsing waits for its newline; unfinished input beyond 64
    // KiB drops the connection.
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
      return;
    }
    const QJsonDocument request = QJsonDocument::fromJson(socket->readLine(kMaxRequestBytes));
    QStringList command;
    for (const QJsonValue& word : request.object().value(QStringLiteral("command")).toArray())
      command.append(word.toString());
    // Malformed JSON ends up as an empty command and gets code 2 without reaching the handler.
    const AdminReply reply = command.isEmpty() ? AdminReply{2, QStringLiteral("no command")} : handler_(command);
    socket->write(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), reply.code}, {QStringLiteral("output"), reply.output}})
            .toJson(QJsonDocument::Compact));
    socket->write("\n");
    socket->disconnectFromServer();
  });
}

std::optional<AdminReply> askRunningServer(const QString& dataFolder, const QStringList& command) {
  QLocalSocket socket;
  socket.connectToServer(adminSocketPath(dataFolder));
  if (!socket.waitForConnected(kConnectMs)) return std::nullopt;
  socket.write(QJsonDocument(QJsonObject{{QStringLiteral("command"), QJsonArray::fromStringList(command)}})
                   .toJson(QJsonDocument::Compact));
  socket.write("\n");
  socket.flush();
  QByteArray answer;
  // The 60 seconds apply to each wait for data, not to the whole answer.
  while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(kAnswerMs))
    answer += socket.readAll();
  answer += socket.readAll();
  const QJsonObject reply = QJsonDocument::fromJson(answer).object();
  if (!reply.contains(QStringLiteral("code")))
    return AdminReply{1, QStringLiteral("the running server gave no answer; whether the command ran is not known")};
  return AdminReply{reply.value(QStringLiteral("code")).toInt(), reply.value(QStringLiteral("output")).toString()};
}

}  // namespace dorv::server
