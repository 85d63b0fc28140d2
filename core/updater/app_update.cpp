/*
 * Turns the update document into two answers: an optional notice with release notes, and a
 * mandatory version below which the application must not run. An AppVersionSource delivers the
 * document once through read() or continuously through watch(); appUpdateProvider maps the watched
 * states through appUpdateInfoFrom in the notes' language. The two readers differ on bad data: the
 * notice throws for a latest version of the wrong type, while the mandatory check treats
 * unreadable fields as missing.
 */
#include "core/updater/app_update.h"

#include "core/constants/app_version.h"
#include "core/localization/locale_notifier.h"
#include "core/updater/version.h"

#include <QRegularExpression>

#include <stdexcept>

namespace dorv::core {

namespace {

// The tolerant text reader of document fields: a text as it is, a number in its text form, else
// empty.
QString fieldText(const QVariantMap& doc, const QString& key) {
  // A version stored as the number 2 reads as "2"; a boolean, a list or a map reads as empty, the
  // same as a missing field.
  const QVariant v = doc.value(key);
  switch (v.typeId()) {
    case QMetaType::QString:
      return v.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return v.toString();
    default:
      return {};
  }
}

}  // namespace

platform::async::Task<std::optional<QVariantMap>> MemoryAppVersionSource::read() {
  // The co_return makes this a coroutine, so the exception goes to the task's promise instead of
  // leaving the call directly.
  if (failReads) throw std::runtime_error("unavailable");
  co_return document_;
}

platform::async::Stream<std::optional<QVariantMap>> MemoryAppVersionSource::watch() {
  using S = platform::async::Stream<std::optional<QVariantMap>>;
  const auto current = document_;
  const auto changes = changes_.stream();
  return S::create([current, changes](platform::async::Sink<std::optional<QVariantMap>> sink) -> S::Cleanup {
    // A listener first gets the document held when watch() was called, then the changes.
    sink.add(current);
    return changes.forwardTo<std::optional<QVariantMap>>(
        sink, [](const std::optional<QVariantMap>& v, const auto& out) { out.add(v); });
  });
}

void MemoryAppVersionSource::setDocument(std::optional<QVariantMap> document) {
  // Stored before it is announced, so a listener that calls read() from the event gets the new
  // document.
  document_ = std::move(document);
  changes_.add(document_);
}

QStringList releaseNoteLines(const QString& text) {
  static const QRegularExpression bullet(QStringLiteral("^\\s*[-•*]\\s*"));
  static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
  QStringList out;
  for (QString line : text.trimmed().split(lineBreak)) {
    // The pattern is anchored to the line start, so only one bullet goes: "- * Faster" becomes "*
    // Faster". A line with nothing but a bullet ends up empty and is dropped.
    line.remove(bullet);
    line = line.trimmed();
    if (!line.isEmpty()) out.append(line);
  }
  return out;
}

std::optional<AppUpdateInfo> appUpdateInfoFrom(const std::optional<QVariantMap>& document, const QString& language) {
  if (!document) return std::nullopt;
  const QVariant latestValue = document->value(QStringLiteral("latestVersion"));
  if (latestValue.isValid() && !latestValue.isNull() && latestValue.typeId() != QMetaType::QString)
    throw MalformedUpdateDocument("latestVersion is not a text");
  const QString latest = latestValue.toString().trimmed();
  if (latest.isEmpty()) return std::nullopt;
  // Only a strictly lower running version gets a notice; an equal one does not.
  if (!(parseVersion(QLatin1String(kAppVersion)) < parseVersion(latest))) return std::nullopt;

  QString notes;
  const QVariant whatsNew = document->value(QStringLiteral("whatsNew"));
  if (whatsNew.typeId() == QMetaType::QVariantMap) {
    const QVariantMap byLanguage = whatsNew.toMap();
    // The first key present wins, even if its text is empty. For "cs" with notes in "en" and "sk",
    // the English ones are taken.
    for (const QString& key : {language, QStringLiteral("en"), QStringLiteral("sk")}) {
      if (byLanguage.contains(key)) {
        notes = byLanguage.value(key).toString();
        break;
      }
    }
  } else if (whatsNew.typeId() == QMetaType::QString) {
    notes = whatsNew.toString();
  }
  return AppUpdateInfo{latest, releaseNoteLines(notes)};
}

std::optional<QString> mandatoryUpdateFrom(const std::optional<QVariantMap>& document) {
  if (!document) return std::nullopt;
  const QString latest = fieldText(*document, QStringLiteral("latestVersion")).trimmed();
  const QString minimum = fieldText(*document, QStringLiteral("minimumVersion")).trimmed();
  if (latest.isEmpty()) return std::nullopt;
  const VersionNumber current = parseVersion(QLatin1String(kAppVersion));
  if (!(current < parseVersion(latest))) return std::nullopt;
  const VersionNumber min = minimum.isEmpty() ? VersionNumber{} : parseVersion(minimum);
  // An absent minimum or one that parses to zero demands nothing. Running 2.0 with minimum 2.1 and
  // latest 2.3 returns "2.3"; with minimum 2.0 it returns none.
  if (min.isZero() || !(current < min)) return std::nullopt;
  return latest;
}

const platform::state::Provider<std::shared_ptr<AppVersionSource>> appVersionSourceProvider(
    [](platform::state::Ref&) -> std::shared_ptr<AppVersionSource> {
      return std::make_shared<MemoryAppVersionSource>();
    });

const platform::state::Provider<QString> updateNotesLanguageProvider(&updateNotesLanguage);

const platform::state::StreamProvider<std::optional<AppUpdateInfo>> appUpdateProvider([](platform::state::Ref& ref) {
  const QString language = ref.watch(updateNotesLanguageProvider);
  // The language is captured by value because the mapping runs after this function has returned.
  return ref.watch(appVersionSourceProvider)->watch().map([language](const std::optional<QVariantMap>& doc) {
    return appUpdateInfoFrom(doc, language);
  });
});

const platform::state::Provider<bool> webDownloadBannerVisibleProvider([](platform::state::Ref&) { return false; });
QString updateNotesLanguage(platform::state::Ref& ref) {
  const std::optional<l10n::Locale> chosen = ref.watch(localeProvider);
  return chosen ? chosen->languageCode() : QStringLiteral("sk");
}

}  // namespace dorv::core
