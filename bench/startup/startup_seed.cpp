// Fills a data folder for the start-up runner's "home" way to start, through the program's own
// code: the embedded backend of the folder, climbers signed in as the sign-in screen does (the
// user documents and counters made by the sign-in repository), walls with cover photos and routes
// with photos saved by the walls' and routes' repositories, the last climber still signed in, and
// the preferences a climber who went through onboarding, the trust page and the welcome page has. The next start of the
// program on the folder opens on the home screen, signed in, with its route cards' photos.
//
//   build/dev/bench/startup_seed <data folder>     (exit code 0 when the folder is ready)
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "app/register_program_backend.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "core/config/app_config.h"
#include "core/data/auth_client_source.h"
#include "core/data/data_backend.h"
#include "features/auth/data/auth_repository_impl.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/routes/domain/climbing_route.h"
#include "features/walls/data/wall_repository_impl.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/device/preferences_store.h"
#include "tests/platform/async/capture.h"

namespace {

using namespace dorv;

constexpr int kWalls = 2;
constexpr int kRoutesPerWall = 4;

// A wall photo of a camera's size: a gradient with coloured spots, as JPEG.
QString writePhoto(const QString& path, int seed) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, image.width(), image.height());
  gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 90, 200));
  gradient.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 120, 90));
  painter.fillRect(image.rect(), gradient);
  for (int i = 0; i < 60; ++i) {
    painter.setBrush(QColor::fromHsv((seed * 31 + i * 23) % 360, 200, 230));
    painter.drawEllipse(QPoint((i * 97 + seed * 13) % image.width(), (i * 61 + seed * 29) % image.height()), 24, 18);
  }
  painter.end();
  image.save(path, "JPEG", 85);
  return path;
}

template <typename T>
bool await(platform::async::Task<T>&& task, const char* what) {
  auto out = platform::async::test::capture(std::move(task));
  platform::async::test::processEventsUntil([&] { return out->done; }, 60000);
  if (out->done && !out->error) return true;
  std::fprintf(stderr, "startup_seed: %s failed: %s\n", what,
               out->error ? qPrintable(platform::async::describeError(out->error)) : "no answer");
  return false;
}

int seed(const QString& folder) {
  core::BackendClient& backend = core::BackendClient::initialize(folder, core::BackendOptions::ofBuild());
  core::DataBackend::process().auth = std::make_shared<core::AuthClientSource>(backend.auth());
  const std::optional<core::ProgramBackend> program = core::openProgramBackend(folder);
  if (!program) return 1;

  walls::WallRepositoryImpl walls(*program->db, program->auth, program->storage);
  routes::RouteRepositoryImpl routes(*program->db, program->auth, program->storage);
  const QDir photos(folder);
  // Route saves are spaced out per climber: each route is saved by a climber of its own, who signs
  // in as the sign-in screen does (the user document and counters); the last one stays signed in.
  auto& accounts = backend.services().accounts();
  QString wallId;
  for (int photo = 0, climber = 0; climber < kWalls * kRoutesPerWall; ++climber) {
    const QString name = QStringLiteral("Climber%1").arg(climber + 1);
    const auto identity = accounts.createRelayIdentity(name, name.toLower() + QStringLiteral("@example.org"));
    const platform::auth::AuthCredential credential =
        platform::auth::GoogleAuthProvider::credential(accounts.issueRelayToken(
            identity.subject, QStringLiteral("state-of-the-start-up-seed-%1").arg(climber, 4, 10, QLatin1Char('0'))));
    auth::AuthEnvironment environment;
    environment.auth = program->auth;
    environment.db = program->db;
    environment.googleCredential =
        [credential]() -> platform::async::Task<std::optional<platform::auth::AuthCredential>> {
      co_return credential;
    };
    auth::AuthRepositoryImpl signIn(environment);
    if (!await(signIn.signIn(auth::AuthProviderKind::google), "the sign-in")) return 1;
    const QString uid = program->auth->currentUser()->uid;

    if (climber % kRoutesPerWall == 0) {
      walls::WallEntity wall;
      wall.name = QStringLiteral("Wall %1").arg(climber / kRoutesPerWall + 1);
      wall.creatorId = uid;
      wall.creatorName = name;
      wall.createdAt = QDateTime::currentDateTimeUtc();
      const QString cover = writePhoto(photos.filePath(QStringLiteral("seed_%1.jpg").arg(photo)), photo);
      ++photo;
      auto made = platform::async::test::capture(walls.create(wall, cover, {}, std::nullopt, false));
      platform::async::test::processEventsUntil([&] { return made->done; }, 60000);
      QFile::remove(cover);
      if (!made->value) {
        std::fprintf(stderr, "startup_seed: a wall failed: %s\n",
                     qPrintable(platform::async::describeError(made->error)));
        return 1;
      }
      wallId = *made->value;
    }
    routes::ClimbingRoute route;
    route.wallId = wallId;
    route.name = QStringLiteral("Route %1").arg(climber + 1);
    route.grade = QStringLiteral("6A");
    route.creatorId = uid;
    route.creatorName = name;
    route.createdAt = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 8; ++i) {
      routes::RoutePoint hold;
      hold.x = 0.1 + 0.1 * i;
      hold.y = 0.2 + 0.07 * i;
      route.points.append(hold);
    }
    const QString file = writePhoto(photos.filePath(QStringLiteral("seed_%1.jpg").arg(photo)), photo);
    ++photo;
    const bool saved = await(routes.create(route, {}, std::nullopt, {file}, {}), "a route");
    QFile::remove(file);
    if (!saved) return 1;
  }

  // What the onboarding, the trust page and the welcome page leave behind.
  auto store = platform::async::test::capture(platform::device::openPreferences());
  platform::async::test::processEventsUntil([&] { return store->done; }, 60000);
  if (!store->value) return 1;
  platform::device::PreferencesStore* prefs = *store->value;
  if (!await(prefs->setBool(QStringLiteral("onboarding_seen"), true), "the preferences") ||
      !await(prefs->setBool(QStringLiteral("analytics_consent_v1"), true), "the preferences") ||
      !await(prefs->setBool(QStringLiteral("trust_disclaimer_pending"), false), "the preferences") ||
      !await(prefs->setBool(QStringLiteral("welcome_pending"), false), "the preferences") ||
      !await(prefs->flush(), "the preferences"))
    return 1;
  core::closeProgramBackend();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  qputenv("DORV_DATA_DIR", argv[1]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication application(argc, argv);
  // The features' backend parts and rules, as the program registers them.
  app::registerProgramBackend();
  return seed(QString::fromLocal8Bit(argv[1]));
}
