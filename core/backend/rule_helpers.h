// The tests every collection's access rules share: who the caller is (signed in, the owner named
// by the path, an administrator), whether a value is the commit's server time, and the guard that
// makes a collection's creations carry a rate-limit stamp.
//
//   rules.allowReadCollection("walls", &isSignedIn);
//   rules.allowWrite("walls/{wallId}/routes/{routeId}/comments/{commentId}",
//                    requireRateLimitStamp("comment", commentRule));
#pragma once

#include <QString>

#include "platform/backend/access_rules.h"

namespace dorv::core {

// The caller is a signed-in user (the shape of a collection read rule).
bool isSignedIn(const platform::backend::Caller& caller, const platform::backend::PathParams& params);
// The caller is the signed-in user the path's {uid} names.
bool isOwner(const platform::backend::Caller& caller, const platform::backend::PathParams& params);
// The value is the server's time of this commit (a server timestamp the client sent).
bool isServerTime(const platform::docdb::Value& value, platform::docdb::Timestamp time);
// The caller holds the administrator role: `roles/{uid}` says "admin" before the batch. Roles are
// granted outside the application, so a batch can never make its own caller an administrator.
bool isAdministrator(const platform::backend::WriteRequest& request);

// A creation under `rule` is allowed only when the same batch stamps `action` into the caller's
// `rateLimits/{uid}` (which the data services' rules space out); updates and deletes go to
// `rule` alone.
platform::backend::AccessRules::WriteRule requireRateLimitStamp(const QString& action,
                                                          platform::backend::AccessRules::WriteRule rule);

}  // namespace dorv::core
