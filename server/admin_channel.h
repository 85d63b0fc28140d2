// The administration socket of a running backend server: a local socket in its data folder that
// only the server's own system user may open (its mode, and the peer's user checked on every
// connection). One request a connection: the command's words as JSON, answered with what the
// command printed and its exit code.
#pragma once

#include <QLocalServer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "server/admin_command.h"

namespace dorv::server {

// `dataFolder`/admin.socket.
QString adminSocketPath(const QString& dataFolder);

class AdminChannel : public QObject {
 public:
  using Handler = std::function<AdminReply(const QStringList& command)>;
  explicit AdminChannel(Handler handler);
  // Listens on the folder's socket; false with the reason when another live server holds it or
  // the socket cannot be made. A socket left by a server that is gone is replaced.
  bool listen(const QString& dataFolder, QString* error);

 private:
  void serve(QLocalSocket* socket);
  Handler handler_;
  QLocalServer server_;
};

// Sends `command` to the server listening on the folder's socket; nothing when none listens.
std::optional<AdminReply> askRunningServer(const QString& dataFolder, const QStringList& command);

}  // namespace dorv::server
