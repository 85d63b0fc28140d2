/*
 * Checks the badge ring around an avatar, the switch for hiding new items and the wall link.
 * badgeRingLayout turns badge ids into slots with a tier, count, angle and position, and
 * BadgeRingWidget places the avatar to match them. The tile and link tests build the widgets
 * directly and read their state.
 */
#include "core/widgets/badges.h"
#include "platform/ui/controls.h"

#include <QLabel>

#include <cmath>

#include <gtest/gtest.h>

using namespace dorv::core;

namespace {

double degrees(double radians) { return radians * 180 / M_PI; }

TEST(BadgeRingTest, AnglesAndCounts) {
  struct Case {
    const char* name;
    QStringList ids;
    QStringList tiers;
    QList<double> angles;
    QList<int> counts;
  };
  // Repeated ids share one slot with a count, slots follow the tier order and not the input order,
  // and unknown ids are dropped. Several badges spread evenly from -150 to -30 degrees, so three
  // are 60 apart. A single one sits at -90, which is up because y grows downwards.
  const Case cases[] = {
      {"rope twice and a heart", {"rope", "rope", "heart"}, {"heart", "rope"}, {-150, -30}, {1, 2}},
      {"one badge straight above", {"heart"}, {"heart"}, {-90}, {1}},
      {"three spread over 120 degrees",
       {"rope", "heart", "dorv"},
       {"dorv", "heart", "rope"},
       {-150, -90, -30},
       {1, 1, 1}},
      {"unknown ids", {"nope", "none"}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const QList<BadgeRingSlot> ring = badgeRingLayout(c.ids);
    ASSERT_EQ(ring.size(), c.tiers.size()) << c.name;
    for (int i = 0; i < ring.size(); ++i) {
      EXPECT_EQ(ring[i].tier.id, c.tiers[i]) << c.name;
      EXPECT_NEAR(degrees(ring[i].angle), c.angles[i], 1e-9) << c.name;
      EXPECT_EQ(ring[i].count, c.counts[i]) << c.name;
      // The ring's centre is 56, its radius 52 and half a badge 10. At -90 degrees this gives x =
      // 56 + 0 - 10 = 46 and y = 56 - 52 - 10 = -6.
      EXPECT_NEAR(ring[i].topLeft.x(), 56 + 52 * std::cos(ring[i].angle) - 10, 1e-9) << c.name;
    }
  }
  const QList<BadgeRingSlot> single = badgeRingLayout({QStringLiteral("heart")});
  EXPECT_NEAR(single[0].topLeft.x(), 46, 1e-9);
  EXPECT_NEAR(single[0].topLeft.y(), -6, 1e-9);
}

TEST(BadgeRingTest, NoTierLeavesTheAvatarAlone) {
  auto* avatar = new QLabel(QStringLiteral("avatar"));
  avatar->setFixedSize(84, 84);
  BadgeRingWidget ring({QStringLiteral("nope")}, avatar);
  EXPECT_FALSE(ring.hasRing());
  EXPECT_EQ(avatar->parentWidget(), &ring);
  auto* avatar2 = new QLabel(QStringLiteral("avatar"));
  BadgeRingWidget withRing({QStringLiteral("rope")}, avatar2);
  EXPECT_TRUE(withRing.hasRing());
  // Without the overhang the avatar starts at 14, so its centre is 14 + 84 / 2 = 56, the same as
  // the ring's.
  EXPECT_EQ(avatar2->geometry(), QRect(BadgeRingWidget::kOverhang + 14, BadgeRingWidget::kOverhang + 14, 84, 84));
}

TEST(VisibilityTest, ForcedByTheWallIsOnAndFixed) {
  int changes = 0;
  // The last flag overrides the initial false, so the switch is on and locked.
  HideOnCreateTile forced(
      false, [&](bool) { ++changes; }, false, true);
  EXPECT_TRUE(forced.shownHidden());
  EXPECT_TRUE(forced.switchControl()->isChecked());
  EXPECT_FALSE(forced.switchControl()->isEnabled());
  HideOnCreateTile visible(
      false, [&](bool) { ++changes; }, true, false);
  EXPECT_FALSE(visible.shownHidden());
  visible.switchControl()->click();
  // Both tiles share the counter, so 1 also shows that the forced tile reported no change.
  EXPECT_EQ(changes, 1);
}

TEST(WallLinkTest, BlankIdIsPlainText) {
  WallLink blank(QStringLiteral("   "), new QLabel(QStringLiteral("Wall")));
  // An id made only of blanks counts as no id, and the keyboard focus then skips the widget.
  EXPECT_FALSE(blank.isLink());
  EXPECT_EQ(blank.focusPolicy(), Qt::NoFocus);
  WallLink link(QStringLiteral("w1"), new QLabel(QStringLiteral("Wall")));
  EXPECT_TRUE(link.isLink());
}

}  // namespace
