// A route save killed halfway through its upload and finished by the next start. The program runs
// in child processes of this test (this same executable, told by the environment what to do), over
// one data folder with the whole program backend:
//   start   signs a climber in, makes a wall and saves a route with three photos as the create form
//           does; once the first photo is stored it stops answering, and the test kills it (SIGKILL);
//   resume  starts again on the same folder: the kept job is listed and finished; then it reports
//           what the backend holds.
// The route must be there once, with all its photos and holds, no file may be left that nothing
// names, and the photo stored before the kill must not have been sent again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>

#include "app/register_program_backend.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "core/config/app_config.h"
#include "core/data/auth_client_source.h"
#include "core/data/data_backend.h"
#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/upload/upload_job_store.h"
#include "core/upload/upload_jobs.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/data/auth_repository_impl.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/providers/route_upload_job.h"
#include "features/walls/data/wall_repository_impl.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/state/provider_container.h"
#include "platform/storage/storage.h"
#include "tests/platform/async/capture.h"

namespace dorv::routes {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

constexpr int kPhotos = 3;

// A photo of several upload chunks: noise does not compress.
QString writePhoto(const QString& path, int seed) {
  QImage image(1400, 1000, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = random.generate() | 0xff000000u;
  }
  image.save(path, "PNG");
  return path;
}

void say(const QString& line) {
  std::cout << line.toStdString() << std::endl;
  std::cout.flush();
}

// The program in this process: the backend of the data folder, the signed-in climber's handles
// and a session container with its upload jobs.
struct ChildProgram {
  explicit ChildProgram(const QString& folder) {
    qputenv("DORV_DATA_DIR", folder.toUtf8());
    app::registerProgramBackend();
    registerRouteJob();
    core::BackendOptions options = core::BackendOptions::ofBuild();
    backend = &core::BackendClient::initialize(folder, options);
    // As start-up does: the data services (the upload jobs among them) follow this sign-in.
    core::DataBackend::process().auth = std::make_shared<core::AuthClientSource>(backend->auth());
    program = core::openProgramBackend(folder);
    handles.auth = program->auth;
  }
  void openSession() {
    container = std::make_unique<platform::state::ProviderContainer>(
        std::vector<platform::state::Override>{auth::accountsBackendProvider.overrideWithValue(&handles),
                                               core::databaseProvider.overrideWithValue(program->db),
                                               core::storageProvider.overrideWithValue(program->storage),
                                               core::sharedPreferencesProvider.overrideWithValue(&prefs)});
    container->read(core::uploadJobsProvider);
  }
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> await(platform::async::Task<T>&& task) {
    auto out = capture(std::move(task));
    processEventsUntil([&] { return out->done; }, 30000);
    return out;
  }

  core::BackendClient* backend = nullptr;
  std::optional<core::ProgramBackend> program;
  auth::AccountsBackend handles;
  platform::device::MemoryPreferencesStore prefs;
  std::unique_ptr<platform::state::ProviderContainer> container;
};

// The photo's object as the file storage keeps it: when it was last written.
qint64 updatedMs(platform::storage::Storage& storage, const QString& path, ChildProgram& program) {
  auto meta = program.await(storage.ref(path).getMetadata());
  return meta->value ? meta->value->updated.toMSecsSinceEpoch() : -1;
}

TEST(RouteJobChild, RunsAsTheParentSays) {
  const QString folder = qEnvironmentVariable("DORV_ROUTE_JOB_CHILD");
  const QString mode = qEnvironmentVariable("DORV_ROUTE_JOB_MODE");
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of RouteJobKill";
  ChildProgram program(folder);
  platform::storage::Storage& storage = *program.program->storage;

  if (mode == QLatin1String("start")) {
    // The climber signs in as the login screen does.
    auto& accounts = program.backend->services().accounts();
    const auto identity = accounts.createRelayIdentity("Ada", "ada@example.org");
    auth::AuthEnvironment environment;
    environment.auth = program.handles.auth;
    environment.db = program.program->db;
    const platform::auth::AuthCredential credential = platform::auth::GoogleAuthProvider::credential(
        accounts.issueRelayToken(identity.subject, "state-of-the-kill-test-0001"));
    environment.googleCredential =
        [credential]() -> platform::async::Task<std::optional<platform::auth::AuthCredential>> {
      co_return credential;
    };
    auth::AuthRepositoryImpl repository(environment);
    auto signedIn = program.await(repository.signIn(auth::AuthProviderKind::google));
    ASSERT_TRUE(signedIn->value && *signedIn->value) << platform::async::describeError(signedIn->error).toStdString();
    const QString uid = program.handles.auth->currentUser()->uid;

    walls::WallRepositoryImpl walls(*program.program->db, program.handles.auth, &storage);
    walls::WallEntity wall;
    wall.name = "Boulder Bar";
    wall.creatorId = uid;
    wall.creatorName = "Ada";
    wall.createdAt = QDateTime::currentDateTimeUtc();
    auto made = program.await(walls.create(wall, std::nullopt, {}, std::nullopt, false));
    ASSERT_TRUE(made->value) << platform::async::describeError(made->error).toStdString();
    const QString wallId = *made->value;

    ClimbingRoute route;
    route.wallId = wallId;
    route.name = "Killed Halfway";
    route.grade = "6A";
    route.creatorId = uid;
    route.creatorName = "Ada";
    route.createdAt = QDateTime::currentDateTimeUtc();
    route.tags = {"crimpy"};
    for (int i = 0; i < 9; ++i) {
      RoutePoint hold;
      hold.x = 0.1 * (i + 1);
      hold.y = 0.5;
      hold.photoIndex = i % kPhotos;
      route.points.append(hold);
    }
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i)
      photos << writePhoto(QDir(folder).filePath(QStringLiteral("picked_%1.png").arg(i)), i + 1);
    const QString routeId = QStringLiteral("killedRoute0000000001");
    program.openSession();
    startRouteJob(*program.container, "Route", route, routeId, photos, {{"kind", "route"}, {"wallId", wallId}});

    // Once the first photo is stored, the program stops answering until it is killed.
    const core::UploadJobStore store(core::UploadJobStore::programRoot());
    processEventsUntil(
        [&] {
          const auto kept = store.jobsOf(uid);
          return !kept.isEmpty() && kept.first().progress.value("stored").toArray().size() >= 1;
        },
        60000);
    const QString first = QStringLiteral("walls/%1/routes/%2/photo_0.jpg").arg(wallId, routeId);
    const auto kept = store.jobsOf(uid);
    auto written = program.await(program.program->db->doc(QStringLiteral("walls/%1/routes/%2").arg(wallId, routeId))
                                     .get(platform::docdb::Source::Server));
    const bool routeWritten = written->value && written->value->exists();
    say(QStringLiteral("stored %1 %2 %3 %4 %5 %6")
            .arg(uid, wallId, routeId)
            .arg(updatedMs(storage, first, program))
            .arg(kept.isEmpty() ? 0 : kept.first().progress.value("stored").toArray().size())
            .arg(routeWritten ? 1 : 0));
    for (;;) std::getchar();  // never returns: the parent kills this process
  }

  // resume: the kept job comes back with the session and finishes.
  ASSERT_TRUE(program.handles.auth->currentUser()) << "the sign-in is kept";
  const QString uid = program.handles.auth->currentUser()->uid;
  const QStringList args = qEnvironmentVariable("DORV_ROUTE_JOB_IDS").split(' ');
  const QString wallId = args.value(0), routeId = args.value(1);
  program.openSession();
  const core::UploadJobStore store(core::UploadJobStore::programRoot());
  const bool finished = processEventsUntil([&] { return store.jobsOf(uid).isEmpty(); }, 60000);
  auto doc = program.await(program.program->db->doc(QStringLiteral("walls/%1/routes/%2").arg(wallId, routeId))
                               .get(platform::docdb::Source::Server));
  auto routes = program.await(program.program->db->collection(QStringLiteral("walls/%1/routes").arg(wallId))
                                  .get(platform::docdb::Source::Server));
  auto files = program.await(storage.ref(QStringLiteral("walls/%1/routes/%2").arg(wallId, routeId)).listAll());
  QJsonArray urls, paths;
  int holds = -1;
  if (doc->value && doc->value->exists()) {
    for (const auto& url : doc->value->data().value("imageUrls").toArray()) urls.append(url.toString());
    holds = int(doc->value->data().value("points").toArray().size());
  }
  if (files->value)
    for (const auto& item : files->value->items) paths.append(item.fullPath());
  const QString first = QStringLiteral("walls/%1/routes/%2/photo_0.jpg").arg(wallId, routeId);
  const QJsonObject report{
      {"finished", finished},
      {"routes", routes->value ? int(routes->value->size()) : -1},
      {"urls", urls},
      {"holds", holds},
      {"files", paths},
      {"firstUpdatedMs", QString::number(updatedMs(storage, first, program))},
      {"jobFolders",
       int(QDir(core::UploadJobStore::programRoot() + "/" + uid).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size())}};
  say(QStringLiteral("report ") + QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
  program.container.reset();
  core::closeProgramBackend();
}

// Starts this executable as the child in `mode`; its stdout.
struct Child {
  Child(const QString& folder, const QString& mode, const QString& ids = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DORV_ROUTE_JOB_CHILD", folder);
    env.insert("DORV_ROUTE_JOB_MODE", mode);
    env.insert("DORV_ROUTE_JOB_IDS", ids);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RouteJobChild.*"});
  }
  // The first line of stdout that starts with `prefix` (waiting for it).
  QString lineStartingWith(const QString& prefix, int limitMs = 90000) {
    QString found;
    processEventsUntil(
        [&] {
          process.waitForReadyRead(50);
          while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(prefix)) found = line.mid(prefix.size());
          }
          return !found.isEmpty() || process.state() == QProcess::NotRunning;
        },
        limitMs);
    return found;
  }
  QProcess process;
};

TEST(RouteJobKill, ARouteKilledDuringItsUploadIsFinishedOnceByTheNextStart) {
  QTemporaryDir data;
  QString stored;
  {
    Child start(data.path(), "start");
    stored = start.lineStartingWith("stored ");
    ASSERT_FALSE(stored.isEmpty()) << start.process.readAllStandardError().toStdString();
    start.process.kill();  // SIGKILL
    ASSERT_TRUE(start.process.waitForFinished(10000));
    EXPECT_EQ(start.process.exitStatus(), QProcess::CrashExit);
  }
  const QStringList parts = stored.split(QLatin1Char(' '));
  ASSERT_EQ(parts.size(), 6) << stored.toStdString();
  const QString wallId = parts[1], routeId = parts[2], firstUpdated = parts[3];
  ASSERT_GE(parts[4].toInt(), 1) << "killed with a photo stored";
  ASSERT_LT(parts[4].toInt(), kPhotos) << "killed before the last photo";
  ASSERT_EQ(parts[5], "0") << "killed before the route was written";

  Child resume(data.path(), "resume", wallId + " " + routeId);
  const QString line = resume.lineStartingWith("report ");
  ASSERT_FALSE(line.isEmpty()) << resume.process.readAllStandardError().toStdString();
  resume.process.waitForFinished(30000);
  const QJsonObject report = QJsonDocument::fromJson(line.toUtf8()).object();
  EXPECT_TRUE(report.value("finished").toBool()) << line.toStdString();
  EXPECT_EQ(report.value("routes").toInt(), 1) << "the route is there once";
  EXPECT_EQ(report.value("holds").toInt(), 9);
  const QJsonArray urls = report.value("urls").toArray();
  ASSERT_EQ(urls.size(), kPhotos) << line.toStdString();
  QStringList files;
  for (const QJsonValue& f : report.value("files").toArray()) files << f.toString();
  ASSERT_EQ(files.size(), kPhotos) << "no file that nothing names: " << files.join(", ").toStdString();
  for (int i = 0; i < kPhotos; ++i) {
    EXPECT_EQ(files[i], QStringLiteral("walls/%1/routes/%2/photo_%3.jpg").arg(wallId, routeId).arg(i));
    EXPECT_TRUE(urls[i].toString().contains(QStringLiteral("photo_%1.jpg").arg(i)));
  }
  EXPECT_EQ(report.value("firstUpdatedMs").toString(), firstUpdated)
      << "the photo stored before the kill was not sent again";
  EXPECT_EQ(report.value("jobFolders").toInt(), 0) << "the finished job keeps nothing";
}

}  // namespace
}  // namespace dorv::routes
