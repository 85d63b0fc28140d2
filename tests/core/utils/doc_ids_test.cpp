/*
 * Checks the form and the spread of generated ids, and the prefix that newOutdoorId puts before a
 * given id.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "core/data/wall_space.h"
#include "core/utils/doc_ids.h"

namespace dorv::core {
namespace {

TEST(DocIdsTest, TwentyCharactersOfTheAlphabetAndDistinct) {
  const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{20}$"));
  QSet<QString> seen;
  QSet<QChar> characters;
  for (int i = 0; i < 500; ++i) {
    // Alternates between the two generators, so the set also shows that ids of one do not repeat
    // those of the other.
    const QString id = i % 2 ? newDocId() : newRouteId();
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
    for (const QChar c : id) characters.insert(c);
  }
  EXPECT_EQ(seen.size(), 500);
  // 10,000 draws cover the whole 62-character alphabet unless the drawing is broken.
  EXPECT_EQ(characters.size(), 62);
}

TEST(DocIdsTest, OutdoorIds) { EXPECT_EQ(newOutdoorId(QStringLiteral("abc")), QStringLiteral("o-abc")); }

}  // namespace
}  // namespace dorv::core
