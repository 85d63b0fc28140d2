// The stored generator settings: reading what is stored (defaults, clamps and the steps after
// reading), the grade range on both scales and between them, the draws of one route's pick, and
// the notifier over the preferences store.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <deque>

#include "core/providers/shared_preferences_provider.h"
#include "features/generator/data/generator_settings.h"
#include "features/generator/presentation/generator_providers.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"

namespace dorv::generator {
namespace {

using platform::state::ProviderContainer;

// Text that does not parse gives a null document and so an empty object. A typo in a test's JSON
// therefore reads as the defaults instead of failing at this point.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Goes straight to fromJson, so a missing field gets its own default. The fallback to the
// recommended settings belongs to fromStoredText and is tested separately.
GeneratorSettings read(const char* json) { return GeneratorSettings::fromJson(object(json)); }

// Hands out scripted draws in order and logs what was asked for.
class ScriptedDraws final : public GeneratorDraws {
 public:
  // Integers and reals are queued apart, so a script fixes the values of each kind; how the two
  // kinds interleave shows only in the log below.
  std::deque<int> ints;
  std::deque<double> reals;
  // Every request is logged, integer draws with their bound. Tests compare the whole list, so an
  // extra, missing or reordered draw fails even when the picked values are right.
  QStringList asked;

  int nextInt(int bound) override {
    asked << QStringLiteral("int(%1)").arg(bound);
    // An exhausted script answers 0, the first choice of any range. The bound is logged but not
    // applied to the scripted value, so a script must stay below it.
    const int v = ints.empty() ? 0 : ints.front();
    if (!ints.empty()) ints.pop_front();
    return v;
  }
  double nextDouble() override {
    asked << QStringLiteral("double");
    const double v = reals.empty() ? 0 : reals.front();
    if (!reals.empty()) reals.pop_front();
    return v;
  }
};

// These per-field defaults are not the recommended settings: here feet is allFeet, startHands 1,
// corridor 0.44 and nothing is random, against tracking, 2, 0.22 and a random shape there.
TEST(GeneratorSettingsTest, AnEmptyObjectReadsAsTheStoredDefaults) {
  const GeneratorSettings s = read("{}");
  EXPECT_FALSE(s.useV);
  EXPECT_EQ(s.font, "6A");
  EXPECT_EQ(s.span, 0);
  EXPECT_EQ(s.rangeLabel(), "6A");
  EXPECT_EQ(s.options.level, 3);
  EXPECT_EQ(s.options.fineLevel, 3.0);
  EXPECT_EQ(s.options.feet, FeetRule::allFeet);
  EXPECT_EQ(s.options.startHands, 1);
  EXPECT_EQ(s.options.startFeet, 1);
  EXPECT_DOUBLE_EQ(s.options.corridor, 0.44);
  EXPECT_DOUBLE_EQ(s.options.feetAngle, 70);
  EXPECT_DOUBLE_EQ(s.options.density, 0.5);
  EXPECT_DOUBLE_EQ(s.options.bulge, 0);
  EXPECT_EQ(s.options.shape, RouteShape::direct);
  EXPECT_EQ(s.options.tops, 1);
  EXPECT_FALSE(s.options.zone || s.options.dyno || s.options.campus);
  EXPECT_TRUE(s.random.isEmpty());
}

TEST(GeneratorSettingsTest, StoredFieldsAreReadOnTheirOwnWithClampsAndDefaults) {
  // The numbers are the values expected after reading. A stored corridor counts only beside a
  // band2 that is the boolean true: 0.3 alone, or with band2 as 1, gives 0.44. With it, 0.05 is
  // raised to 0.08. A number stored as a string gives the default, while an out-of-range number
  // goes to the nearest limit, and hands 2.9 is cut to 2.
  struct Case {
    const char* json;
    double corridor;
    double bulge;
    double density;
    double feetAngle;
    int hands;
    int tops;
  } cases[] = {
      {R"({"corridor":0.3})", 0.44, 0, 0.5, 70, 1, 1},
      {R"({"corridor":0.3,"band2":true})", 0.3, 0, 0.5, 70, 1, 1},
      {R"({"corridor":0.05,"band2":true})", 0.08, 0, 0.5, 70, 1, 1},
      {R"({"corridor":"0.3","band2":true})", 0.44, 0, 0.5, 70, 1, 1},
      {R"({"corridor":0.3,"band2":1})", 0.44, 0, 0.5, 70, 1, 1},
      {R"({"bulge":2,"density":-1,"feetAngle":5})", 0.44, 0.8, 0, 10, 1, 1},
      {R"({"density":7,"feetAngle":400,"hands":2.9,"tops":9})", 0.44, 0, 1, 90, 2, 2},
      {R"({"hands":0,"tops":"2"})", 0.44, 0, 0.5, 70, 1, 1},
  };
  for (const Case& c : cases) {
    const GeneratorSettings s = read(c.json);
    // Every field is checked in every row, so a stored value that leaks into a neighbouring field
    // is caught as well.
    EXPECT_DOUBLE_EQ(s.options.corridor, c.corridor) << c.json;
    EXPECT_DOUBLE_EQ(s.options.bulge, c.bulge) << c.json;
    EXPECT_DOUBLE_EQ(s.options.density, c.density) << c.json;
    EXPECT_DOUBLE_EQ(s.options.feetAngle, c.feetAngle) << c.json;
    EXPECT_EQ(s.options.startHands, c.hands) << c.json;
    EXPECT_EQ(s.options.tops, c.tops) << c.json;
  }
  EXPECT_TRUE(read(R"({"zone":true,"dyno":true,"campus":true})").options.zone);
  // Flags accept only the JSON boolean: the string "true" and the number 1 both read as false.
  EXPECT_FALSE(read(R"({"zone":"true","dyno":1})").options.zone);
  EXPECT_FALSE(read(R"({"zone":"true","dyno":1})").options.dyno);
  EXPECT_EQ(read(R"({"feet":"tracking"})").options.feet, FeetRule::tracking);
  // Names match with their exact case, and one that does not match falls back to the default.
  EXPECT_EQ(read(R"({"feet":"Tracking"})").options.feet, FeetRule::allFeet);
}

TEST(GeneratorSettingsTest, StoredShapesAndRandomSettings) {
  // A stored custom shape becomes direct, because the drawn path it depends on does not come back
  // from storage; the round trip at the end of this test shows both.
  EXPECT_EQ(read(R"({"shape":"custom"})").options.shape, RouteShape::direct);
  EXPECT_EQ(read(R"({"shape":"zigzag"})").options.shape, RouteShape::zigzag);
  EXPECT_EQ(read(R"({"shape":"spiral"})").options.shape, RouteShape::direct);

  // A random shape also switches on the random setting for shape. It is appended after the stored
  // list has been read, which is why it follows tops here although it comes first in member order.
  const GeneratorSettings random = read(R"({"shape":"random","random":["tops"]})");
  EXPECT_EQ(random.options.shape, RouteShape::random);
  EXPECT_EQ(random.random, (QList<RandomSetting>{RandomSetting::tops, RandomSetting::shape}));

  // Member order, not the stored one; unknown and differently spelt names are left out.
  const GeneratorSettings listed = read(R"({"random":["tops","Band","density","x",3,"shape","tops"]})");
  EXPECT_EQ(listed.random, (QList<RandomSetting>{RandomSetting::shape, RandomSetting::density, RandomSetting::tops}));
  EXPECT_TRUE(read(R"({"random":"shape"})").random.isEmpty());

  GeneratorSettings drawn = GeneratorSettings::recommended();
  drawn.options.customPath = {QPointF(1, 2), QPointF(2, 3)};
  drawn.options.shape = RouteShape::custom;
  const GeneratorSettings back = GeneratorSettings::fromJson(drawn.toJson());
  EXPECT_TRUE(back.options.customPath.isEmpty());
  EXPECT_EQ(back.options.shape, RouteShape::direct);
}

TEST(GeneratorSettingsTest, TheScaleIsAppliedAgainAfterReading) {
  struct Case {
    const char* json;
    bool useV;
    int level;
    // Set on the font scale, where 6A+ is 3.5 with level 3, and empty on the V scale.
    std::optional<double> fine;
    QString font;
    QString range;
  } cases[] = {
      {R"({"font":"6a","level":9,"fine":9.5})", false, 3, 3.0, "6A", "6A"},
      {R"({"font":"9A"})", false, 3, 3.0, "6A", "6A"},
      {R"({"font":"6A+","level":12,"fine":12})", false, 3, 3.5, "6A+", "6A+"},
      {R"({"font":"7A","span":2})", false, 6, 6.0, "7A", "7A – 7B"},
      {R"({"font":"8B+","span":5})", false, 14, 14.0, "8B+", "8B+ – 8C"},
      {R"({"useV":true,"level":20,"fine":4})", true, 15, std::nullopt, "6A", "V15"},
      {R"({"useV":true,"level":20,"span":5})", true, 15, std::nullopt, "6A", "V15 – V15"},
      {R"({"useV":true,"level":4.7,"span":99})", true, 4, std::nullopt, "6A", "V4 – V15"},
      {R"({"useV":true,"font":"7B"})", true, 3, std::nullopt, "7B", "V3"},
  };
  for (const Case& c : cases) {
    // On the font scale, level and fine are derived from the font and the stored numbers are
    // ignored: "6A+" with level 12 gives 3 and 3.5. On the V scale the level is cut to a whole
    // number and capped at 15, and the stored fine value is dropped. The span survives the cap, so
    // level 20 with span 5 reads "V15 – V15", not "V15".
    const GeneratorSettings s = read(c.json);
    EXPECT_EQ(s.useV, c.useV) << c.json;
    EXPECT_EQ(s.options.level, c.level) << c.json;
    EXPECT_EQ(s.options.fineLevel, c.fine) << c.json;
    EXPECT_EQ(s.font, c.font) << c.json;
    EXPECT_EQ(s.rangeLabel(), c.range) << c.json;
  }
  // The span has its own limits, 0 to 30, whatever the grade. A range that runs past the hardest
  // grade is cut only when it is turned into a label.
  EXPECT_EQ(read(R"({"span":99})").span, 30);
  EXPECT_EQ(read(R"({"span":-3})").span, 0);
}

TEST(GeneratorSettingsTest, BadStoredTextGivesTheRecommendedSettings) {
  const GeneratorSettings recommended = GeneratorSettings::recommended();
  // The array and the quoted string are valid JSON but not objects, so they fall back like broken
  // text. An empty object does not: it gives the per-field defaults.
  for (const char* text : {"", "not json", "[1,2]", "\"text\"", "{\"level\":"}) {
    EXPECT_EQ(GeneratorSettings::fromStoredText(QString::fromLatin1(text)), recommended) << text;
  }
  EXPECT_EQ(recommended.rangeLabel(), "6A – 7A+");
  EXPECT_EQ(recommended.random, QList<RandomSetting>{RandomSetting::shape});
  EXPECT_EQ(recommended.options.feet, FeetRule::tracking);
  EXPECT_EQ(recommended.options.startHands, 2);
  EXPECT_DOUBLE_EQ(recommended.options.corridor, 0.22);
  EXPECT_DOUBLE_EQ(recommended.options.feetAngle, 40);
}

TEST(GeneratorSettingsTest, WhatIsWrittenReadsBackTheSame) {
  // Shape followed by tops is already member order. Reading sorts the random list that way, so
  // adding them the other way round would come back in a different order.
  GeneratorSettings s = GeneratorSettings::recommended().withRange(5, 12).withRandom(RandomSetting::tops, true);
  GeneratorOptions o = s.options;
  o.corridor = 0.37;
  o.bulge = 0.25;
  o.density = 0.625;
  o.feetAngle = 55.5;
  o.dyno = true;
  o.zone = true;
  o.shape = RouteShape::arc;
  o.tops = 2;
  s = s.withOptions(o);
  EXPECT_EQ(GeneratorSettings::fromStoredText(s.toJsonText()), s);
  const GeneratorSettings onV = s.withScale(true);
  EXPECT_EQ(GeneratorSettings::fromStoredText(onV.toJsonText()), onV);

  const QString text = s.toJsonText();
  // The order is part of the stored format. A QJsonObject keeps its keys sorted, so level before
  // fine cannot come from serialising one directly.
  const QStringList keys = {"level", "fine",    "feet",      "hands", "feetN",    "shape", "tops",
                            "zone",  "useV",    "font",      "span",  "corridor", "band2", "random",
                            "bulge", "density", "feetAngle", "dyno",  "campus"};
  qsizetype at = -1;
  for (const QString& key : keys) {
    // The quotes and colon make this match a key only, not "shape" or "tops" as entries of the
    // random list. A missing key gives -1, which is never greater than the last position.
    const qsizetype next = text.indexOf(QLatin1Char('"') + key + QStringLiteral("\":"));
    EXPECT_GT(next, at) << key.toStdString();
    at = next;
  }
  // Requires the key to be present with a null value; a missing key would be undefined, for which
  // isNull is false.
  EXPECT_TRUE(onV.toJson().value("fine").isNull());
}

TEST(GeneratorSettingsTest, RangesAndScales) {
  const GeneratorSettings font = GeneratorSettings::recommended();
  // The ends may come in either order. On the font scale they are row numbers counted from 4+ as
  // 0, so 5 is 6B and 12 is 7B+.
  EXPECT_EQ(font.withRange(12, 5), font.withRange(5, 12));
  EXPECT_EQ(font.withRange(12, 5).rangeLabel(), "6B – 7B+");
  EXPECT_EQ(font.withRange(-4, 30).rangeLabel(), "4+ – 8C");
  // The span may reach beyond the table; only the label stops at 8C.
  EXPECT_EQ(font.withRange(-4, 30).span, 30);

  const GeneratorSettings v = font.withV(0);
  EXPECT_EQ(v.withRange(9, 2), v.withRange(2, 9));
  EXPECT_EQ(v.withRange(9, 2).rangeLabel(), "V2 – V9");
  EXPECT_EQ(v.withV(40).options.level, 15);
  EXPECT_EQ(v.withV(-2).options.level, 0);
  // Choosing a V grade leaves the remembered font as it was.
  EXPECT_EQ(v.withV(7).font, font.font);

  // Changing scale converts both ends and works out the span anew. Rows 4 to 9 are 3.5 and 6.0,
  // which become V4 and V6, so a span of 5 turns into 2. The 6C+ row keeps the recommended span of
  // 7 and so ends at 8A. V15 with span 4 has both ends at 8C and collapses to a single grade.
  struct Case {
    GeneratorSettings from;
    bool toV;
    QString range;
  } cases[] = {
      {font.withRange(4, 9), true, "V4 – V6"},         // 6A+ .. 7A
      {font.withV(3)._withSpan(3), false, "6A – 7A"},  // V3 .. V6
      {font.withFont("8C")._withSpan(0), true, "V15"}, {font.withV(15)._withSpan(4), false, "8C"},
      {font.withFont("6C+"), true, "V6 – V11"},  // 5.5 rounds away from zero; 8A is 11
      {font.withV(0)._withSpan(1), false, "4+ – 5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.from.withScale(c.toV).rangeLabel(), c.range) << c.from.rangeLabel().toStdString();
    EXPECT_EQ(c.from.withScale(c.toV).useV, c.toV);
  }
  // Asking for the scale already in use must change nothing, with no rounding through the other
  // scale.
  EXPECT_EQ(font.withScale(false), font);
  EXPECT_EQ(v.withScale(true), v);
}

TEST(GeneratorSettingsTest, FontForLevelTakesTheNearestEasierRow) {
  struct Case {
    // A tie goes to the easier row: 3.25 lies midway between 6A at 3.0 and 6A+ at 3.5 and gives
    // 6A. Values beyond the table take its first or last row.
    double v;
    const char* label;
  } cases[] = {{3.25, "6A"}, {6.5, "7A"}, {20, "8C"}, {-3, "4+"}, {8.25, "7B"}, {8.5, "7B+"}, {3.5, "6A+"}};
  for (const Case& c : cases) EXPECT_EQ(GeneratorSettings::fontForLevel(c.v), c.label) << c.v;
}

TEST(GeneratorSettingsTest, WithRandomKeepsTheOrderOfAdding) {
  // Starts from the empty object because the recommended settings already hold shape. Adding tops
  // a second time neither duplicates it nor moves it behind band.
  const GeneratorSettings s = read("{}")
                                  .withRandom(RandomSetting::tops, true)
                                  .withRandom(RandomSetting::band, true)
                                  .withRandom(RandomSetting::tops, true);
  EXPECT_EQ(s.random, (QList<RandomSetting>{RandomSetting::tops, RandomSetting::band}));
  EXPECT_EQ(s.withRandom(RandomSetting::tops, false).random, QList<RandomSetting>{RandomSetting::band});
  // Removing a setting that is not in the list leaves the settings equal.
  EXPECT_EQ(s.withRandom(RandomSetting::shape, false), s);
}

TEST(GeneratorSettingsTest, PickDrawsInItsFixedOrder) {
  GeneratorSettings s = read(R"({"font":"6A","span":4})");
  // Added in the reverse of the order in which pick draws, so the log below can only match if pick
  // ignores the list's order.
  for (RandomSetting r : {RandomSetting::tops, RandomSetting::start, RandomSetting::feetAngle, RandomSetting::density,
                          RandomSetting::band, RandomSetting::shape}) {
    s = s.withRandom(r, true);
  }
  ScriptedDraws draws;
  // Span 4 offers five grades, and 1 picks 6A+, one row above 6A. The 5 picks zigzag out of seven
  // shapes. The last three are drawn from two values and raised by one, giving 1 hand, 2 feet and
  // 2 tops.
  draws.ints = {1, 5, 0, 1, 1};
  // These become corridor 0.12 + 0.68 × 0.5 = 0.46, bulge 0.125, density 0.75 and feetAngle 50.
  draws.reals = {0.5, 0.25, 0.75, 0.5};
  const auto [label, o] = s.pick(draws);
  EXPECT_EQ(draws.asked,
            (QStringList{"int(5)", "int(7)", "double", "double", "double", "double", "int(2)", "int(2)", "int(2)"}));
  EXPECT_EQ(label, "6A+");
  EXPECT_EQ(o.level, 3);
  EXPECT_EQ(o.fineLevel, 3.5);
  EXPECT_EQ(o.shape, RouteShape::zigzag);
  EXPECT_DOUBLE_EQ(o.corridor, 0.12 + 0.68 * 0.5);
  EXPECT_DOUBLE_EQ(o.bulge, 0.125);
  EXPECT_DOUBLE_EQ(o.density, 0.75);
  EXPECT_DOUBLE_EQ(o.feetAngle, 50);
  EXPECT_EQ(o.startHands, 1);
  EXPECT_EQ(o.startFeet, 2);
  EXPECT_EQ(o.tops, 2);
}

TEST(GeneratorSettingsTest, PickDrawsOnlyWhatTheSettingsAskFor) {
  // A drawn shape replaces a custom one; the seventh entry is the random shape.
  GeneratorSettings shapeOnly = read(R"({"useV":true,"level":6})").withRandom(RandomSetting::shape, true);
  GeneratorOptions custom = shapeOnly.options;
  custom.shape = RouteShape::custom;
  shapeOnly = shapeOnly.withOptions(custom);
  ScriptedDraws one;
  one.ints = {6};
  const auto [vLabel, vOptions] = shapeOnly.pick(one);
  EXPECT_EQ(one.asked, QStringList{"int(7)"});
  EXPECT_EQ(vLabel, "V6");
  EXPECT_EQ(vOptions.shape, RouteShape::random);
  // A grade picked on the V scale carries no fine level.
  EXPECT_FALSE(vOptions.fineLevel.has_value());

  // Nothing random and a single grade: no draw at all, only the level fields set.
  const GeneratorSettings plain = read(R"({"font":"7B+","corridor":0.5,"band2":true})");
  ScriptedDraws none;
  const auto [label, o] = plain.pick(none);
  EXPECT_TRUE(none.asked.isEmpty());
  EXPECT_EQ(label, "7B+");
  // Reading has already derived the level fields from 7B+, so setting them again leaves the
  // options equal.
  EXPECT_EQ(o, plain.options);

  // A range clamped to one grade still takes its one draw.
  const GeneratorSettings top = read(R"({"useV":true,"level":20,"span":5})");
  ScriptedDraws clamped;
  const auto [topLabel, topOptions] = top.pick(clamped);
  // The bound counts grades that exist, not span + 1: from V15 only one remains, so it is 1 rather
  // than 6. Nothing is scripted, so the draw answers 0.
  EXPECT_EQ(clamped.asked, QStringList{"int(1)"});
  EXPECT_EQ(topLabel, "V15");
  EXPECT_EQ(topOptions.level, 15);
}

class GeneratorSettingsNotifierTest : public ::testing::Test {
 protected:
  // Builds a fresh container over the same store, which stands for a restart. The previous
  // container is destroyed, so references obtained from it must not be used afterwards.
  ProviderContainer& open() {
    container_ = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        core::sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs_))});
    return *container_;
  }

  // Members are destroyed in reverse order, so the container goes first while the store and the
  // scheduler it may still use are alive. Keep it declared last.
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  platform::device::MemoryPreferencesStore prefs_;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(GeneratorSettingsNotifierTest, ReadsAtStartWithoutWritingAndWritesEveryChange) {
  EXPECT_EQ(open().read(generatorSettingsProvider), GeneratorSettings::recommended());
  // Flushed before counting, so that a write queued by the first read would show up.
  fake_.flush();
  EXPECT_EQ(prefs_.writeCount(), 0);
  EXPECT_FALSE(prefs_.containsKey(GeneratorSettings::kPreferenceKey));

  const GeneratorSettings changed = GeneratorSettings::recommended().withV(9)._withSpan(2);
  container_->notifier(generatorSettingsProvider).set(changed);
  // The new state is readable at once, before the flush that precedes the check of the store.
  EXPECT_EQ(container_->read(generatorSettingsProvider), changed);
  fake_.flush();
  EXPECT_EQ(prefs_.getString(GeneratorSettings::kPreferenceKey), changed.toJsonText());

  // A new container (another user signed in) reads the store again.
  EXPECT_EQ(open().read(generatorSettingsProvider), changed);
}

TEST_F(GeneratorSettingsNotifierTest, AFailedWriteKeepsTheStateAndTheNextWriteStoresAll) {
  // The first read happens while writes still work, so only the change that follows meets the
  // failure.
  open().read(generatorSettingsProvider);
  prefs_.setFailWrites(true);
  const GeneratorSettings first = GeneratorSettings::recommended().withV(2);
  container_->notifier(generatorSettingsProvider).set(first);
  fake_.flush();
  // A failed write does not roll the state back.
  EXPECT_EQ(container_->read(generatorSettingsProvider), first);

  prefs_.setFailWrites(false);
  // Built on the first change, which never reached the store. Reading back an equal value shows
  // that a write stores the complete settings, including the V2 whose own write failed.
  const GeneratorSettings second = first.withRandom(RandomSetting::band, true);
  container_->notifier(generatorSettingsProvider).set(second);
  fake_.flush();
  EXPECT_EQ(GeneratorSettings::fromStoredText(*prefs_.getString(GeneratorSettings::kPreferenceKey)), second);
}

TEST_F(GeneratorSettingsNotifierTest, AStoredTextThatIsNoObjectGivesTheRecommendedSettings) {
  // The result of the write is not awaited; the flush lets it finish before a container reads the
  // store.
  platform::async::detach(prefs_.setString(GeneratorSettings::kPreferenceKey, QStringLiteral("[]")));
  fake_.flush();
  EXPECT_EQ(open().read(generatorSettingsProvider), GeneratorSettings::recommended());
  // This text is an object, so the per-field defaults apply: 6A and three rows up gives 6B+, where
  // the recommended range would end at 7A+.
  platform::async::detach(prefs_.setString(GeneratorSettings::kPreferenceKey, QStringLiteral("{\"span\":3}")));
  fake_.flush();
  EXPECT_EQ(open().read(generatorSettingsProvider).rangeLabel(), "6A – 6B+");
}

}  // namespace
}  // namespace dorv::generator
