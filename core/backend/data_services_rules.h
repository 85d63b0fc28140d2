// Access rules of the collections the application's data services write for themselves: crash
// reports, analytics batches, the rate-limit stamps `rateLimits/{uid}` and the presence fields of
// `users/{uid}`. The guard that makes a collection's creations carry a stamp is in rule_helpers.h.
#pragma once

#include <QString>

#include <optional>

#include "platform/backend/access_rules.h"

namespace dorv::core {

// The minimum time between two stamps of an action, in microseconds of server time; none for a
// name that is no rate-limited action. The server's own copy of the client's intervals.
std::optional<qint64> rateLimitIntervalMicros(const QString& action);

// The shortest time between two community edits of walls by one climber (of walls they did not
// create), in microseconds of server time.
inline constexpr qint64 kWallEditIntervalMicros = 5'000'000;

// The largest crash report the server takes (the database's measure of a document's size); the
// reporter shortens its reports to fit.
inline constexpr qint64 kMaxCrashReportSize = 64 * 1024;

// crashReports/{id} and analyticsBatches/{id}: set by a signed-in user whose uid the document
// carries in "uid" and its id begins with ("<uid>_..."), with "createdAt" the server's time;
// never deleted by a client. A crash report is at most kMaxCrashReportSize; a write batch
// carries one report, or one analytics batch, at most.
// rateLimits/{uid}: written by its owner only; every field is a rate-limited action, and a field
// the write sets is the server's time, at least the action's interval after the stamp before.
// users/{uid}: its owner may update the presence fields alone ("isOnline" a boolean,
// "lastSeenAt" the server's time) of an existing document.
// config/{id}: read by every caller, signed in or not; written by the backend only.
void addDataServicesRules(platform::backend::AccessRules& rules);

}  // namespace dorv::core
