// A migrated boulder's route name fits the route format: a boulder may carry a longer name than a
// route, and the route's name also carries the text around it, so the name is cut to the route's
// longest, never inside a character.
#include <gtest/gtest.h>

#include "features/competitions/data/route_migration_plan.h"
#include "features/routes/backend/route_fields.h"

namespace dorv::competitions {
namespace {

using platform::docdb::Map;
using platform::docdb::Value;

TEST(MigratedRouteName, CutToTheRouteFormatsLongestName) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\xA7\x97");  // two UTF-16 units
  struct Case {
    const char* what;
    QString boulderName;
    qsizetype length;
    QString ends;
  } cases[] = {
      {"a short name", QStringLiteral("Slab"), 17, QStringLiteral("Slab")},
      {"exactly the longest", QString(87, QLatin1Char('a')), 100, QStringLiteral("a")},
      {"the longest a boulder may have", QString(120, QLatin1Char('b')), 100, QStringLiteral("b")},
      {"a pair of units across the cut", QString(86, QLatin1Char('c')) + emoji + QStringLiteral("dd"), 99,
       QStringLiteral("c")},
      {"a pair of units just inside", QString(85, QLatin1Char('e')) + emoji + QStringLiteral("ff"), 100,
       emoji},
  };
  RouteMigrationContext context{"comp",  "w1", "me", "Organizer", QDateTime(QDate(2026, 3, 1), QTime(12, 0)),
                                std::nullopt, [](const QString& n) { return "Competition: " + n; },
                                [](int p) { return QStringLiteral("Boulder %1").arg(p); }};
  const core::FieldCheck routeName = routes::routeFields().value(QStringLiteral("name"));
  ASSERT_TRUE(routeName);
  for (const Case& c : cases) {
    const Map route = migratedRouteFields({{"name", c.boulderName}}, 0, context, std::nullopt);
    const QString name = route.value("name").toString();
    EXPECT_EQ(name.size(), c.length) << c.what;
    EXPECT_TRUE(name.startsWith("Competition: ")) << c.what;
    EXPECT_TRUE(name.endsWith(c.ends)) << c.what;
    EXPECT_TRUE(routeName(route.value("name"))) << c.what << ": the route's rules take it";
  }
}

}  // namespace
}  // namespace dorv::competitions
