// The "seen" decisions a user made on one device (trust disclaimer, welcome guide, usage-statistics
// consent) mirrored into `userPrefs/{uid}` as "dismissed", so that another device need not ask
// again.
#pragma once

#include <QSet>
#include <QString>

#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::core {

class AccountDismissals {
 public:
  static constexpr int kFetchLimitMs = 5000;

  explicit AccountDismissals(platform::docdb::Database& db) : db_(db) {}

  // The keys of "dismissed" whose value is exactly true; empty on any error or after 5 s.
  platform::async::Task<QSet<QString>> fetch(QString uid);
  // Merges {"dismissed": {key: true}, "updatedAt": server time}; never fails.
  platform::async::Task<void> save(QString uid, QString key);
  // Copies "trust" and "welcome" to the device's flags; true when a flag changed.
  static platform::async::Task<bool> applyToDevice(platform::device::PreferencesStore& preferences, QSet<QString> keys);
  // Records on the account what the device already knows (trust, welcome, consent).
  platform::async::Task<void> uploadDeviceFlags(QString uid, platform::device::PreferencesStore& preferences);

 private:
  platform::docdb::Database& db_;
};

}  // namespace dorv::core
