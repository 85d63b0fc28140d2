// The route forms' logic: grade conversion between the two scales, the grade a stored route opens
// with, moving holds when photos are removed or replaced, the crop that changes nothing, the save
// refusals in their order, the unsaved-changes text, the refill rule, the generator tag, the feet
// rule switches, the routes the two saves build and the name kept for a picked author.
#include <gtest/gtest.h>

#include "core/utils/grade_levels.h"
#include "features/routes/domain/route_form.h"
#include "features/routes/domain/editor/route_form_state.h"
#include "features/routes/presentation/editor/route_author_picker.h"

namespace dorv::routes::editor {
namespace {

using core::GradeScale;
using core::GradeUtils;

// Checks the values the route form works with: many tests walk a local table of cases, call one
// function per row and stream the row's name or input into the failure. The photo tests rest on
// one flat list of holds whose photoIndex counts through the stored photos first and the newly
// picked files after them, so removing or replacing a photo has to renumber holds as well.
// RouteFormState holds that list with the photos, grade, rules and sector; refillFrom loads a
// route into it and fill hands the values on for saving. The helper here sets y to x too, so a
// single number identifies a hold, and xsOf and photosOf then show which holds survived, in what
// order and on which photo.
RoutePoint hold(double x, int photo, HoldType type = HoldType::movement) {
  RoutePoint p;
  p.x = x;
  p.y = x;
  p.photoIndex = photo;
  p.type = type;
  return p;
}

// Keeps the list's order, so comparing the result checks the order of the holds along with their
// photo numbers.
QList<int> photosOf(const QList<RoutePoint>& points) {
  QList<int> out;
  for (const RoutePoint& p : points) out.append(p.photoIndex);
  return out;
}

// The doubles are compared exactly. That works because the tests expect x to be carried over
// unchanged, not computed.
QList<double> xsOf(const QList<RoutePoint>& points) {
  QList<double> out;
  for (const RoutePoint& p : points) out.append(p.x);
  return out;
}

// The conversion loses detail, so going there and back may not return the starting grade: 6A+
// becomes V3, but V3 becomes 6A. A Font target gives one Font grade per V step even when the input
// is Font already, which is why 7B+ comes back as 7B and 9B as 9A.
TEST(RouteFormGrades, EquivalentGradeOnTheOtherOrTheSameScale) {
  struct Case {
    const char* grade;
    GradeScale target;
    const char* expected;
  };
  // Input is trimmed and its case ignored (" 6a+ " gives V3), and "?" stays "?" on both scales.
  // Text that is no grade, and empty text, fall to the lowest step: 4+ on Font, V0 on V.
  const Case cases[] = {
      {"6A+", GradeScale::v, "V3"},    {"V3", GradeScale::font, "6A"},      {"?", GradeScale::v, "?"},
      {" ? ", GradeScale::font, "?"},  {"7B+", GradeScale::font, "7B"},     {"9B", GradeScale::font, "9A"},
      {"6A", GradeScale::font, "6A"},  {"4+", GradeScale::v, "V0"},         {"9C", GradeScale::v, "V17"},
      {"V17", GradeScale::font, "9A"}, {"V7", GradeScale::font, "7A+"},     {"7A+", GradeScale::v, "V7"},
      {" 6a+ ", GradeScale::v, "V3"},  {"Project", GradeScale::font, "4+"}, {"Project", GradeScale::v, "V0"},
      {"", GradeScale::v, "V0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GradeUtils::equivalentGradeForScale(c.grade, c.target), QString::fromUtf8(c.expected))
        << c.grade << " to " << (c.target == GradeScale::v ? "V" : "Font");
}

TEST(RouteFormGrades, AStoredGradeOpensOnItsScaleAsAChip) {
  struct Case {
    const char* stored;
    FormGrade expected;
  };
  // Here 7B+ stays 7B+, unlike in the conversion above, so opening a route does not coarsen its
  // stored Font grade. The V scale is chosen for "V3" but not for "v3", which is converted to 6A
  // on the Font scale; "V0+", "VB" and plain words open as 4+. "?" opens on the Font scale.
  const Case cases[] = {
      {"6a", {false, "6A"}}, {"v3", {false, "6A"}},   {"crimpy", {false, "4+"}}, {"V3", {true, "V3"}},
      {"?", {false, "?"}},   {"7B+", {false, "7B+"}}, {"V0+", {false, "4+"}},    {"VB", {false, "4+"}},
  };
  for (const Case& c : cases) {
    const FormGrade got = gradeForEdit(c.stored);
    EXPECT_EQ(got.useV, c.expected.useV) << c.stored;
    EXPECT_EQ(got.grade, c.expected.grade) << c.stored;
  }
  EXPECT_EQ(gradeChips(false).size(), 27);
  EXPECT_EQ(gradeChips(true).first(), "?");
  EXPECT_EQ(gradeChips(true).last(), "V17");
}

TEST(RouteFormPhotos, RemovingAPhotoDropsItsHoldsAndMovesTheLaterOnesDown) {
  // Two holds on photo 1 and two on photo 2, interleaved, so the test also shows that the
  // survivors keep their relative order. Removing photo 1 drops 0.2 and 0.4 and turns photo 2 into
  // photo 1 for 0.3 and 0.5.
  const QList<RoutePoint> points{hold(0.1, 0), hold(0.2, 1), hold(0.3, 2), hold(0.4, 1), hold(0.5, 2)};
  // The second of three photos.
  const QList<RoutePoint> second = pointsWithoutPhoto(points, 1);
  EXPECT_EQ(xsOf(second), QList<double>({0.1, 0.3, 0.5}));
  EXPECT_EQ(photosOf(second), QList<int>({0, 1, 1}));
  // The first: everything moves down.
  EXPECT_EQ(photosOf(pointsWithoutPhoto(points, 0)), QList<int>({0, 1, 0, 1}));
  // The last: nothing moves.
  EXPECT_EQ(photosOf(pointsWithoutPhoto(points, 2)), QList<int>({0, 1, 1}));

  struct Case {
    int removed, countAfter, expected;
  };
  // The index stays where it was, so the next photo slides into view, unless it would run past the
  // end: removing photo 4 and keeping four gives 3. With no photos left the result is 0, not -1.
  const Case cases[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 1}, {0, 0, 0}, {4, 4, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(photoIndexAfterRemoval(c.removed, c.countAfter), c.expected) << c.removed << " of " << c.countAfter + 1;
}

TEST(RouteFormPhotos, ApplyingTheCurrentPhotosHoldsKeepsTheOthersFirst) {
  const QList<RoutePoint> points{hold(0.1, 0), hold(0.2, 1), hold(0.3, 0), hold(0.4, 2)};
  // The hold passed in with photo 5 comes back with photo 0: the photo number given to the
  // function overrides the one stored in the new holds.
  const QList<RoutePoint> next = replaceHoldsOfPhoto(points, 0, {hold(0.7, 5), hold(0.8, 0)});
  EXPECT_EQ(xsOf(next), QList<double>({0.2, 0.4, 0.7, 0.8}));
  EXPECT_EQ(photosOf(next), QList<int>({1, 2, 0, 0}));
  // An empty replacement clears the photo's holds and leaves the others' photo numbers alone,
  // since the photo itself remains.
  EXPECT_EQ(xsOf(replaceHoldsOfPhoto(points, 1, {})), QList<double>({0.1, 0.3, 0.4}));
}

TEST(RouteFormPhotos, TheFormStateKeepsPhotosHoldsAndTheCurrentPhotoInStep) {
  RouteFormState form;
  form.existingUrls = {QStringLiteral("u0"), QStringLiteral("u1")};
  form.points = {hold(0.1, 0), hold(0.2, 1), hold(0.3, 1)};
  EXPECT_EQ(form.currentPhotoKey(), QStringLiteral("url:u0"));
  // A picked file goes after the stored photos; the edit form keeps the current photo.
  EXPECT_TRUE(form.addPhotoFile(QStringLiteral("/tmp/a.jpg"), QStringLiteral("a.jpg"), false));
  EXPECT_EQ(form.photoIndex, 0);
  // Index 2 is the first new file because two stored photos come before it. An index answers
  // either as a file or as a URL, and the other lookup returns nullopt.
  EXPECT_EQ(form.photoFileAt(2), QStringLiteral("/tmp/a.jpg"));
  EXPECT_EQ(form.photoUrlAt(2), std::nullopt);
  EXPECT_EQ(form.photoFileAt(1), std::nullopt);
  EXPECT_EQ(form.newPhotoNames.value(QStringLiteral("/tmp/a.jpg")), QStringLiteral("a.jpg"));
  // The create form makes it current.
  EXPECT_TRUE(form.addPhotoFile(QStringLiteral("/tmp/b.jpg"), {}, true));
  // Two stored photos and two files make four, so the photo just added sits at index 3.
  EXPECT_EQ(form.photoIndex, 3);
  EXPECT_EQ(form.currentPhotoKey(), QStringLiteral("file:/tmp/b.jpg"));
  // An empty display name is not recorded, so a lookup by path can tell a file without a name from
  // one that has it.
  EXPECT_FALSE(form.newPhotoNames.contains(QStringLiteral("/tmp/b.jpg")));
  EXPECT_TRUE(form.addPhotoFile(QStringLiteral("/tmp/c.jpg"), {}, false));
  // Five photos: the form is full and refuses a sixth.
  EXPECT_FALSE(form.addPhotoFile(QStringLiteral("/tmp/d.jpg"), {}, true));
  EXPECT_EQ(form.totalPhotos(), RouteFormState::kMaxPhotos);
  // The refused call asked to make its photo current, yet the index stays at 3. A refusal must
  // leave the state untouched, or the index would point past the last photo.
  EXPECT_EQ(form.photoIndex, 3);

  // The current photo's holds replaced; the others' stay first.
  form.photoIndex = 1;
  EXPECT_EQ(xsOf(form.currentPoints()), QList<double>({0.2, 0.3}));
  // The new hold arrives with photo 7 and is stored with photo 1, the current one.
  form.replaceCurrentPoints({hold(0.9, 7)});
  EXPECT_EQ(xsOf(form.points), QList<double>({0.1, 0.9}));
  EXPECT_EQ(photosOf(form.points), QList<int>({0, 1}));

  // Removing a stored photo takes its holds along and moves the later photos' down.
  form.points.append(hold(0.5, 2));
  // Photo 1 is the stored "u1". Its hold 0.9 goes, and 0.5 moves from photo 2 to photo 1,
  // following /tmp/a.jpg, which now comes right after "u0". The index stays 1 and so shows that
  // file.
  form.removeCurrentPhoto();
  EXPECT_EQ(form.existingUrls, QStringList({QStringLiteral("u0")}));
  EXPECT_EQ(xsOf(form.points), QList<double>({0.1, 0.5}));
  EXPECT_EQ(photosOf(form.points), QList<int>({0, 1}));
  EXPECT_EQ(form.photoIndex, 1);
  // Removing the last (a new file) makes the one before it current.
  form.photoIndex = 3;
  // With one stored photo left, index 3 means the third new file, /tmp/c.jpg. Three photos remain,
  // so the index drops to 2.
  form.removeCurrentPhoto();
  EXPECT_EQ(form.newPhotos, QStringList({QStringLiteral("/tmp/a.jpg"), QStringLiteral("/tmp/b.jpg")}));
  EXPECT_EQ(form.photoIndex, 2);
  // Nothing to remove: nothing changes.
  RouteFormState empty;
  empty.removeCurrentPhoto();
  EXPECT_EQ(empty.photoIndex, 0);
  EXPECT_EQ(empty.currentPhotoKey(), QString());
}

// The form is first filled with leftovers (a new file, a second photo, another tool, the "?"
// grade), so the checks prove that refillFrom resets old state and does not just add the route's
// values.
TEST(RouteFormEdit, TheFormStateOpensWithAStoredRoutesValues) {
  ClimbingRoute route;
  route.grade = QStringLiteral("V3");
  route.points = {hold(0.1, 0)};
  route.imageUrls = {QStringLiteral("u0")};
  route.tags = {QStringLiteral("crimps")};
  route.coAuthorIds = {QStringLiteral("c1")};
  route.coAuthorNames = {QStringLiteral("Cee")};
  route.allFeet = true;
  route.mapX = 0.25;
  route.sectorId = QStringLiteral("s1");
  route.sectorName = QStringLiteral("Cave");
  RouteFormState form;
  form.newPhotos = {QStringLiteral("/tmp/a.jpg")};
  form.photoIndex = 1;
  form.tools = HoldToolChoice{}.withType(HoldType::feet).withLoupe();
  // Choosing "?" brings up the note. Refilling with V3 must hide it again, or it would describe a
  // grade the form no longer holds.
  form.chooseGrade(QStringLiteral("?"));
  EXPECT_TRUE(form.unknownNoteShown());
  form.refillFrom(route);
  EXPECT_TRUE(form.useV);
  EXPECT_EQ(form.grade, QStringLiteral("V3"));
  EXPECT_FALSE(form.unknownNoteShown());
  EXPECT_TRUE(form.newPhotos.isEmpty());
  EXPECT_EQ(form.existingUrls, route.imageUrls);
  EXPECT_EQ(form.photoIndex, 0);
  // The tool keeps its type and marks with the medium size again.
  EXPECT_EQ(form.tools.type, HoldType::feet);
  // The refill resets the marker size but not the hold type, so the two parts of the tool choice
  // cannot be replaced together.
  EXPECT_EQ(form.tools.size, HoldMarkerSize::medium);
  ASSERT_TRUE(form.sector.has_value());
  EXPECT_EQ(form.sector->id, QStringLiteral("s1"));
  EXPECT_EQ(form.sector->name, QStringLiteral("Cave"));
  EXPECT_TRUE(form.rules.feet.allFeet);

  // The way back out: what refillFrom took in must reach the save fields unchanged, including the
  // sector, which the form holds as one optional value and the fields take as id and name.
  RouteFormFields fields;
  form.fill(fields);
  EXPECT_EQ(fields.grade, QStringLiteral("V3"));
  EXPECT_EQ(fields.points.size(), 1);
  EXPECT_EQ(fields.tags, route.tags);
  EXPECT_EQ(fields.coAuthorNames, route.coAuthorNames);
  EXPECT_TRUE(fields.allFeet);
  EXPECT_EQ(fields.mapX, 0.25);
  EXPECT_EQ(fields.sectorId, QStringLiteral("s1"));
  // Switching the scale converts the grade.
  form.switchScale(false);
  EXPECT_FALSE(form.useV);
  // The expected grade comes from the shared conversion, so this checks that the form uses it; the
  // table in the first test pins the result itself, 6A.
  EXPECT_EQ(form.grade, GradeUtils::equivalentGradeForScale(QStringLiteral("V3"), GradeScale::font));
}

// What counts as no change depends on the earlier crop. Without one, the choice is measured
// against the whole photo with a tolerance of 0.0005 per edge, so 0.0005 and 0.9995 pass while
// 0.0006 and 0.9994 do not. With one, it is measured against that rectangle, so choosing the whole
// photo is a real change: it undoes the earlier crop.
TEST(RouteFormPhotos, ACropThatChangesNothing) {
  const CropRect earlier{0.1, 0.1, 0.9, 0.9};
  struct Case {
    const char* name;
    CropRect chosen;
    std::optional<CropRect> earlier;
    bool nothing;
  };
  const Case cases[] = {
      {"first crop, whole photo", CropRect{0, 0, 1, 1}, std::nullopt, true},
      {"first crop, within the thresholds", CropRect{0.0005, 0.0005, 0.9995, 0.9995}, std::nullopt, true},
      {"first crop, just past the left threshold", CropRect{0.0006, 0, 1, 1}, std::nullopt, false},
      {"first crop, just short of the bottom threshold", CropRect{0, 0, 1, 0.9994}, std::nullopt, false},
      {"re-crop, the same rectangle", earlier, earlier, true},
      {"re-crop, another rectangle", CropRect{0.1, 0.1, 0.9, 0.8}, earlier, false},
      {"re-crop to the whole photo", CropRect{0, 0, 1, 1}, earlier, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cropChangesNothing(c.chosen, c.earlier), c.nothing) << c.name;
}

TEST(RouteFormSave, TheRefusalLinesInTheirOrder) {
  using R = RouteFormRefusal;
  struct Case {
    const char* name;
    QString routeName;
    QStringList tags;
    int photos;
    R create, edit;
  };
  // The first failing check wins: name, then tag, then, in the create form, photo. When these all
  // pass the result is checkFields, not an empty value. The edit check takes no photo count, so a
  // route without photos gets checkFields there and needPhoto in the create form.
  const Case cases[] = {
      {"blank name first", "  ", {}, 0, R::needName, R::needName},
      {"blank name with everything else", " ", {"Crimp"}, 2, R::needName, R::needName},
      {"no tag", "A", {}, 2, R::needTag, R::needTag},
      {"a photo and a tag", "A", {"Crimp"}, 1, R::checkFields, R::checkFields},
      {"a tag but no photo", "A", {"Crimp"}, 0, R::needPhoto, R::checkFields},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(createValidationRefusal(c.routeName, c.tags, c.photos), c.create) << c.name;
    EXPECT_EQ(editValidationRefusal(c.routeName, c.tags), c.edit) << c.name;
  }
}

TEST(RouteFormSave, TheSnapshotWritesEveryComparedField) {
  RouteFormSnapshotInput in;
  in.name = " Crimpy ";
  in.description = " Hard \n";
  in.grade = "6A+";
  RoutePoint a = hold(1.0 / 3, 0, HoldType::start);
  a.y = 0.5;
  a.size = HoldMarkerSize::large;
  a.outline = QList<double>{0.1, 0.1, 0.2, 0.2, 0.3, 0.1};
  RoutePoint b = hold(0.123449, 1, HoldType::top);
  b.y = 1;
  in.points = {a, b};
  in.existingUrls = {"u1", "u2"};
  in.newPhotoCount = 2;
  in.tags = {"Crimp", "Pinch"};
  in.coAuthorIds = {"c1", "c2"};
  in.allFeet = true;
  in.routeDate = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  in.mapX = 0.25;
  EXPECT_EQ(routeFormSnapshot(in),
            "Crimpy;Hard;6A+;0.3333,0.5000,start,large,0;0.1234,1.0000,top,medium,1;u1|u2;2;Crimp|Pinch;c1|c2;"
            "false;true;false;1700000000123;0.25;null");

  // A hold moved by less than the fourth decimal is no change; the outline is never compared.
  RouteFormSnapshotInput same = in;
  // 1/3 plus 0.00001 is 0.333343, which still prints as 0.3333.
  same.points[0].x += 0.00001;
  same.points[0].outline.reset();
  EXPECT_EQ(routeFormSnapshot(same), routeFormSnapshot(in));
  RouteFormSnapshotInput moved = in;
  // This one prints as 0.3343, so the text differs.
  moved.points[0].x += 0.001;
  EXPECT_NE(routeFormSnapshot(moved), routeFormSnapshot(in));
  // Each hold is a part of its own, so a form without holds has no part for them, not an empty
  // one: four separators stand before the photo count 0, where the filled form would have five
  // without its holds.
  EXPECT_EQ(routeFormSnapshot({}), ";;;;0;;;false;false;false;null;null;null");
}

// Leaving a field out of the comparison means that a route differing there alone does not
// overwrite what the user has typed.
TEST(RouteFormEdit, ANewRouteObjectRefillsTheFormOnlyForTheComparedFields) {
  const Map data{{"wallId", "w1"},
                 {"name", "A"},
                 {"grade", "6A"},
                 {"tags", platform::docdb::Array({"Crimp"})},
                 {"imageUrls", platform::docdb::Array({"u"})},
                 {"points", platform::docdb::Array({Map{{"x", 0.5}, {"y", 0.5}}})},
                 {"coAuthorIds", platform::docdb::Array({"c"})}};
  const ClimbingRoute route = ClimbingRoute::fromMap("r1", data);
  struct Case {
    const char* name;
    ClimbingRoute next;
    bool refill;
  };
  // Changes several fields at once; a single compared one among them would turn the expected false
  // into true.
  ClimbingRoute feet = route;
  feet.allFeet = true;
  feet.campus = true;
  feet.creatorName = "Other";
  feet.sectorId = "s2";
  feet.coAuthorNames = {"New name"};
  feet.hidden = true;
  ClimbingRoute named = route;
  named.name = "B";
  ClimbingRoute matching = route;
  matching.noMatching = true;
  ClimbingRoute placed = route;
  placed.mapX = 0.2;
  // The last row holds equal data but still refills. Copies of a route share their lists' storage
  // through Qt's implicit sharing, while a second fromMap builds new lists, so equal contents
  // alone do not hold a refill back.
  const Case cases[] = {
      {"the same object", route, false}, {"feet rules, author, sector, co-author names, visibility", feet, false},
      {"another name", named, true},     {"no matching", matching, true},
      {"a map position", placed, true},  {"the same route read again", ClimbingRoute::fromMap("r1", data), true},
  };
  for (const Case& c : cases) EXPECT_EQ(routeNeedsRefill(route, c.next), c.refill) << c.name;
}

TEST(RouteFormEdit, AGeneratedRouteOpensWithTheGeneratorTagFirst) {
  ClimbingRoute route;
  route.tags = {"Crimp"};
  EXPECT_EQ(tagsForEdit(route), QStringList({"Crimp"}));
  route.generator = true;
  EXPECT_EQ(tagsForEdit(route), QStringList({ClimbingRoute::kGeneratorTag, "Crimp"}));
  // When the stored tags already contain the generator tag, it is neither added twice nor moved to
  // the front.
  route.tags = {"Crimp", ClimbingRoute::kGeneratorTag};
  EXPECT_EQ(tagsForEdit(route), route.tags);
}

// The values are ordered all feet, campus. Switching one on clears the other, so the last choice
// wins; switching one off leaves the other alone, as the last line shows. The calls return a new
// value, which is why they work on a const object.
TEST(RouteFormRules, TheFeetRulesExcludeEachOther) {
  const FeetRules none;
  EXPECT_EQ(none.withAllFeet(true).withCampus(true), (FeetRules{false, true}));
  EXPECT_EQ(none.withCampus(true).withAllFeet(true), (FeetRules{true, false}));
  EXPECT_EQ((FeetRules{true, false}).withCampus(false), (FeetRules{true, false}));
}

TEST(RouteFormSave, TheNewRouteOfTheCreateForm) {
  CreateRouteFields f;
  f.wallId = "w1";
  f.name = "  Crimpy ";
  f.grade = "?";
  f.description = "   ";
  f.points = {hold(0.1, 0), hold(0.2, 1)};
  f.tags = {"Crimp"};
  f.creatorId = "u1";
  f.creatorName = "Ada";
  f.createdAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
  f.wallHidden = true;
  // A sector name without a sector id; the name must not reach the route by itself.
  f.sectorName = "stale";
  f.coAuthorIds = {"c1"};
  f.coAuthorNames = {"Cy"};
  const ClimbingRoute route = newRouteFromForm(f);
  EXPECT_TRUE(route.id.isEmpty());
  EXPECT_EQ(route.name, "Crimpy");
  EXPECT_EQ(route.grade, "?");
  // A description of spaces becomes no value at all, not an empty string.
  EXPECT_FALSE(route.description.has_value());
  EXPECT_TRUE(route.imageUrls.isEmpty());
  EXPECT_TRUE(route.hidden) << "a hidden wall hides its new routes";
  EXPECT_FALSE(route.generator);
  EXPECT_FALSE(route.sectorId.has_value());
  EXPECT_FALSE(route.sectorName.has_value()) << "no sector name without a sector";
  EXPECT_FALSE(route.routeDate.has_value());
  EXPECT_FALSE(route.mapX.has_value());
  EXPECT_EQ(route.points.size(), 2);
  EXPECT_EQ(route.coAuthorIds, QStringList({"c1"}));
  EXPECT_EQ(route.order, 0);
  // The same fields are used again with the opposite choices, so the sector name now survives
  // because an id comes with it, and the description is kept trimmed.
  f.description = " Sit start ";
  f.wallHidden = false;
  f.sectorId = "s1";
  f.sectorName = "Cave";
  const ClimbingRoute second = newRouteFromForm(f);
  EXPECT_EQ(second.description, "Sit start");
  EXPECT_FALSE(second.hidden);
  EXPECT_EQ(second.sectorName, "Cave");
}

// Missing input means different things by field: a blank description or missing date clears the
// stored value, while a missing coordinate or sector keeps it. Visibility and photo backups are
// carried over from the base route.
TEST(RouteFormSave, TheEditedRouteReplacesTheFormsFields) {
  ClimbingRoute base;
  base.id = "r1";
  base.wallId = "w1";
  base.name = "Old";
  base.description = "Old text";
  base.routeDate = QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC);
  base.mapX = 0.3;
  base.mapY = 0.4;
  base.sectorId = "s1";
  base.sectorName = "Cave";
  base.hidden = true;
  base.photoBackups = {PhotoBackupInfo{"o", "c", {}, 9}};
  EditRouteFields f;
  f.name = " New ";
  f.grade = "7A";
  f.description = "  ";
  f.existingUrls = {"u2"};
  f.tags = {"Pinch"};
  f.creatorId = "u9";
  f.creatorName = "Bo";
  const ClimbingRoute local = editedRoute(base, f);
  EXPECT_EQ(local.name, "New");
  EXPECT_EQ(local.grade, "7A");
  EXPECT_FALSE(local.description.has_value()) << "a blank description removes it";
  EXPECT_FALSE(local.routeDate.has_value()) << "no date clears it";
  EXPECT_EQ(local.mapX, 0.3) << "a missing coordinate keeps the stored one";
  EXPECT_EQ(local.sectorId, "s1") << "no sector keeps the stored one";
  // The route's photo list becomes the stored URLs the form still holds.
  EXPECT_EQ(local.imageUrls, QStringList({"u2"}));
  EXPECT_EQ(local.creatorId, "u9");
  EXPECT_TRUE(local.hidden) << "visibility is not the save's";
  EXPECT_EQ(local.photoBackups.size(), 1);
  f.sectorId = "s2";
  f.sectorName = "Roof";
  f.mapX = 0.9;
  // A new sector brings its name along, so id and name stay a pair. The base route is passed in
  // again and still serves as the starting point.
  EXPECT_EQ(editedRoute(base, f).sectorName, "Roof");
  EXPECT_EQ(editedRoute(base, f).mapX, 0.9);
}

TEST(RouteFormEdit, APickedAuthorIsKeptByTheTrimmedNameElseTheEmail) {
  struct Case {
    const char* name;
    QString displayName, email;
    QString expected;
  };
  // Trimming covers tabs and line breaks as well as spaces, and a name with nothing left counts as
  // missing. With no e-mail either, the result is an empty string, so a caller has to cope with an
  // author without a name.
  const Case cases[] = {
      {"a blank name", "", "bea@example.org", "bea@example.org"},
      {"a name of spaces", "   ", "bea@example.org", "bea@example.org"},
      {"a name of tabs and line breaks", "\t\n ", "bea@example.org", "bea@example.org"},
      {"spaces around a name", "  Bea Nováková  ", "bea@example.org", "Bea Nováková"},
      {"a name as it is", "Cyril", "cyril@example.org", "Cyril"},
      {"neither name nor e-mail", " ", "", ""},
  };
  for (const Case& c : cases) {
    auth::AppUser user;
    user.uid = QStringLiteral("u1");
    user.displayName = c.displayName;
    user.email = c.email;
    EXPECT_EQ(pickedAuthorName(user), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace dorv::routes::editor
