// Duplicating and migrating a big competition through the embedded backend and file storage under
// the program's registered rules, each paired with a plain reference in the same run:
//  - BM_DuplicateCompetition: 40 boulders x 5 photos of 2 MB copied into a new competition (three
//    boulders at a time, each one's photos at once); peak_MB is the resident high-water mark above
//    the level before.
//  - BM_CopyFilesReference: the same 200 files downloaded and uploaded one after the other, with
//    no documents: the floor the duplicate is measured against.
//  - BM_MigrateToWall: 1,000 boulders of a finished competition made routes of a wall (three
//    batches of at most 400).
//  - BM_WriteRoutesReference: the same 1,000 route documents, built beforehand, written in the
//    same batches.
// Run: build/ci/bench/bench --benchmark_filter='Duplicate|CopyFiles|MigrateToWall|WriteRoutes'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "core/backend/auth_token_source.h"
#include "core/backend/register_core_backend.h"
#include "features/competitions/backend/competitions_backend.h"
#include "features/competitions/data/competition_repository_impl.h"
#include "features/competitions/data/route_migration_plan.h"
#include "features/routes/backend/routes_backend.h"
#include "features/users/backend/users_backend.h"
#include "features/walls/backend/walls_backend.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/auth/user.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/docdb/write.h"
#include "platform/storage/storage.h"

using namespace dorv;

namespace {

namespace docdb = platform::docdb;
namespace backend = platform::backend;
using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using docdb::Write;

// 40 boulders of 5 photos make 200 files, which at 2 MiB each means 400 MiB copied per iteration.
constexpr int kCopyBoulders = 40;
constexpr int kPhotosPerBoulder = 5;
constexpr qint64 kPhotoBytes = 2 * 1024 * 1024;
constexpr int kMigratedBoulders = 1000;

// Finds the line of /proc/self/status that starts with the field, cuts the field off and reads the
// first number: "VmRSS:   1234 kB" gives 1234. The colon belongs in the argument, since it is cut
// off with the name. An unreadable file or an absent field gives 0.
qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// On Linux, writing 5 to clear_refs sets the resident high-water mark (VmHWM) back to the current
// level. Without this, a later iteration would still report the peak of an earlier one. If the
// file can't be opened, the mark just stays as it was.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// A photo-sized file: JPEG's leading bytes, then bytes that differ per photo.
QByteArray photoBytes(int seed) {
  QByteArray bytes(kPhotoBytes, '\0');
  bytes[0] = char(0xFF);
  bytes[1] = char(0xD8);
  // Only one byte in every 4096 is set, which keeps making a photo cheap. 251 is prime, so the
  // seeds 0 to 199 each give a different byte at offset 2: seed 0 gives 2, seed 1 gives 33.
  for (qint64 i = 2; i < bytes.size(); i += 4096) bytes[i] = char((seed * 31 + i) % 251);
  return bytes;
}

// What a driven task ended with.
template <typename T>
struct Driven {
  // Turns true last, on success and failure alike; before that, error and value say nothing final.
  // After it, exactly one of the two is set. A void task has no result to keep, so its value is a
  // bool that is true on success.
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

// Both parameters are taken by value because the coroutine frame has to own them: the task may
// still be suspended after the call returns, when references to the caller's objects could dangle.
template <typename T>
platform::async::Task<void> driveInto(platform::async::Task<T> t, std::shared_ptr<Driven<T>> o) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await t;
      o->value = true;
    } else {
      o->value = co_await t;
    }
  } catch (...) {
    // Keeping the exception instead of letting it escape lets the caller look at it once the loop
    // in driveOn has ended.
    o->error = std::current_exception();
  }
  // Stands after the catch so that a failed task sets it too; otherwise driveOn would loop
  // forever.
  o->done = true;
}

// Runs the task to its end on the fake clock; `turn` is called after every step.
template <typename T>
std::shared_ptr<Driven<T>> driveOn(platform::async::FakeScheduler& fake, platform::async::Task<T> task,
                                   const std::function<void()>& turn) {
  auto out = std::make_shared<Driven<T>>();
  driveInto<T>(std::move(task), out);
  // The loop has no limit on its turns and ends only through done. Each turn handles the pending
  // Qt events and then moves the fake clock by 1 ms, so work waiting on either of them gets on.
  // The clock's time is therefore simulated and says nothing about the measured duration.
  while (!out->done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    fake.advance(std::chrono::milliseconds(1));
    if (turn) turn();
  }
  return out;
}

// The program's backend in process (store, accounts, files), one signed-in organizer, on a fake
// clock that the drive loop moves on.
struct CompWorld {
  // Members are destroyed in reverse order, so the directory is removed only after everything that
  // keeps files in it is gone. The order of the others matters in the same way: db goes before the
  // transport and token source it points to, and the fake clock outlives them all.
  QTemporaryDir dir;
  platform::async::FakeScheduler fake{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
  platform::async::ScopedDefaultScheduler useFake{fake};
  // Not owned: the server holds the store, so this pointer is valid only as long as the server
  // lives. It lets the benchmarks seed documents without going through the client.
  backend::ServerStore* store = nullptr;
  std::unique_ptr<backend::accounts::AccountService> accounts;
  std::unique_ptr<backend::InProcessServer> server;
  std::unique_ptr<platform::auth::AuthClient> auth;
  std::unique_ptr<core::AuthTokenSource> tokens;
  std::unique_ptr<backend::InProcessTransport> transport;
  std::unique_ptr<docdb::Database> db;
  std::unique_ptr<backend::files::FileService> files;
  std::unique_ptr<platform::storage::Storage> storage;
  QString uid;

  // The registrations come first because the access rules, triggers and storage rules are read
  // from the registry further down. The sign-in has to follow the accounts, and the seeded
  // documents come last because they need the uid.
  CompWorld() {
    core::registerCoreBackend();
    users::registerUsersBackend();
    walls::registerWallsBackend();
    routes::registerRoutesBackend();
    competitions::registerCompetitionsBackend();
    auto owned =
        std::make_unique<backend::ServerStore>(dir.filePath("server.db"), backend::BackendRegistry::accessRules());
    backend::BackendRegistry::addTriggersTo(*owned);
    // Taken before the store is moved into the server, after which owned is null.
    store = owned.get();
    accounts = std::make_unique<backend::accounts::AccountService>(
        dir.filePath("accounts"), backend::accounts::AccountService::Options{"dorv-bench", {}});
    server = std::make_unique<backend::InProcessServer>(
        std::move(owned),
        [this](const QString& token) -> std::optional<backend::Caller> {
          // A token that fails verification throws; here that becomes an empty caller instead of
          // an exception passing through the server.
          try {
            return backend::Caller::user(accounts->verifyAccountToken(token).uid);
          } catch (...) {
            return std::nullopt;
          }
        },
        backend::InProcessServer::Threading::CallerThread);
    auth = std::make_unique<platform::auth::AuthClient>(*accounts, dir.filePath("session.json"));
    const QString subject = accounts->createRelayIdentity("Ada", "ada@example.org").subject;
    // Driven to its end here because the next statement reads currentUser().
    driveOn(fake,
            auth->signInWithCredential(
                platform::auth::GoogleAuthProvider::credential(accounts->issueRelayToken(subject, "bench-state-1"))),
            {});
    uid = auth->currentUser()->uid;
    tokens = std::make_unique<core::AuthTokenSource>(*auth);
    transport = std::make_unique<backend::InProcessTransport>(*server, &fake);
    docdb::DatabaseSettings s;
    s.cacheFile = dir.filePath("cache.db");
    s.transport = transport.get();
    s.tokenSource = tokens.get();
    // The database and the transport share the clock that driveOn advances; on another one, their
    // delays would not move with the loop.
    s.scheduler = &fake;
    s.cacheOnWorkerThread = false;
    db = std::make_unique<docdb::Database>(s);
    files = std::make_unique<backend::files::FileService>(dir.filePath("files"), "bucket", *accounts,
                                                          backend::BackendRegistry::storageRules());
    files->setDocumentAccess(server->documentAccess());
    storage = std::make_unique<platform::storage::Storage>(*files, *auth, "http://127.0.0.1:9");
    // Makes the signed-in user an organizer and the creator of wall w1, the target of the
    // migration benchmarks.
    store->commit(backend::Caller::backendService(),
                  {Write::set("roles/" + uid, {{"role", "organizer"}}),
                   Write::set("walls/w1", {{"name", "North"}, {"creatorId", uid}, {"routeCount", 0}})});
  }

  template <typename T>
  auto drive(platform::async::Task<T> task, const std::function<void()>& turn = {}) {
    return driveOn(fake, std::move(task), turn);
  }

  // Uploads the bytes and waits for the end before asking for the URL, since the file has to exist
  // by then. Both steps are expected to succeed: the URL's result is dereferenced without a check.
  QString put(const QString& path, const QByteArray& bytes) {
    drive(storage->ref(path).putData(bytes).result());
    return *drive(storage->ref(path).getDownloadURL())->value;
  }
  // Writes as the backend service in slices of at most 400, each a commit of its own: 1,000 writes
  // go as 400, 400 and 200. An empty list commits nothing.
  void commit(const QList<Write>& writes) {
    for (qsizetype i = 0; i < writes.size(); i += 400)
      store->commit(backend::Caller::backendService(), writes.mid(i, 400));
  }
  void seedComp(const QString& id, const QString& status) {
    commit({Write::set("competitions/" + id, {{"name", "Finals"},
                                              {"creatorId", uid},
                                              {"creatorName", "Ada"},
                                              {"status", status},
                                              {"scoringVersion", 2},
                                              {"createdAt", Timestamp{1'000'000}}})});
  }
};

// The source photos and boulder documents are put in place before the loop, so only the
// duplication is timed. Each iteration copies the same source into another new competition.
void BM_DuplicateCompetition(benchmark::State& state) {
  CompWorld world;
  world.seedComp("src", "finished");
  QList<Write> boulders;
  for (int b = 0; b < kCopyBoulders; ++b) {
    Array urls;
    for (int p = 0; p < kPhotosPerBoulder; ++p)
      urls.append(world.put(QStringLiteral("competitions/src/boulders/b%1/1_%2.jpg").arg(b).arg(p),
                            photoBytes(b * kPhotosPerBoulder + p)));
    boulders.append(Write::set(QStringLiteral("competitions/src/boulders/b%1").arg(b),
                               {{"name", QStringLiteral("B%1").arg(b)}, {"order", b}, {"photoUrls", urls}}));
  }
  world.commit(boulders);
  competitions::CompetitionRepositoryImpl repo(*world.db, world.storage.get());
  // Read once, after the uploads, so what the setup left in memory is not counted. Memory still
  // held after the first iteration does count in the second.
  const qint64 before = statusKb("VmRSS:");
  qint64 peakKb = 0;
  for (auto _ : state) {
    resetPeak();
    // Starts at -1 so that a run that never reports progress fails the check below as well.
    int lastDone = -1;
    auto out =
        world.drive(repo.duplicateCompetition("src", world.uid, "Ada", "", [&](int done, int) { lastDone = done; }));
    if (out->error || !out->value || lastDone != kCopyBoulders) {
      state.SkipWithError(out->error ? platform::async::describeError(out->error).toUtf8().constData()
                                     : "not every boulder was copied");
      return;
    }
    // Keeps the highest peak of all iterations, not that of the last one.
    peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
  }
  state.counters["photos"] = kCopyBoulders * kPhotosPerBoulder;
  state.counters["peak_MB"] = double(peakKb) / 1024;
}
BENCHMARK(BM_DuplicateCompetition)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each photo goes through download, upload and a request for the new URL before the next one
// starts, so at most one is under way. The time for the URL is part of the measurement, because
// put() fetches it.
void BM_CopyFilesReference(benchmark::State& state) {
  CompWorld world;
  world.seedComp("src", "finished");
  QStringList urls;
  for (int i = 0; i < kCopyBoulders * kPhotosPerBoulder; ++i)
    urls.append(world.put(QStringLiteral("competitions/src/boulders/b%1/1_%2.jpg").arg(i / kPhotosPerBoulder).arg(i),
                          photoBytes(i)));
  // Part of the target path, so the second iteration writes new files (copy2/...) instead of
  // replacing those of the first.
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (qsizetype i = 0; i < urls.size(); ++i) {
      const QByteArray bytes = *world.drive(world.storage->refFromURL(urls.at(i)).getData(40 * 1024 * 1024))->value;
      world.put(QStringLiteral("competitions/src/copy%1/%2.jpg").arg(round).arg(i), bytes);
    }
  }
  state.counters["photos"] = double(urls.size());
}
BENCHMARK(BM_CopyFilesReference)->Unit(benchmark::kMillisecond)->Iterations(2);

// Input shared by the migration and its reference, so both start from the same fields. The photo
// URLs are mere strings with no uploaded file behind them.
QList<Write> migratedBoulders(const QString& compId) {
  QList<Write> boulders;
  for (int b = 0; b < kMigratedBoulders; ++b)
    boulders.append(Write::set(QStringLiteral("competitions/%1/boulders/b%2").arg(compId).arg(b),
                               {{"name", QStringLiteral("B%1").arg(b)},
                                {"order", b},
                                {"grade", "6B"},
                                {"mapX", 0.5},
                                {"mapY", 0.5},
                                {"photoUrls", Array{QStringLiteral("https://x.example.org/%1.jpg").arg(b)}},
                                {"points", Array{Map{{"x", 0.2}, {"y", 0.3}, {"photoIndex", 0}}}},
                                {"createdAt", Timestamp{2'000'000}}}));
  return boulders;
}

void BM_MigrateToWall(benchmark::State& state) {
  CompWorld world;
  competitions::CompetitionRepositoryImpl repo(*world.db, world.storage.get());
  int round = 0;
  for (auto _ : state) {
    // Seeding the competition and its 1,000 boulders is left out of the timing.
    state.PauseTiming();
    // A fresh id per iteration (c1, c2, c3) means each run migrates a competition that has not
    // been migrated before.
    const QString id = QStringLiteral("c%1").arg(++round);
    world.seedComp(id, "finished");
    world.commit(migratedBoulders(id));
    state.ResumeTiming();
    auto out = world.drive(repo.migrateToWall(id, "w1", world.uid, "Ada"));
    if (out->error) state.SkipWithError("the migration failed");
  }
  state.counters["routes"] = kMigratedBoulders;
}
BENCHMARK(BM_MigrateToWall)->Unit(benchmark::kMillisecond)->Iterations(3);

// Builds the route fields with migratedRouteFields while the clock is paused, so that only the
// batched writes are timed. The difference to BM_MigrateToWall is then what the migration does
// besides writing.
void BM_WriteRoutesReference(benchmark::State& state) {
  CompWorld world;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString id = QStringLiteral("c%1").arg(++round);
    world.seedComp(id, "finished");
    competitions::RouteMigrationContext context{id,
                                                "w1",
                                                world.uid,
                                                "Ada",
                                                QDateTime::currentDateTime(),
                                                std::nullopt,
                                                [](const QString& n) { return "Competition: " + n; },
                                                [](int p) { return QStringLiteral("Boulder %1").arg(p); }};
    const QList<Write> boulders = migratedBoulders(id);
    QList<Map> routes;
    for (int b = 0; b < boulders.size(); ++b)
      routes.append(competitions::migratedRouteFields(boulders.at(b).data, b, context, std::nullopt));
    state.ResumeTiming();
    // Batches start at 0, 400 and 800; std::min cuts the last one to 200 routes. Each is driven to
    // its end before the next is built.
    for (int start = 0; start < routes.size(); start += 400) {
      docdb::WriteBatch batch = world.db->batch();
      // The competition id is part of the document name (boulder 7 of c2 becomes c2_b7), so
      // iterations don't overwrite each other's routes on the shared wall.
      for (int b = start; b < std::min<int>(start + 400, int(routes.size())); ++b)
        batch.set(world.db->doc(QStringLiteral("walls/w1/routes/%1_b%2").arg(id).arg(b)), routes.at(b));
      // Goes through the client database as the signed-in organizer, unlike world.commit(), which
      // writes straight to the store as the backend service.
      auto out = world.drive(batch.commit());
      if (out->error) state.SkipWithError("a batch was refused");
    }
  }
  state.counters["routes"] = kMigratedBoulders;
}
BENCHMARK(BM_WriteRoutesReference)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
