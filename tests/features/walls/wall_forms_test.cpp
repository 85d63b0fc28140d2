// The rules of the wall forms, the information page and the link scanner, as pure values: the
// opening hours as written and read (both spellings of Thursday and Sunday), the photo list, what
// counts as unsaved, the walls a save writes, the spray-wall e-mail, the statistics and the average
// grade, the scanned links and the owner tools' refusal texts.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "core/utils/user_facing_exception.h"
#include "features/walls/domain/wall_forms.h"
#include "features/walls/domain/wall_info_rules.h"
#include "features/walls/presentation/widgets/wall_owner_section.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/errors.h"
#include "platform/docdb/error.h"

namespace dorv::walls {
namespace {

using platform::docdb::Map;

// Reading and writing follow different rules. Writing trims each value, drops blank ones and keeps
// only the known Slovak day keys. Reading returns the text untouched and falls back to the plain
// spelling of a day when the accented one is missing or blank.
TEST(WallFormRules, OpeningHoursAreWrittenTrimmedAndReadFromEitherSpelling) {
  // Three entries go in and one comes out: "Pondelok" is kept without its outer blanks, "Utorok"
  // has nothing left after trimming, and "Monday" is dropped despite its value because it is not a
  // known key.
  EXPECT_EQ(openingHoursToWrite({{"Pondelok", "  16:00 - 22:00  "}, {"Utorok", "   "}, {"Monday", "9-5"}}),
            (QMap<QString, QString>{{"Pondelok", "16:00 - 22:00"}}));
  EXPECT_TRUE(openingHoursToWrite({}).isEmpty());

  struct Case {
    const char* name;
    QMap<QString, QString> stored;
    int weekday;
    std::optional<QString> shown;
  };
  // Weekdays count from 1 for Pondelok, so 4 is Thursday and 7 is Sunday. A number past the end
  // does not give an empty answer: 9 reads Sunday's entry. The blank "Štvrtok" case shows that a
  // value of blanks counts as not set, although a value with content keeps its outer blanks.
  const Case cases[] = {
      {"Thursday from the plain spelling", {{"Stvrtok", "16-22"}}, 4, QString("16-22")},
      {"a blank first spelling gives way", {{"Štvrtok", " "}, {"Stvrtok", "10-20"}}, 4, QString("10-20")},
      {"the first spelling wins", {{"Štvrtok", "9-12"}, {"Stvrtok", "10-20"}}, 4, QString("9-12")},
      {"Sunday from the plain spelling", {{"Nedela", "zatvorené"}}, 7, QString("zatvorené")},
      {"shown as stored, untrimmed", {{"Pondelok", " 8-9 "}}, 1, QString(" 8-9 ")},
      {"an English key is no day", {{"Monday", "16-22"}}, 1, std::nullopt},
      {"another day is not set", {{"Stvrtok", "16-22"}}, 5, std::nullopt},
      {"a number out of range reads Sunday", {{"Nedeľa", "x"}}, 9, QString("x")},
  };
  for (const Case& c : cases) EXPECT_EQ(openingHoursOfDay(c.stored, c.weekday), c.shown) << c.name;

  // The edit form starts with the hours of either spelling, so that saving keeps them.
  const QMap<QString, QString> form =
      editFormHours({{"Stvrtok", "16-22"}, {"Nedela", "10-14"}, {"Pondelok", "8-20"}, {"Monday", "x"}});
  // The form is keyed by the accented spelling only, so hours stored under "Stvrtok" must be
  // looked up here as "Štvrtok".
  EXPECT_EQ(form.value("Štvrtok"), "16-22");
  EXPECT_EQ(form.value("Nedeľa"), "10-14");
  EXPECT_EQ(form.value("Pondelok"), "8-20");
  // Four stored entries give seven form entries: one for each weekday, with the unknown "Monday"
  // left out.
  EXPECT_EQ(form.size(), 7);
  // Saving drops the four days without hours again. The hours read from the plain spellings come
  // out under the accented keys, so a save also moves old data to one spelling.
  EXPECT_EQ(openingHoursToWrite(form),
            (QMap<QString, QString>{{"Pondelok", "8-20"}, {"Štvrtok", "16-22"}, {"Nedeľa", "10-14"}}));
}

TEST(WallFormRules, PhotoListOperations) {
  // Builds a list of picked photos from short names. The names pass through fromLatin1, so they
  // must stay plain ASCII.
  const auto drafts = [](std::initializer_list<const char*> names) {
    QList<WallPhotoDraft> out;
    for (const char* n : names) out.append(WallPhotoDraft::picked(QString::fromLatin1(n)));
    return out;
  };
  struct Case {
    const char* name;
    QList<WallPhotoDraft> result;
    QList<WallPhotoDraft> expected;
  };
  // Indexes start at 0, and the photo at index 0 is the cover. Making a photo the cover moves it
  // to the front and keeps the others in order: index 2 of 1, 2, 3, 4 gives 3, 1, 2, 4, where a
  // swap would give 3, 2, 1, 4. An index outside the list returns the list unchanged.
  const QList<WallPhotoDraft> four = drafts({"1", "2", "3", "4"});
  const Case cases[] = {
      {"the third becomes the cover", makeCoverAt(four, 2), drafts({"3", "1", "2", "4"})},
      {"the cover stays", makeCoverAt(four, 0), four},
      {"an index past the end", makeCoverAt(four, 4), four},
      {"a negative index", makeCoverAt(four, -1), four},
      {"removing the cover makes the next one the cover", removePhotoAt(four, 0), drafts({"2", "3", "4"})},
      {"removing past the end", removePhotoAt(four, 9), four},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  // The limit is ten photos. Seven leave 10 - 7 = 3, and twelve, already over the limit, give 0
  // and not -2, so a caller can use the result as a count.
  EXPECT_EQ(photosStillAllowed(10), 0);
  EXPECT_EQ(photosStillAllowed(7), 3);
  EXPECT_EQ(photosStillAllowed(12), 0);
  // Stored photos already have an address, so just the picked ones are returned, in list order.
  QList<WallPhotoDraft> mixed{WallPhotoDraft::stored("u"), WallPhotoDraft::picked("a"), WallPhotoDraft::picked("b")};
  EXPECT_EQ(pickedFiles(mixed), QStringList({"a", "b"}));
}

TEST(WallFormRules, TheCreateFormsInputAndItsWall) {
  struct Case {
    const char* name;
    CreateWallForm form;
    bool dirty;
  };
  CreateWallForm base;
  // Each case changes its own copy of the untouched form, so a wrong answer points at a single
  // field. The generic parameter lets every lambda in the table be passed directly.
  const auto with = [&](auto change) {
    CreateWallForm f = base;
    change(f);
    return f;
  };
  // Country, opening hours and the hide switch do not count as input by themselves, and neither
  // does a name of blanks. A form holding nothing else is therefore reported as clean.
  const Case cases[] = {
      {"untouched", base, false},
      {"only a country", with([](CreateWallForm& f) { f.country = "Česko"; }), false},
      {"only opening hours", with([](CreateWallForm& f) { f.hours.insert("Pondelok", "8-9"); }), false},
      {"only the hide switch", with([](CreateWallForm& f) { f.hidden = true; }), false},
      {"a name of blanks", with([](CreateWallForm& f) { f.name = "   "; }), false},
      {"a name", with([](CreateWallForm& f) { f.name = "Crux"; }), true},
      {"a description", with([](CreateWallForm& f) { f.description = "x"; }), true},
      {"a location", with([](CreateWallForm& f) { f.location = "Žilina"; }), true},
      {"a photo", with([](CreateWallForm& f) { f.photos.append(WallPhotoDraft::picked("p")); }), true},
      {"a wall map", with([](CreateWallForm& f) { f.mapPicked = true; }), true},
      {"a position", with([](CreateWallForm& f) {
         f.lat = 48.1;
         f.lng = 17.1;
       }),
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(createFormHasInput(c.form), c.dirty) << c.name;

  CreateWallForm form;
  form.name = "  Crux Hall ";
  form.country = "  ";
  form.lat = 48.1;
  form.lng = 17.1;
  form.hidden = true;
  // The time is passed in rather than read from a clock, which is what allows createdAt to be
  // compared exactly below.
  const QDateTime now(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
  // A new wall has no id yet. The name is trimmed, while a country of blanks is replaced by the
  // default instead of being stored empty.
  const WallEntity wall = newWallFrom(form, "u1", "Ada", now);
  EXPECT_TRUE(wall.id.isEmpty());
  EXPECT_EQ(wall.name, "Crux Hall");
  // The description is an optional, and an empty optional never equals a string. This passes only
  // when the field holds an empty text, unlike the edit path further down, where an emptied
  // description leaves no value at all.
  EXPECT_EQ(wall.description, QString());
  EXPECT_EQ(wall.location, QString());
  EXPECT_EQ(wall.country, "Slovensko") << "an emptied country";
  EXPECT_TRUE(wall.openingHours.isEmpty());
  EXPECT_EQ(wall.creatorId, "u1");
  EXPECT_EQ(wall.creatorName, "Ada");
  EXPECT_EQ(wall.createdAt, now);
  EXPECT_TRUE(wall.hidden);
  EXPECT_TRUE(wall.photoUrls.isEmpty());
  // Fails as soon as one of the three is set: a wall built from the form alone has no cover, place
  // or map address.
  EXPECT_FALSE(wall.imageUrl || wall.placeId || wall.mapImageUrl);
}

TEST(WallFormRules, TheEditFormAgainstTheStoredWall) {
  // This wall is stored in the shapes the form has to translate: a single cover without a photo
  // list, Thursday under the plain spelling, and the marker for no place. An untouched form must
  // still count as unchanged against it.
  WallEntity wall;
  wall.id = "w1";
  wall.name = "North";
  wall.description = "Old";
  wall.imageUrl = "https://x/cover.jpg";
  wall.country = "Slovensko";
  wall.placeId = WallEntity::kNoPlace;
  wall.openingHours = {{"Stvrtok", "16-22"}};
  wall.lat = 48.0;
  wall.lng = 17.0;
  wall.routeCount = 12;
  wall.sectors = {WallSector{"s1", "Left", std::nullopt}};

  const EditWallForm start = editFormOf(wall);
  EXPECT_EQ(start.photos, QList<WallPhotoDraft>{WallPhotoDraft::stored("https://x/cover.jpg")}) << "the single cover";
  EXPECT_TRUE(start.placeLink.isEmpty()) << "the marker none shows as an empty field";
  EXPECT_FALSE(editFormHasChanges(start, wall)) << "hours read from the other spelling are no change";

  struct Case {
    const char* name;
    std::function<void(EditWallForm&)> change;
    bool dirty;
  };
  // Texts are compared after trimming, so " North " equals "North". Hours are changed through the
  // accented key, since that is where the form put the stored "Stvrtok" value. Replacing photos[0]
  // relies on the start form holding the single cover.
  const Case cases[] = {
      {"blanks around the name", [](EditWallForm& f) { f.name = " North "; }, false},
      {"another name", [](EditWallForm& f) { f.name = "South"; }, true},
      {"the description emptied", [](EditWallForm& f) { f.description.clear(); }, true},
      {"the photos reordered", [](EditWallForm& f) { f.photos.prepend(WallPhotoDraft::stored("https://x/b.jpg")); },
       true},
      {"a picked photo", [](EditWallForm& f) { f.photos[0] = WallPhotoDraft::picked("p"); }, true},
      {"the map removed", [](EditWallForm& f) { f.mapRemoved = true; }, true},
      {"Thursday changed", [](EditWallForm& f) { f.hours["Štvrtok"] = "10-20"; }, true},
      {"a new position", [](EditWallForm& f) { f.lat = 48.5; }, true},
      {"a place link", [](EditWallForm& f) { f.placeLink = "ChIJabc"; }, true},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from making the next case dirty as well.
    EditWallForm f = start;
    c.change(f);
    EXPECT_EQ(editFormHasChanges(f, wall), c.dirty) << c.name;
  }
  QList<WallPhotoDraft> swapped{WallPhotoDraft::stored("b"), WallPhotoDraft::stored("a")};
  EXPECT_TRUE(photosDirty(swapped, {"a", "b"})) << "a new order counts";
  EXPECT_FALSE(photosDirty({WallPhotoDraft::stored("a"), WallPhotoDraft::stored("b")}, {"a", "b"}));

  EditWallForm edited = start;
  edited.description = "   ";
  edited.location = "  ";
  edited.country = "";
  edited.rock = " granite ";
  // The saved photos come from the list passed here, not from the form's drafts, so the caller has
  // to supply the final addresses. The first of them also becomes the cover.
  const WallEntity written = editedWallFrom(wall, edited, {"https://x/cover.jpg"}, std::nullopt, std::nullopt);
  EXPECT_EQ(written.id, "w1");
  EXPECT_FALSE(written.description) << "an emptied description clears the stored one";
  EXPECT_FALSE(written.location);
  EXPECT_EQ(written.country, "Slovensko");
  EXPECT_EQ(written.imageUrl, QString("https://x/cover.jpg"));
  EXPECT_EQ(written.photoUrls, QStringList({"https://x/cover.jpg"}));
  EXPECT_EQ(written.openingHours, (QMap<QString, QString>{{"Štvrtok", "16-22"}}))
      << "Thursday's hours survive the edit";
  // Fields the form does not edit, such as the route count and the sectors, are carried over from
  // the stored wall. Losing them here would wipe them on a save.
  EXPECT_EQ(written.routeCount, 12);
  EXPECT_EQ(written.sectors.size(), 1);
  EXPECT_EQ(written.rock, QString("Granite"));
  EXPECT_FALSE(written.placeId) << "no id leaves the stored place as it is";
  EXPECT_FALSE(written.hidden);
  // The start form still holds its cover photo, yet the empty address list decides: no photos and
  // no cover.
  const WallEntity bare = editedWallFrom(wall, start, {}, std::nullopt, std::nullopt);
  EXPECT_TRUE(bare.photoUrls.isEmpty());
  EXPECT_FALSE(bare.imageUrl) << "every photo removed: no cover";

  EXPECT_EQ(editGalleryPath("w1", 1700, 1), "walls/w1/gallery/1700_1.jpg");
  EXPECT_EQ(editMapPath("w1", 1700), "walls/w1/map_1700.jpg");
}

TEST(WallFormRules, TheSpraywallReportIsASlovakMail) {
  const QUrl mail = spraywallReportMail("info@dorv.sk", QString("Ada & Bea"), "Crux?Hall");
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), "info@dorv.sk");
  const QUrlQuery query(mail);
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Zmena spraywallu");
  // The "&" in the name has to be encoded inside the body. Left bare, it would end the query item
  // after "Ada " and the decoded text would not match.
  EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
            "Používateľ Ada & Bea nahlásil, že na stene Crux?Hall, je už zmenený spraywall a žiada o archiváciu.");
  EXPECT_FALSE(mail.toString(QUrl::FullyEncoded).contains("Ada & Bea")) << "the body is percent-encoded";
  // A missing name and a name of blanks are treated alike: both put the Slovak words for an
  // unknown user into the sentence.
  for (const std::optional<QString>& nobody : {std::optional<QString>(), std::optional<QString>("  ")})
    EXPECT_TRUE(QUrlQuery(spraywallReportMail("a@b", nobody, "W"))
                    .queryItemValue("body", QUrl::FullyDecoded)
                    .startsWith("Používateľ Neznámy používateľ nahlásil"));
}

TEST(WallInfoRules, StatisticsAndTheAverageGrade) {
  // The last record holds texts where a bool and a number belong. They are neither parsed nor an
  // error: "x" adds nothing to the attempts, which stay 0 + 3 + 2 = 5, and "true" does not make a
  // third send.
  const QList<Map> records{{{"sent", true}, {"attempts", 0}},
                           {{"sent", true}, {"attempts", 3}},
                           {{"sent", false}, {"attempts", 2}},
                           {{"sent", "true"}, {"attempts", "x"}}};
  EXPECT_EQ(countWallClimbs(records), (WallClimbCounts{2, 1, 5}));
  EXPECT_EQ(countWallClimbs({}), (WallClimbCounts{}));

  struct Case {
    const char* name;
    QList<std::optional<QString>> grades;
    std::optional<QString> average;
  };
  // The average is taken over positions on the grade scale: 6A+ lies between 6A and 6B. Unknown
  // grades and projects are skipped and not counted as zero, so 7A with "?" stays 7A. When nothing
  // is left to average there is no grade.
  const Case cases[] = {
      {"6A and 6B give 6A+", {QString("6A"), QString("6B")}, QString("6A+")},
      {"only unknown and projects", {QString("?"), QString("P"), QString("project"), std::nullopt}, std::nullopt},
      {"a single 4+", {QString("4+")}, QString("4+")},
      {"unknown grades are left out", {QString("7A"), QString("?")}, QString("7A")},
      {"no routes", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(averageFontGrade(c.grades), c.average) << c.name;
}

TEST(LinkScannerRules, OwnLinksOpenTheirPathAndTheScannerStaysInTheWalls) {
  struct Case {
    const char* name;
    const char* raw;
    std::optional<QString> path;
  };
  const Case cases[] = {
      {"a wall on the www. form", "https://www.dorv.sk/walls/w1", QString("/walls/w1")},
      {"the second host", "https://dorv.app/r/abc?utm=1#top", QString("/r/abc")},
      {"a target only in the fragment", "https://dorv.sk/#/walls/w1", QString("/")},
      {"another scheme", "http://DORV.sk/walls/w2", QString("/walls/w2")},
      {"an empty path", "https://dorv.app", QString("/")},
      {"a join link with an encoded slash", "https://dorv.sk/comp/c1.a%2Fb", QString("/comp/c1.a%2Fb")},
      {"a join link with a bare blank", "https://dorv.sk/comp/c1.a b", QString("/comp/c1.a%20b")},
      {"another host", "https://example.org/walls/w1", std::nullopt},
      {"a subdomain", "https://m.dorv.sk/walls/w1", std::nullopt},
      {"plain text", "hello climbers", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scannedInAppPath(QString::fromUtf8(c.raw)), c.path) << c.name;
  // The location has to lie under /walls. The word appearing in a query, as in
  // "/profile?tab=walls", is not enough.
  EXPECT_TRUE(scannerMayStayAt("/walls/w1/route/r1/edit"));
  EXPECT_TRUE(scannerMayStayAt("/walls"));
  EXPECT_FALSE(scannerMayStayAt("/home"));
  EXPECT_FALSE(scannerMayStayAt("/profile?tab=walls"));
}

TEST(WallOwnerRules, RefusalsAreExplained) {
  const auto en = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  // The parameter is taken by its own type, so the exception pointer keeps the concrete class.
  // Going through a common base would slice the error and hide what the explanation is chosen by.
  const auto of = [](auto error) { return std::make_exception_ptr(error); };
  struct Case {
    const char* name;
    std::exception_ptr error;
    QString text;
  };
  // State errors are told apart by their message and backend errors by their code, so one class
  // can lead to different texts. A state error with an unlisted message falls back to the generic
  // text, and a user-facing exception is shown word for word.
  const Case cases[] = {
      {"foreign routes", of(platform::async::StateError("wall.hide.foreignRoutes")), en->woCannotHide()},
      {"the window closed", of(platform::async::StateError("wall.delete.window")), en->woCannotDelete()},
      {"the backend refused", of(platform::docdb::DocdbError(platform::docdb::ErrorCode::PermissionDenied, "no")),
       en->woServerRefused()},
      {"a user-facing message", of(core::UserFacingException("Exactly this")), QString("Exactly this")},
      {"offline", of(platform::docdb::DocdbError(platform::docdb::ErrorCode::Unavailable, "x")), en->errorOffline()},
      {"another state error", of(platform::async::StateError("wall.notFound")), en->errorGeneric()},
  };
  for (const Case& c : cases) EXPECT_EQ(explainWallRefusal(*en, c.error), c.text) << c.name;
}

}  // namespace
}  // namespace dorv::walls
