// The program's backend handles over a shared backend server, as start-up opens them: with
// DORV_BACKEND_URL set, BackendClient and the program's database stack talk to a `dorv-backend`
// process (started by the test on 127.0.0.1) and open no embedded backend. The program runs in a
// child process of this test (this same executable, told by the environment what to do), since
// the backend client is one per process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <iostream>

#include "app/register_program_backend.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "core/config/app_config.h"
#include "core/io/download.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/transport/network_accounts.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/functions/endpoints.h"
#include "platform/functions/functions_client.h"
#include "platform/storage/storage.h"
#include "tests/core/backend/shared_backend_fixture.h"
#include "tests/platform/async/capture.h"

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using async::test::capture;
using async::test::processEventsUntil;

struct Answer {
  int status = 0;
  QByteArray body;
  QByteArray location;
};

Answer request(const QByteArray& method, const QUrl& url, const QByteArray& body = {}, const QByteArray& idToken = {}) {
  QNetworkAccessManager network;
  QNetworkRequest r(url);
  if (!idToken.isEmpty()) r.setRawHeader("Authorization", "Bearer " + idToken);
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!body.isEmpty()) r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  QNetworkReply* reply = network.sendCustomRequest(r, method, body);
  processEventsUntil([&] { return reply->isFinished(); });
  Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
           reply->rawHeader("Location")};
  delete reply;
  return a;
}

// The ID token the relay page at `base` gives a new account, as the desktop sign-in gets it.
QString relayToken(const QString& base, const QString& name, backend::NetworkTransport& connection) {
  const QString state = QStringLiteral("state-of-the-shared-program");
  // The page serves the attempts the program announced over its connection.
  auto announced = capture(backend::NetworkAccountBackend::registerRelayAttempt(connection, 50123, state));
  if (!processEventsUntil([&] { return announced->done; }) || announced->error) return {};
  const Answer page = request("GET", QUrl(base + "/desktop-login/?port=50123&state=" + state));
  static const QRegularExpression nonce(QStringLiteral("name=\"form\" value=\"([^\"]+)\""));
  const QRegularExpressionMatch m = nonce.match(QString::fromUtf8(page.body));
  if (page.status != 200 || !m.hasMatch()) return {};
  QUrlQuery form;
  form.addQueryItem("form", m.captured(1));
  form.addQueryItem("account", "new");
  form.addQueryItem("name", name);
  form.addQueryItem("email", name.toLower() + "@example.org");
  const Answer answer = request("POST", QUrl(base + "/desktop-login/"), form.toString(QUrl::FullyEncoded).toUtf8());
  return QUrlQuery(QUrl(QString::fromLatin1(answer.location))).queryItemValue("idToken", QUrl::FullyDecoded);
}

void say(const QString& line) {
  std::cout << line.toStdString() << std::endl;
  std::cout.flush();
}

TEST(SharedProgramChild, RunsAsTheParentSays) {
  const QString folder = qEnvironmentVariable("DORV_SHARED_PROGRAM_CHILD");
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of SharedProgram";
  app::registerProgramBackend();
  BackendClient& client = BackendClient::initialize(folder, BackendOptions::ofBuild());
  ASSERT_TRUE(client.shared());
  ASSERT_TRUE(processEventsUntil([&] { return client.shared()->isConnected(); }));

  const QString token = relayToken(client.servicesBaseUrl(), "Ema", *client.shared());
  ASSERT_FALSE(token.isEmpty()) << "the server's relay page gave no token";
  auto in = capture(client.auth().signInWithCredential(auth::GoogleAuthProvider::credential(token)));
  ASSERT_TRUE(processEventsUntil([&] { return in->done; }));
  ASSERT_FALSE(in->error) << async::describeError(in->error).toStdString();
  const QString uid = client.auth().currentUser()->uid;

  const std::optional<ProgramBackend> program = openProgramBackend(folder);
  ASSERT_TRUE(program);
  auto written = capture(program->db->doc("users/" + uid + "/notes/n1").set({{"n", 1}, {"text", "shared"}}));
  ASSERT_TRUE(processEventsUntil([&] { return written->done; }));
  ASSERT_FALSE(written->error) << async::describeError(written->error).toStdString();
  auto read = capture(program->db->doc("users/" + uid + "/notes/n1").get(docdb::Source::Server));
  ASSERT_TRUE(processEventsUntil([&] { return read->done; }));
  ASSERT_TRUE(read->value) << async::describeError(read->error).toStdString();
  EXPECT_EQ(read->value->data().value("text").toString(), "shared");

  const storage::Reference ref = program->storage->ref("users/" + uid + "/avatar_1700000000000.jpg");
  auto stored = capture(ref.putData(QByteArray(300 * 1024, 'e'), {"image/jpeg", {}, {}}).result());
  ASSERT_TRUE(processEventsUntil([&] { return stored->done; }));
  ASSERT_FALSE(stored->error) << async::describeError(stored->error).toStdString();
  auto url = capture(ref.getDownloadURL());
  ASSERT_TRUE(processEventsUntil([&] { return url->done; }));
  ASSERT_TRUE(url->value) << async::describeError(url->error).toStdString();
  // The functions are the server's too: a security event is recorded there.
  functions::FunctionsClient functionsClient;
  auto idToken = capture(client.auth().getIdToken());
  ASSERT_TRUE(processEventsUntil([&] { return idToken->done; }));
  ASSERT_TRUE(idToken->value && *idToken->value);
  const QUrl endpoint = functions::securityEventsEndpoint(client.servicesBaseUrl());
  EXPECT_EQ(endpoint.toString(), client.servicesBaseUrl() + "/recordSecurityEvent");
  auto recorded = capture(
      functionsClient.postJson(endpoint, QJsonObject{{"type", "test_event"}, {"details", "shared"}},
                               {{"X-Dorv-Client", "1"}, {"Authorization", "Bearer " + (**idToken->value).toLatin1()}},
                               std::chrono::seconds(10)));
  ASSERT_TRUE(processEventsUntil([&] { return recorded->done; }));
  ASSERT_TRUE(recorded->value) << async::describeError(recorded->error).toStdString();
  EXPECT_EQ(recorded->value->status, 200) << recorded->value->body.toStdString();

  // Downloads from the server carry the signed-in user's ID token, those from any other host none.
  const auto headersOf = [](const QString& address) {
    auto asked = capture(backendDownloadHeaders(QUrl(address)));
    EXPECT_TRUE(processEventsUntil([&] { return asked->done; }));
    return asked->value.value_or(QList<QPair<QByteArray, QByteArray>>{});
  };
  const QList<QPair<QByteArray, QByteArray>> own{{"Authorization", "Bearer " + (**idToken->value).toLatin1()}};
  EXPECT_EQ(headersOf(*url->value), own);
  const QUrl server(client.servicesBaseUrl());
  for (const QString& other : {QStringLiteral("https://tile.example.org/1/2/3.png"),
                               QStringLiteral("http://127.0.0.1:%1/x.png").arg(server.port() + 1),
                               QStringLiteral("https://%1:%2/x.png").arg(server.host()).arg(server.port())})
    EXPECT_TRUE(headersOf(other).isEmpty()) << other.toStdString();
  // With it the server serves the avatar's bytes.
  const Answer photo = request("GET", QUrl(*url->value), {}, (**idToken->value).toLatin1());
  EXPECT_EQ(photo.status, 200);
  EXPECT_EQ(photo.body, QByteArray(300 * 1024, 'e'));

  say(QStringLiteral("shared %1 %2 %3").arg(uid, *url->value, programServicesBaseUrl()));
  // As the end of the event loop does at the end of the program.
  closeProgramBackend();
}

TEST(SharedProgram, StartUpsHandlesWorkOverADorvBackendNamedByTheSetting) {
  QTemporaryDir dir;
  BackendProcess server(BackendProcess::testProgramPath());
  ASSERT_TRUE(server.start(dir.filePath("server"))) << server.output().toStdString();
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

  const QString folder = dir.filePath("program");
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DORV_SHARED_PROGRAM_CHILD", folder);
  environment.insert("DORV_BACKEND_URL", base);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SharedProgramChild.*"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
  static const QRegularExpression line(QStringLiteral("shared (\\S+) (\\S+) (\\S+)"));
  const QRegularExpressionMatch m = line.match(output);
  ASSERT_TRUE(m.hasMatch()) << output.toStdString();

  // The download URL names the server's web server, which serves the stored bytes to a signed-in
  // caller (above) and not to a stranger holding the URL.
  EXPECT_EQ(m.captured(3), base);
  EXPECT_TRUE(m.captured(2).startsWith(base + "/v0/b/")) << m.captured(2).toStdString();
  const Answer photo = request("GET", QUrl(m.captured(2)));
  EXPECT_EQ(photo.status, 403);
  EXPECT_FALSE(photo.body.contains("eeee"));

  // What the client keeps of the shared backend is in a folder of its own; no embedded backend
  // was opened.
  const QStringList shared = QDir(folder).entryList({"shared-*"}, QDir::Dirs);
  ASSERT_EQ(shared.size(), 1);
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(shared.first() + "/client_cache.sqlite")));
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(shared.first() + "/session.json")));
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath("backend/documents.sqlite")));
  EXPECT_FALSE(QDir(QDir(folder).filePath("backend/accounts")).exists());
}

// The shared backend's address: what is accepted, its web form, and what is refused.
TEST(SharedBackendUrl, IsAWebOrWebSocketAddressWithTlsToOtherMachines) {
  const QList<std::pair<QString, QString>> cases = {
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
      {"ws://127.0.0.1:8787", "http://127.0.0.1:8787"},
      {"http://localhost:8787/", "http://localhost:8787"},
      {"http://[::1]:8787", "http://[::1]:8787"},
      {"https://gym.example:8787", "https://gym.example:8787"},
      {"wss://gym.example", "https://gym.example"},
      {"http://gym.example:8787", ""},
      {"ws://192.168.1.5:8787", ""},
      {"ftp://gym.example", ""},
      {"https://", ""},
      {"https://user:secret@gym.example", ""},
      {"https://gym.example/some/path", ""},
      {"https://gym.example?x=1", ""},
      {"gym.example:8787", ""},
  };
  for (const auto& [url, web] : cases) {
    QString error;
    EXPECT_EQ(BackendClient::sharedBackendWebUrl(url, &error), web) << url.toStdString();
    EXPECT_EQ(error.isEmpty(), !web.isEmpty()) << url.toStdString();
  }
}

}  // namespace
}  // namespace dorv::core::test
