// A gym's shared backend for the features' end-to-end tests: a `dorv-backend` process that the
// test starts on 127.0.0.1 on a folder of its own, and one computer's program stack against it
// (its own WebSocket, a sign-in through the server's relay page, a database client with its own
// cache, file storage on the server's web server). The transports' retry timers run on the clock
// the test hands in, so a client reconnects after a restart when the test moves that clock.
//
//   GymServer server;
//   ASSERT_TRUE(server.start(dir.filePath("server")));
//   GymClient ada(server.webUrl(), dir.filePath("ada"), retryClock);
//   ASSERT_TRUE(ada.signIn("Ada"));
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QProcess;
class QUrl;

namespace dorv::platform::async {
class FakeScheduler;
class Scheduler;
}  // namespace dorv::platform::async
namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::backend {
class NetworkTransport;
}
namespace dorv::platform::docdb {
class Database;
struct Write;
}  // namespace dorv::platform::docdb
namespace dorv::platform::storage {
class Storage;
}
namespace dorv::core {
class AuthTokenSource;
}

namespace dorv::test {

// The backend server program on a folder.
class GymServer {
 public:
  GymServer();
  ~GymServer();
  // Listens on `port` (0: any free one), with `options` after the folder and the address (a
  // store, a files folder); false, with the output in output(), when it exits or does not listen
  // in time.
  bool start(const QString& folder, quint16 port = 0, const QStringList& options = {});
  // SIGKILL, and waits for the end.
  void kill();
  // SIGTERM; true when it ended by itself with 0.
  bool stop();
  quint16 port() const { return port_; }
  QString webUrl() const;
  // What it printed so far.
  const QString& output() {
    collectOutput();
    return output_;
  }

 private:
  void collectOutput();
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
  QString output_;
};

// Commits `writes` as the backend (no rule applies; the triggers run) on the backend folder, as
// an administrator does with the server stopped.
void writeAsBackend(const QString& folder, const QList<platform::docdb::Write>& writes);

// A web server's answer to one request; redirects are not followed.
struct HttpAnswer {
  int status = 0;
  QByteArray body;
  QByteArray location;
};

// Sends one request and runs the event loop until its answer is in.
HttpAnswer http(QNetworkAccessManager& network, const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                const QByteArray& contentType = {});

// A new climber's Google credential as the desktop sign-in gets it: the attempt announced over the
// program's connection, the server's relay page, a new account typed into its form, and the ID
// token of the answer's redirect to the loopback listener.
std::optional<QString> relayIdToken(const QString& webUrl, const QString& name,
                                    platform::backend::NetworkTransport& transport);

// Runs what the test's clients need until `done`, within a bounded time; false when it ran out.
using WaitUntil = std::function<bool(const std::function<bool()>& done)>;
// The event loop alone, at most 30 s: for clients on the real default scheduler.
bool eventsUntil(const std::function<bool()>& done);

// One computer's program stack against the server. Its database client runs on the default
// scheduler; `wait` is how the test lets it work (a test on the fake scheduler settles it too).
struct GymClient {
  GymClient(const QString& webUrl, const QString& folder, platform::async::Scheduler& retryClock,
            WaitUntil wait = eventsUntil);
  ~GymClient();
  GymClient(const GymClient&) = delete;
  GymClient& operator=(const GymClient&) = delete;

  // Connects, signs in as a new account named `name` and writes the user's profile document as
  // the program does after a first sign-in; false, with the reason in `error`, when a step fails.
  bool signIn(const QString& name, QString* error = nullptr);
  QString uid() const;

  std::unique_ptr<platform::backend::NetworkTransport> transport;
  std::unique_ptr<platform::auth::AuthClient> auth;
  std::unique_ptr<core::AuthTokenSource> tokens;
  std::unique_ptr<platform::docdb::Database> db;
  std::unique_ptr<platform::storage::Storage> storage;

 private:
  QString webUrl_;
  WaitUntil wait_;
};

// Stops the server, commits `writes` as the backend (writeAsBackend), starts it again on its port
// and moves `retryClock` a second at a time until every client is connected again; `wait` runs the
// clients meanwhile. False, with the step that failed added as a test failure, when one failed.
bool writeWhileStopped(GymServer& server, const QString& folder, const QList<GymClient*>& clients,
                       const QList<platform::docdb::Write>& writes, platform::async::FakeScheduler& retryClock,
                       const WaitUntil& wait);

}  // namespace dorv::test
