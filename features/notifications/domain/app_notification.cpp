/*
 * Parses a stored notification into an item of mostly optional fields, then derives from it a
 * link, a sentence and an icon. Parsing decides which fields are present, and the later steps rely
 * on that: a sentence or link that lacks a needed field comes back as none instead of half filled.
 * The stored type string selects the sentence and the icon, while the link looks at ids first and
 * at the type only after that. A new type therefore needs a branch in the sentence chain and an
 * entry in the icon table.
 */
#include "features/notifications/domain/app_notification.h"

#include "core/grade/grade_format.h"
#include "core/router/locations.h"
#include "core/utils/dorv_link.h"
#include "core/utils/fs_parse.h"
#include "l10n/app_localizations.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::notifications {

namespace {

using core::FsParse;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

// Keeps surrounding spaces, unlike trimmedText; readers of these fields trim or check them when
// they use them.
std::optional<QString> text(const Map& data, const char* key) {
  const Value value = data.value(QLatin1String(key));
  if (value.isNull()) return std::nullopt;
  return FsParse::string(value);
}

std::optional<QString> trimmedText(const Map& data, const char* key) {
  return FsParse::nonEmpty(data.value(QLatin1String(key)));
}

// NaN is refused separately because it has no whole value to convert to; a refused number reads
// the same as a missing one.
std::optional<qint64> wholeNumber(const Map& data, const char* key) {
  const Value value = data.value(QLatin1String(key));
  if (!value.isNumber() || value.isNaN()) return std::nullopt;
  return value.toInt();
}

// Folds a missing and a blank value into one empty string, so callers need a single isEmpty test.
QString trimmedOrEmpty(const std::optional<QString>& value) { return value ? value->trimmed() : QString(); }

QString routeName(const AppNotificationItem& item, const l10n::AppLocalizations& l) {
  const QString name = trimmedOrEmpty(item.routeName);
  // The literal is matched as stored data, after trimming, and swapped for the fallback in the
  // user's language; translating it here would break the match.
  if (name.isEmpty() || name == QStringLiteral("Neznáma cesta")) return l.routeFallbackName();
  return name;
}

// Builds "name grade · wall", dropping the parts that are empty. With name "Arete", no grade and
// wall "North" the result is "Arete · North".
QString routeLine(const AppNotificationItem& item, const l10n::AppLocalizations& l, core::GradeScale scale) {
  QString line = routeName(item, l);
  const QString grade = trimmedOrEmpty(item.grade);
  // The label depends on the scale passed in, and an empty label adds no stray space to the line.
  const QString label = grade.isEmpty() ? QString() : core::GradeFormat::label(grade, scale);
  if (!label.isEmpty()) line += QLatin1Char(' ') + label;
  const QString wall = trimmedOrEmpty(item.wallName);
  if (!wall.isEmpty()) line += QStringLiteral(" · ") + wall;
  return line;
}

bool present(const std::optional<QString>& id) { return id && !id->isEmpty(); }

}  // namespace

// The item is filled field by field, so one unusable value leaves the others intact. The id comes
// from the document's name, not from its data.
AppNotificationItem AppNotificationItem::fromDoc(const QString& id, const Map& data) {
  AppNotificationItem item;
  item.id = id;
  item.competitionId = trimmedText(data, "competitionId");
  item.compName = trimmedText(data, "compName");
  item.message = FsParse::string(data.value(QStringLiteral("message")));
  item.read = FsParse::boolean(data.value(QStringLiteral("read")));
  const Value created = data.value(QStringLiteral("createdAt"));
  // Any other type of value leaves createdAt empty; a real timestamp is converted to the device's
  // local time.
  if (created.type() == ValueType::Timestamp) item.createdAt = created.toTimestamp().toDateTime().toLocalTime();
  item.wallId = text(data, "wallId");
  item.routeId = text(data, "routeId");
  item.type = text(data, "type");
  item.fromName = text(data, "fromName");
  item.routeName = text(data, "routeName");
  item.grade = text(data, "grade");
  item.wallName = text(data, "wallName");
  item.attempts = wholeNumber(data, "attempts");
  item.count = wholeNumber(data, "count");
  item.excerpt = text(data, "excerpt");
  item.place = text(data, "place");
  item.fromUid = trimmedText(data, "fromUid");
  item.inviteId = trimmedText(data, "inviteId");
  return item;
}

AppNotificationItem AppNotificationItem::fromDoc(const platform::docdb::DocumentSnapshot& snapshot) {
  return fromDoc(snapshot.id(), snapshot.data());
}

// The order of the tests matters: a wall with a route wins over an invite, and both win over the
// type. An item holding all three ids opens the route, whatever its type says.
std::optional<QString> AppNotificationItem::link() const {
  using core::DorvLink;
  // A stored id becomes one segment of a path only when it is one: "a/../b" opens nothing.
  const auto id = [](const std::optional<QString>& value) { return present(value) && DorvLink::isDocId(*value); };
  // Both ids must pass; with only a valid wallId the search goes on to the invite and the typed
  // links.
  if (id(wallId) && id(routeId)) return core::routeLocation({*wallId, *routeId});
  if (id(inviteId)) return core::meetupLocation(*inviteId);
  const QString kind = type.value_or(QString());
  // These last links depend on the type because the ids alone do not tell which page to open: the
  // same competitionId leads to the console for a co-author and to the watch page for a spectator.
  if (kind == QLatin1String("comp_coauthor_added") && id(competitionId))
    return core::compConsoleLocation(*competitionId);
  if (kind == QLatin1String("comp_spectator_added") && id(competitionId))
    return core::compWatchLocation(*competitionId);
  if (kind == QLatin1String("new_follower") && id(fromUid)) return core::userLocation(*fromUid);
  return std::nullopt;
}

// Walks the types one by one and returns at the first match. A missing type becomes an empty
// string, matches no branch and ends in none, as an unknown type does.
std::optional<QString> localizedNotificationText(const AppNotificationItem& item, const l10n::AppLocalizations& l,
                                                 core::GradeScale scale) {
  const QString kind = item.type.value_or(QString());
  const QString sender = trimmedOrEmpty(item.fromName);
  const bool hasSender = !sender.isEmpty();
  const QString excerpt = trimmedOrEmpty(item.excerpt);
  const auto is = [&kind](const char* name) { return kind == QLatin1String(name); };
  if (is("my_route_sent")) {
    // This tests whether attempts is present, not its value, so a stored 0 still gives a sentence.
    if (!hasSender || !item.attempts) return std::nullopt;
    return l.notifSent(sender, routeName(item, l), l.notifAfterAttempts(*item.attempts));
  }
  // The explicit optional is needed in these conditionals, as a plain string and nullopt have no
  // common type.
  if (is("my_route_flash")) return hasSender ? std::optional(l.notifFlash(sender, routeName(item, l))) : std::nullopt;
  if (is("my_route_first_send"))
    return hasSender ? std::optional(l.notifFirstSend(sender, routeName(item, l))) : std::nullopt;
  // Milestones name no sender, so only the count is required.
  if (is("my_route_milestone"))
    return item.count ? std::optional(l.notifRouteMilestone(routeName(item, l), *item.count)) : std::nullopt;
  if (is("my_route_try_milestone"))
    return item.count ? std::optional(l.notifTryMilestone(*item.count, routeName(item, l))) : std::nullopt;
  // The excerpt is not required: a comment without one still gets its sentence, with an empty
  // excerpt passed on.
  if (is("my_route_comment"))
    return hasSender ? std::optional(l.notifComment(sender, routeName(item, l), excerpt)) : std::nullopt;
  if (is("comment_reply"))
    return hasSender ? std::optional(l.notifCommentReply(sender, routeName(item, l), excerpt)) : std::nullopt;
  if (is("my_route_favorite"))
    return hasSender ? std::optional(l.notifFavorite(sender, routeName(item, l))) : std::nullopt;
  if (is("coauthor_added"))
    return hasSender ? std::optional(l.notifCoAuthor(sender, routeLine(item, l, scale))) : std::nullopt;
  if (is("my_send_milestone")) return item.count ? std::optional(l.notifMySendMilestone(*item.count)) : std::nullopt;
  if (is("friend_sent")) {
    if (!hasSender || !item.attempts) return std::nullopt;
    // One type carries two sentences: attempts 0 reads as a flash, while 6 gives the hard-send
    // sentence with the attempts phrase for 6.
    if (*item.attempts == 0) return l.notifFriendFlash(sender, routeLine(item, l, scale));
    return l.notifFriendHard(sender, routeLine(item, l, scale), l.notifAfterAttempts(*item.attempts));
  }
  // Both types share a sentence, so a follower and someone who pinned the wall read the same
  // words.
  if (is("followed_new_route") || is("wall_new_route"))
    return hasSender ? std::optional(l.notifNewRoute(sender, routeLine(item, l, scale))) : std::nullopt;
  if (is("my_wall_new_route"))
    return hasSender ? std::optional(l.notifMyWallRoute(sender, routeLine(item, l, scale))) : std::nullopt;
  if (is("followed_invite")) {
    if (!hasSender) return std::nullopt;
    const QString place = trimmedOrEmpty(item.place);
    // A missing or blank place selects a separate sentence instead of leaving a gap in the usual
    // one.
    return place.isEmpty() ? l.notifInviteNoPlace(sender) : l.notifInvite(sender, place);
  }
  if (is("new_follower")) return hasSender ? std::optional(l.notifNewFollower(sender)) : std::nullopt;
  if (is("comp_coauthor_added") || is("comp_spectator_added")) {
    if (!hasSender) return std::nullopt;
    // No trimming is needed for items from fromDoc, which already turned a blank name into none;
    // an item built by hand with a blank name would show it blank.
    const QString name = item.compName.value_or(l.compDraftUntitled());
    return is("comp_coauthor_added") ? l.notifCompCoAuthor(sender, name) : l.notifCompSpectator(sender, name);
  }
  return std::nullopt;
}

QString notificationIcon(const std::optional<QString>& type) {
  // Built once, on the first call, and shared by later ones. The keys must match the type strings
  // used in localizedNotificationText.
  static const QHash<QString, QString> icons = {
      {QStringLiteral("my_route_flash"), QStringLiteral("bolt")},
      {QStringLiteral("my_route_first_send"), QStringLiteral("emoji_events")},
      {QStringLiteral("my_route_milestone"), QStringLiteral("military_tech")},
      {QStringLiteral("my_send_milestone"), QStringLiteral("workspace_premium")},
      {QStringLiteral("my_route_sent"), QStringLiteral("check_circle")},
      {QStringLiteral("friend_sent"), QStringLiteral("group")},
      {QStringLiteral("wall_new_route"), QStringLiteral("add_road")},
      {QStringLiteral("followed_new_route"), QStringLiteral("add_road")},
      {QStringLiteral("my_wall_new_route"), QStringLiteral("domain")},
      {QStringLiteral("my_route_try_milestone"), QStringLiteral("local_fire_department")},
      {QStringLiteral("my_route_comment"), QStringLiteral("chat_bubble")},
      {QStringLiteral("comment_reply"), QStringLiteral("forum")},
      {QStringLiteral("my_route_favorite"), QStringLiteral("favorite")},
      {QStringLiteral("coauthor_added"), QStringLiteral("handshake")},
      {QStringLiteral("comp_coauthor_added"), QStringLiteral("emoji_events")},
      {QStringLiteral("comp_spectator_added"), QStringLiteral("visibility")},
      {QStringLiteral("new_follower"), QStringLiteral("person_add")},
      {QStringLiteral("followed_invite"), QStringLiteral("campaign")},
  };
  // A missing type is looked up as an empty string, which is not a key, so it takes the fallback
  // too.
  return icons.value(type.value_or(QString()), QStringLiteral("notifications_active"));
}

}  // namespace dorv::notifications
