/*
 * Pins the rules that turn grade texts into sort orders, labels, buckets, search texts and level
 * numbers. Most tests walk a table of inputs and expected results and print the input when a row
 * fails. The order numbers are the common axis: font and V grades meet there, so the conversion
 * and sorting results further down can be worked out from them. Trimming and fallbacks differ
 * between the functions, so a change to one rule should be checked against the tables of the
 * others.
 */
#include "core/constants/grade_scales.h"
#include "core/grade/grade_format.h"
#include "core/utils/grade_levels.h"

#include <gtest/gtest.h>

namespace dorv::core {
namespace {

// Gives gtest a std::string, which compares by content with the C string literals in the tables
// and prints as readable text.
std::string s(const QString& text) { return text.toStdString(); }

TEST(GradeScales, OrderPlacesEveryKindOfTextOnOneAxis) {
  struct Case {
    const char* grade;
    int order;
  };
  // Blank texts and "?" give -1, projects 9990 and unrecognised words 50. V3 and 6A share 130,
  // which makes the two scales comparable. Low numbers go in tens with 5 for a plus, so 3 is 30
  // and 3+ is 35, but 4+ jumps to 100 to meet V0. Text after a grade is ignored, as in "7B+ hard".
  // The last row is too large for a 32-bit int and gives 0.
  const Case cases[] = {
      {"", -1},           {"   ", -1},  {"?", -1},    {" ? ", -1},  {" 6a+ ", 140},    {"v4", 150},       {"VB", 100},
      {"V0+", 100},       {"V0-", 100}, {"5c", 122},  {"p", 9990},  {"Project", 9990}, {"abc", 50},       {"10", 200},
      {"6A-", 120},       {"4+", 100},  {"5", 110},   {"6A", 130},  {"7A", 190},       {"8A", 250},       {"9C", 350},
      {"V0", 100},        {"V3", 130},  {"V10", 240}, {"V17", 310}, {"1", 10},         {"1+", 15},        {"2", 20},
      {"2+", 25},         {"3", 30},    {"3+", 35},   {"4-", 40},   {"4", 45},         {"5-", 105},       {"5A", 112},
      {"5A+", 114},       {"5B", 116},  {"5B+", 118}, {"5C+", 125}, {"6A/6A+", 130},   {"7B+ hard", 220}, {"7", 140},
      {"99999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GradeScales::order(c.grade), c.order) << '"' << c.grade << '"';
}

TEST(GradeScales, EveryVGradeSitsOnItsFontGrade) {
  struct Case {
    const char* v;
    const char* font;
  };
  // The last rows show the input rules: "x" is no V grade and falls back to 4+, while " v4 " is
  // trimmed and matched without regard to case.
  const Case cases[] = {{"VB", "4+"},  {"V0", "4+"},   {"V1", "5"},   {"V2", "5+"},   {"V3", "6A"},  {"V4", "6B"},
                        {"V5", "6C"},  {"V6", "7A"},   {"V7", "7A+"}, {"V8", "7B"},   {"V9", "7C"},  {"V10", "7C+"},
                        {"V11", "8A"}, {"V12", "8A+"}, {"V13", "8B"}, {"V14", "8B+"}, {"V15", "8C"}, {"V16", "8C+"},
                        {"V17", "9A"}, {"V0+", "4+"},  {"x", "4+"},   {" v4 ", "6B"}};
  for (const Case& c : cases) EXPECT_EQ(s(GradeScales::fontFor(c.v)), c.font) << c.v;
  EXPECT_EQ(GradeScales::fontGrades().size(), 26);
  EXPECT_EQ(GradeScales::vGrades().size(), 18);
}

TEST(GradeScales, VForTakesTheHighestVGradeNotAbove) {
  struct Case {
    const char* grade;
    const char* v;
  };
  // By the orders above, 6A+ is 140 and lies between V3 at 130 and V4 at 150, so it takes V3.
  // Grades below V0, such as 4 at 45, still give V0, and those above V17, such as 9C at 350, give
  // V17.
  const Case cases[] = {{"6A+", "V3"}, {"4", "V0"}, {"9C", "V17"}, {"6B+", "V4"},
                        {"7A", "V6"},  {"?", "V0"}, {"P", "V17"}};
  for (const Case& c : cases) EXPECT_EQ(s(GradeScales::vFor(c.grade)), c.v) << c.grade;
}

TEST(GradeScales, SortPutsUnknownAndProjectsLastInBothDirections) {
  const std::optional<QString> ungraded[] = {QString("?"), QString("P"), QString(""), std::nullopt, QString("project")};
  for (const auto& u : ungraded) {
    for (bool descending : {false, true}) {
      // A result of 1 puts the ungraded text after 9C in both directions, so the descending flag
      // must not flip this comparison. It flips only pairs of real grades, as 6A against 7A shows
      // below.
      EXPECT_EQ(GradeScales::compareForSort(u, QString("9C"), descending), 1) << s(u.value_or("null"));
      EXPECT_EQ(GradeScales::compareForSort(QString("9C"), u, descending), -1) << s(u.value_or("null"));
    }
  }
  EXPECT_EQ(GradeScales::compareForSort(QString("?"), QString("?"), false), 0);
  EXPECT_EQ(GradeScales::compareForSort(QString("6A"), QString("7A"), false), -1);
  EXPECT_EQ(GradeScales::compareForSort(QString("6A"), QString("7A"), true), 1);
  // Both have order 130, so grades from different scales can tie.
  EXPECT_EQ(GradeScales::compareForSort(QString("V3"), QString("6A"), false), 0);
  // A missing grade sorts last like "?" but does not count as unknown.
  EXPECT_FALSE(GradeScales::isUnknown(std::nullopt));
  EXPECT_TRUE(GradeScales::isUnknown(QString(" ? ")));
  EXPECT_EQ(GradeScales::withUnknown({"6A"}), QStringList({"?", "6A"}));
}

TEST(GradeScale, FromIdIsVOnlyForExactlyLowerV) {
  // The match is exact, so "V" falls back to font; the ids checked below are the texts that read
  // back to the same scale.
  EXPECT_EQ(gradeScaleFromId(QString("v")), GradeScale::v);
  EXPECT_EQ(gradeScaleFromId(QString("V")), GradeScale::font);
  EXPECT_EQ(gradeScaleFromId(QString("font")), GradeScale::font);
  EXPECT_EQ(gradeScaleFromId(std::nullopt), GradeScale::font);
  EXPECT_EQ(s(gradeScaleId(GradeScale::v)), "v");
  EXPECT_EQ(s(gradeScaleId(GradeScale::font)), "font");
}

TEST(GradeFormat, LabelInEachScale) {
  struct Case {
    const char* grade;
    GradeScale scale;
    const char* label;
  };
  // In the font scale a V grade shows all the font grades it covers, so V4 becomes 6B/6B+. Texts
  // outside the tables, such as V18, or 3 in the V scale, come back unchanged. Outer spaces
  // survive too: " 6a " only gains its capital.
  const Case cases[] = {
      {"V4", GradeScale::font, "6B/6B+"},
      {" 6a ", GradeScale::font, " 6A "},
      {"6a+", GradeScale::font, "6A+"},
      {"V0+", GradeScale::font, "4+"},
      {"VB", GradeScale::font, "4+"},
      {"V18", GradeScale::font, "V18"},
      {"V8", GradeScale::font, "7B/7B+"},
      {"?", GradeScale::font, "?"},
      {"P", GradeScale::font, "P"},
      {"", GradeScale::font, ""},
      {"6b+", GradeScale::v, "V4"},
      {"VB", GradeScale::v, "V0"},
      {"v5", GradeScale::v, "V5"},
      {"?", GradeScale::v, "?"},
      {"P", GradeScale::v, "P"},
      {"3", GradeScale::v, "3"},
      {"5c", GradeScale::v, "V2"},
      {"6A/6A+", GradeScale::v, "V3"},
      {" project ", GradeScale::v, " project "},
      {"V0+", GradeScale::v, "V0+"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s(GradeFormat::label(c.grade, c.scale)), c.label)
        << '"' << c.grade << "\" in " << s(gradeScaleId(c.scale));
}

TEST(GradeFormat, BucketCountsUnderOneGrade) {
  struct Case {
    const char* grade;
    GradeScale scale;
    const char* bucket;
  };
  // A bucket is a single grade, so V4 counts under 6B and not under its label 6B/6B+. Unlike
  // labels, buckets are trimmed, and P stays P in the font scale but joins V17 in the V scale.
  const Case cases[] = {{"V4", GradeScale::font, "6B"}, {"7A+", GradeScale::v, "V7"},   {"   ", GradeScale::v, ""},
                        {"6a", GradeScale::font, "6A"}, {" ? ", GradeScale::font, "?"}, {"P", GradeScale::font, "P"},
                        {"P", GradeScale::v, "V17"},    {"VB", GradeScale::v, "V0"},    {"3", GradeScale::v, "3"}};
  for (const Case& c : cases)
    EXPECT_EQ(s(GradeFormat::bucket(c.grade, c.scale)), c.bucket)
        << '"' << c.grade << "\" in " << s(gradeScaleId(c.scale));
}

TEST(GradeFormat, LevelLabelsAndSearchTexts) {
  // Levels run from 0 to 17; a number on either side of that range gives an empty text.
  EXPECT_EQ(s(GradeFormat::levelLabel(18, GradeScale::font)), "");
  EXPECT_EQ(s(GradeFormat::levelLabel(-1, GradeScale::v)), "");
  EXPECT_EQ(s(GradeFormat::levelLabel(4, GradeScale::font)), "6B/6B+");
  EXPECT_EQ(s(GradeFormat::levelLabel(4, GradeScale::v)), "V4");
  EXPECT_EQ(s(GradeFormat::levelShort(8, GradeScale::font)), "7B");
  EXPECT_EQ(s(GradeFormat::levelShort(4, GradeScale::v)), "V4");
  // The search text is the trimmed grade followed by its font label and its V label, so a climb is
  // found by either scale.
  EXPECT_EQ(s(GradeFormat::searchText(QString("6A"))), "6A 6A V3");
  EXPECT_EQ(s(GradeFormat::searchText(QString(" V3 "))), "V3 6A/6A+ V3");
  EXPECT_EQ(s(GradeFormat::searchText(QString("  "))), "");
  EXPECT_EQ(s(GradeFormat::searchText(std::nullopt)), "");
  // Spaces, lower case and one closing plus are accepted; a missing number, a second plus or a
  // minus is not.
  EXPECT_TRUE(GradeFormat::isV(" v12+ "));
  EXPECT_FALSE(GradeFormat::isV("V"));
  EXPECT_FALSE(GradeFormat::isV("V3++"));
  EXPECT_FALSE(GradeFormat::isV("V0-"));
}

TEST(GradeUtils, ToLevelReadsBothTablesWithoutTrimming) {
  struct Case {
    std::optional<QString> grade;
    std::optional<int> level;
  };
  // 6A with a leading space has no level, although the order and label rules accept such spaces.
  // "?" gives level 0, the same as 4, while 3 lies below the table and gives none. 9B+ lies above
  // V17's font grade 9A and still gets the top level, 17.
  const Case cases[] = {{QString("3"), std::nullopt},
                        {QString("4"), 0},
                        {QString("?"), 0},
                        {QString("v5"), 5},
                        {QString(" 6A"), std::nullopt},
                        {QString("9B+"), 17},
                        {QString("6a+"), 3},
                        {QString("VB"), 0},
                        {QString("V0+"), 0},
                        {QString("7B+"), 8},
                        {QString("V17"), 17},
                        {QString("V18"), std::nullopt},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(GradeUtils::toLevel(c.grade), c.level) << s(c.grade.value_or("null"));
  EXPECT_EQ(GradeUtils::levelLabels().size(), 18);
  ASSERT_EQ(GradeUtils::categories().size(), 4);
  // The last category must end at 17, the highest of the 18 levels counted from 0.
  EXPECT_EQ(GradeUtils::categories()[3].first, 11);
  EXPECT_EQ(GradeUtils::categories()[3].last, 17);
}

}  // namespace
}  // namespace dorv::core
