/*
 * Turns pasted text into an in-app path by narrowing it step by step. A bare friend token is taken
 * at once; anything else must be an http or https URL on an own host, whose path or fragment is
 * cut into decoded segments. The number of segments and the first word then choose a link form,
 * and the token and id checks decide whether its values are accepted. Text that fits no form gives
 * none.
 */
#include "core/utils/dorv_link.h"

#include "core/config/app_hosts.h"
#include "core/router/locations.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace dorv::core {

namespace {

// "$" also matches before a final line break: the match must cover the whole text.
bool wholeMatch(const QRegularExpression& re, const QString& text) {
  // For "abc" plus a line break the pattern captures 3 characters while the text has 4, so the
  // text is refused.
  const QRegularExpressionMatch m = re.match(text);
  return m.hasMatch() && m.capturedLength() == text.size();
}

const QRegularExpression& friendToken() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{6,128}\\.[A-Za-z0-9]{16,64}$"));
  return re;
}
// The password part may hold blanks and "/" (the link carries them encoded), but no control
// characters.
const QRegularExpression& compToken() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,128}\\.\\P{Cc}{1,64}$"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
const QRegularExpression& docId() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
  return re;
}
const QRegularExpression& shortSlug() {
  static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9_-]{4,32}$"));
  return re;
}

// The percent-decoded, non-empty segments of an encoded path. Splitting before decoding keeps an
// encoded "/" inside its segment.
QStringList segmentsOf(const QString& encodedPath) {
  QStringList out;
  for (const QString& raw : encodedPath.split(QLatin1Char('/'))) {
    // Leading, doubled and trailing slashes leave empty parts; "/walls//abc/" still gives "walls"
    // and "abc".
    if (raw.isEmpty()) continue;
    const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
    if (!decoded.isEmpty()) out.append(decoded);
  }
  return out;
}

}  // namespace

QString DorvLink::encodeComponent(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

bool DorvLink::isFriendToken(const QString& text) { return wholeMatch(friendToken(), text); }
bool DorvLink::isCompetitionToken(const QString& text) { return wholeMatch(compToken(), text); }
bool DorvLink::isDocId(const QString& text) { return wholeMatch(docId(), text); }
bool DorvLink::isShortSlug(const QString& text) { return wholeMatch(shortSlug(), text); }

std::optional<QString> DorvLink::parse(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Must come before the URL checks: a bare token has no scheme and would be refused there.
  if (isFriendToken(trimmed)) return QStringLiteral("/friend/") + trimmed;

  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  if (!AppConfig::isOwnHost(url.host())) return std::nullopt;

  // The path is taken fully encoded so that segmentsOf does the decoding, once, after splitting.
  QStringList segments = segmentsOf(url.path(QUrl::FullyEncoded));
  const QString fragment = url.fragment(QUrl::FullyEncoded);
  // A fragment that looks like a path replaces the real path: "/#/r/AbCd" is read as "r" and
  // "AbCd" and ends as "/r/abcd". Parsing it as a URL of its own also cuts off a query inside the
  // fragment.
  if (fragment.startsWith(QLatin1Char('/'))) {
    const QUrl inner(fragment, QUrl::StrictMode);
    if (inner.isValid()) segments = segmentsOf(inner.path(QUrl::FullyEncoded));
  }

  if (segments.size() == 2) {
    const QString& kind = segments[0];
    const QString& value = segments[1];
    if (kind == QLatin1String("r") && isShortSlug(value)) return QStringLiteral("/r/") + value.toLower();
    if (kind == QLatin1String("friend") && isFriendToken(value)) return QStringLiteral("/friend/") + value;
    // The segment was decoded, so a password with "/" or blanks must be encoded again: "ab.c/d"
    // becomes "/comp/ab.c%2Fd".
    if (kind == QLatin1String("comp") && isCompetitionToken(value))
      return QStringLiteral("/comp/") + encodeComponent(value);
    if (kind == QLatin1String("walls") && isDocId(value)) return wallLocation(value);
  }
  if (segments.size() == 4 && segments[0] == QLatin1String("walls") && segments[2] == QLatin1String("route") &&
      isDocId(segments[1]) && isDocId(segments[3])) {
    return routeLocation({segments[1], segments[3]});
  }
  return std::nullopt;
}

std::optional<std::pair<QString, QString>> DorvLink::parseCompetitionToken(const QString& token) {
  if (!isCompetitionToken(token)) return std::nullopt;
  // The id part cannot contain a dot, so the first one is the separator: "ab.c.d" gives "ab" and
  // "c.d".
  const int dot = token.indexOf(QLatin1Char('.'));
  return std::make_pair(token.left(dot), token.mid(dot + 1));
}

}  // namespace dorv::core
