// The meetup model: tolerant decoding of `invites/{ownerId}_{slot}`, the date rules in calendar
// arithmetic (month ends, year ends, the daylight-saving days of Central Europe), the strict day
// and time readers, slots, contacts, identity, the day labels and the categories' look.
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>

#include "features/invites/domain/invite.h"
#include "features/invites/presentation/meetup_style.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/docdb/timestamp.h"

namespace dorv::invites {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

// The device's zone for the length of a test: the model works in local time.
class ScopedTimeZone {
 public:
  // The initialisers read the old setting before the body overwrites it. Whether TZ was set is
  // kept apart from its value, because qgetenv gives an empty array for an unset variable as well
  // as for one set to nothing.
  explicit ScopedTimeZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    // The C library re-reads TZ only here, so this must follow qputenv. The ICU reset comes last
    // because it detects the host's zone afresh.
    tzset();
    resetDateFormatZone();
  }
  ~ScopedTimeZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    // The way back has the same order as the way in: first the variable, then the C library, then
    // ICU. A test that runs later in this process would otherwise format its dates in this test's
    // zone.
    tzset();
    resetDateFormatZone();
  }

 private:
  // The date formatter keeps the zone it first found: a test that formatted a date earlier would
  // leave it in that zone.
  static void resetDateFormatZone() { icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone()); }
  bool had_;
  QByteArray old_;
};

// Without a zone argument QDateTime means the process's local time, so call this only while the
// ScopedTimeZone of the test is alive. The case tables are plain locals declared after it for that
// reason.
QDateTime local(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Each row gives the raw fields and the four decoded values. The day comes from a well-formed
// `date`, else from the calendar day of `startsAt`, else it is 1 January 2000. The expiry is the
// stored one, else the midnight after that day: "2025-12-31" gives 1 January 2026.
TEST(InviteModel, DecodesDatesTimesAndFallbacks) {
  const ScopedTimeZone bratislava("Europe/Bratislava");
  struct Case {
    const char* name;
    Map data;
    // `startsAt` is read from its own field and not worked out from `date`: the rows with only a
    // date expect the 2000-01-01 fallback there, while `day` and `expiresAt` follow the date.
    QDateTime day, startsAt, expiresAt;
    // Minutes since midnight; no value means all day. "23:59" gives 23 * 60 + 59 = 1439, while
    // "24:00", "7:30" and "ab:cd" are dropped instead of being corrected.
    std::optional<int> time;
  } cases[] = {
      {"no dates at all", {}, local(2000, 1, 1), local(2000, 1, 1), local(2000, 1, 2), std::nullopt},
      {"end of March",
       {{"date", "2025-03-31"}},
       local(2025, 3, 31),
       local(2000, 1, 1),
       local(2025, 4, 1),
       std::nullopt},
      {"end of the year",
       {{"date", "2025-12-31"}},
       local(2025, 12, 31),
       local(2000, 1, 1),
       local(2026, 1, 1),
       std::nullopt},
      {"month 13 rolls over",
       {{"date", "2025-13-01"}},
       local(2026, 1, 1),
       local(2000, 1, 1),
       local(2026, 1, 2),
       std::nullopt},
      {"a day from its start",
       {{"startsAt", Value(Timestamp::fromDateTime(local(2025, 6, 2, 18, 30)))}},
       local(2025, 6, 2),
       local(2025, 6, 2, 18, 30),
       local(2025, 6, 3),
       std::nullopt},
      {"a date with blanks is no date",
       {{"date", " 2025-03-05"}, {"startsAt", Value(Timestamp::fromDateTime(local(2025, 6, 2, 9)))}},
       local(2025, 6, 2),
       local(2025, 6, 2, 9),
       local(2025, 6, 3),
       std::nullopt},
      {"a short month is no date",
       {{"date", "2025-3-05"}},
       local(2000, 1, 1),
       local(2000, 1, 1),
       local(2000, 1, 2),
       std::nullopt},
      {"a time with a date behind it is no date",
       {{"date", "2025-03-05T10"}},
       local(2000, 1, 1),
       local(2000, 1, 1),
       local(2000, 1, 2),
       std::nullopt},
      {"the last minute",
       {{"date", "2025-05-01"}, {"time", "23:59"}},
       local(2025, 5, 1),
       local(2000, 1, 1),
       local(2025, 5, 2),
       1439},
      {"24:00 is all day",
       {{"date", "2025-05-01"}, {"time", "24:00"}},
       local(2025, 5, 1),
       local(2000, 1, 1),
       local(2025, 5, 2),
       std::nullopt},
      {"7:30 is all day",
       {{"date", "2025-05-01"}, {"time", "7:30"}},
       local(2025, 5, 1),
       local(2000, 1, 1),
       local(2025, 5, 2),
       std::nullopt},
      {"letters are all day",
       {{"date", "2025-05-01"}, {"time", "ab:cd"}},
       local(2025, 5, 1),
       local(2000, 1, 1),
       local(2025, 5, 2),
       std::nullopt},
      {"a stored expiry wins",
       {{"date", "2025-05-01"}, {"expiresAt", Value(Timestamp::fromDateTime(local(2025, 5, 1, 12)))}},
       local(2025, 5, 1),
       local(2000, 1, 1),
       local(2025, 5, 1, 12),
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Invite invite = Invite::fromFirestore("u1_0", c.data);
    EXPECT_EQ(invite.day, c.day) << c.name;
    EXPECT_EQ(invite.startsAt, c.startsAt) << c.name;
    EXPECT_EQ(invite.expiresAt, c.expiresAt) << c.name;
    EXPECT_EQ(invite.time, c.time) << c.name;
  }
  // The fallback expiry is 2 January 2000, so a document without dates decodes without an error
  // and still stays out of the upcoming meetups.
  EXPECT_FALSE(Invite::fromFirestore("u1_0", {}).isActive(local(2026, 1, 1))) << "never upcoming";
  EXPECT_EQ(Invite::timeKey(1439), "23:59");
  // 7 * 60 + 5 = 425 minutes; both parts are padded to two digits, the only form the time reader
  // takes back ("7:30" above is refused).
  EXPECT_EQ(Invite::timeKey(7 * 60 + 5), "07:05");
  // The year is padded to four digits, so the key keeps the fixed width that the day reader
  // expects.
  EXPECT_EQ(Invite::dayKey(local(987, 3, 5)), "0987-03-05");
}

// The end has to come from the calendar, not from adding 24 hours: from midnight on 30 March that
// would reach 01:00 on the 31st, and from midnight on 26 October only 23:00 of the same day.
TEST(InviteModel, TheEndOfADayIsTheNextCalendarMidnightAlsoOnDaylightSavingDays) {
  const ScopedTimeZone bratislava("Europe/Bratislava");
  struct Case {
    QDateTime day;
    QDateTime end;
    // The real length of the day, used as a second check that does not rest on comparing two local
    // times.
    qint64 hours;
  } cases[] = {
      {local(2025, 3, 30), local(2025, 3, 31), 23},    // clocks go forward
      {local(2025, 10, 26), local(2025, 10, 27), 25},  // clocks go back
      {local(2025, 3, 29), local(2025, 3, 30), 24},
      {local(2024, 2, 28), local(2024, 2, 29), 24},
  };
  for (const Case& c : cases) {
    const QDateTime end = Invite::endOf(c.day);
    EXPECT_EQ(end, c.end) << c.day.toString().toStdString();
    EXPECT_EQ(end.time(), QTime(0, 0));
    // secsTo counts elapsed seconds across the change of offset, so 30 March must give 23 * 3600 =
    // 82800 and not 86400.
    EXPECT_EQ(c.day.secsTo(end), c.hours * 3600) << c.day.toString().toStdString();
  }
  // A start is the wall-clock time of its own date, also past the change.
  EXPECT_EQ(Invite::startOf(local(2025, 3, 30), 10 * 60), local(2025, 3, 30, 10));
  // Without a time the start is the midnight of the day itself.
  EXPECT_EQ(Invite::startOf(local(2025, 10, 26), std::nullopt), local(2025, 10, 26));
  // 23 * 60 + 15 = 1395 minutes. Added as elapsed time to midnight on the 25-hour day they would
  // end at 22:15, so the draft has to set the wall-clock time instead.
  const InviteDraft draft{.day = local(2025, 10, 26), .time = 23 * 60 + 15};
  EXPECT_EQ(draft.startsAt(), local(2025, 10, 26, 23, 15));
  EXPECT_EQ(draft.expiresAt(), local(2025, 10, 27));
}

// The slot is the number after the last underscore, since an owner id may hold underscores itself:
// "own_er_4" is slot 4 of "own_er". Anything but digits there, or no underscore, gives -1; an
// empty owner is not refused, so "_0" is slot 0.
TEST(InviteModel, SlotsOfIds) {
  struct Case {
    const char* id;
    int slot;
  } cases[] = {{"u1_3", 3}, {"own_er_4", 4}, {"u1", -1}, {"u1_x", -1}, {"u1_", -1}, {"u1_3a", -1}, {"_0", 0}};
  for (const Case& c : cases) EXPECT_EQ(Invite::slotOf(c.id), c.slot) << c.id;
  EXPECT_EQ(Invite::idFor("own_er", 4), "own_er_4");
  // Building an id and reading its slot must undo each other, also for an owner id with an
  // underscore.
  EXPECT_EQ(Invite::slotOf(Invite::idFor("own_er", 4)), 4);
}

// Entries are trimmed, blank ones dropped and other values turned into text (42 becomes "42").
// Unlisted kinds such as "fax" are left out in both the map and the older single contact.
TEST(InviteModel, ContactsComeInKindOrderTrimmedWithTheMessageFlag) {
  struct Case {
    const char* name;
    Map data;
    QList<InviteContact> contacts;
    // The `message` entry is no contact: it comes back as this flag, true for the text "x" and
    // false when it is empty or absent.
    bool message;
  } cases[] = {
      {"a map in any order",
       {{"contacts",
         Map{{"website", "  https://example.org  "}, {"instagram", "climber"}, {"message", "x"}, {"fax", "1"}}}},
       {{"instagram", "climber"}, {"website", "https://example.org"}},
       true},
      {"blank and non-text entries",
       {{"contacts", Map{{"phone", "   "}, {"telegram", 42}}}},
       {{"telegram", "42"}},
       false},
      {"an empty message", {{"contacts", Map{{"message", ""}}}}, {}, false},
      {"the older single contact",
       {{"contact", Map{{"kind", "phone"}, {"value", "  +421 900  "}}}},
       {{"phone", "+421 900"}},
       false},
      {"an older contact of an unlisted kind", {{"contact", Map{{"kind", "fax"}, {"value", "1"}}}}, {}, false},
      {"an older contact without a value", {{"contact", Map{{"kind", "phone"}, {"value", "  "}}}}, {}, false},
      {"the map wins over the older contact",
       {{"contacts", Map{{"other", "ask at the desk"}}}, {"contact", Map{{"kind", "phone"}, {"value", "1"}}}},
       {{"other", "ask at the desk"}},
       false},
      {"a contacts value that is not a map", {{"contacts", "instagram"}, {"contact", "phone"}}, {}, false},
  };
  for (const Case& c : cases) {
    // The older `contact` fills in where there is no `contacts` map, and is ignored where the map
    // has an entry. Wrong types in both fields give an empty list, not a failure.
    const auto [contacts, message] = Invite::parseContacts(c.data);
    EXPECT_EQ(contacts, c.contacts) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
  }
}

// Names must match exactly, capitals included: "Gym" is not read as gym but falls back to
// climbing. An unreadable visibility becomes friends and not public, so a garbled document is not
// shown more widely.
TEST(InviteModel, CategoriesVisibilitiesAndTextsFallBack) {
  struct Case {
    const char* name;
    Map data;
    InviteCategory category;
    InviteVisibility visibility;
  } cases[] = {
      {"missing", {}, InviteCategory::climbing, InviteVisibility::friends},
      {"named",
       {{"category", "ferrata"}, {"visibility", "public"}},
       InviteCategory::ferrata,
       InviteVisibility::public_},
      {"unknown",
       {{"category", "sailing"}, {"visibility", "everyone"}},
       InviteCategory::climbing,
       InviteVisibility::friends},
      {"capitalised",
       {{"category", "Gym"}, {"visibility", "Public"}},
       InviteCategory::climbing,
       InviteVisibility::friends},
      {"not texts", {{"category", 3}, {"visibility", true}}, InviteCategory::climbing, InviteVisibility::friends},
  };
  for (const Case& c : cases) {
    const Invite invite = Invite::fromFirestore("u1_0", c.data);
    EXPECT_EQ(invite.category, c.category) << c.name;
    EXPECT_EQ(invite.visibility, c.visibility) << c.name;
  }
  // The text fields are trimmed, and optional ones that are then empty become nullopt, so callers
  // need to test only for a missing value. The owner's name also gets capital first letters, and
  // the number 7 is read as the place "7".
  const Invite named = Invite::fromFirestore("u1_0", {{"ownerId", "u1"},
                                                      {"ownerName", "  ada lovelace "},
                                                      {"ownerPhotoUrl", "  "},
                                                      {"photoUrl", " https://p/1 "},
                                                      {"wallId", ""},
                                                      {"place", 7}});
  EXPECT_EQ(named.ownerName, "Ada Lovelace");
  EXPECT_EQ(named.ownerPhotoUrl, std::nullopt) << "blank means none";
  EXPECT_EQ(named.photoUrl, "https://p/1");
  EXPECT_TRUE(named.hasPhoto());
  EXPECT_EQ(named.wallId, std::nullopt);
  EXPECT_EQ(named.place, "7");
}

// Equality compares the id and `updatedAt` and leaves the other fields out. The edited copy
// therefore differs through its save time, 6 seconds instead of 5, not through its new text.
TEST(InviteModel, IdentityIsTheIdAndTheLastSave) {
  const Map data{{"ownerId", "u1"}, {"place", "North"}, {"updatedAt", Value(Timestamp::fromMicros(5'000'000))}};
  Map edited = data;
  edited.insert("text", "bring a rope");
  edited.insert("updatedAt", Value(Timestamp::fromMicros(6'000'000)));
  Map unsaved = data;
  unsaved.remove("updatedAt");
  Map unsavedEdit = unsaved;
  unsavedEdit.insert("place", "South");
  EXPECT_EQ(Invite::fromFirestore("u1_0", data), Invite::fromFirestore("u1_0", data)) << "decoded again";
  // Equal invites must have equal hashes, or QSet and QHash would keep the same meetup twice.
  EXPECT_EQ(qHash(Invite::fromFirestore("u1_0", data)), qHash(Invite::fromFirestore("u1_0", data)));
  EXPECT_NE(Invite::fromFirestore("u1_0", data), Invite::fromFirestore("u1_0", edited)) << "a new save";
  EXPECT_NE(Invite::fromFirestore("u1_0", data), Invite::fromFirestore("u1_1", data));
  // The places differ here, yet the two compare equal. Code that skips an update because old ==
  // new would lose the second edit made before the server has answered, so comparing invites is no
  // test for changed content.
  EXPECT_EQ(Invite::fromFirestore("u1_0", unsaved), Invite::fromFirestore("u1_0", unsavedEdit))
      << "two pending saves both have no save time";
  EXPECT_EQ(InviteContact({"phone", "1"}), InviteContact({"phone", "1"}));
  EXPECT_EQ(qHash(InviteContact({"phone", "1"})), qHash(InviteContact({"phone", "1"})));
  EXPECT_NE(InviteContact({"phone", "1"}), InviteContact({"whatsapp", "1"}));
}

// The labels compare calendar dates, not elapsed hours. At 23:30 on 26 October 24.5 hours have
// passed since that day's midnight, yet it is still "Today"; at 23:50 on 30 March the next day is
// 10 minutes off and already "Tomorrow".
TEST(MeetupLabels, TodayTomorrowAndShortDatesAcrossDaylightSaving) {
  const ScopedTimeZone bratislava("Europe/Bratislava");
  const auto en = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  struct Case {
    const char* name;
    // The current time is passed in, so the labels do not depend on the clock of the machine. It
    // also decides about the year: 2 January 2026 seen from 30 December 2025 shows it, though only
    // three days away.
    QDateTime now;
    QDateTime day;
    QString label;
  } cases[] = {
      {"the evening before clocks go forward", local(2025, 3, 29, 23, 30), local(2025, 3, 30), "Tomorrow"},
      {"the short day itself", local(2025, 3, 30, 0, 10), local(2025, 3, 30), "Today"},
      {"late on the short day", local(2025, 3, 30, 23, 50), local(2025, 3, 31), "Tomorrow"},
      {"the long day", local(2025, 10, 26, 23, 30), local(2025, 10, 26), "Today"},
      {"before the long day", local(2025, 10, 25, 0, 30), local(2025, 10, 26), "Tomorrow"},
      {"two days on", local(2025, 10, 25, 0, 30), local(2025, 10, 27), "Mon 27. 10."},
      {"a past day", local(2025, 10, 25, 12), local(2025, 10, 24), "Fri 24. 10."},
      {"another year", local(2025, 12, 30, 12), local(2026, 1, 2), "Fri 2. 1. 2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(meetupDayLabelFor(*en, c.day, c.now), c.label) << c.name;
  EXPECT_EQ(meetupLongDayFor("en", local(2026, 3, 5, 12)), "Thursday 5. March 2026");
  EXPECT_EQ(meetupLongDayFor("xx", local(2026, 3, 5, 12)), "Thursday 5. March 2026") << "a language without dates";
  const auto sk = l10n::lookupAppLocalizations(l10n::Locale::parse("sk"));
  EXPECT_EQ(meetupDayLabelFor(*sk, local(2026, 3, 6), local(2026, 3, 5, 12)), "Zajtra");
  // A default Invite has no time, which is what the label reads as all day.
  Invite allDay;
  Invite timed;
  timed.time = 7 * 60;
  EXPECT_EQ(meetupTimeLabelFor(*en, allDay), "All day");
  EXPECT_EQ(meetupTimeLabelFor(*en, timed), "07:00");
  EXPECT_EQ(meetupCategoryLabelFor(*en, InviteCategory::gym), "Climbing gym");
  EXPECT_EQ(meetupCategoryLabelFor(*en, InviteCategory::boulderingRock), "Outdoor bouldering");
}

// The colours go into a set, so two categories that share one would make it smaller than the list
// of categories.
TEST(MeetupLabels, EachCategoryHasItsOwnLook) {
  QSet<QRgb> colours;
  for (InviteCategory category : kInviteCategories) {
    const MeetupStyle style = meetupStyle(category);
    colours.insert(style.color.rgb());
    EXPECT_FALSE(style.icon.isEmpty());
    // The name is what a document stores. If it did not parse back to its own category, a saved
    // meetup would come back as climbing, the fallback.
    EXPECT_EQ(parseInviteCategory(Value(inviteCategoryName(category))), category) << "its name reads back";
  }
  EXPECT_EQ(colours.size(), qsizetype(kInviteCategories.size()));
  EXPECT_EQ(meetupStyle(InviteCategory::gym).color, QColor(0x1769CC));
  // These two share an icon, so the outline, together with the colour, tells them apart.
  EXPECT_EQ(meetupStyle(InviteCategory::boulderingRock).icon, meetupStyle(InviteCategory::climbing).icon);
  EXPECT_TRUE(meetupStyle(InviteCategory::boulderingRock).outlinedIcon);
  EXPECT_EQ(meetupStyle(InviteCategory::ferrata).gradientTo, QColor(0x991B1B));
}

}  // namespace
}  // namespace dorv::invites
