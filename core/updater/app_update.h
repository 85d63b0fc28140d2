// The update document `config/app_version` (read only by the application): the optional-update
// notice and the mandatory check that blocks the application below the minimum version.
#pragma once

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace dorv::core {

struct AppUpdateInfo {
  QString latestVersion;  // trimmed
  QStringList whatsNew;   // the note lines in the user's language, bullets removed, no empty lines
  bool operator==(const AppUpdateInfo&) const = default;
};

// Raised when `latestVersion` holds a value that is not a text.
class MalformedUpdateDocument : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the update document comes from: the document database client implements it.
class AppVersionSource {
 public:
  virtual ~AppVersionSource() = default;
  // The document's fields, or none when it does not exist.
  virtual platform::async::Task<std::optional<QVariantMap>> read() = 0;
  // Every state of the document, live.
  virtual platform::async::Stream<std::optional<QVariantMap>> watch() = 0;
};

// A source with a fixed document that tests and offline runs can change.
class MemoryAppVersionSource final : public AppVersionSource {
 public:
  platform::async::Task<std::optional<QVariantMap>> read() override;
  platform::async::Stream<std::optional<QVariantMap>> watch() override;
  void setDocument(std::optional<QVariantMap> document);
  bool failReads = false;

 private:
  std::optional<QVariantMap> document_;
  platform::async::StreamController<std::optional<QVariantMap>> changes_ =
      platform::async::StreamController<std::optional<QVariantMap>>::broadcast();
};

// The notice for a state of the document in a language: none without a document, without a
// latest version or when the running version is not below it. Throws MalformedUpdateDocument for a
// `latestVersion` that is not a text.
std::optional<AppUpdateInfo> appUpdateInfoFrom(const std::optional<QVariantMap>& document, const QString& language);

// The latest version text when the document demands an update (the running version is below both
// the latest and the minimum version); none otherwise. Never throws.
std::optional<QString> mandatoryUpdateFrom(const std::optional<QVariantMap>& document);

// The release-note lines of a `whatsNew` text: trimmed, split at line breaks, the first leading
// bullet ("-", "•", "*") removed, empty lines dropped.
QStringList releaseNoteLines(const QString& text);

// The update document's source. In the program every session reads it from the session's document
// database (the accounts feature binds it); this default knows no document.
extern const platform::state::Provider<std::shared_ptr<AppVersionSource>> appVersionSourceProvider;

// The language of the release notes: the chosen language's code (localeProvider), "sk" when the
// user follows the system's language.
QString updateNotesLanguage(platform::state::Ref& ref);
extern const platform::state::Provider<QString> updateNotesLanguageProvider;

// The optional-update notice, following the document live.
extern const platform::state::StreamProvider<std::optional<AppUpdateInfo>> appUpdateProvider;

// Whether the web build's download banner is shown; nothing on this platform sets it.
extern const platform::state::Provider<bool> webDownloadBannerVisibleProvider;

}  // namespace dorv::core
