/*
 * Pins down how loosely typed document values turn into Qt and C++ types. Each table or list of
 * checks feeds one kind of target with values of fitting and unfitting types. A value that cannot
 * be read gives nullopt, an empty list or the caller's fallback, depending on the function asked.
 * The person-name checks build on the word capitalisation that the last test covers alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/utils/capitalize_name.h"
#include "tests/core/data/qt_printers.h"
#include "core/utils/fs_parse.h"
#include "platform/docdb/timestamp.h"

namespace dorv::core {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Numbers and texts are treated differently: the double 7.9 is cut to 7, but the text "3.5" is
// refused, and so is "42.0" although its value is whole. Text may carry blanks, a sign or a 0x
// prefix, so "0x1F" gives 16 + 15 = 31.
TEST(FsParseTest, Integer) {
  struct Case {
    const char* name;
    Value value;
    // No row expects -1 as a real result, so a returned -1 can be told from a parsed number.
    std::optional<qint64> expected;  // none: the fallback (-1)
  };
  const Case cases[] = {
      {"integer", Value(42), 42},
      {"7.9 truncates", Value(7.9), 7},
      {"-7.9 truncates toward zero", Value(-7.9), -7},
      {"text with blanks", Value(" 42 "), 42},
      {"signed text", Value("-12"), -12},
      {"plus sign", Value("+5"), 5},
      {"hexadecimal text", Value("0x1F"), 31},
      {"text 42.0", Value("42.0"), std::nullopt},
      {"text 3.5", Value("3.5"), std::nullopt},
      {"text 1,5", Value("1,5"), std::nullopt},
      {"empty text", Value(""), std::nullopt},
      {"word", Value("abc"), std::nullopt},
      {"true", Value(true), std::nullopt},
      {"infinity", Value(kInf), std::nullopt},
      {"NaN", Value(kNaN), std::nullopt},
      {"null", Value(), std::nullopt},
      {"list", Value(Array{Value(1)}), std::nullopt},
  };
  for (const Case& c : cases) {
    // One column serves both functions: integer() puts the fallback where intOrNull() gives
    // nullopt.
    EXPECT_EQ(FsParse::integer(c.value, -1), c.expected.value_or(-1)) << c.name;
    EXPECT_EQ(FsParse::intOrNull(c.value), c.expected) << c.name;
  }
  EXPECT_EQ(FsParse::integer(Value()), 0) << "default fallback";
}

// A single comma counts as the decimal sign, so "1,5" is 1.5. "1,234.5" is refused rather than
// read as a grouped number; with its comma taken as a decimal sign it would be 1.234.5, which is
// no number.
TEST(FsParseTest, DoubleOrNull) {
  struct Case {
    const char* name;
    Value value;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"comma decimal", Value("1,5"), 1.5},
      {"text with blanks", Value(" 2.25 "), 2.25},
      {"thousands separator", Value("1,234.5"), std::nullopt},
      {"integer", Value(3), 3.0},
      {"double", Value(-0.5), -0.5},
      {"true", Value(true), std::nullopt},
      {"infinity", Value(kInf), std::nullopt},
      {"NaN", Value(kNaN), std::nullopt},
      {"word", Value("x"), std::nullopt},
      {"null", Value(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FsParse::doubleOrNull(c.value), c.expected) << c.name;
}

// The fallback applies to null and to types without a truth value, such as a map. Text is always
// decided: "true" in any case is true and other text is false, even "1" or " true". A number is
// true when it is not zero.
TEST(FsParseTest, Boolean) {
  struct Case {
    const char* name;
    Value value;
    bool expected;  // with the fallback true
  };
  const Case cases[] = {
      {"true", Value(true), true},
      {"false", Value(false), false},
      {"TRUE", Value("TRUE"), true},
      {"yes is false, not the fallback", Value("yes"), false},
      {"blank before true", Value(" true"), false},
      {"text 1", Value("1"), false},
      {"0.0", Value(0.0), false},
      {"2", Value(2), true},
      {"0", Value(0), false},
      {"null gives the fallback", Value(), true},
      {"map gives the fallback", Value(Map{}), true},
  };
  // With the fallback true, a false result proves that the value itself was judged and the
  // fallback was not used.
  for (const Case& c : cases) EXPECT_EQ(FsParse::boolean(c.value, true), c.expected) << c.name;
  EXPECT_FALSE(FsParse::boolean(Value())) << "default fallback";
}

// string() keeps blanks as they are, while nonEmpty() trims and treats what is left empty as
// missing. The double 3.0 keeps its decimal in the text, so it stays distinct from the integer 3.
TEST(FsParseTest, Texts) {
  EXPECT_EQ(FsParse::string(Value(), QStringLiteral("?")), QStringLiteral("?"));
  EXPECT_EQ(FsParse::string(Value("  a ")), QStringLiteral("  a ")) << "not trimmed";
  EXPECT_EQ(FsParse::string(Value(3)), QStringLiteral("3"));
  EXPECT_EQ(FsParse::string(Value(2.5)), QStringLiteral("2.5"));
  EXPECT_EQ(FsParse::string(Value(3.0)), QStringLiteral("3.0"));
  EXPECT_EQ(FsParse::string(Value(false)), QStringLiteral("false"));
  EXPECT_EQ(FsParse::stringOrNull(Value()), std::nullopt);
  EXPECT_EQ(FsParse::stringOrNull(Value(7)), QStringLiteral("7"));
  EXPECT_EQ(FsParse::nonEmpty(Value("   ")), std::nullopt);
  EXPECT_EQ(FsParse::nonEmpty(Value("  a  ")), QStringLiteral("a"));
  EXPECT_EQ(FsParse::nonEmpty(Value()), std::nullopt);
}

// Integers count milliseconds since the epoch, text is read as an ISO date, and a Timestamp is
// converted. Doubles are refused even when they are whole, such as 1.0e12.
TEST(FsParseTest, DateOrNull) {
  EXPECT_EQ(FsParse::dateOrNull(Value(0)), QDateTime::fromMSecsSinceEpoch(0));
  // Comparing QDateTime values compares instants and ignores the time zone, so local time needs a
  // check of its own.
  EXPECT_EQ(FsParse::dateOrNull(Value(0))->timeSpec(), Qt::LocalTime);
  // A date without a time means midnight in local time, not in UTC.
  EXPECT_EQ(FsParse::dateOrNull(Value("2024-05-01")), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
  EXPECT_EQ(FsParse::dateOrNull(Value("2024-05-01T10:20:30Z")),
            QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
  // The offset is taken off: 10:20:30.250 at +02:00 is 08:20:30.250 in UTC.
  EXPECT_EQ(FsParse::dateOrNull(Value("2024-05-01T10:20:30.250+02:00")),
            QDateTime(QDate(2024, 5, 1), QTime(8, 20, 30, 250), Qt::UTC));
  EXPECT_EQ(FsParse::dateOrNull(Value("no date")), std::nullopt);
  EXPECT_EQ(FsParse::dateOrNull(Value(1.0e12)), std::nullopt) << "floating-point numbers are no dates";
  EXPECT_EQ(FsParse::dateOrNull(Value(true)), std::nullopt);
  EXPECT_EQ(FsParse::dateOrNull(Value()), std::nullopt);
  EXPECT_EQ(FsParse::dateOrNull(Value(std::numeric_limits<qint64>::max())), std::nullopt) << "beyond any date";
  // Microseconds are divided by 1000, so 1'700'000'000'123'000 becomes 1'700'000'000'123
  // milliseconds.
  const Timestamp stamp = Timestamp::fromMicros(1'700'000'000'123'000);
  const std::optional<QDateTime> fromStamp = FsParse::dateOrNull(Value(stamp));
  ASSERT_TRUE(fromStamp);
  EXPECT_EQ(fromStamp->toMSecsSinceEpoch(), 1'700'000'000'123);
  EXPECT_EQ(fromStamp->timeSpec(), Qt::LocalTime);
  const QDateTime own(QDate(2025, 1, 2), QTime(3, 4));
  EXPECT_EQ(FsParse::dateOrNull(own), own);
}

TEST(FsParseTest, MapsAndLists) {
  const Map m{{QStringLiteral("a"), Value(1)}};
  EXPECT_EQ(FsParse::mapOrNull(Value(m)), m);
  EXPECT_EQ(FsParse::mapOrNull(Value("a")), std::nullopt);

  // Items of another type are skipped and do not spoil the list: of the three items the map
  // remains. A map in place of the list gives an empty result.
  const QList<Map> maps = FsParse::mapList(Value(Array{Value(m), Value(3), Value("x")}));
  ASSERT_EQ(maps.size(), 1);
  EXPECT_EQ(maps[0], m);
  EXPECT_TRUE(FsParse::mapList(Value(m)).isEmpty());

  // Null and empty items are dropped and the number becomes text, but an item of one blank stays,
  // as items are not trimmed.
  EXPECT_EQ(FsParse::stringList(Value(Array{Value("a"), Value(), Value(""), Value(3), Value(" ")})),
            (QStringList{"a", "3", " "}));
  EXPECT_TRUE(FsParse::stringList(Value("a")).isEmpty());
  EXPECT_TRUE(FsParse::stringList(Value()).isEmpty());
}

// Runs of blanks shrink to one and each word gets a capital, with its other letters untouched. The
// fallback is capitalised too, and a text of blanks comes back unchanged, in a list as well.
TEST(FsParseTest, PersonNames) {
  EXPECT_EQ(FsParse::personName(Value("  anna   van der berg ")), QStringLiteral("Anna Van Der Berg"));
  EXPECT_EQ(FsParse::personName(Value("mcDonald")), QStringLiteral("McDonald")) << "rest of a word kept";
  EXPECT_EQ(FsParse::personName(Value(), QStringLiteral("climber")), QStringLiteral("Climber"));
  EXPECT_EQ(FsParse::personName(Value("   ")), QStringLiteral("   ")) << "blank stays as it is";
  EXPECT_EQ(FsParse::personNameOrNull(Value()), std::nullopt);
  EXPECT_EQ(FsParse::personNameOrNull(Value("élise durand")), QStringLiteral("Élise Durand"));
  EXPECT_EQ(FsParse::personNames(Value(Array{Value("ann"), Value(" "), Value("bo li")})),
            (QStringList{"Ann", " ", "Bo Li"}));
}

TEST(CapitalizeNameTest, Words) {
  struct Case {
    QString in;
    QString out;
  };
  // Tabs and line breaks separate words like blanks do, but an apostrophe does not, hence
  // "O'neil". The last letter takes two UTF-16 units, so raising a single QChar would leave it
  // small.
  const Case cases[] = {
      {"", ""},
      {"a", "A"},
      {"\tjan\n novák ", "Jan Novák"},
      {"o'neil", "O'neil"},
      {QString::fromUtf8("\xf0\x90\x90\xa8x"), QString::fromUtf8("\xf0\x90\x90\x80x")},  // Deseret small → capital
  };
  for (const Case& c : cases) EXPECT_EQ(capitalizeName(c.in), c.out) << c.in.toStdString();
}

}  // namespace
}  // namespace dorv::core
