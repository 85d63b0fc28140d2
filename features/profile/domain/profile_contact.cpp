/*
 * Lists a user's contact fields as entries and derives from each stored text a label and a link.
 * The link is first built as text by kind, through the helpers for service handles, prefixes and
 * schemes, and then has to pass one parser that checks its scheme. Labels of web pages, and of
 * service texts that look like links, are cut out of that same link, so a change to the link
 * building also changes what is shown.
 */
#include "features/profile/domain/profile_contact.h"

#include <QRegularExpression>

#include "features/auth/domain/app_user.h"

namespace dorv::profile {

namespace {

// A text without "://" counts as one without a scheme.
QString withScheme(const QString& text) {
  return text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text;
}

// Removes the prefix once at most and works on its own copy, so the caller's text stays as it was.
QString withoutPrefix(QString text, const QString& prefix, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
  if (text.startsWith(prefix, cs)) text.remove(0, prefix.size());
  return text;
}

// A handle (or another site's link) behind the service's profile prefix; a text naming the
// service's own host is taken as its link.
QString serviceLink(const QString& text, std::initializer_list<const char*> hosts, const char* prefixHost) {
  for (const char* host : hosts)
    if (text.contains(QLatin1String(host))) return withScheme(text);
  QString handle = withoutPrefix(text, QStringLiteral("@"));
  if (handle.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
    handle.remove(0, 7);
  else if (handle.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
    handle.remove(0, 8);
  return QStringLiteral("https://") + QLatin1String(prefixHost) + QLatin1Char('/') + handle;
}

bool isWebPage(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The text parsed as a link of the schemes that kind may open; none for any other.
std::optional<QUrl> parsed(const QString& text, const char* scheme = nullptr) {
  // Tolerant mode lets Qt repair small slips in typed links, such as a space in the path.
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  // With a scheme given, that scheme and a path are required, so a bare "tel:" without a number
  // gives none. Without one, only web pages pass.
  if (scheme ? url.scheme().toLower() == QLatin1String(scheme) && !url.path().isEmpty() : isWebPage(url)) return url;
  return std::nullopt;
}

}  // namespace

QList<ProfileContact> ProfileContact::of(const auth::AppUser& user, bool climbSites) {
  QList<ProfileContact> out;
  // The order of this array is the order of the entries. It holds pointers into the user, so only
  // the texts that are kept get copied.
  const std::pair<ContactKind, const std::optional<QString>*> fields[] = {
      {ContactKind::instagram, &user.instagram}, {ContactKind::telegram, &user.telegram},
      {ContactKind::facebook, &user.facebook},   {ContactKind::website, &user.website},
      {ContactKind::phone, &user.phoneNumber},   {ContactKind::other, &user.otherContact}};
  // Trimming serves only the blank test; the entry keeps the text as stored, and label() and uri()
  // trim it again.
  for (const auto& [kind, value] : fields)
    if (*value && !(*value)->trimmed().isEmpty()) out.append({kind, **value, 0});
  if (climbSites)
    for (int i = 0; i < user.climbProfiles.size(); ++i)
      out.append({ContactKind::climbSite, user.climbProfiles.at(i), i});
  return out;
}

// Each kind shapes the text in its own way, but every link returned has gone through parsed().
std::optional<QUrl> ProfileContact::uri() const {
  const QString text = value.trimmed();
  if (text.isEmpty()) return std::nullopt;
  switch (kind) {
    case ContactKind::instagram:
      return parsed(serviceLink(text, {kInstagramHost}, kInstagramHost));
    case ContactKind::telegram:
      return parsed(serviceLink(text, {kTelegramHost}, kTelegramHost));
    case ContactKind::facebook:
      return parsed(serviceLink(text, {kFacebookHost, kFacebookShortHost}, kFacebookHost));
    case ContactKind::phone: {
      // Compiled once and shared by later calls. It removes blanks, hyphens and parentheses, so
      // "+49 (30) 12-34" is dialled as "+49301234".
      static const QRegularExpression dialSeparators(QStringLiteral("[\\s\\-()]"));
      QString number = withoutPrefix(text, QStringLiteral("tel:"));
      number.remove(dialSeparators);
      return parsed(QStringLiteral("tel:") + number, "tel");
    }
    case ContactKind::whatsapp: {
      // The link takes the international number in digits alone, so the plus goes here and a
      // leading "00" just below: "+49 151" and "0049 151" both become "49151".
      static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
      QString digits = withoutPrefix(text, QStringLiteral("tel:"));
      digits.remove(nonDigits);
      digits = withoutPrefix(digits, QStringLiteral("00"));
      // Without this check a text with no digits would still parse, as a link to the bare host.
      if (digits.isEmpty()) return std::nullopt;
      return parsed(QStringLiteral("https://") + QLatin1String(kWhatsAppHost) + QLatin1Char('/') + digits);
    }
    case ContactKind::website:
    case ContactKind::climbSite:
      return parsed(withScheme(text));
    case ContactKind::other: {
      // Free text opens something only when the whole of it is one web link or one e-mail address;
      // a note such as "ask at the desk" has no link. The web pattern is tried first and ignores
      // case.
      static const QRegularExpression webLink(QStringLiteral("^https?://\\S+$"),
                                              QRegularExpression::CaseInsensitiveOption);
      static const QRegularExpression email(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
      if (webLink.match(text).hasMatch()) return parsed(text);
      if (email.match(text).hasMatch()) return parsed(QStringLiteral("mailto:") + text, "mailto");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Never empty-handed when the link fails: a text that gives no link is shown trimmed instead.
QString ProfileContact::label() const {
  const QString text = value.trimmed();
  switch (kind) {
    case ContactKind::phone:
    case ContactKind::whatsapp:
      return withoutPrefix(text, QStringLiteral("tel:"));
    case ContactKind::other:
      return text;
    case ContactKind::website:
    case ContactKind::climbSite: {
      const std::optional<QUrl> link = uri();
      if (!link) return text;
      QString host = link->host();
      const qsizetype www = host.indexOf(QStringLiteral("www."));
      if (www >= 0) host.remove(www, 4);
      return host;
    }
    case ContactKind::instagram:
    case ContactKind::telegram:
    case ContactKind::facebook: {
      // A handle as written (no scheme, and no host before a first slash) is shown as it stands: a
      // slash or an angle bracket in it is part of the name, not a path.
      const QString handle = withoutPrefix(text, QStringLiteral("@"));
      // A handle with a dot, such as "anna.b", does not return here but comes out the same: its
      // link ends in "/anna.b", and the last segment gives "@anna.b".
      if (!handle.contains(QStringLiteral("://")) && !handle.section(QLatin1Char('/'), 0, 0).contains(QLatin1Char('.')))
        return QLatin1Char('@') + handle;
      const std::optional<QUrl> link = uri();
      if (!link) return text;
      // Empty parts are skipped so that a trailing slash does not hide the name:
      // "instagram.com/anna/" gives "@anna". A link to the bare host has no segment and is shown
      // as text.
      const QStringList segments = link->path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
      if (segments.isEmpty()) return text;
      return QLatin1Char('@') + segments.last();
    }
  }
  return text;
}

}  // namespace dorv::profile
