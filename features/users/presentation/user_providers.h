// The user providers: one user's live document, the users directory and its searches, the person
// picker's search and the author picker's list. The list providers read nothing while nobody is
// signed in and read again when the signed-in user changes.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "features/auth/presentation/auth_providers.h"
#include "features/users/domain/user_repository.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::users {

namespace detail {
platform::async::Stream<std::optional<AppUser>> userById(platform::state::Ref& ref, const QString& uid);
platform::async::Task<QList<AppUser>> allUsers(platform::docdb::Database* db, bool signedIn);
platform::async::Task<QList<AppUser>> allUsersForPicker(platform::docdb::Database* db, bool signedIn);
platform::async::Task<QList<AppUser>> usersSearch(platform::docdb::Database* db, bool signedIn, QString query);
platform::async::Task<QList<AppUser>> peopleSearch(platform::docdb::Database* db, bool signedIn, QString query);
}  // namespace detail

extern const platform::state::Provider<std::shared_ptr<UserRepository>> userRepositoryProvider;

extern const platform::state::StreamProvider<std::optional<AppUser>>::family<QString> userByIdProvider;

extern const platform::state::FutureProvider<QList<AppUser>> allUsersProvider;

// Kept until the provider container is rebuilt (a change of the signed-in user).
extern const platform::state::FutureProvider<QList<AppUser>> allUsersForPickerProvider;

extern const platform::state::FutureProvider<QList<AppUser>>::family<QString> usersSearchProvider;

extern const platform::state::FutureProvider<QList<AppUser>>::family<QString> peopleSearchProvider;

}  // namespace dorv::users
