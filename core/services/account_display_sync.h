// Keeps the device's three display settings (theme, rude-word masking, grade scale) and the
// "display" map of the user's preferences document `userPrefs/{uid}` in step, both ways, so that
// a user finds the same display on every device.
//
// A remote change is applied to the device; a local change is written to the document unless the
// last known remote map holds that value already, so an applied remote change never echoes back.
// The first snapshot from the server fills in the entries the document lacks from the device.
#pragma once

#include "platform/async/stream.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/docdb/value.h"
#include "platform/state/provider.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::core {

// The device's side of the three settings.
class DisplaySettings {
 public:
  using ChangeListener = std::function<void(const QString& key, const platform::docdb::Value& value)>;
  virtual ~DisplaySettings() = default;
  // Finishes when the stored theme has been read from the device.
  virtual platform::async::Task<void> loaded() = 0;
  virtual QString theme() const = 0;       // "dark" or "light"
  virtual bool profanity() const = 0;      // rude words masked
  virtual QString gradeScale() const = 0;  // "v" or "font"
  virtual void setTheme(bool dark) = 0;
  virtual void setProfanity(bool masked) = 0;
  virtual void setGradeScale(const QString& id) = 0;  // GradeScale from the id
  // Tells of each later change of a setting with its key ("theme", "profanity", "gradeScale") and
  // new value, until the returned handle is dropped.
  virtual std::shared_ptr<void> listen(ChangeListener listener) = 0;
};

// The user's preferences document as the sync sees it.
class UserPrefsDocument {
 public:
  struct Snapshot {
    bool exists = false;
    std::optional<platform::docdb::Value> display;  // the "display" field, when present
    bool fromCache = false;
  };
  virtual ~UserPrefsDocument() = default;
  virtual platform::async::Stream<Snapshot> snapshots() = 0;
  // A set with merge of {"display": entries, "updatedAt": server timestamp}.
  virtual platform::async::Task<void> mergeDisplay(const platform::docdb::Map& entries) = 0;
};

// `userPrefs/{uid}` of the document database.
std::shared_ptr<UserPrefsDocument> databaseUserPrefsDocument(platform::docdb::Database& database, const QString& uid);

class AccountDisplaySync : public std::enable_shared_from_this<AccountDisplaySync> {
 public:
  static inline const QString kTheme = QStringLiteral("theme");
  static inline const QString kProfanity = QStringLiteral("profanity");
  static inline const QString kGradeScale = QStringLiteral("gradeScale");

  AccountDisplaySync(std::shared_ptr<DisplaySettings> settings, std::shared_ptr<UserPrefsDocument> document);
  // Listens to the local settings at once and to the document once the theme is read.
  void start();
  // Ends the listening; nothing is applied or written afterwards.
  void dispose();

  const std::optional<platform::docdb::Map>& knownRemote() const { return remote_; }

 private:
  static platform::async::Task<void> subscribeWhenLoaded(std::weak_ptr<AccountDisplaySync> weak,
                                                         std::shared_ptr<DisplaySettings> settings);
  void onSnapshot(const UserPrefsDocument::Snapshot& snapshot);
  void onLocalChange(const QString& key, const platform::docdb::Value& value);
  void write(const platform::docdb::Map& entries);

  std::shared_ptr<DisplaySettings> settings_;
  std::shared_ptr<UserPrefsDocument> document_;
  std::shared_ptr<void> localListening_;
  platform::async::Subscription subscription_;
  std::optional<platform::docdb::Map> remote_;
  bool firstSnapshot_ = true;
  bool disposed_ = false;
};

// What the application root's sync needs from the session: the signed-in uid (watched, so the
// sync restarts with a new user), the device's settings and the user's document. The session root
// overrides accountDisplaySyncBindingsProvider; without it the sync does nothing.
struct AccountDisplaySyncBindings {
  std::function<std::optional<QString>(platform::state::Ref&)> watchUid;
  std::function<std::shared_ptr<DisplaySettings>(platform::state::Ref&)> settings;
  std::function<std::shared_ptr<UserPrefsDocument>(platform::state::Ref&, const QString& uid)> document;
};

extern const platform::state::Provider<std::shared_ptr<const AccountDisplaySyncBindings>>
    accountDisplaySyncBindingsProvider;

// Watched by the application root so the sync lives as long as the container; true while a user
// is signed in and the sync runs.
extern const platform::state::Provider<bool> accountDisplaySyncProvider;

}  // namespace dorv::core
