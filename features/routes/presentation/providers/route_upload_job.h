// The background job that saves a new route with its photos. It is kept on disk
// (UploadJobs::runStored): killed or closed halfway, the program finishes it at the next start of
// the same climber, without sending again the photos already stored and without writing the route
// twice.
#pragma once

#include "core/upload/upload_jobs.h"
#include "features/routes/domain/climbing_route.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace dorv::routes {

inline const QString kRouteJobKind = QStringLiteral("route");

// The payload of a route job: the route to write (its stored form) and the id drawn for it.
QJsonObject routeJobPayload(const ClimbingRoute& route, const QString& routeId);

// Finishes a route job: writes the route with its photos (those an earlier attempt stored are not
// sent again), then refreshes the wall's route list and the route limit.
platform::async::Task<void> runRouteJob(core::StoredJobContext context, core::UploadProgress progress);

// Makes route jobs known to the job list; safe to call more than once.
void registerRouteJob();

// Starts the job (without waiting for it) in the jobs of `container`'s session.
void startRouteJob(platform::state::ProviderContainer& container, QString label, const ClimbingRoute& route,
                   const QString& routeId, const QStringList& photos, QVariantMap meta);

}  // namespace dorv::routes
