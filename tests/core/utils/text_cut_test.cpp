/*
 * Checks cutting text to a limit and counting code points when UTF-16 surrogate pairs are
 * involved. Each row passes a text through cutAtCodePoint, with the limit counted in code points
 * or in UTF-16 units. codePointCount is tested on its own and follows the same rule, by which an
 * unpaired surrogate counts as one.
 */
#include "core/utils/text_cut.h"

#include <gtest/gtest.h>

using dorv::core::codePointCount;
using dorv::core::cutAtCodePoint;
using dorv::core::TextUnit;

namespace {

TEST(CutAtCodePointTest, NeverSplitsASurrogatePair) {
  const QString climber = QString::fromUtf8("\xF0\x9F\xA7\x97");  // one code point, two UTF-16 units
  // Five UTF-16 units but four code points. With limit 3, code points keep "ab" and the pair,
  // while three units would end inside the pair, so the cut moves back to "ab".
  const QString mixed = QStringLiteral("ab") + climber + QStringLiteral("c");
  struct Row {
    const char* name;
    QString text;
    qsizetype limit;
    TextUnit unit;
    QString expected;
  };
  // A limit of zero or less gives an empty string, and a limit past the end returns the whole
  // text.
  const Row rows[] = {
      {"shorter than the limit", QStringLiteral("abc"), 5, TextUnit::codePoints, QStringLiteral("abc")},
      {"exactly the limit", QStringLiteral("abc"), 3, TextUnit::codePoints, QStringLiteral("abc")},
      {"plain cut", QStringLiteral("abcdef"), 4, TextUnit::codePoints, QStringLiteral("abcd")},
      {"a pair counts once", mixed, 3, TextUnit::codePoints, QStringLiteral("ab") + climber},
      {"a pair counts twice in units", mixed, 3, TextUnit::utf16Units, QStringLiteral("ab")},
      {"units fit the whole pair", mixed, 4, TextUnit::utf16Units, QStringLiteral("ab") + climber},
      {"accented letters are one unit", QString::fromUtf8("\xC5\xA1\xC5\xA5\xC3\xA1r"), 2, TextUnit::codePoints,
       QString::fromUtf8("\xC5\xA1\xC5\xA5")},
      {"zero limit", QStringLiteral("abc"), 0, TextUnit::codePoints, QString()},
      {"negative limit", QStringLiteral("abc"), -4, TextUnit::utf16Units, QString()},
      {"a lone surrogate counts as one", QString(QChar(0xD83E)) + QStringLiteral("x"), 1, TextUnit::codePoints,
       QString(QChar(0xD83E))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cutAtCodePoint(row.text, row.limit, row.unit), row.expected);
  }
}

TEST(CutAtCodePointTest, CountsCodePoints) {
  const QString climber = QString::fromUtf8("\xF0\x9F\xA7\x97");
  EXPECT_EQ(codePointCount(QString()), 0);
  EXPECT_EQ(codePointCount(climber + climber + QStringLiteral("a")), 3);
  EXPECT_EQ(codePointCount(QString(QChar(0xDC00)) + QChar(0xD800)), 2);  // reversed halves are two
}

}  // namespace
