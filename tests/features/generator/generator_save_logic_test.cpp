// What saving a generated route writes and how the typed name is taken, as tables: the tags, the
// feet and campus flags, the stand-in for an empty name, the route's fixed fields, the save states
// of an entry, and the name field's clean-up and cut at 60 code points.
#include <gtest/gtest.h>

#include "features/generator/presentation/screens/generator_save.h"
#include "tests/features/generator/screen_templates.h"

namespace dorv::generator {
namespace {

GeneratorEntry readyEntry(bool dyno, FeetRule feet, bool campus, const QString& name) {
  GeneratorEntry e;
  e.grade = QStringLiteral("6B+");
  e.name = name;
  GeneratedRoute r;
  r.options.feet = feet;
  r.options.campus = campus;
  r.points = {GenPoint{}};
  if (dyno) r.dyno = DynoInfo{};
  e.route = r;
  e.dyno = r.dyno;
  routes::RoutePoint p;
  p.x = 0.4;
  p.y = 0.6;
  e.points = {p};
  return e;
}

// The jump tag comes before the sparkle tag that each row expects. allFeet is true only when the
// rule is allFeet and campus is off: the third row asks for all feet, but campus turns it to
// false.
TEST(GeneratedRouteToSave, TagsFeetCampusAndTheName) {
  struct Case {
    const char* what;
    bool dyno;
    FeetRule feet;
    bool campus;
    QString name;
    QStringList tags;
    bool allFeet;
    QString savedName;
  } cases[] = {
      {"a jump", true, FeetRule::allFeet, false, "Crimp", {"Dynamické", "✨"}, true, "Crimp"},
      {"no jump", false, FeetRule::allFeet, false, "Crimp", {"✨"}, true, "Crimp"},
      {"campus asks for all feet", false, FeetRule::allFeet, true, "Crimp", {"✨"}, false, "Crimp"},
      {"tracked feet", false, FeetRule::tracking, false, "Crimp", {"✨"}, false, "Crimp"},
      {"no name", true, FeetRule::tracking, false, "", {"Dynamické", "✨"}, false, "New route"},
  };
  WallTemplate tpl = test::readyScreenTemplate("ada");
  tpl.id = QStringLiteral("t1");
  // Two different values, so that a swap of x and y on the way to the route would show.
  tpl.mapX = 0.25;
  tpl.mapY = 0.75;
  const QDateTime now = QDateTime(QDate(2026, 3, 12), QTime(18, 30));
  for (const Case& c : cases) {
    const GeneratorEntry e = readyEntry(c.dyno, c.feet, c.campus, c.name);
    const routes::ClimbingRoute r = routeToSave(e, "w1", tpl, "ada", "Ada Lovelace", "New route", now);
    EXPECT_EQ(r.tags, c.tags) << c.what;
    EXPECT_EQ(r.allFeet, c.allFeet) << c.what;
    EXPECT_EQ(r.campus, c.campus) << c.what;
    EXPECT_EQ(r.name, c.savedName) << c.what;
  }
  // The fields every saved route has.
  const routes::ClimbingRoute r =
      routeToSave(readyEntry(false, FeetRule::allFeet, false, "Crimp"), "w1", tpl, "ada", "Ada Lovelace", "x", now);
  // The id stays empty here because the store's create takes the reserved id as an argument of its
  // own.
  EXPECT_TRUE(r.id.isEmpty());
  EXPECT_EQ(r.wallId, "w1");
  EXPECT_EQ(r.grade, "6B+");
  EXPECT_FALSE(r.description);
  ASSERT_EQ(r.points.size(), 1);
  EXPECT_EQ(r.points[0].x, 0.4);
  EXPECT_TRUE(r.imageUrls.isEmpty()) << "the store puts the template photo first";
  EXPECT_EQ(r.mapX, 0.25);
  EXPECT_EQ(r.mapY, 0.75);
  EXPECT_FALSE(r.noMatching);
  EXPECT_EQ(r.routeDate, now);
  EXPECT_EQ(r.createdAt, now);
  EXPECT_EQ(r.creatorId, "ada");
  EXPECT_EQ(r.creatorName, "Ada Lovelace");
  // A saved route starts hidden and without a visibleSince time, until it is published.
  EXPECT_TRUE(r.hidden);
  EXPECT_FALSE(r.visibleSince);
  EXPECT_TRUE(r.generator);
  EXPECT_EQ(r.templateId, "t1");
  EXPECT_TRUE(r.coAuthorIds.isEmpty());
  EXPECT_FALSE(r.sectorId);
  EXPECT_EQ(r.order, 0);
  EXPECT_FALSE(r.authorGrade);
}

// Each row sets at most one of the three fields, so the table fixes the state for each field alone
// and not which one wins when several are set.
TEST(GeneratorSaveState, FromTheEntrysFields) {
  struct Case {
    bool saving;
    std::optional<QString> savedId;
    bool failed;
    SaveState expected;
  } cases[] = {
      {false, std::nullopt, false, SaveState::notSaved},
      {true, std::nullopt, false, SaveState::saving},
      {false, QString("r1"), false, SaveState::saved},
      {false, std::nullopt, true, SaveState::failed},
  };
  for (const Case& c : cases) {
    GeneratorEntry e;
    e.saving = c.saving;
    e.savedId = c.savedId;
    e.saveFailed = c.failed;
    EXPECT_EQ(saveStateOf(e), c.expected) << int(c.expected);
  }
}

// Leading and trailing blanks go and inner runs shrink to one space. A name with nothing left
// gives nullopt rather than an empty string, which lets the caller tell "keep the old name" from a
// new one.
TEST(GeneratorCommittedName, BlanksRunsAndTheCut) {
  // Shows whether the cut counts code points or UTF-16 units. 59 letters and the emoji are 60 code
  // points but 61 units, so a cut by units would split the pair. 61 emoji become 60, which is 120
  // units, where a cut by units would leave 30.
  const QString emoji = QString::fromUtf8("😀");  // one code point, two UTF-16 units
  struct Case {
    const char* what;
    QString typed;
    std::optional<QString> expected;
  } cases[] = {
      {"blank runs", "  Crimp \t  line\n ", QString("Crimp line")},
      {"blanks only", "   \t ", std::nullopt},
      {"nothing", "", std::nullopt},
      {"70 characters", QString(70, 'a'), QString(60, 'a')},
      {"an emoji at the cut stays whole", QString(59, 'a') + emoji + "bc", QString(59, 'a') + emoji},
      {"an emoji after the cut goes", QString(60, 'a') + emoji, QString(60, 'a')},
      {"sixty emoji", QString(emoji).repeated(61), QString(emoji).repeated(60)},
  };
  for (const Case& c : cases) EXPECT_EQ(committedName(c.typed), c.expected) << c.what;
}

}  // namespace
}  // namespace dorv::generator
