// The rail as it reads in every language: labels of at most two lines that never run out of their
// item on either side, and the blue wordmark at its top.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QFontMetrics>

#include "core/assets/assets.h"
#include "core/widgets/logo_view.h"
#include "features/home/presentation/app_nav_destinations.h"
#include "features/home/presentation/app_nav_rail.h"
#include "features/home/presentation/internal/nav_items.h"
#include "l10n/app_localizations_delegate.h"
#include "tests/support/render.h"

namespace dorv::home {
namespace {

TEST(RailLooksTest, LabelsTakeAtMostTwoLinesCutWithAnEllipsisInEveryLanguage) {
  const char* languages[] = {"sk", "cs", "en", "uk", "pl", "ru", "fr", "es"};
  for (const char* code : languages) {
    const auto l10n = l10n::lookupAppLocalizations(l10n::Locale::parse(code));
    const QString labels[] = {compPanelDestination(*l10n).label, l10n->navHome(),    l10n->navWalls(),
                              l10n->training_section(),          l10n->navMeetups(), l10n->navProfile()};
    for (const QString& label : labels) {
      RailItem item(AppNavDestination{label, QStringLiteral("home"), 0});
      item.resize(76, item.heightForWidth(76));
      const QString shown = item.shownLabel();
      const QStringList lines = shown.split('\n');
      const std::string name = std::string(code) + ": " + label.toStdString();
      EXPECT_LE(lines.size(), 2) << name;
      QFont font = item.font();
      font.setPixelSize(11);
      font.setWeight(QFont::Medium);
      for (const QString& line : lines)
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), item.width() - 8)
            << name << " runs out of its item: " << line.toStdString();
    }
  }
  // The Slovak label that used to be clipped on both sides.
  RailItem organizing(AppNavDestination{QStringLiteral("Organizovanie súťaží"), QStringLiteral("emoji_events"), 0});
  organizing.resize(76, organizing.heightForWidth(76));
  EXPECT_EQ(organizing.shownLabel().count('\n'), 1);
}

// The layouts' questions about an item's height and width, and its paints, lay its label out once
// per width and font.
TEST(RailLooksTest, ALabelIsLaidOutOncePerWidth) {
  RailItem item(AppNavDestination{QStringLiteral("Tréningy a výzvy dňa"), QStringLiteral("home"), 0});
  const int wide = item.widthForWholeLabel();
  item.resize(wide, item.heightForWidth(wide));
  (void)item.grab();
  item.sizeHint();
  const int first = navLabelLayouts();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(item.widthForWholeLabel(), wide);
    EXPECT_EQ(item.heightForWidth(wide), item.height());
    item.sizeHint();
  }
  (void)item.grab();
  EXPECT_EQ(navLabelLayouts(), first) << "the same questions laid the label out again";
  item.setDestination(AppNavDestination{QStringLiteral("Stena pri okne"), QStringLiteral("home"), 0});
  item.heightForWidth(wide);
  EXPECT_EQ(navLabelLayouts(), first + 1) << "a new label is laid out anew";
}

TEST(RailLooksTest, TheRailShowsTheBlueWordmark) {
  core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
  AppNavRail rail;
  auto* logo = rail.findChild<core::LogoView*>("railLogo");
  ASSERT_NE(logo, nullptr) << "assets/images/logo-dorv-blue.png was not read";
  EXPECT_TRUE(logo->hasImage());
  EXPECT_EQ(logo->width(), 3 * logo->height()) << "the wordmark keeps its proportions";
  EXPECT_LE(logo->width(), AppNavRail::kWidth - 16);
}

}  // namespace
}  // namespace dorv::home
