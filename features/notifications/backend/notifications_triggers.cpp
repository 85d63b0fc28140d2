/*
 * Listens to changes of follows, meetups, routes, comments, favourites, climbing records and
 * competitions, and turns them into notifications. Each handler first decides from the state
 * before and after whether the change is news, then collects the names and texts, builds an
 * ordered list of outgoing entries and passes it to deliver(), which checks switches and blocks
 * and writes. Where content may be hidden from some users, the list is first narrowed to receivers
 * who can read it. The order of a list matters, because deliver() takes only the first entry for a
 * receiver.
 */
#include "features/notifications/backend/notifications_triggers.h"

#include <QDebug>
#include <QSet>

#include <functional>
#include <optional>

#include "core/backend/rule_helpers.h"
#include "features/notifications/backend/notification_fanout.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/error.h"
#include "platform/docdb/query.h"

namespace dorv::notifications {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

// The longest comment excerpt a notification carries, in characters.
constexpr qsizetype kExcerptLength = 120;

// The strings of an array field, in order. A missing field or one of another type gives an empty
// list, and elements that are not strings are skipped, so callers need no type checks.
QStringList textsOf(const Map& data, const QString& key) {
  QStringList texts;
  const Value value = data.value(key);
  if (value.type() != ValueType::Array) return texts;
  for (const Value& v : value.toArray())
    if (v.type() == ValueType::String) texts.append(v.toString());
  return texts;
}

// Whether `uid` may read the document under the program's rules, as that user.
bool readableBy(ServerStore& server, const QString& uid, const QString& path) {
  // Reads as the user and not as the backend service, so the access rules decide. A refused read
  // arrives as an exception and a missing document as an empty result; both count as not readable.
  try {
    return server.get(Caller::user(uid), path).has_value();
  } catch (const docdb::DocdbError&) {
    return false;
  }
}

// The notifications whose receiver may read `path`: what is hidden from someone reaches nobody who
// may not see it. The actor, whom deliver() leaves out anyway, costs no read.
QList<Outgoing> toReaders(ServerStore& server, const QString& actor, const QList<Outgoing>& outgoing,
                          const QString& path) {
  // The order is kept, because deliver() gives a receiver the first entry that names them. The
  // check on the actor stands first so that it saves the read.
  QList<Outgoing> kept;
  for (const Outgoing& o : outgoing)
    if (o.receiver != actor && readableBy(server, o.receiver, path)) kept.append(o);
  return kept;
}

// Collapses runs of whitespace, line breaks included, into single spaces and cuts to 120 UTF-16
// units. A text of 130 units becomes its first 120 and an ellipsis; if unit 120 is the first half
// of a surrogate pair, the cut moves to 119, since half a pair is no valid character. The second
// trim removes a space left just before the ellipsis.
QString cutExcerpt(const QString& text) {
  const QString trimmed = text.simplified();
  if (trimmed.size() <= kExcerptLength) return trimmed;
  qsizetype end = kExcerptLength;
  if (trimmed.at(end - 1).isHighSurrogate()) --end;
  return trimmed.left(end).trimmed() + QStringLiteral("…");
}

Outgoing to(const QString& receiver, const char* switchName, Map fields) {
  return Outgoing{receiver, QString::fromLatin1(switchName), std::move(fields)};
}

// Runs one trigger's fan-out; a failure writes nothing of it, the change that caused it stays.
void guarded(const char* what, const std::function<void()>& body) {
  // Only database errors are caught here; an exception of another type passes through to whoever
  // ran the trigger.
  try {
    body();
  } catch (const docdb::DocdbError& e) {
    qWarning() << "notifications not written for" << what << ":" << e.what();
  }
}

// Tells a user of a new follower. Only the creation of the follow document counts, so updates and
// unfollowing are silent. The follower is the actor, which lets deliver() drop a follow of oneself
// and check blocks between the two.
void onFollow(const TriggerEvent& event, ServerStore& server) {
  if (event.before || !event.after) return;
  guarded("a follow", [&] {
    const QString follower = core::fieldText(event.after->data, QStringLiteral("followerId"));
    const QString followed = core::fieldText(event.after->data, QStringLiteral("followedId"));
    const QString name = displayNameOf(server, follower);
    Map fields = {{QStringLiteral("type"), QStringLiteral("new_follower")},
                  {QStringLiteral("fromUid"), follower},
                  {QStringLiteral("fromName"), name},
                  {QStringLiteral("message"), QStringLiteral("%1 now follows you").arg(name)}};
    deliver(server, follower, {to(followed, "newFollower", fields)});
  });
}

// A meetup is new when it was created, or when its slot was used again (a new `createdAt`).
bool newMeetup(const TriggerEvent& event) {
  // A deletion has no state after it and is never new. An edit that leaves `createdAt` as it was,
  // such as another place, is not new either, so followers are not told twice of one meetup.
  if (!event.after) return false;
  if (!event.before) return true;
  return !event.before->data.value(QStringLiteral("createdAt"))
              .identical(event.after->data.value(QStringLiteral("createdAt")));
}

// Tells the owner's followers of a new meetup. The name saved in the meetup is preferred, and the
// owner's profile is read only when that name is blank. A blank place is left out of both the
// message and the fields.
void onInvite(const TriggerEvent& event, ServerStore& server) {
  if (!newMeetup(event)) return;
  guarded("a meetup", [&] {
    const Map& data = event.after->data;
    const QString owner = core::fieldText(data, QStringLiteral("ownerId"));
    const QString id = event.params.value(QStringLiteral("id"));
    const QString path = QStringLiteral("invites/") + id;
    QString name = core::fieldText(data, QStringLiteral("ownerName")).trimmed();
    if (name.isEmpty()) name = displayNameOf(server, owner);
    const QString place = core::fieldText(data, QStringLiteral("place")).trimmed();
    Map fields = {
        {QStringLiteral("type"), QStringLiteral("followed_invite")},
        {QStringLiteral("fromUid"), owner},
        {QStringLiteral("fromName"), name},
        {QStringLiteral("inviteId"), id},
        {QStringLiteral("message"), place.isEmpty() ? QStringLiteral("%1 invites you to climb").arg(name)
                                                    : QStringLiteral("%1 invites you to climb: %2").arg(name, place)}};
    if (!place.isEmpty()) fields.insert(QStringLiteral("place"), place);
    QList<Outgoing> outgoing;
    // Only followers the meetup's own rules let read it: a friends-only meetup reaches its audience.
    for (const QString& follower : followersOf(server, owner))
      if (readableBy(server, follower, path)) outgoing.append(to(follower, "followedInvite", fields));
    deliver(server, owner, outgoing);
  });
}

// Handles two kinds of news about a route. A new route goes to its co-authors, the wall's creator,
// the creator's followers and the users who pinned the wall; a later change goes only to
// co-authors it added. All kinds share one list and one deliver() call, so a person who fits
// several groups gets one notification, and receivers who cannot read the route are dropped before
// that.
void onRoute(const TriggerEvent& event, ServerStore& server) {
  if (!event.after) return;
  const Map& data = event.after->data;
  // The co-authors after the change without those before it: from [a, b] to [b, c] gives [c]. For
  // a new route, all of them count as added. Computed before any read, so that ordinary edits end
  // early.
  const QStringList addedCoAuthors = [&] {
    QStringList added = textsOf(data, QStringLiteral("coAuthorIds"));
    if (event.before)
      for (const QString& old : textsOf(event.before->data, QStringLiteral("coAuthorIds"))) added.removeAll(old);
    return added;
  }();
  if (event.before && addedCoAuthors.isEmpty()) return;
  guarded("a route", [&] {
    const QString wallId = event.params.value(QStringLiteral("wallId"));
    const QString routeId = event.params.value(QStringLiteral("routeId"));
    const QString path = event.path;
    const QString creator = core::fieldText(data, QStringLiteral("creatorId"));
    // On an update the one who made the change is the actor, if the route names them; otherwise,
    // and for a new route, it is the creator. The actor is shown as the sender and gets no
    // notification.
    const QString actor = event.before && !core::fieldText(data, QStringLiteral("updatedBy")).isEmpty()
                              ? core::fieldText(data, QStringLiteral("updatedBy"))
                              : creator;
    const QString name = displayNameOf(server, actor);
    const std::optional<docdb::Document> wall = server.get(Caller::backendService(), QStringLiteral("walls/") + wallId);
    const QString wallName = wall ? core::fieldText(wall->data, QStringLiteral("name")).trimmed() : QString();
    const QString routeName = core::fieldText(data, QStringLiteral("name")).trimmed();
    const auto fieldsFor = [&](const char* type, const QString& message) {
      Map fields = {{QStringLiteral("type"), QString::fromLatin1(type)},
                    {QStringLiteral("fromUid"), actor},
                    {QStringLiteral("fromName"), name},
                    {QStringLiteral("wallId"), wallId},
                    {QStringLiteral("routeId"), routeId},
                    {QStringLiteral("routeName"), routeName},
                    {QStringLiteral("message"), message}};
      const QString grade = core::fieldText(data, QStringLiteral("grade")).trimmed();
      if (!grade.isEmpty()) fields.insert(QStringLiteral("grade"), grade);
      if (!wallName.isEmpty()) fields.insert(QStringLiteral("wallName"), wallName);
      return fields;
    };
    QList<Outgoing> outgoing;
    // One notification per receiver; a co-author hears of the co-authorship, the wall's creator of
    // the route on their wall, before the more general kinds.
    for (const QString& coAuthor : addedCoAuthors)
      outgoing.append(to(
          coAuthor, "coAuthorAdded",
          fieldsFor("coauthor_added", QStringLiteral("You are a co-author of %1 – added by %2").arg(routeName, name))));
    // An edit stops short of this block, so adding a co-author later does not announce the route
    // again to followers and to users who pinned the wall.
    if (!event.before) {
      const QString wallCreator = wall ? core::fieldText(wall->data, QStringLiteral("creatorId")) : QString();
      if (!wallCreator.isEmpty())
        outgoing.append(to(
            wallCreator, "myWallNewRoute",
            fieldsFor("my_wall_new_route", QStringLiteral("A new route on your wall by %1: %2").arg(name, routeName))));
      // Followers come before users who pinned the wall, so someone who is both hears of the route
      // as a follower. If they switched that kind off, they get nothing, since deliver() does not
      // fall back to the later entry.
      const Map followed = fieldsFor("followed_new_route", QStringLiteral("New route by %1: %2").arg(name, routeName));
      for (const QString& follower : followersOf(server, creator))
        outgoing.append(to(follower, "followedNewRoute", followed));
      const docdb::Query pinned = docdb::Query::collection(QStringLiteral("favorites"))
                                      .where(QStringLiteral("wallId"), QStringLiteral("=="), wallId);
      const Map onWall = fieldsFor("wall_new_route", QStringLiteral("New route by %1: %2").arg(name, routeName));
      for (const docdb::Document& doc : server.runQuery(Caller::backendService(), pinned).documents)
        outgoing.append(to(core::fieldText(doc.data, QStringLiteral("userId")), "wallNewRoute", onWall));
    }
    deliver(server, actor, toReaders(server, actor, outgoing, path));
  });
}

// Tells the route's creator and everyone who commented on the route of a new comment. Edits and
// deletions are silent, and so is a comment whose route no longer exists, because its name and
// creator are needed for the texts.
void onComment(const TriggerEvent& event, ServerStore& server) {
  if (event.before || !event.after) return;
  guarded("a comment", [&] {
    const Map& data = event.after->data;
    const QString author = core::fieldText(data, QStringLiteral("uid"));
    const QString wallId = event.params.value(QStringLiteral("wallId"));
    const QString routeId = event.params.value(QStringLiteral("routeId"));
    const QString routePath = QStringLiteral("walls/%1/routes/%2").arg(wallId, routeId);
    const std::optional<docdb::Document> route = server.get(Caller::backendService(), routePath);
    if (!route) return;
    const QString creator = core::fieldText(route->data, QStringLiteral("creatorId"));
    const QString name = displayNameOf(server, author);
    const QString routeName = core::fieldText(route->data, QStringLiteral("name")).trimmed();
    const QString excerpt = cutExcerpt(core::fieldText(data, QStringLiteral("text")));
    const auto fieldsFor = [&](const char* type, const QString& message) {
      return Map{{QStringLiteral("type"), QString::fromLatin1(type)},
                 {QStringLiteral("fromUid"), author},
                 {QStringLiteral("fromName"), name},
                 {QStringLiteral("wallId"), wallId},
                 {QStringLiteral("routeId"), routeId},
                 {QStringLiteral("routeName"), routeName},
                 {QStringLiteral("excerpt"), excerpt},
                 {QStringLiteral("message"), message}};
    };
    QList<Outgoing> outgoing;
    // The creator goes first, so a creator who also commented is told of a comment on their own
    // route and not of a reply. arg() with several strings fills them in one pass, so a "%2"
    // inside a name stays plain text.
    outgoing.append(to(creator, "myRouteComment",
                       fieldsFor("my_route_comment",
                                 QStringLiteral("%1 commented on your route %2: “%3”").arg(name, routeName, excerpt))));
    const Map reply =
        fieldsFor("comment_reply", QStringLiteral("New comment by %1 under %2: “%3”").arg(name, routeName, excerpt));
    const docdb::Query earlier = docdb::Query::collection(routePath + QStringLiteral("/comments"));
    // One entry per comment, without care for repeats: a user with three comments has three
    // entries, and deliver() writes one. The comment's own author is left out as the actor, even
    // if the query returns the new comment too.
    for (const docdb::Document& doc : server.runQuery(Caller::backendService(), earlier).documents)
      outgoing.append(to(core::fieldText(doc.data, QStringLiteral("uid")), "commentReply", reply));
    // Readability is tested on the comment itself and not on the route, because the excerpt shows
    // the comment's text.
    deliver(server, author, toReaders(server, author, outgoing, event.path));
  });
}

// Tells a route's creator that someone added it to their favourites. Only the creation counts. The
// user who added it is the actor, so a creator who marks their own route hears nothing.
void onRouteFavorite(const TriggerEvent& event, ServerStore& server) {
  if (event.before || !event.after) return;
  guarded("a favourite", [&] {
    const Map& data = event.after->data;
    const QString fan = core::fieldText(data, QStringLiteral("userId"));
    const QString wallId = core::fieldText(data, QStringLiteral("wallId"));
    const QString routeId = core::fieldText(data, QStringLiteral("routeId"));
    // These ids come from the document's fields and not from its path, so they may hold any text.
    // A slash would add path segments and make the read below address another document.
    if (wallId.contains(QLatin1Char('/')) || routeId.contains(QLatin1Char('/'))) return;
    const QString routePath = QStringLiteral("walls/%1/routes/%2").arg(wallId, routeId);
    const std::optional<docdb::Document> route = server.get(Caller::backendService(), routePath);
    if (!route) return;
    const QString creator = core::fieldText(route->data, QStringLiteral("creatorId"));
    const QString name = displayNameOf(server, fan);
    const QString routeName = core::fieldText(route->data, QStringLiteral("name")).trimmed();
    Map fields = {
        {QStringLiteral("type"), QStringLiteral("my_route_favorite")},
        {QStringLiteral("fromUid"), fan},
        {QStringLiteral("fromName"), name},
        {QStringLiteral("wallId"), wallId},
        {QStringLiteral("routeId"), routeId},
        {QStringLiteral("routeName"), routeName},
        {QStringLiteral("message"), QStringLiteral("%1 added your route %2 to their favourites").arg(name, routeName)}};
    deliver(server, fan, {to(creator, "myRouteFavorite", fields)});
  });
}

// The send counts of a route its authors hear of, and of a climber's own sends.
bool isRouteSendMilestone(qint64 n) {
  // Exact values, not thresholds: 10 gives a milestone and 11 does not. From 1000 on, each full
  // thousand counts, so 2000 does and 1500 does not.
  return n == 10 || n == 50 || n == 100 || n == 500 || (n >= 1000 && n % 1000 == 0);
}
// The same exact matching with two more steps, 25 and 250, since one climber's count grows more
// slowly than a route's.
bool isOwnSendMilestone(qint64 n) {
  return n == 10 || n == 25 || n == 50 || n == 100 || n == 250 || n == 500 || (n >= 1000 && n % 1000 == 0);
}
// The first of the try milestones that the route's tries passed from `before` to `after`.
std::optional<qint64> passedTryMilestone(qint64 before, qint64 after) {
  // Largest first, so one big step reports a single milestone: from 95 to 1005 passes both 100 and
  // 1000 and gives 1000. Thresholds are needed here because one change can add several tries and
  // jump over the exact number.
  for (qint64 m : {10000LL, 1000LL, 100LL})
    if (before < m && after >= m) return m;
  return std::nullopt;
}

// A missing or non-numeric field counts as 0, so a record without `attempts` adds nothing to the
// sums.
qint64 numberOf(const Map& data, const QString& key) {
  const Value v = data.value(key);
  return v.isNumber() ? v.toInt() : 0;
}
// Only the boolean true counts as sent; a missing document, as before a creation, counts as not
// sent.
bool sentIn(const std::optional<docdb::Document>& doc) {
  return doc && doc->data.value(QStringLiteral("sent")).identical(Value(true));
}

// Reacts to a climber's record of one route. A new send can notify the route's authors, the
// climber's followers and the climber; added tries can bring the route to a try milestone, with or
// without a send. The route's totals are summed afresh from all records instead of being kept in a
// counter. Each group has its own deliver() call, so one change can give the same person several
// notifications.
void onRouteStat(const TriggerEvent& event, ServerStore& server) {
  if (!event.after) return;
  const Map& data = event.after->data;
  // A send is new only when `sent` turns true. Later edits of a record already sent do not
  // announce it again, though they can still add tries.
  const bool newSend = sentIn(event.after) && !sentIn(event.before);
  const qint64 attempts = numberOf(data, QStringLiteral("attempts"));
  const qint64 attemptsBefore = event.before ? numberOf(event.before->data, QStringLiteral("attempts")) : 0;
  // Ends before any read when there is neither a new send nor an added try, for example when only
  // a note in the record changed or the tries were lowered.
  if (!newSend && attempts <= attemptsBefore) return;
  guarded("a send", [&] {
    const QString climber = core::fieldText(data, QStringLiteral("uid"));
    const QString wallId = core::fieldText(data, QStringLiteral("wallId"));
    const QString routeId = core::fieldText(data, QStringLiteral("routeId"));
    if (wallId.contains(QLatin1Char('/')) || routeId.contains(QLatin1Char('/'))) return;
    const QString routePath = QStringLiteral("walls/%1/routes/%2").arg(wallId, routeId);
    const std::optional<docdb::Document> route = server.get(Caller::backendService(), routePath);
    if (!route) return;
    const std::optional<docdb::Document> wall = server.get(Caller::backendService(), QStringLiteral("walls/") + wallId);
    QString name = displayNameOf(server, climber);
    if (name.isEmpty()) name = core::fieldText(data, QStringLiteral("userName")).trimmed();
    const QString routeName = core::fieldText(route->data, QStringLiteral("name")).trimmed();
    const QString grade = core::fieldText(route->data, QStringLiteral("grade")).trimmed();
    const QString wallName = wall ? core::fieldText(wall->data, QStringLiteral("name")).trimmed() : QString();
    const auto fieldsFor = [&](const char* type, const QString& message) {
      Map fields = {{QStringLiteral("type"), QString::fromLatin1(type)},
                    {QStringLiteral("fromUid"), climber},
                    {QStringLiteral("fromName"), name},
                    {QStringLiteral("wallId"), wallId},
                    {QStringLiteral("routeId"), routeId},
                    {QStringLiteral("routeName"), routeName},
                    {QStringLiteral("message"), message}};
      if (!grade.isEmpty()) fields.insert(QStringLiteral("grade"), grade);
      if (!wallName.isEmpty()) fields.insert(QStringLiteral("wallName"), wallName);
      return fields;
    };
    QStringList authors{core::fieldText(route->data, QStringLiteral("creatorId"))};
    authors += textsOf(route->data, QStringLiteral("coAuthorIds"));
    // Everyone's records of the route, as they are after this change.
    const docdb::Query records = docdb::Query::collection(QStringLiteral("userRouteStats"))
                                     .where(QStringLiteral("routeId"), QStringLiteral("=="), routeId);
    qint64 sends = 0;
    qint64 tries = 0;
    for (const docdb::Document& doc : server.runQuery(Caller::backendService(), records).documents) {
      // The query matches the route id alone, while routes are stored below their wall; a record
      // with the same route id under another wall must not count.
      if (core::fieldText(doc.data, QStringLiteral("wallId")) != wallId) continue;
      if (doc.data.value(QStringLiteral("sent")).identical(Value(true))) ++sends;
      tries += numberOf(doc.data, QStringLiteral("attempts"));
    }
    const auto readable = [&](const QList<Outgoing>& outgoing) {
      return toReaders(server, climber, outgoing, routePath);
    };
    if (newSend) {
      QList<Outgoing> toAuthors;
      for (const QString& author : authors) {
        // The sum includes this send, so 1 means that nobody sent the route before. That case is
        // tested first: a first send with 0 failed attempts is reported as the first send, not as
        // a flash. With sends at 4, 0 attempts is a flash and 3 attempts give the ordinary text
        // with the number.
        if (sends == 1)
          toAuthors.append(to(author, "myRouteFirstSend",
                              fieldsFor("my_route_first_send",
                                        QStringLiteral("First send of your route %1: %2!").arg(routeName, name))));
        else if (attempts == 0)
          toAuthors.append(
              to(author, "myRouteFlash",
                 fieldsFor("my_route_flash",
                           QStringLiteral("Flash! %1 – your route %2 on the first try.").arg(name, routeName))));
        else {
          Map fields =
              fieldsFor("my_route_sent", QStringLiteral("Your route %1 has a new send: %2, after %3 failed attempts.")
                                             .arg(routeName, name)
                                             .arg(attempts));
          fields.insert(QStringLiteral("attempts"), attempts);
          toAuthors.append(to(author, "myRouteSend", fields));
        }
      }
      // Sent apart from the milestone below, because deliver() writes one notification per
      // receiver and call. In a single list, the tenth send would give an author the news of the
      // send but not the milestone.
      deliver(server, climber, readable(toAuthors));
      if (isRouteSendMilestone(sends)) {
        QList<Outgoing> milestone;
        Map fields = fieldsFor("my_route_milestone",
                               QStringLiteral("Your route %1 already has %2 sends!").arg(routeName).arg(sends));
        fields.insert(QStringLiteral("count"), sends);
        for (const QString& author : authors) milestone.append(to(author, "myRouteSendMilestone", fields));
        deliver(server, climber, readable(milestone));
      }
      // The people who follow the climber and pinned the wall: a flash, or a send after five tries.
      if (attempts == 0 || attempts >= 5) {
        // A set, since each follower is looked up in it. Authors are left out below because they
        // were already addressed about this send, and 1 to 4 failed attempts tell followers
        // nothing.
        QSet<QString> pinned;
        const docdb::Query pins = docdb::Query::collection(QStringLiteral("favorites"))
                                      .where(QStringLiteral("wallId"), QStringLiteral("=="), wallId);
        for (const docdb::Document& doc : server.runQuery(Caller::backendService(), pins).documents)
          pinned.insert(core::fieldText(doc.data, QStringLiteral("userId")));
        Map fields = fieldsFor(
            "friend_sent",
            attempts == 0
                ? QStringLiteral("Flash by %1: %2").arg(name, routeName)
                : QStringLiteral("A tough one: %1 – %2, after %3 failed attempts.").arg(name, routeName).arg(attempts));
        fields.insert(QStringLiteral("attempts"), attempts);
        QList<Outgoing> toFollowers;
        for (const QString& follower : followersOf(server, climber))
          if (pinned.contains(follower) && !authors.contains(follower))
            toFollowers.append(to(follower, attempts == 0 ? "friendFlash" : "friendHard", fields));
        deliver(server, climber, readable(toFollowers));
      }
      // The climber's own count of sends.
      const docdb::Query mine = docdb::Query::collection(QStringLiteral("userRouteStats"))
                                    .where(QStringLiteral("uid"), QStringLiteral("=="), climber)
                                    .where(QStringLiteral("sent"), QStringLiteral("=="), Value(true));
      const qint64 own = server.count(Caller::backendService(), mine);
      // Counts the climber's sent records over all routes. The check runs only after a new send,
      // so other edits at a count of 10 do not repeat the message.
      if (isOwnSendMilestone(own)) {
        Map fields = {{QStringLiteral("type"), QStringLiteral("my_send_milestone")},
                      {QStringLiteral("count"), own},
                      {QStringLiteral("message"), QStringLiteral("%1 routes sent! Keep going.").arg(own)}};
        // The climber is the receiver here, so they cannot be passed as the actor: deliver() drops
        // entries addressed to the actor. The empty actor also skips the block check, and the
        // fields name no sender.
        deliver(server, QString(), {to(climber, "mySendMilestone", fields)});
      }
    }
    // Taking this record's gain from the new total gives the total before the change. With 103
    // tries now and this record going from 2 to 7, it was 98, so 100 was passed. A send that adds
    // no tries leaves both numbers equal and passes nothing.
    if (const std::optional<qint64> m = passedTryMilestone(tries - (attempts - attemptsBefore), tries)) {
      QList<Outgoing> milestone;
      Map fields =
          fieldsFor("my_route_try_milestone", QStringLiteral("Your route %1 has had %2 tries!").arg(routeName).arg(*m));
      fields.insert(QStringLiteral("count"), *m);
      for (const QString& author : authors) milestone.append(to(author, "myRouteTryMilestone", fields));
      deliver(server, climber, readable(milestone));
    }
  });
}

// Someone added to a competition's team or to its spectators. These kinds have no switch: an
// organizer's invitation always reaches the invited.
void onCompetition(const TriggerEvent& event, ServerStore& server) {
  if (!event.after) return;
  const Map& data = event.after->data;
  // The uids in the list now that were not there before; for a new competition, all of them.
  // Removing someone therefore notifies nobody.
  const auto added = [&](const QString& key) {
    QStringList now = textsOf(data, key);
    if (event.before)
      for (const QString& old : textsOf(event.before->data, key)) now.removeAll(old);
    return now;
  };
  const QStringList organizers = added(QStringLiteral("coAuthorIds"));
  const QStringList spectators = added(QStringLiteral("spectatorIds"));
  if (organizers.isEmpty() && spectators.isEmpty()) return;
  guarded("a competition", [&] {
    const QString compId = event.params.value(QStringLiteral("compId"));
    // For a change made by a signed-in client, the caller is the one who added people, and this
    // may be a co-organizer. Otherwise the creator stands in as the sender.
    const QString actor = event.byClient && !event.callerUid.isEmpty()
                              ? event.callerUid
                              : core::fieldText(data, QStringLiteral("creatorId"));
    const QString name = displayNameOf(server, actor);
    const QString compName = core::fieldText(data, QStringLiteral("name")).trimmed();
    const auto fieldsFor = [&](const char* type, const QString& message) {
      Map fields = {{QStringLiteral("type"), QString::fromLatin1(type)},
                    {QStringLiteral("fromUid"), actor},
                    {QStringLiteral("fromName"), name},
                    {QStringLiteral("competitionId"), compId},
                    {QStringLiteral("message"), message}};
      if (!compName.isEmpty()) fields.insert(QStringLiteral("compName"), compName);
      return fields;
    };
    QList<Outgoing> outgoing;
    // Organizers come first, so someone added to both lists in one change is told of the
    // co-organizer role only. The empty switch name makes deliver() skip the look at the
    // receiver's preferences.
    for (const QString& uid : organizers)
      outgoing.append(Outgoing{uid, QString(),
                               fieldsFor("comp_coauthor_added",
                                         QStringLiteral("%1 added you as a co-organizer of %2").arg(name, compName))});
    for (const QString& uid : spectators)
      outgoing.append(
          Outgoing{uid, QString(),
                   fieldsFor("comp_spectator_added",
                             QStringLiteral("%1 invited you to follow the competition %2.").arg(name, compName))});
    deliver(server, actor, outgoing);
  });
}

}  // namespace

// Ties each handler to the documents it watches. The names in braces are the keys that handlers
// look up in event.params, such as `wallId`, `routeId` and `compId`, so a name changed here must
// change in its handler too; otherwise the lookup gives an empty id.
void addNotificationsTriggers(ServerStore& store) {
  store.addTrigger(QStringLiteral("follows/{id}"), &onFollow);
  store.addTrigger(QStringLiteral("invites/{id}"), &onInvite);
  store.addTrigger(QStringLiteral("walls/{wallId}/routes/{routeId}"), &onRoute);
  store.addTrigger(QStringLiteral("walls/{wallId}/routes/{routeId}/comments/{commentId}"), &onComment);
  store.addTrigger(QStringLiteral("routeFavorites/{id}"), &onRouteFavorite);
  store.addTrigger(QStringLiteral("userRouteStats/{id}"), &onRouteStat);
  store.addTrigger(QStringLiteral("competitions/{compId}"), &onCompetition);
}

}  // namespace dorv::notifications
