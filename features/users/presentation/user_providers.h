// The user providers: one user's live document, the users directory and its searches, the person
// picker's search and the author picker's list. The list providers read nothing while nobody is
// signed in and read again when the signed-in user changes.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "features/auth/presentation/auth_providers.h"
#include "features/users/data/user_repository.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::users {

namespace detail {
std::shared_ptr<UserRepository> makeUserRepository(const auth::AccountsBackend& backend);
platform::async::Stream<std::optional<AppUser>> userById(platform::state::Ref& ref, const QString& uid);
platform::async::Task<QList<AppUser>> allUsers(platform::docdb::Database* db, bool signedIn);
platform::async::Task<QList<AppUser>> allUsersForPicker(platform::docdb::Database* db, bool signedIn);
platform::async::Task<QList<AppUser>> usersSearch(platform::docdb::Database* db, bool signedIn, QString query);
platform::async::Task<QList<AppUser>> peopleSearch(platform::docdb::Database* db, bool signedIn, QString query);
}  // namespace detail

inline const auto userRepositoryProvider =
    platform::state::Provider<std::shared_ptr<UserRepository>>([](platform::state::Ref& ref) {
      return detail::makeUserRepository(*ref.watch(auth::accountsBackendProvider));
    });

inline const auto userByIdProvider =
    platform::state::StreamProvider<std::optional<AppUser>>::family<QString>::autoDispose(&detail::userById);

inline const auto allUsersProvider =
    platform::state::FutureProvider<QList<AppUser>>::autoDispose([](platform::state::Ref& ref) {
      const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
      return detail::allUsers(ref.watch(auth::accountsBackendProvider)->db, signedIn);
    });

// Kept until the provider container is rebuilt (a change of the signed-in user).
inline const auto allUsersForPickerProvider = platform::state::FutureProvider<QList<AppUser>>([](platform::state::Ref& ref) {
  const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
  return detail::allUsersForPicker(ref.watch(auth::accountsBackendProvider)->db, signedIn);
});

inline const auto usersSearchProvider = platform::state::FutureProvider<QList<AppUser>>::family<QString>::autoDispose(
    [](platform::state::Ref& ref, const QString& query) {
      const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
      return detail::usersSearch(ref.watch(auth::accountsBackendProvider)->db, signedIn, query);
    });

inline const auto peopleSearchProvider = platform::state::FutureProvider<QList<AppUser>>::family<QString>::autoDispose(
    [](platform::state::Ref& ref, const QString& query) {
      const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
      return detail::peopleSearch(ref.watch(auth::accountsBackendProvider)->db, signedIn, query);
    });

}  // namespace dorv::users
