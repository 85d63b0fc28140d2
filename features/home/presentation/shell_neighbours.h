// What the main shell and its navigation use of the accounts, competitions, organizer, friends and
// community features, under the names those features will give them. Until a feature exists, its
// entry here is a small stand-in with the same contract and no data of its own:
// no friend notice arrives. A feature that lands replaces its
// entry (the shell reads them only through these names), and tests override them with fakes.
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include "features/competitions/presentation/providers/scorecard_rescue.h"
#include "features/friends/presentation/friend_providers.h"
#include "platform/async/task.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

class QWidget;

namespace dorv::platform::router {
class Router;
}
namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::home {

// ----- accounts -----

// Stand-in until replaced by the accounts feature (auth) provider of the same name.
// The signed-in user's id: none while nobody is signed in and while the sign-in state loads or failed.
std::optional<QString> signedInUid(platform::state::Ref& ref);
extern const platform::state::Provider<std::optional<QString>> currentUserIdProvider;

// ----- competitions: the rescue of unsent scorecard backups -----

// Watched while the shell lives; it resends the signed-in user's scorecard backups. No value.
using competitions::scorecardRescueProvider;

// ----- profiles and friends: the new-friend notice -----

// The signed-in user's latest friend notice, or none.
using friends::FriendNotice;
using friends::friendNoticeProvider;

// ----- operations -----

// The operations the shell starts and the rail asks for, each owned by another feature.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Accounts: copies the device's dismissed flags (trust, welcome, consent) to the account.
  virtual platform::async::Task<void> uploadDeviceFlags(const QString& uid) = 0;
  // App shell: reads the published version and shows the blocking update dialog when needed.
  virtual platform::async::Task<void> checkForUpdateAndPrompt(QWidget* context) = 0;
  // Competitions: whether the user may open the organizer console (organizer role or co-organizer
  // of a competition); false on any error or time-out.
  virtual platform::async::Task<bool> mayOpenCompPanel(platform::state::ProviderContainer& container) = 0;
  // Organizer: the sheet that explains how to get organizer access; completes when it closes.
  virtual platform::async::Task<void> showOrganizerAccessSheet(QWidget* context) = 0;
  // Friends: the animated new-friend banner for 5 seconds in the window's overlay.
  virtual void showFriendsToast(QWidget* context, const QString& name, const std::optional<QString>& photoUrl) = 0;
};

// Stand-in until replaced by the organizer feature, which shows the access sheet.
// The accounts' device flags (AccountDismissals, on the session's database and the preferences
// store), the app shell's update check, the competitions' panel check and the friends' banner;
// the organizer's access sheet does not exist yet and shows nothing.
class DefaultShellServices final : public ShellServices {
 public:
  // Either may be null (no database yet, no store): the device flags then stay on the device.
  DefaultShellServices(platform::docdb::Database* database, platform::device::PreferencesStore* preferences)
      : database_(database), preferences_(preferences) {}
  platform::async::Task<void> uploadDeviceFlags(const QString& uid) override;
  platform::async::Task<void> checkForUpdateAndPrompt(QWidget* context) override;
  platform::async::Task<bool> mayOpenCompPanel(platform::state::ProviderContainer& container) override;
  platform::async::Task<void> showOrganizerAccessSheet(QWidget* context) override;
  void showFriendsToast(QWidget* context, const QString& name, const std::optional<QString>& photoUrl) override;

 private:
  platform::docdb::Database* database_;
  platform::device::PreferencesStore* preferences_;
};

// The session's shell services: DefaultShellServices on the session's database and store.
std::shared_ptr<ShellServices> sessionShellServices(platform::state::Ref& ref);
extern const platform::state::Provider<std::shared_ptr<ShellServices>> shellServicesProvider;

// ----- app shell: the router -----

// Stand-in until replaced by the app shell's own routerProvider (core/router).
// The application's router (the app shell's routerProvider).
platform::router::Router* appRouterOf(platform::state::Ref& ref);
extern const platform::state::Provider<platform::router::Router*> appRouterProvider;

}  // namespace dorv::home
