// The tests every collection's access rules share: who the caller is (signed in, the owner named
// by the path, an administrator), whether a value is the commit's server time, the guard that
// makes a collection's creations carry a rate-limit stamp, and the count of a batch's creations
// that a counter must follow.
//
//   rules.allowReadCollection("walls", &isSignedIn);
//   rules.allowWrite("walls/{wallId}/routes/{routeId}/comments/{commentId}",
//                    requireRateLimitStamp("comment", commentRule));
#pragma once

#include <QSet>
#include <QString>

#include "platform/backend/access_rules.h"

namespace dorv::core {

// The caller is a signed-in user (the shape of a collection read rule).
bool isSignedIn(const platform::backend::Caller& caller, const platform::backend::PathParams& params);
// The caller is the signed-in user the path's {uid} names.
bool isOwner(const platform::backend::Caller& caller, const platform::backend::PathParams& params);
// Whether a document id of the form "{uid}_{rest}" names the caller as its owner: the part before
// the first underscore is the caller's uid and something follows it.
bool idNamesCaller(const platform::backend::Caller& caller, const QString& id);
// The value is the server's time of this commit (a server timestamp the client sent).
bool isServerTime(const platform::docdb::Value& value, platform::docdb::Timestamp time);
// The caller holds the administrator role: `roles/{uid}` says "admin" before the batch. Roles are
// granted outside the application, so a batch can never make its own caller an administrator.
bool isAdministrator(const platform::backend::WriteRequest& request);
// The same for a read, the role looked up once per request.
bool readerIsAdministrator(const platform::backend::ReadRequest& request);

// The text a field holds; empty when the field is missing or holds anything else (a number too).
QString fieldText(const platform::docdb::Map& data, const QString& key);

// Whether two texts are equal, in time that depends only on their lengths: for comparing a
// secret (a join proof, a token) so that the time taken tells nothing about how much matched.
bool constantTimeEquals(const QString& a, const QString& b);

// The keys whose values differ between two states of a document: present on one side only, or
// not identical. `same` decides what counts as unchanged (default: both missing, or identical).
using SameField = bool (*)(const platform::docdb::Map& before, const platform::docdb::Map& after, const QString& key);
bool identicalField(const platform::docdb::Map& before, const platform::docdb::Map& after, const QString& key);
QSet<QString> changedKeys(const platform::docdb::Map& before, const platform::docdb::Map& after,
                          SameField same = &identicalField);

// How many documents the request's batch creates at paths matching `documentPattern`, this one
// included: what a counter written in the same batch must have counted.
qsizetype creationsInBatch(const platform::backend::WriteRequest& request, const QString& documentPattern);

// The creation counts of a user (`userCounters/{uid}`) before the batch. Counts deleted with a
// user document are kept by the backend in `counterArchive/{uid}` (see users_triggers.h) and
// stand in for them until the counters are made again: deleting them never resets a limit.
std::optional<platform::docdb::Document> creationCountsBefore(const platform::backend::WriteRequest& request,
                                                              const QString& uid);
inline const QString kCounterArchive = QStringLiteral("counterArchive");

// A creation under `rule` is allowed only when the same batch stamps `action` into the caller's
// `rateLimits/{uid}` (which the data services' rules space out) and creates nothing else the rule
// guards: one stamp admits exactly one creation. Updates and deletes go to `rule` alone.
platform::backend::AccessRules::WriteRule requireRateLimitStamp(const QString& action,
                                                                platform::backend::AccessRules::WriteRule rule);

}  // namespace dorv::core
