/*
 * Keeps the state of the detection module and manages its folder on disk. build() watches the
 * sign-in flag and the directories, so a change of either makes the state again, and it must run
 * before dir() can give a path. modelPath() trusts the state first and the disk second, while
 * remove() clears the disk and then replaces the state. A separate notifier remembers in the
 * preferences whether the home card was dismissed.
 */
#include "features/holddetect/data/hold_module_service.h"

#include "core/data/quiet_task.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/device/directories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace dorv::holddetect {

// The outer optional says whether a field changes, the inner one what it becomes, so an empty
// inner value clears installedVersion or error. latest has a single layer and can be replaced here
// but not cleared.
HoldModuleState HoldModuleState::copyWith(const Changes& c) const {
  HoldModuleState next = *this;
  if (c.status) next.status = *c.status;
  if (c.progress) next.progress = *c.progress;
  if (c.installedVersion) next.installedVersion = *c.installedVersion;
  if (c.latest) next.latest = *c.latest;
  if (c.error) next.error = *c.error;
  return next;
}

bool HoldModuleState::updateAvailable() const {
  // Needs both versions known: installed 3 with latest 4 is an update, 4 with 4 is not.
  return status == HoldModuleStatus::ready && latest && installedVersion && *installedVersion < latest->version;
}

namespace {

// Only whether somebody is signed in: another user's new name does not make the module again.
const platform::state::Provider<bool> holdModuleSignedInProvider([](platform::state::Ref& ref) {
  return ref.watch(auth::currentUserProvider).has_value();
});

}  // namespace

const platform::state::Provider<std::shared_ptr<const platform::device::Directories>> holdModuleDirectoriesProvider(
    [](platform::state::Ref&) -> std::shared_ptr<const platform::device::Directories> {
      return std::make_shared<platform::device::SystemDirectories>();
    });

const platform::state::NotifierProvider<HoldModuleNotifier> holdModuleProvider;

HoldModuleNotifier::~HoldModuleNotifier() { cancelled_ = true; }

HoldModuleState HoldModuleNotifier::build(platform::state::Ref& ref) {
  signedIn_ = ref.watch(holdModuleSignedInProvider);
  directories_ = ref.watch(holdModuleDirectoriesProvider);
  // cancel() and remove() leave the flag set, so it is cleared for a build that runs again on this
  // object.
  cancelled_ = false;
  ref.onDispose([this] { cancel(); });
  // The state starts as `checking`; this desktop has no module, so it is `unsupported` before any
  // listener reads it.
  HoldModuleState created;
  return created.copyWith({.status = HoldModuleStatus::unsupported});
}

platform::async::Task<void> HoldModuleNotifier::start() { co_return; }

void HoldModuleNotifier::cancel() { cancelled_ = true; }

QString HoldModuleNotifier::dir() const {
  // Empty until build() has supplied the directories; callers test for that before touching the
  // disk.
  if (!directories_) return {};
  const QString path = directories_->applicationSupport() + QLatin1Char('/') + kHoldModuleFolder;
  QDir().mkpath(path);
  return path;
}

platform::async::Task<std::optional<QString>> HoldModuleNotifier::modelPath() {
  // In any other state the answer is none without a look at the disk, even if a model file lies
  // there.
  if (state().status != HoldModuleStatus::ready) co_return std::nullopt;
  try {
    const QString folder = dir();
    if (folder.isEmpty()) co_return std::nullopt;
    QFile file(folder + QLatin1Char('/') + kHoldModuleInstalledFile);
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) co_return std::nullopt;
    const QJsonValue name = doc.object().value(QStringLiteral("file"));
    if (!name.isString()) co_return std::nullopt;
    const QString candidate = folder + QLatin1Char('/') + name.toString();
    // Demands a regular file: an empty name in the JSON would yield the folder's own path, which
    // fails here.
    if (!QFileInfo(candidate).isFile()) co_return std::nullopt;
    co_return candidate;
  } catch (...) {
    co_return std::nullopt;
  }
}

platform::async::Task<void> HoldModuleNotifier::remove() {
  auto alive = mounted();
  cancel();
  try {
    const QString folder = dir();
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
  } catch (...) {
    // The module counts as removed whatever is left on disk.
  }
  if (!alive) co_return;
  // Starts from a fresh state instead of copyWith(), which drops installedVersion and error; only
  // latest is carried over.
  HoldModuleState next;
  next.status = HoldModuleStatus::notInstalled;
  next.progress = 0;
  next.latest = state().latest;
  setState(next);
  co_return;
}

const platform::state::NotifierProvider<HoldCardHiddenNotifier> holdCardHiddenProvider;

bool HoldCardHiddenNotifier::build(platform::state::Ref& ref) {
  try {
    store_ = ref.read(core::sharedPreferencesProvider);
  } catch (...) {
    // Without a store the card counts as not hidden, and hide() then changes only the state in
    // memory.
    store_ = nullptr;
  }
  if (!store_) return false;
  return store_->getBool(kHoldModuleCardHiddenPreference).value_or(false);
}

void HoldCardHiddenNotifier::hide() {
  // The state changes first, so the card disappears without waiting for the preference to be
  // written.
  setState(true);
  if (store_) core::runQuietly(store_->setBool(kHoldModuleCardHiddenPreference, true));
}

}  // namespace dorv::holddetect
