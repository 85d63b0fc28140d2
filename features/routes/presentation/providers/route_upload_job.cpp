/*
 * Turns a new route and its photos into a stored upload job and carries that job out, if need be
 * over several runs of the program. startRouteJob registers the runner and queues a JSON payload;
 * runRouteJob decodes it, looks for a route left by an earlier attempt and otherwise creates one,
 * noting each stored photo. The job's progress object holds the two marks a later run depends on,
 * and each change to it is followed by a save.
 */
#include "features/routes/presentation/providers/route_upload_job.h"

#include "features/routes/domain/route_repository.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "platform/docdb/value_codec.h"
#include "platform/state/provider_container.h"

#include <QJsonArray>

namespace dorv::routes {

namespace {
const QString kRoute = QStringLiteral("route");
const QString kRouteId = QStringLiteral("routeId");
const QString kStored = QStringLiteral("stored");
const QString kAttempted = QStringLiteral("attempted");
}  // namespace

// JSON strings cannot hold raw bytes, so the encoded fields travel as Base64, and runRouteJob
// undoes the two steps in reverse. The keys must stay the same on both sides, because a job on
// disk may be read by a later run.
QJsonObject routeJobPayload(const ClimbingRoute& route, const QString& routeId) {
  // The stored form leaves out the visibility, which the creation writes itself.
  return QJsonObject{{kRoute, QString::fromLatin1(platform::docdb::encodeFields(route.toMap()).toBase64())},
                     {QStringLiteral("hidden"), route.hidden},
                     {kRouteId, routeId}};
}

platform::async::Task<void> runRouteJob(core::StoredJobContext context, core::UploadProgress progress) {
  const std::shared_ptr<core::StoredUploadJob> job = context.job;
  const QString routeId = job->payload.value(kRouteId).toString();
  ClimbingRoute route = ClimbingRoute::fromMap(
      QString(),
      platform::docdb::decodeFields(QByteArray::fromBase64(job->payload.value(kRoute).toString().toLatin1())));
  route.hidden = job->payload.value(QStringLiteral("hidden")).toBool();
  platform::state::ProviderContainer* session = context.container.get();
  if (!session) throw core::UploadCancelled();
  const std::shared_ptr<RouteRepository> repository = session->read(routeRepositoryProvider);
  const platform::state::ContainerHandle container = context.container;
  // Holds the handle, not the session pointer, and asks for the container again when called: the
  // session may end during a co_await, and then there is nothing to invalidate.
  auto refresh = [container, wallId = route.wallId] {
    if (platform::state::ProviderContainer* c = container.get()) {
      c->invalidate(wallRoutesProvider(wallId));
      c->invalidate(canCreateRouteProvider);
    }
  };

  // An earlier attempt may have written the route before the program ended: then it is done.
  if (job->progress.value(kAttempted).toBool()) {
    platform::async::Task<std::optional<ClimbingRoute>> reading = repository->getById(route.wallId, routeId);
    const std::optional<ClimbingRoute> existing = co_await reading;
    if (existing) {
      refresh();
      co_return;
    }
  }
  QStringList stored;
  for (const QJsonValue& url : job->progress.value(kStored).toArray()) stored.append(url.toString());
  // Saved before the creation begins. If the program dies halfway, the next run finds this mark
  // and looks for the route first; set afterwards, a crash between the write and the mark would
  // hide the finished write.
  job->progress.insert(kAttempted, true);
  context.save();
  progress.ensureActive();
  try {
    // The index must equal the number of URLs already kept. With two stored, index 2 is appended,
    // while a report for index 3 is dropped and stays out of the list the next run gets.
    auto keep = [job, save = context.save](int index, QString url) {
      QJsonArray urls = job->progress.value(kStored).toArray();
      if (urls.size() != index) return;  // only a gapless run of photos counts as stored
      urls.append(url);
      job->progress.insert(kStored, urls);
      save();
    };
    platform::async::Task<QString> creating = repository->createContinuing(
        route, [progress](double f) { progress(f); }, routeId, job->files, stored, keep);
    co_await creating;
  } catch (...) {
    // The failed creation took all its photos back: a retry sends them again.
    job->progress = QJsonObject{{kAttempted, true}};
    // The attempted mark outlives the reset, so a retry still looks for the route before writing
    // it.
    context.save();
    throw;
  }
  refresh();
}

void registerRouteJob() { core::UploadJobs::registerStoredKind(kRouteJobKind, runRouteJob); }

void startRouteJob(platform::state::ProviderContainer& container, QString label, const ClimbingRoute& route,
                   const QString& routeId, const QStringList& photos, QVariantMap meta) {
  registerRouteJob();
  platform::async::detach(
      container.notifier(core::uploadJobsProvider)
          .runStored(std::move(label), kRouteJobKind, routeJobPayload(route, routeId), photos, std::move(meta)));
}

}  // namespace dorv::routes
