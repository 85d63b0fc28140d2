// The program's backend as its database clients reach it, over either transport: in process (the
// store on its own thread, as the embedded backend runs it) or over the network to a
// `dorv-backend` process that the test starts on 127.0.0.1; and on either engine of the store: the
// backend folder's SQLite file, or a PostgreSQL database (a schema of its own on the tests'
// throwaway cluster, skipped with the reason when there is none). Both open the same backend
// folder with the program's own registered rules and triggers; the accounts are real, and every
// token is verified by the backend. The network transport's retry timers run on a fake clock, so a
// reconnect happens when the test moves it.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/token_source.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/private_notes.h"
#include "tests/support/store_engines.h"

namespace dorv::core::test {

// A `dorv-backend` process on a backend folder (or the tests' server program: testProgramPath()).
class BackendProcess {
 public:
  explicit BackendProcess(QString program = programPath()) : program_(std::move(program)) {}
  ~BackendProcess();
  // Starts it with these arguments after --data; true once it listens ("ws://127.0.0.1:<port>" in
  // url()), false with its output in output() when it exits or does not listen in time.
  bool start(const QString& dataDirectory,
             const QStringList& arguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
  // The limit of open files (soft and hard) of the processes started from now on; 0: inherited.
  void setOpenFileLimit(int limit) { openFileLimit_ = limit; }
  void kill();  // SIGKILL, and waits for the end
  // SIGTERM; the exit code (-1 when it did not end in time or crashed).
  int terminate();
  QString url() const { return url_; }
  quint16 port() const;
  qint64 pid() const { return process_ ? process_->processId() : 0; }
  QString output() const { return output_; }
  // The output, collected while the process runs.
  void readOutput();

  static QString programPath();
  // dorv-backend's run serving the tests' private notes too (tests/support/private_notes.h).
  static QString testProgramPath();

 private:
  QString program_;
  int openFileLimit_ = 0;
  std::unique_ptr<QProcess> process_;
  QString url_;
  QString output_;
};

// A signed-in user's token, as the account service issued it.
using AccountTokens = dorv::test::FakeTokenSource;

enum class Wire { InProcess, Network };

// One run of the shared-backend suite: its transport and its store's engine.
struct BackendRun {
  Wire wire = Wire::InProcess;
  dorv::test::StoreEngine engine = dorv::test::StoreEngine::Sqlite;
};

std::string backendRunName(const ::testing::TestParamInfo<BackendRun>& info);
void PrintTo(const BackendRun& run, std::ostream* out);
// Each transport over each engine.
inline const auto kBackendRuns = ::testing::Values(BackendRun{Wire::InProcess, dorv::test::StoreEngine::Sqlite},
                                                   BackendRun{Wire::Network, dorv::test::StoreEngine::Sqlite},
                                                   BackendRun{Wire::InProcess, dorv::test::StoreEngine::Postgres},
                                                   BackendRun{Wire::Network, dorv::test::StoreEngine::Postgres});

class SharedBackendTest : public ::testing::TestWithParam<BackendRun> {
 protected:
  struct Client {
    std::unique_ptr<AccountTokens> tokens;
    std::unique_ptr<platform::docdb::Transport> transport;
    std::unique_ptr<platform::docdb::Database> db;
    QString refreshToken;
    QString uid() const { return tokens->currentUid(); }
  };

  SharedBackendTest();
  ~SharedBackendTest() override;

  void SetUp() override;

  bool network() const { return GetParam().wire == Wire::Network; }
  QString backendFolder() const { return dir_.filePath(QStringLiteral("backend")); }
  // Signs up `name` (a Google account of the relay) and makes a client with its own cache.
  std::unique_ptr<Client> signUp(const QString& name);
  // A second client of the same user (another computer), with the cache `cacheName`.
  std::unique_ptr<Client> anotherClientOf(const Client& user, const QString& cacheName);
  // A transport of its own with the user's token, for requests below the client.
  std::unique_ptr<platform::docdb::Transport> makeTransport();

  // An authentication client of the backend (its account service in process, or the server's over
  // a connection of its own) with its session in the test's folder.
  struct Accounts {
    std::unique_ptr<platform::docdb::Transport> transport;
    std::unique_ptr<platform::auth::AuthClient> auth;
  };
  Accounts makeAuthClient(const QString& name);
  // A Google credential of the sign-in relay for a new identity.
  platform::auth::AuthCredential googleCredential(const QString& name);

  // Takes the backend away (the in-process connection is cut; the process is killed with SIGKILL)
  // and brings it back (the connection restored; the process started again on its port, and the
  // retry timers moved until the clients are connected again).
  void loseBackend();
  void bringBackBackend();

 public:
  // Runs the event loop until `done`, at most ten seconds.
  static bool waitFor(const std::function<bool()>& done);

 protected:
  platform::backend::accounts::AccountService& accounts();

  // The users' private documents the suite writes, served in process as the test server serves them.
  dorv::test::PrivateNotes privateNotes_;
  QTemporaryDir dir_;
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  std::vector<Client*> clients_;
  // In process:
  std::unique_ptr<platform::backend::web::EmbeddedServices> services_;
  std::unique_ptr<platform::backend::InProcessServer> server_;
  // The store's location when it is not the folder's file (PostgreSQL: the server program keeps
  // its accounts there too); why it is missing.
  QString storeLocation_;
  QString noStore_;
  // Over the network:
  std::unique_ptr<platform::backend::accounts::AccountService> accounts_;
  BackendProcess process_{BackendProcess::testProgramPath()};
  quint16 port_ = 0;
  int signUps_ = 0;

 private:
  // The server program's arguments after --data, listening on `port` (0: any).
  QStringList processArguments(quint16 port) const;
  std::unique_ptr<Client> openClient(QString uid, QString token, const QString& cacheName);
};

}  // namespace dorv::core::test
