/*
 * Carries dismissal flags between a device's preferences and the account's "dismissed" map. fetch
 * reads the account's keys, applyToDevice turns them into local flags, and uploadDeviceFlags goes
 * the other way by calling fetch and then save for what the account lacks. Account errors are
 * absorbed in fetch and save, so callers get an empty set or an unsaved key instead of an
 * exception.
 */
#include "core/services/account_dismissals.h"

#include "platform/async/timeout.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"

namespace dorv::core {

using platform::async::Task;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

bool flag(const platform::device::PreferencesStore& prefs, const char* key) {
  return prefs.getBool(QString::fromLatin1(key)).value_or(false);
}

// Sets "<prefix>_dismissed" and clears "<prefix>_pending"; whether either changed.
Task<bool> dismissOnDevice(platform::device::PreferencesStore& prefs, QString prefix) {
  const QString dismissed = prefix + QStringLiteral("_dismissed");
  const QString pending = prefix + QStringLiteral("_pending");
  // Worked out before the writes, which would hide the difference. A prefix already dismissed with
  // no pending flag gives false; one dismissed but still pending gives true. Both values are
  // written either way.
  const bool changed = !prefs.getBool(dismissed).value_or(false) || prefs.getBool(pending).value_or(false);
  Task<void> a = prefs.setBool(dismissed, true);
  co_await a;
  Task<void> b = prefs.setBool(pending, false);
  co_await b;
  co_return changed;
}

}  // namespace

Task<QSet<QString>> AccountDismissals::fetch(QString uid) {
  QSet<QString> keys;
  try {
    Task<platform::docdb::DocumentSnapshot> reading = db_.doc(QStringLiteral("userPrefs/") + uid).get();
    // Running out of time ends in the catch below, so a slow read looks the same to the caller as
    // an account without dismissals.
    Task<platform::docdb::DocumentSnapshot> limited =
        platform::async::withTimeout(std::move(reading), std::chrono::milliseconds(kFetchLimitMs));
    const platform::docdb::DocumentSnapshot doc = co_await limited;
    const std::optional<Value> dismissed = doc.get(QStringLiteral("dismissed"));
    // A missing field or another type leaves the set empty. From {trust: true, welcome: "yes"}
    // only "trust" is taken.
    if (dismissed && dismissed->type() == ValueType::Map) {
      const platform::docdb::Map& map = dismissed->toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value().type() == ValueType::Boolean && it.value().toBool()) keys.insert(it.key());
    }
  } catch (...) {
    keys.clear();
  }
  co_return keys;
}

Task<void> AccountDismissals::save(QString uid, QString key) {
  try {
    // Merging keeps the other keys of "dismissed"; a plain set would replace the document with
    // this single key.
    Task<void> writing = db_.doc(QStringLiteral("userPrefs/") + uid)
                             .set({{QStringLiteral("dismissed"), platform::docdb::Map{{key, true}}},
                                   {QStringLiteral("updatedAt"), Value::serverTimestamp()}},
                                  platform::docdb::SetOptions::mergeAll());
    co_await writing;
  } catch (...) {
    // A lost write is repaired by uploadDeviceFlags at the next start of the main shell.
  }
}

Task<bool> AccountDismissals::applyToDevice(platform::device::PreferencesStore& preferences, QSet<QString> keys) {
  bool changed = false;
  if (keys.contains(QStringLiteral("trust"))) {
    Task<bool> trust = dismissOnDevice(preferences, QStringLiteral("trust_disclaimer"));
    changed = (co_await trust) || changed;
  }
  if (keys.contains(QStringLiteral("welcome"))) {
    Task<bool> welcome = dismissOnDevice(preferences, QStringLiteral("welcome"));
    // The await stands left of the ||, so it still runs when the trust flags have already set
    // changed to true. Keys other than these two are ignored.
    changed = (co_await welcome) || changed;
  }
  co_return changed;
}

Task<void> AccountDismissals::uploadDeviceFlags(QString uid, platform::device::PreferencesStore& preferences) {
  Task<QSet<QString>> fetching = fetch(uid);
  // A failed fetch also gives an empty set; flags the account already has are then written again,
  // which only repeats true.
  const QSet<QString> known = co_await fetching;
  const std::pair<const char*, const char*> pairs[] = {
      {"trust_disclaimer_dismissed", "trust"}, {"welcome_dismissed", "welcome"}, {"analytics_consent_v1", "consent"}};
  for (const auto& [deviceKey, accountKey] : pairs) {
    // With trust and welcome dismissed on the device and only "trust" on the account, "welcome" is
    // the one key saved.
    if (!flag(preferences, deviceKey) || known.contains(QString::fromLatin1(accountKey))) continue;
    Task<void> saving = save(uid, QString::fromLatin1(accountKey));
    co_await saving;
  }
}

}  // namespace dorv::core
