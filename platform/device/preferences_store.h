// The key-value preferences store of the device: texts, booleans, integers and text lists.
//
//   PreferencesStore& prefs = co_await openPreferences();     // once, at start-up
//   const bool seen = prefs.getBool("onboarding_seen").value_or(false);   // reads are synchronous
//   co_await prefs.setBool("onboarding_seen", true);          // visible at once, stored when awaited
//   detach(prefs.setString("app_locale", "sk"));              // or let it be stored in the background
//
// A change is visible to every read as soon as the setter returns; the task finishes once the
// change is on disk. A value of another kind than asked for reads as absent.
#pragma once

#include "platform/async/task.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace dorv::platform::device {

using PreferenceValue = std::variant<QString, bool, qint64, QStringList>;

// Raised by the tasks of changes that could not be stored; the change stays in force in memory.
class PreferencesWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PreferencesStore {
 public:
  using Values = QMap<QString, PreferenceValue>;

  virtual ~PreferencesStore() = default;
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  std::optional<PreferenceValue> get(const QString& key) const;
  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  bool containsKey(const QString& key) const { return values_->contains(key); }
  // Every stored key, in ascending order.
  QStringList keys() const { return values_->keys(); }

  async::Task<void> set(const QString& key, PreferenceValue value);
  async::Task<void> setString(const QString& key, const QString& value) { return set(key, value); }
  async::Task<void> setBool(const QString& key, bool value) { return set(key, value); }
  async::Task<void> setInt(const QString& key, qint64 value) { return set(key, value); }
  async::Task<void> setStringList(const QString& key, const QStringList& value) { return set(key, value); }
  async::Task<void> remove(const QString& key);
  async::Task<void> clear();

  // Finishes when every change made so far is stored (raising the error of a failed one).
  virtual async::Task<void> flush() = 0;

 protected:
  explicit PreferencesStore(Values initial = {}) : values_(std::make_shared<Values>(std::move(initial))) {}
  // Stores the current values; called after every change, finishes when that change is stored.
  virtual async::Task<void> persist() = 0;
  // Shared so that background writes can outlive the store object.
  const std::shared_ptr<Values>& values() const { return values_; }

 private:
  std::shared_ptr<Values> values_;
};

// The store of the process: the JSON file "preferences.json" in the data folder, opened on the
// first call; every later call gets the same instance (also while the first open still runs).
// Its changes are written out when the application quits.
async::Task<PreferencesStore*> openPreferences();

// A store in memory only, for tests: optionally failing its writes, counting them.
class MemoryPreferencesStore final : public PreferencesStore {
 public:
  explicit MemoryPreferencesStore(Values initial = {}) : PreferencesStore(std::move(initial)) {}
  async::Task<void> flush() override;
  // While set, every change raises PreferencesWriteError (and still takes effect in memory).
  void setFailWrites(bool fail) { failWrites_ = fail; }
  int writeCount() const { return writeCount_; }

 protected:
  async::Task<void> persist() override;

 private:
  bool failWrites_ = false;
  int writeCount_ = 0;
};

}  // namespace dorv::platform::device
