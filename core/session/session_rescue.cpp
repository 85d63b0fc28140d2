/*
 * Decides whether a phone has lost its sign-in and turns a map of device facts into one line of
 * text for a report. The decision compares the current user id with the one stored under
 * "cr_last_uid"; in the code here a lost session leaves the shared flag false and starts no
 * sign-in. The text is built from helpers that turn unusable values into "?" or an empty string,
 * so an incomplete map still gives a readable line. The clock is passed in as an argument except
 * in sessionFactsText, which reads the default scheduler's.
 */
#include "core/session/session_rescue.h"

#include <QStringList>

#include "platform/device/preferences_store.h"
#include "platform/async/scheduler.h"

namespace dorv::core {

namespace {

// An integer of the facts map (native integers arrive as int or long long).
std::optional<qint64> integerOf(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
      return value.toLongLong();
    // Doubles, text and invalid variants are refused, not converted, so a time that arrives as the
    // text "1700000000000" counts as unknown.
    default:
      return std::nullopt;
  }
}

QString textOrEmpty(const QVariant& value) {
  // Missing and null values both become empty text, so callers need to test only isEmpty().
  if (!value.isValid() || value.isNull()) return {};
  return value.toString();
}

QString describeAuthFile(const QString& entry, const QDateTime& now) {
  const QStringList parts = entry.split(QLatin1Char(':'));
  // An entry has at least three parts split by colons: the second is the name shown, the third the
  // write time in milliseconds. Shorter entries are passed on unchanged.
  if (parts.size() < 3) return entry;
  bool ok = false;
  const qint64 t = parts.at(2).toLongLong(&ok);
  QString written;
  // The upper bound is 365 days of 86,400,000 ms less one, the last millisecond of 1970 in UTC. A
  // zero, negative or unreadable time misses this branch and ends up as "? ago".
  if (ok && t >= 1 && t <= 31535999999LL)
    written = QStringLiteral("with a 1970 date (restored from a backup)");
  else
    written = sessionFactAge(ok ? QVariant(t) : QVariant(parts.at(2)), now) + QStringLiteral(" ago");
  return parts.at(1) + QStringLiteral(" written ") + written;
}

}  // namespace

BoolNotifier& SessionRescue::active() {
  static BoolNotifier flag;
  return flag;
}

bool SessionRescue::sessionLost(const std::optional<QString>& currentUid, const std::optional<QString>& lastUid,
                                bool isAndroid) {
  // An empty stored id counts as no previous user, while a current id that is present but empty
  // still counts as signed in.
  return isAndroid && !currentUid && lastUid && !lastUid->isEmpty();
}

void SessionRescue::start(const PreferencesStore* store, const std::optional<QString>& currentUid, bool isAndroid) {
  try {
    // A null store gives no last id, so the check below ends the call.
    const std::optional<QString> last = store ? store->getString(QStringLiteral("cr_last_uid")) : std::nullopt;
    if (!sessionLost(currentUid, last, isAndroid)) return;
    // The silent sign-in and the native facts exist only on the phone platform; no platform of
    // this program gets here.
    active().setValue(false);
  } catch (...) {
    active().setValue(false);
  }
}

QString sessionFactAge(const QVariant& time, const QDateTime& now) {
  const std::optional<qint64> t = integerOf(time);
  // Zero and negative times count as unknown, like values that are not integers.
  if (!t || *t <= 0) return QStringLiteral("?");
  const qint64 d = now.toMSecsSinceEpoch() - *t;
  const qint64 minutes = d / 60000;
  // Each unit is cut down, not rounded: 119 minutes gives "119 min", 120 gives "2 h", 71 h 59 min
  // gives "71 h" and 72 hours gives "3 d". A time after `now` gives negative minutes.
  if (minutes < 120) return QStringLiteral("%1 min").arg(minutes);
  const qint64 hours = d / 3600000;
  if (hours > 71) return QStringLiteral("%1 d").arg(d / 86400000);
  return QStringLiteral("%1 h").arg(hours);
}

QString describeSessionFacts(const QVariantMap& facts, const QDateTime& now) {
  // The mere presence of "error" replaces the whole description, even when its value is empty.
  if (facts.contains(QStringLiteral("error"))) return QStringLiteral("facts: ") + textOrEmpty(facts.value("error"));

  QString store;
  const QVariant files = facts.value(QStringLiteral("authFiles"));
  if (files.typeId() == QMetaType::QStringList || files.typeId() == QMetaType::QVariantList) {
    QStringList described;
    for (const QVariant& entry : files.toList()) {
      // Entries that are not text are dropped. An empty list therefore gives "auth store: " with
      // nothing after it, which stays distinct from MISSING, the result for an absent or
      // differently typed value.
      if (entry.typeId() == QMetaType::QString) described << describeAuthFile(entry.toString(), now);
    }
    store = QStringLiteral("auth store: ") + described.join(QStringLiteral(", "));
  } else {
    store = QStringLiteral("auth store: MISSING");
  }

  const QString sha = textOrEmpty(facts.value(QStringLiteral("signSha1")));
  QString signature;
  // The comparison is exact, so the fact must use the constants' form of upper-case hex pairs with
  // colons; any other spelling is reported as another key.
  if (sha == QLatin1String(kStoreSigningSha1))
    signature = QStringLiteral("signed: Google Play key");
  else if (sha == QLatin1String(kUploadSigningSha1))
    signature = QStringLiteral("signed: upload key (APK outside Google Play)");
  else
    signature = QStringLiteral("signed: other key ") + (sha.isEmpty() ? QStringLiteral("?") : sha);

  QStringList parts{store};
  // A count of 0 is still listed; only a missing, non-integer or negative one leaves the part out.
  if (const auto repaired = integerOf(facts.value(QStringLiteral("storeRepaired"))); repaired && *repaired >= 0)
    parts << QStringLiteral("stale store files removed: %1").arg(*repaired);
  const QString installer = textOrEmpty(facts.value(QStringLiteral("installer")));
  parts << QStringLiteral("installer: ") + (installer.isEmpty() ? QStringLiteral("none (sideloaded)") : installer);
  parts << signature;
  parts << QStringLiteral("installed %1 ago, updated %2 ago")
               .arg(sessionFactAge(facts.value(QStringLiteral("firstInstall")), now),
                    sessionFactAge(facts.value(QStringLiteral("lastUpdate")), now));
  const QVariant sdk = facts.value(QStringLiteral("sdk"));
  const QString level = sdk.isValid() && !sdk.isNull() ? sdk.toString() : QStringLiteral("?");
  // Trimming removes the blanks left by a missing maker: with no facts at all this part reads "sdk
  // ?".
  parts << (textOrEmpty(facts.value("maker")) + QLatin1Char(' ') + textOrEmpty(facts.value("model")) +
            QStringLiteral(" sdk ") + level)
               .trimmed();
  return parts.join(QStringLiteral("; "));
}

QString sessionFactsText(const std::optional<QVariantMap>& facts) {
  if (!facts) return QStringLiteral("facts: n/a");
  return describeSessionFacts(*facts, platform::async::defaultScheduler().now());
}

bool isFreshInstall(const QVariantMap& facts, const QDateTime& time) {
  const std::optional<qint64> first = integerOf(facts.value(QStringLiteral("firstInstall")));
  if (!first || *first <= 0) return false;
  const qint64 since = time.toMSecsSinceEpoch() - *first;
  // Both ends count: an install exactly 1,800,000 ms ago is fresh, one millisecond more is not. An
  // install time ahead of the given time is not fresh either.
  return since >= 0 && since <= 30LL * 60 * 1000;
}

bool installedJustNow(const QVariantMap& facts, const QDateTime& now) { return isFreshInstall(facts, now); }

}  // namespace dorv::core
