/*
 * Mirrors three display settings between a device and the user's preferences document. The
 * provider at the end creates one AccountDisplaySync per signed-in user and starts it; snapshots
 * then flow through onSnapshot into the settings, and setting changes flow through onLocalChange
 * into merged writes. Both directions share remote_, the last known remote map, which decides
 * whether a change is news or an echo. It must be updated before a setting is applied or a write
 * is sent.
 */
#include "core/services/account_display_sync.h"

#include "platform/docdb/client/database.h"

namespace dorv::core {

namespace async = platform::async;
namespace docdb = platform::docdb;

namespace {

class DatabaseUserPrefsDocument final : public UserPrefsDocument {
 public:
  explicit DatabaseUserPrefsDocument(docdb::DocumentReference doc) : doc_(std::move(doc)) {}

  async::Stream<Snapshot> snapshots() override {
    return doc_.snapshots().map([](const docdb::DocumentSnapshot& s) {
      Snapshot snapshot;
      snapshot.exists = s.exists();
      snapshot.display = s.exists() ? s.get(QStringLiteral("display")) : std::nullopt;
      snapshot.fromCache = s.metadata().isFromCache;
      return snapshot;
    });
  }
  async::Task<void> mergeDisplay(const docdb::Map& entries) override {
    docdb::Map data;
    data.insert(QStringLiteral("display"), docdb::Value(entries));
    data.insert(QStringLiteral("updatedAt"), docdb::Value::serverTimestamp());
    return doc_.set(data, docdb::SetOptions::mergeAll());
  }

 private:
  docdb::DocumentReference doc_;
};

// Runs detached, so the document and entries are taken by value: the coroutine keeps them alive
// even if the sync is destroyed before the write ends.
async::Task<void> writeQuietly(std::shared_ptr<UserPrefsDocument> document, docdb::Map entries) {
  try {
    async::Task<void> writing = document->mergeDisplay(entries);
    co_await writing;
  } catch (...) {
    // The database client keeps the write queued and sends it when it reconnects.
  }
}

// An entry of the wrong type counts as absent, just like a missing key.
bool hasType(const docdb::Map& map, const QString& key, docdb::ValueType type) {
  const auto it = map.constFind(key);
  return it != map.constEnd() && it->type() == type;
}

}  // namespace

std::shared_ptr<UserPrefsDocument> databaseUserPrefsDocument(docdb::Database& database, const QString& uid) {
  return std::make_shared<DatabaseUserPrefsDocument>(database.doc(QStringLiteral("userPrefs/") + uid));
}

AccountDisplaySync::AccountDisplaySync(std::shared_ptr<DisplaySettings> settings,
                                       std::shared_ptr<UserPrefsDocument> document)
    : settings_(std::move(settings)), document_(std::move(document)) {}

void AccountDisplaySync::start() {
  // Needs an owning shared_ptr, otherwise the weak pointer is empty and no callback reaches the
  // object. Capturing weakly keeps the listener from holding its own sync alive.
  std::weak_ptr<AccountDisplaySync> weak = weak_from_this();
  localListening_ = settings_->listen([weak](const QString& key, const docdb::Value& value) {
    if (auto self = weak.lock()) self->onLocalChange(key, value);
  });
  async::detach(subscribeWhenLoaded(weak, settings_));
}

async::Task<void> AccountDisplaySync::subscribeWhenLoaded(std::weak_ptr<AccountDisplaySync> weak,
                                                          std::shared_ptr<DisplaySettings> settings) {
  // A failed load is ignored, and the subscription still follows with whatever theme the settings
  // report.
  try {
    async::Task<void> loading = settings->loaded();
    co_await loading;
  } catch (...) {
  }
  // The sync may have been destroyed or disposed during the wait, so both are checked before
  // subscribing.
  auto self = weak.lock();
  if (!self || self->disposed_) co_return;
  self->subscription_ = self->document_->snapshots().listen(
      [weak](const UserPrefsDocument::Snapshot& snapshot) {
        if (auto s = weak.lock()) s->onSnapshot(snapshot);
      },
      [](std::exception_ptr) {});
}

void AccountDisplaySync::dispose() {
  // Set first, so that a callback arriving while the listeners are being dropped already returns
  // early.
  disposed_ = true;
  subscription_.cancel();
  localListening_.reset();
}

void AccountDisplaySync::onSnapshot(const UserPrefsDocument::Snapshot& snapshot) {
  if (disposed_) return;
  docdb::Map display;
  if (snapshot.exists && snapshot.display && snapshot.display->type() == docdb::ValueType::Map) {
    const docdb::Map& fields = snapshot.display->toMap();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) display.insert(it.key(), it.value());
  }
  // Stored before the setters run, because they may report back through onLocalChange. With "dark"
  // arriving on a light device, that report finds "dark" in remote_ and writes nothing.
  remote_ = display;

  // Applied only when it differs from the device. Any string other than "dark" selects the light
  // theme.
  const auto theme = display.constFind(kTheme);
  if (theme != display.constEnd() && theme->type() == docdb::ValueType::String &&
      theme->toString() != settings_->theme())
    settings_->setTheme(theme->toString() == QLatin1String("dark"));
  const auto profanity = display.constFind(kProfanity);
  if (profanity != display.constEnd() && profanity->type() == docdb::ValueType::Boolean &&
      profanity->toBool() != settings_->profanity())
    settings_->setProfanity(profanity->toBool());
  const auto scale = display.constFind(kGradeScale);
  if (scale != display.constEnd() && scale->type() == docdb::ValueType::String &&
      scale->toString() != settings_->gradeScale())
    settings_->setGradeScale(scale->toString());

  // The first snapshot uses up the flag whether it came from the cache or the server. disposed_ is
  // checked again because the setters above run outside code that may end the sync.
  const bool first = std::exchange(firstSnapshot_, false);
  if (!first || snapshot.fromCache || disposed_) return;
  // A cached first snapshot may lag the account; only the server's copy tells what is missing.
  docdb::Map missing;
  // A display of {theme: "dark", profanity: "yes"} lacks two entries: profanity, which is not a
  // boolean, and gradeScale.
  if (!hasType(display, kTheme, docdb::ValueType::String)) missing.insert(kTheme, settings_->theme());
  if (!hasType(display, kProfanity, docdb::ValueType::Boolean)) missing.insert(kProfanity, settings_->profanity());
  if (!hasType(display, kGradeScale, docdb::ValueType::String)) missing.insert(kGradeScale, settings_->gradeScale());
  if (missing.isEmpty()) return;
  // Noted as known before the write, so a later local report of the same value is not sent a
  // second time.
  for (auto it = missing.cbegin(); it != missing.cend(); ++it) remote_->insert(it.key(), it.value());
  write(missing);
}

void AccountDisplaySync::onLocalChange(const QString& key, const docdb::Value& value) {
  // Until the first snapshot there is no map to compare with, so the change is not written.
  if (disposed_ || !remote_) return;
  const auto known = remote_->constFind(key);
  if (known != remote_->constEnd() && known->identical(value)) return;
  // Recorded without waiting for the write, so a repeated report of this value stops at the check
  // above.
  remote_->insert(key, value);
  docdb::Map entries;
  entries.insert(key, value);
  write(entries);
}

void AccountDisplaySync::write(const docdb::Map& entries) { async::detach(writeQuietly(document_, entries)); }

const platform::state::Provider<bool> accountDisplaySyncProvider([](platform::state::Ref& ref) {
  const auto bindings = ref.watch(accountDisplaySyncBindingsProvider);
  if (!bindings) return false;
  const std::optional<QString> uid = bindings->watchUid(ref);
  if (!uid || uid->isEmpty()) return false;
  auto document = bindings->document(ref, *uid);
  if (!document) return false;  // no database in this process (yet): nothing to follow
  // The sync's callbacks hold only weak pointers, so the shared_ptr captured by onDispose is what
  // keeps it alive. A new uid reruns this provider, which disposes the old sync and builds
  // another.
  auto sync = std::make_shared<AccountDisplaySync>(bindings->settings(ref), std::move(document));
  sync->start();
  ref.onDispose([sync] { sync->dispose(); });
  return true;
});

// Null unless overridden, which makes the provider above return false. That provider reads this
// one only when it runs, so being defined later does no harm.
const platform::state::Provider<std::shared_ptr<const AccountDisplaySyncBindings>> accountDisplaySyncBindingsProvider(
    [](platform::state::Ref&) { return std::shared_ptr<const AccountDisplaySyncBindings>(); });

}  // namespace dorv::core
