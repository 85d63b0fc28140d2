// Rescue of a sign-in that a phone lost over an update or a backup restore: when the previous run
// had a signed-in user and this one has none, a silent sign-in is tried while the router holds the
// splash page, and what happened goes to the crash reporter with facts about the device's stored
// sign-in data. Only one phone platform loses sign-ins this way; on the desktop the rescue never
// starts and `active` stays false. The description of the facts is shared with that platform.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::core {

using PreferencesStore = platform::device::PreferencesStore;

// A boolean that tells of its changes.
class BoolNotifier : public QObject {
  Q_OBJECT
 public:
  bool value() const { return value_; }
  void setValue(bool value) {
    if (value_ == value) return;
    value_ = value;
    emit changed(value);
  }

 signals:
  void changed(bool value);

 private:
  bool value_ = false;
};

class SessionRescue {
 public:
  SessionRescue() = delete;
  // True while a rescue runs; the router treats it as loading.
  static BoolNotifier& active();
  // Starts the rescue when the session was lost; returns at once. `currentUid` is the backend's
  // signed-in user now.
  static void start(const PreferencesStore* store, const std::optional<QString>& currentUid,
                    bool isAndroid = isAndroidPlatform());
  static bool sessionLost(const std::optional<QString>& currentUid, const std::optional<QString>& lastUid,
                          bool isAndroid);
  static constexpr bool isAndroidPlatform() { return false; }
};

// The signing-key fingerprints the facts are compared with (settings of the build).
inline constexpr const char kStoreSigningSha1[] = "3A:1F:5C:77:09:D2:4B:E1:80:6C:19:AA:F3:52:0E:9B:64:C8:2D:71";
inline constexpr const char kUploadSigningSha1[] = "B7:40:2E:9A:C1:65:0D:F8:13:7C:A4:5E:92:D0:3B:6F:E8:21:4A:C9";

// The age of a time (milliseconds since 1970) at `now`: "?", "<n> min", "<n> h" or "<n> d".
QString sessionFactAge(const QVariant& time, const QDateTime& now);
// The one-line description of the session facts.
QString describeSessionFacts(const QVariantMap& facts, const QDateTime& now);
// "facts: n/a" without facts, else the description at the current time.
QString sessionFactsText(const std::optional<QVariantMap>& facts);
// "firstInstall" is a positive integer no more than 30 minutes before the time.
bool isFreshInstall(const QVariantMap& facts, const QDateTime& time);
bool installedJustNow(const QVariantMap& facts, const QDateTime& now);

}  // namespace dorv::core
