// How a notification document reads on the device: its sentence in each type with and without
// what the sentence needs, the route wording, the link and its precedence, `read`, and the ids a
// mark-read batch takes; and the switches read from the preferences document.
#include <gtest/gtest.h>

#include "features/notifications/backend/notify_switches.h"
#include "features/notifications/domain/app_notification.h"
#include "features/notifications/domain/notifications_repository.h"
#include "features/notifications/domain/notify_key.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/docdb/document.h"

namespace dorv::notifications {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

// The function-local static does the lookup on the first call and keeps its result for the rest of
// the run, so the returned reference stays valid in every test.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// Goes through `fromDoc` first, so a case covers the reading of the fields as well as the wording.
// An empty result means no sentence can be made from this document.
std::optional<QString> sentence(const Map& data, core::GradeScale scale = core::GradeScale::font) {
  return localizedNotificationText(AppNotificationItem::fromDoc("n1", data), en(), scale);
}

// `data` is taken by value, so the caller's map stays as it was and calls can be nested. A key
// already present gets the new value.
Map with(Map data, const QString& key, const Value& value) {
  data.insert(key, value);
  return data;
}

TEST(NotificationTextTest, EveryTypeHasItsSentenceOnlyWithWhatItNeeds) {
  // The blanks around Ada test the trimming: the sentences below expect the bare name. The grade
  // is stored as "6b+" and appears as "6B+" in the default scale.
  const Map route = {{"fromName", " Ada "}, {"routeName", "Roof"}, {"wallName", "North"}, {"grade", "6b+"}};
  struct Case {
    const char* type;
    Map extra;
    std::optional<QString> expected;
  };
  // Each case adds its fields to `route`, so `{}` still has a sender, route, wall and grade. A
  // fractional count loses its fraction (100.7 gives 100), while a count stored as text gives no
  // sentence. For `friend_sent`, 0 attempts reads as a flash, 3 as a tough one, and none at all
  // yields nothing. A missing competition name has a fallback instead.
  const Case cases[] = {
      {"my_route_sent", {{"attempts", 3}}, "Your route Roof has a new send: Ada, after 3 failed attempts."},
      {"my_route_sent", {}, std::nullopt},
      {"my_route_flash", {}, "Flash! Ada – your route Roof on the first try."},
      {"my_route_first_send", {}, "First send of your route Roof: Ada!"},
      {"my_route_milestone", {{"count", 1}}, "Your route Roof already has 1 send!"},
      {"my_route_milestone", {}, std::nullopt},
      {"my_route_try_milestone", {{"count", 100.7}}, "Your route Roof has had 100 tries!"},
      {"my_route_comment", {{"excerpt", " nice "}}, "Ada commented on your route Roof: “nice”"},
      {"comment_reply", {{"excerpt", "ok"}}, "New comment by Ada under Roof: “ok”"},
      {"my_route_favorite", {}, "Ada added your route Roof to their favourites"},
      {"coauthor_added", {}, "You are a co-author of Roof 6B+ · North – added by Ada"},
      {"my_send_milestone", {{"count", 50}}, "50 routes sent! Keep going."},
      {"my_send_milestone", {{"count", "50"}}, std::nullopt},
      {"friend_sent", {{"attempts", 0}}, "Flash by Ada: Roof 6B+ · North"},
      {"friend_sent", {{"attempts", 3}}, "A tough one: Ada – Roof 6B+ · North, after 3 failed attempts."},
      {"friend_sent", {}, std::nullopt},
      {"followed_new_route", {}, "New route by Ada: Roof 6B+ · North"},
      {"wall_new_route", {}, "New route by Ada: Roof 6B+ · North"},
      {"my_wall_new_route", {}, "A new route on your wall by Ada: Roof 6B+ · North"},
      {"followed_invite", {{"place", "Boulder bar"}}, "Ada invites you to climb: Boulder bar"},
      {"followed_invite", {{"place", "  "}}, "Ada invites you to climb"},
      {"new_follower", {}, "Ada now follows you"},
      {"comp_coauthor_added", {{"compName", "Cup"}}, "Ada added you as a co-organizer of Cup"},
      {"comp_spectator_added",
       {},
       "Ada invited you to follow the competition Untitled competition. You will find it in your list of walls."},
      {"something_else", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    Map data = route;
    for (auto it = c.extra.cbegin(); it != c.extra.cend(); ++it) data.insert(it.key(), it.value());
    // Set last, after the extras, so the type under test is the one that counts whatever the case
    // brought along.
    data.insert("type", c.type);
    EXPECT_EQ(sentence(data), c.expected) << c.type;
    // Without a sender only the sentences that name none remain.
    data.insert("fromName", "  ");
    // A name of blanks counts as no sender. The three milestone types speak only of the user's own
    // routes or sends, so they survive it. `&&` keeps the milestone cases that had no sentence to
    // begin with, such as the count "50" stored as text, expected empty here too.
    const bool namesNobody = QString(c.type).contains("milestone");
    EXPECT_EQ(sentence(data).has_value(), namesNobody && c.expected.has_value()) << c.type << " without sender";
  }
}

TEST(NotificationTextTest, TheRouteIsWordedWithItsFallbackNameScaleAndWall) {
  const Map base = {{"type", "followed_new_route"}, {"fromName", "Ada"}};
  // This stored name is treated like a missing one: both give the localized "Route" rather than
  // showing the Slovak text to an English reader.
  EXPECT_EQ(sentence(with(base, "routeName", "Neznáma cesta")), "New route by Ada: Route");
  EXPECT_EQ(sentence(base), "New route by Ada: Route");
  // The stored grade doesn't change, only its display: the same "6b+" that reads 6B+ in the font
  // scale is V4 here.
  EXPECT_EQ(sentence(with(with(base, "routeName", "Roof"), "grade", "6b+"), core::GradeScale::v),
            "New route by Ada: Roof V4");
  EXPECT_EQ(sentence(with(base, "routeName", "Roof")), "New route by Ada: Roof") << "no \" · \" without a wall";
}

TEST(NotificationTextTest, TheLinkFollowsItsPrecedenceAndOnlySingleSegmentIds) {
  struct Case {
    const char* name;
    Map data;
    std::optional<QString> link;
  };
  // The first case carries every kind of id: its type alone would lead to the competition, but
  // wall and route together win. In the second the meetup wins over the follower, and its id is
  // trimmed. An id becomes one segment of a path, so one with a slash, which would change the
  // path's shape, drops the link instead of being cut or escaped.
  const Case cases[] = {
      {"route over everything",
       {{"type", "comp_spectator_added"},
        {"wallId", "w1"},
        {"routeId", "r1"},
        {"competitionId", "c1"},
        {"inviteId", "i1"}},
       "/walls/w1/route/r1"},
      {"meetup", {{"type", "new_follower"}, {"inviteId", " i1 "}, {"fromUid", "u2"}}, "/meetups/i1"},
      {"organizer console", {{"type", "comp_coauthor_added"}, {"competitionId", "c1"}}, "/comp-panel/c1"},
      {"spectator", {{"type", "comp_spectator_added"}, {"competitionId", "c1"}}, "/competitions/c1/watch"},
      {"follower", {{"type", "new_follower"}, {"fromUid", "u2"}}, "/users/u2"},
      {"a route without its wall", {{"type", "my_route_sent"}, {"routeId", "r1"}}, std::nullopt},
      {"a competition of another type", {{"type", "new_follower"}, {"competitionId", "c1"}}, std::nullopt},
      {"an id with a slash", {{"wallId", "w1/../x"}, {"routeId", "r1"}}, std::nullopt},
      {"a follower id with a slash", {{"type", "new_follower"}, {"fromUid", "a/b"}}, std::nullopt},
      {"nothing", {{"type", "unknown"}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AppNotificationItem::fromDoc("n", c.data).link(), c.link) << c.name;
}

TEST(NotificationTextTest, FieldsReadTolerantly) {
  struct Case {
    Value read;
    bool expected;
  };
  // The number 1 and the text "TRUE", in capitals, count as read. Another text, a zero and a null
  // leave the notification unread.
  const Case reads[] = {{Value(1), true},    {Value("TRUE"), true}, {Value("yes"), false},
                        {Value(true), true}, {Value(0), false},     {Value(), false}};
  for (const Case& c : reads)
    EXPECT_EQ(AppNotificationItem::fromDoc("n", {{"read", c.read}}).read, c.expected)
        << c.read.debugString().toStdString();
  // Only a server timestamp is a date; a text or a number shows none.
  EXPECT_FALSE(AppNotificationItem::fromDoc("n", {{"createdAt", "2024-01-01T10:00:00Z"}}).createdAt);
  EXPECT_FALSE(AppNotificationItem::fromDoc("n", {{"createdAt", qint64(1700000000000)}}).createdAt);
  // The type of the value decides, not its size: even a timestamp of one microsecond is kept as a
  // date.
  EXPECT_TRUE(AppNotificationItem::fromDoc("n", {{"createdAt", Value(Timestamp::fromMicros(1))}}).createdAt);
  // Fields of the wrong type are converted where that makes sense: the number 7 becomes the type
  // "7", 2.9 attempts become 2, the message 3 becomes "3". A sender id of blanks becomes absent,
  // not an empty string.
  const AppNotificationItem item =
      AppNotificationItem::fromDoc("n", {{"type", 7}, {"fromUid", "  "}, {"attempts", 2.9}, {"message", 3}});
  EXPECT_EQ(item.type, "7");
  EXPECT_FALSE(item.fromUid);
  EXPECT_EQ(item.attempts, 2);
  EXPECT_EQ(item.message, "3");
  // "7" is no known type, so it gets the general icon.
  EXPECT_EQ(notificationIcon(item.type), "notifications_active");
  EXPECT_EQ(notificationIcon(QStringLiteral("my_route_flash")), "bolt");
}

TEST(NotificationTextTest, MarkingTakesEachIdOnceAndNoBlanks) {
  // The ids keep the order of their first appearance; the second "a" and both blank entries
  // disappear.
  EXPECT_EQ(idsToMark({"a", "b", "a", "", "  ", "c"}), QStringList({"a", "b", "c"}));
  EXPECT_TRUE(idsToMark({"", " "}).isEmpty());
}

TEST(NotificationPrefsTest, OnlyBooleansOfKnownKeysAreTakenAndTheRestHasItsDefault) {
  // Three entries, of which one is acceptable: a boolean under a known key, a text under a known
  // key, and a boolean under an unknown one.
  const Map doc = {{"notify", Map{{"friendFlash", true}, {"myRouteSend", "false"}, {"noSuchSwitch", false}}}};
  const NotificationPrefs prefs = NotificationPrefs::fromDoc(doc);
  EXPECT_TRUE(prefs.isOn(NotifyKey::friendFlash));
  EXPECT_TRUE(prefs.isOn(NotifyKey::myRouteSend)) << "a text is ignored";
  // `stored()` holds just the accepted entries. Defaults are not copied into it, so `isOn` has to
  // supply them for the other keys.
  EXPECT_EQ(prefs.stored().keys(), QStringList({"friendFlash"}));
  // A `notify` that is no map and a document that does not exist both equal preferences with
  // nothing stored.
  EXPECT_EQ(NotificationPrefs::fromDoc(Map{{"notify", "x"}}), NotificationPrefs());
  EXPECT_EQ(NotificationPrefs::fromDoc(std::nullopt), NotificationPrefs());
  int on = 0;
  for (NotifyKey key : allNotifyKeys()) on += NotificationPrefs().isOn(key) ? 1 : 0;
  // Eight of the seventeen switches start on. Adding a switch or changing a default means changing
  // these numbers as well.
  EXPECT_EQ(on, 8);
  EXPECT_EQ(NotificationPrefs::defaults().size(), 17);
  int grouped = 0;
  // A key left out of its group would bring the sum to 16, and one put in two groups to 18.
  for (NotifyGroup group : allNotifyGroups()) grouped += int(notifyGroupKeys(group).size());
  EXPECT_EQ(grouped, 17);
}

TEST(NotificationPrefsTest, TheBackendReadsTheSameSwitches) {
  // The backend keeps its own list (it links no application code): both must name the same keys
  // with the same defaults, and read a stored value the same way.
  ASSERT_EQ(switchNames().size(), allNotifyKeys().size());
  for (NotifyKey key : allNotifyKeys()) {
    const QString name = notifyKeyName(key);
    // The position counts as well as the name, so both lists have to keep the same order.
    EXPECT_EQ(switchNames()[int(key)], name);
    EXPECT_EQ(switchDefault(name), notifyKeyDefaultOn(key)) << name.toStdString();
    platform::docdb::Document prefs;
    // The text "true" must be ignored, which shows on the switches that are off by default: they
    // stay off.
    prefs.data = {{"notify", Map{{name, "true"}}}};
    EXPECT_EQ(switchIsOn(prefs, name), notifyKeyDefaultOn(key));
    // Storing the opposite of the default proves that the stored value was read, since falling
    // back would give the other answer.
    prefs.data = {{"notify", Map{{name, !notifyKeyDefaultOn(key)}}}};
    EXPECT_EQ(switchIsOn(prefs, name), !notifyKeyDefaultOn(key));
  }
}

}  // namespace
}  // namespace dorv::notifications
