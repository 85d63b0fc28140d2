/*
 * Runs the backend program as a child process and gives tests a client stack that talks to it.
 * Starting the server reads the port from the child's own output, and that port makes the web
 * address the clients are built with. A client puts accounts, tokens, database and storage on one
 * transport, and signing in passes through the HTTP relay helpers before the profile is written to
 * the database. Writing while stopped joins both halves: the process ends, the clients notice, the
 * writes are committed on the folder from this process, and the server returns on the same port
 * while the retry clock moves.
 */
#include "tests/features/shared_backend/gym_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>

#include <chrono>
#include <csignal>

#include "core/backend/auth_token_source.h"
#include "core/backend/backend_server.h"
#include "dorv/build_settings.h"
#include "dorv/test_paths.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/network_accounts.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/write.h"
#include "platform/storage/file_backend.h"
#include "platform/storage/storage.h"
#include "tests/platform/async/capture.h"

namespace dorv::test {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;

GymServer::GymServer() = default;

// Ends the child with the object, so a test that returns early leaves no server process on its
// port and folder.
GymServer::~GymServer() { kill(); }

void GymServer::collectOutput() {
  // readAll drains the channel, so each call appends only what came since the last one, and the
  // text stays in output_ after process_ is gone.
  if (process_) output_ += QString::fromUtf8(process_->readAll());
}

bool GymServer::start(const QString& folder, quint16 port, const QStringList& options) {
  // The old child goes first and its last words are dropped by the clear below, so the pattern
  // cannot match the port line of an earlier run.
  kill();
  output_.clear();
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start(QStringLiteral(DORV_BUNDLE_DIR "/dorv-backend"),
                  QStringList{QStringLiteral("--data"), folder, QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1:%1").arg(port)} +
                      options);
  if (!process_->waitForStarted(10000)) return false;
  static const QRegularExpression serving(QStringLiteral(" on ws://127\\.0\\.0\\.1:(\\d+)"));
  QDeadlineTimer deadline(15000);
  // A child that exits ends the loop at once instead of using up the 15 s.
  while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
    collectOutput();
    const QRegularExpressionMatch m = serving.match(output_);
    if (m.hasMatch()) {
      port_ = quint16(m.captured(1).toUInt());
      return true;
    }
    process_->waitForReadyRead(200);
  }
  // Takes what the child wrote just before it ended, so output() can tell why the start failed.
  collectOutput();
  return false;
}

// port_ keeps its value here and in stop(), which lets writeWhileStopped start again on
// server.port().
void GymServer::kill() {
  if (!process_) return;
  // QProcess gives process id 0 once the child has ended, and a signal to 0 would hit the test's
  // own process group; hence the check before each signal.
  if (process_->state() != QProcess::NotRunning) {
    ::kill(pid_t(process_->processId()), SIGKILL);
    process_->waitForFinished(10000);
  }
  // Must come before the reset, since unread output is lost with the QProcess.
  collectOutput();
  process_.reset();
}

bool GymServer::stop() {
  // A server that already ended by itself, for example in a crash, counts as a failed stop.
  if (!process_ || process_->state() == QProcess::NotRunning) return false;
  ::kill(pid_t(process_->processId()), SIGTERM);
  const bool ended = process_->waitForFinished(15000);
  collectOutput();
  // Read before process_ is reset; an end by a signal is not NormalExit and so gives false.
  const bool clean = ended && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
  // After 15 s without an end the child is killed; kill() has then reset process_ already and the
  // next reset does nothing.
  if (!ended) kill();
  process_.reset();
  return clean;
}

QString GymServer::webUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// Opens the folder's store inside the test process, so the server process has to be stopped first.
// The lambda holds `writes` by reference and relies on runAndWait returning only after it ran.
void writeAsBackend(const QString& folder, const QList<platform::docdb::Write>& writes) {
  namespace backend = platform::backend;
  backend::web::EmbeddedServices services(
      folder, backend::web::EmbeddedServices::Options{QString::fromLatin1(build::kBackendProjectId),
                                                      QString::fromLatin1(build::kBackendStorageBucket),
                                                      {},
                                                      backend::BackendRegistry::storageRules()});
  const std::unique_ptr<backend::InProcessServer> server = core::openBackendServer(folder, services);
  server->runAndWait(
      [&writes](backend::ServerStore& store) { store.commit(backend::Caller::backendService(), writes); });
}

bool writeWhileStopped(GymServer& server, const QString& folder, const QList<GymClient*>& clients,
                       const QList<platform::docdb::Write>& writes, platform::async::FakeScheduler& retryClock,
                       const WaitUntil& wait) {
  // With false it asks that every client is disconnected, not just that some are; an empty list
  // satisfies both questions at once.
  const auto allConnected = [&clients](bool connected) {
    for (GymClient* client : clients)
      if (client->transport->isConnected() != connected) return false;
    return true;
  };
  if (!server.stop()) {
    ADD_FAILURE() << "the server did not stop: " << server.output().toStdString();
    return false;
  }
  // Without this wait a client that had not yet noticed the loss could pass the last check on its
  // old connection.
  if (!wait([&] { return allConnected(false); })) {
    ADD_FAILURE() << "the clients never saw the server go";
    return false;
  }
  writeAsBackend(folder, writes);
  // The same port, because the clients keep the address they were built with.
  if (!server.start(folder, server.port())) {
    ADD_FAILURE() << "the server did not start again: " << server.output().toStdString();
    return false;
  }
  // Each round of `wait` calls this and moves the clock by 1 s, the same as the maxRetry that
  // GymClient sets.
  if (!wait([&] {
        retryClock.advance(std::chrono::seconds(1));
        return allConnected(true);
      })) {
    ADD_FAILURE() << "the clients did not come back";
    return false;
  }
  return true;
}

// A request that got no HTTP answer ends with status 0, as an unset attribute converts to 0, so
// callers compare the status before they use the rest.
HttpAnswer http(QNetworkAccessManager& network, const QByteArray& method, const QUrl& url, const QByteArray& body,
                const QByteArray& contentType) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  QNetworkReply* reply = network.sendCustomRequest(request, method, body);
  processEventsUntil([&] { return reply->isFinished(); });
  HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                    reply->rawHeader("Location")};
  reply->deleteLater();
  return answer;
}

std::optional<QString> relayIdToken(const QString& webUrl, const QString& name,
                                    platform::backend::NetworkTransport& transport) {
  QNetworkAccessManager network;
  // Made from the name, so clients with different names announce different states; the redirect
  // has to bring the same text back.
  const QString state = QStringLiteral("state-%1-0123456789").arg(qHash(name));
  // The page serves the attempts the program announced over its connection.
  auto announced = capture(platform::backend::NetworkAccountBackend::registerRelayAttempt(transport, 53123, state));
  if (!processEventsUntil([&] { return announced->done; }, 30000) || announced->error) return std::nullopt;
  const HttpAnswer page =
      http(network, "GET", QUrl(webUrl + QStringLiteral("/desktop-login/?port=53123&state=") + state));
  if (page.status != 200) return std::nullopt;
  // The page puts a value of its own in the form, and the POST below sends it back.
  static const QRegularExpression nonce(QStringLiteral("name=\"form\" value=\"([^\"]+)\""));
  const QRegularExpressionMatch m = nonce.match(QString::fromUtf8(page.body));
  if (!m.hasMatch()) return std::nullopt;
  QUrlQuery form;
  form.addQueryItem(QStringLiteral("form"), m.captured(1));
  form.addQueryItem(QStringLiteral("account"), QStringLiteral("new"));
  form.addQueryItem(QStringLiteral("name"), name);
  form.addQueryItem(QStringLiteral("email"), QStringLiteral("climber-%1@example.org").arg(qHash(name)));
  const HttpAnswer answer = http(network, "POST", QUrl(webUrl + QStringLiteral("/desktop-login/")),
                                 form.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded");
  if (answer.status != 303) return std::nullopt;
  const QUrl target(QString::fromLatin1(answer.location));
  // The redirect is only read and not followed, so nothing has to listen on 53123.
  if (target.host() != QLatin1String("127.0.0.1") || target.port() != 53123) return std::nullopt;
  const QUrlQuery back(target);
  if (back.queryItemValue(QStringLiteral("state")) != state) return std::nullopt;
  // A missing idToken gives an empty string, not nullopt, so signIn checks for both.
  return back.queryItemValue(QStringLiteral("idToken"), QUrl::FullyDecoded);
}

bool eventsUntil(const std::function<bool()>& done) { return processEventsUntil(done, 30000); }

GymClient::GymClient(const QString& webUrl, const QString& folder, platform::async::Scheduler& retryClock,
                     WaitUntil wait)
    : webUrl_(webUrl), wait_(std::move(wait)) {
  QDir().mkpath(folder);
  platform::backend::NetworkTransport::Options o;
  o.url = QUrl(webUrl);
  o.scheduler = &retryClock;
  o.firstRetry = 100ms;
  o.maxRetry = 1s;
  transport = std::make_unique<platform::backend::NetworkTransport>(o);
  auth = std::make_unique<platform::auth::AuthClient>(
      std::make_shared<platform::backend::NetworkAccountBackend>(*transport),
      QDir(folder).filePath(QStringLiteral("session.json")));
  tokens = std::make_unique<core::AuthTokenSource>(*auth);
  platform::docdb::DatabaseSettings settings;
  settings.cacheFile = QDir(folder).filePath(QStringLiteral("client_cache.sqlite"));
  settings.transport = transport.get();
  settings.tokenSource = tokens.get();
  db = std::make_unique<platform::docdb::Database>(settings);
  // Storage keeps this raw pointer and asks for the web address at each call, with the
  // constructor's address while the transport has none; the transport must therefore outlive
  // storage.
  platform::backend::NetworkTransport* t = transport.get();
  storage = std::make_unique<platform::storage::Storage>(
      std::make_shared<platform::storage::NetworkFileBackend>(platform::storage::NetworkFileBackend::Options{
          [t, webUrl] { return t->webUrl().isEmpty() ? webUrl : t->webUrl(); },
          QString::fromLatin1(build::kBackendStorageBucket)}),
      *auth);
}

// Reverse order of construction: storage uses auth and the transport, the database uses tokens and
// the transport, tokens use auth, and the accounts use the transport.
GymClient::~GymClient() {
  storage.reset();
  db.reset();
  tokens.reset();
  auth.reset();
  transport.reset();
}

QString GymClient::uid() const { return auth->currentUser() ? auth->currentUser()->uid : QString(); }

bool GymClient::signIn(const QString& name, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!wait_([&] { return transport->isConnected(); })) return fail(QStringLiteral("never connected"));
  const std::optional<QString> idToken = relayIdToken(webUrl_, name, *transport);
  if (!idToken || idToken->isEmpty()) return fail(QStringLiteral("the relay page gave no token"));
  auto in = capture(auth->signInWithCredential(platform::auth::GoogleAuthProvider::credential(*idToken)));
  if (!wait_([&] { return in->done; })) return fail(QStringLiteral("no sign-in answer"));
  if (in->error) return fail(platform::async::describeError(in->error));
  // Known only after the sign-in; it names the profile document, so uid "abc" writes users/abc.
  const QString me = uid();
  auto profile = capture(
      db->doc(QStringLiteral("users/") + me).set({{QStringLiteral("uid"), me}, {QStringLiteral("displayName"), name}}));
  if (!wait_([&] { return profile->done; })) return fail(QStringLiteral("no answer to the profile"));
  if (profile->error) return fail(platform::async::describeError(profile->error));
  return true;
}

}  // namespace dorv::test
