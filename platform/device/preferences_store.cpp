/*
 * Keeps preferences in a shared in-memory map and opens the one store of the process. Changes edit
 * the map first and then return the task of the subclass's persist(), while reads use the map
 * alone. openPreferences() returns the finished store, or waits on the completer that
 * openProcessStore() settles, so concurrent first callers share one open.
 */
#include "platform/device/preferences_store.h"

#include "platform/device/directories.h"
#include "platform/device/json_file_preferences_store.h"
#include "platform/async/completer.h"

#include <QCoreApplication>

namespace dorv::platform::device {

namespace {

// Matches the stored alternative exactly, without converting: a stored bool true read as qint64
// gives nullopt, like a missing key.
template <typename T>
std::optional<T> typed(const std::optional<PreferenceValue>& value) {
  if (!value) return std::nullopt;
  if (const T* v = std::get_if<T>(&*value)) return *v;
  return std::nullopt;
}

}  // namespace

std::optional<PreferenceValue> PreferencesStore::get(const QString& key) const {
  const auto it = values_->constFind(key);
  if (it == values_->constEnd()) return std::nullopt;
  return *it;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const { return typed<QString>(get(key)); }
std::optional<bool> PreferencesStore::getBool(const QString& key) const { return typed<bool>(get(key)); }
std::optional<qint64> PreferencesStore::getInt(const QString& key) const { return typed<qint64>(get(key)); }
std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
  return typed<QStringList>(get(key));
}

// A plain function rather than a coroutine, so the map is changed during the call itself, whatever
// becomes of the returned task.
async::Task<void> PreferencesStore::set(const QString& key, PreferenceValue value) {
  values_->insert(key, std::move(value));
  return persist();
}

async::Task<void> PreferencesStore::remove(const QString& key) {
  values_->remove(key);
  return persist();
}

async::Task<void> PreferencesStore::clear() {
  values_->clear();
  return persist();
}

async::Task<void> MemoryPreferencesStore::persist() {
  // Counted before the failure check, so failed writes are included.
  ++writeCount_;
  if (failWrites_) throw PreferencesWriteError("the preferences could not be stored");
  co_return;
}

async::Task<void> MemoryPreferencesStore::flush() { co_return; }

namespace {

struct ProcessStore {
  JsonFilePreferencesStore* store = nullptr;  // kept for the life of the process
  std::optional<async::Completer<PreferencesStore*>> opening;
};

ProcessStore& processStore() {
  static ProcessStore instance;
  return instance;
}

async::Task<void> openProcessStore(async::Completer<PreferencesStore*> done) {
  try {
    auto store = co_await JsonFilePreferencesStore::open(dataDirectory() + QStringLiteral("/preferences.json"));
    // Ownership is given up on purpose: callers and the quit handler hold this raw pointer, so the
    // store must not be destroyed before them.
    JsonFilePreferencesStore* raw = store.release();
    processStore().store = raw;
    if (auto* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, [raw] { raw->flushNow(); });
    done.tryComplete(static_cast<PreferencesStore*>(raw));
  } catch (...) {
    // A later call tries again.
    processStore().opening.reset();
    // The completer is reset before the waiters get the error, so one that retries at once starts
    // a new open instead of joining the failed one.
    done.completeError(std::current_exception());
  }
}

}  // namespace

async::Task<PreferencesStore*> openPreferences() {
  ProcessStore& process = processStore();
  if (process.store) co_return process.store;
  if (!process.opening) {
    process.opening.emplace();
    // A copy, because a failed open resets process.opening while this coroutine still waits.
    const async::Completer<PreferencesStore*> opening = *process.opening;
    async::detach(openProcessStore(opening));
    co_return co_await opening.future();
  }
  const async::Completer<PreferencesStore*> opening = *process.opening;
  co_return co_await opening.future();
}

}  // namespace dorv::platform::device
