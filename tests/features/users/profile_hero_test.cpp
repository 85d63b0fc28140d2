// The profile's header card as the callers fill it: figures that have not arrived, the avatar's
// initial and a photo that fails, the supporter badges and chips, the bio and the month of joining
// in every language of the catalogue.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/widgets/badges.h"
#include "core/widgets/network_images.h"
#include "features/profile/presentation/profile_hero.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "tests/support/render.h"
#include "tests/support/image_loading.h"
#include "tests/support/settle.h"

namespace dorv::profile {
namespace {

// Every photo fails to load.
class FailingPhotos final : public core::ImageLoader {
 public:
  platform::async::Task<QImage> load(const QUrl&, int) override {
    ++loads;
    throw std::runtime_error("unreachable");
    // Never reached, but co_return is what makes this function a coroutine. Without it the
    // exception would go straight to the caller of load() instead of being raised inside the
    // coroutine.
    co_return QImage();
  }
  void evict(const QUrl&) override {}
  int loads = 0;
};

struct Shown {
  // With `images`, the hero's window loads through them.
  explicit Shown(ProfileHeroInputs inputs, const char* language = "en", core::ImageLoader* images = nullptr) {
    // The host is placed in the window before the hero is made, so the hero is already below the
    // window that carries the loader when its constructor runs.
    if (images) {
      window = test::windowLoadingWith(*images);
      window->resize(420, 500);
      host.setParent(window.get());
      window->show();
    }
    // The language is set on the host before the hero exists, so the hero can look it up through
    // its parent from the start.
    core::provideLocalizations(&host, l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(language)));
    auto* column = new QVBoxLayout(&host);
    hero = new ProfileHero(std::move(inputs), new QLabel(QStringLiteral("action")), &host);
    column->addWidget(hero);
    host.resize(420, 500);
    // Needed in both setups: setParent hides a widget, so showing the window alone would not bring
    // the host back.
    host.show();
    test::settleUntilIdle({});
  }
  // A missing label and a hidden one both give an empty text. Visibility is judged relative to the
  // hero, so a hidden window around it does not matter.
  QString text(const QString& name) const {
    auto* label = hero->findChild<QLabel*>(name);
    return label && label->isVisibleTo(hero) ? label->text() : QString();
  }
  QString stat(const QString& name) const {
    QWidget* figure = hero->findChild<QWidget*>(name);
    if (!figure) return QStringLiteral("<none>");
    return figure->findChild<QLabel*>(QStringLiteral("heroStatValue"))->text();
  }
  // Must stay declared before host. Members are destroyed in reverse order, so host goes first and
  // detaches from its parent; the other way round the window would delete host as its child
  // although it is a plain member.
  std::unique_ptr<platform::state::ProviderScope> window;
  QWidget host;
  ProfileHero* hero;
};

auth::AppUser climber(const QString& name = QStringLiteral("eva")) {
  auth::AppUser user;
  user.uid = QStringLiteral("u1");
  user.displayName = name;
  // Noon in the middle of the month: no time zone shift can move this date out of March, which the
  // joined line test relies on.
  user.createdAt = QDateTime(QDate(2025, 3, 14), QTime(12, 0));
  return user;
}

TEST(ProfileHeroTest, FiguresShowADashUntilTheyArriveAndSendsOnlyWhenGiven) {
  ProfileHeroInputs inputs;
  inputs.user = climber();
  Shown shown(inputs);
  EXPECT_EQ(shown.stat("heroFollowers"), QStringLiteral("–"));
  EXPECT_EQ(shown.stat("heroFollowing"), QStringLiteral("–"));
  EXPECT_EQ(shown.stat("heroSends"), QStringLiteral("<none>"));
  // The last two arguments are followers and following. A count of 0 is shown as "0"; the dash
  // stands only for a value that is missing.
  shown.hero->setCounts(std::nullopt, 12, 0);
  EXPECT_EQ(shown.stat("heroFollowers"), "12");
  EXPECT_EQ(shown.stat("heroFollowing"), "0");

  inputs.sendCount = 7;
  int sendsTapped = 0;
  inputs.onSendsTap = [&sendsTapped] { ++sendsTapped; };
  Shown withSends(inputs);
  EXPECT_EQ(withSends.stat("heroSends"), "7");
  // Looking the figure up as a KeyTapDetector also checks its type: with onSendsTap set it has to
  // be a widget that reacts to a click.
  auto* sends = withSends.hero->findChild<core::KeyTapDetector*>(QStringLiteral("heroSends"));
  ASSERT_NE(sends, nullptr);
  QTest::mouseClick(sends, Qt::LeftButton);
  EXPECT_EQ(sendsTapped, 1);
}

TEST(ProfileHeroTest, AvatarShowsTheInitialWithoutAPhotoAndWhenThePhotoFails) {
  struct Case {
    QString name;
    QString initial;
  };
  // The name is trimmed and its first letter put in upper case, accent included. A name with
  // nothing but spaces falls back to "L", just like an empty one.
  const Case cases[] = {{"eva", "E"}, {"  ľubo ", "Ľ"}, {"", "L"}, {"   ", "L"}};
  for (const Case& c : cases) EXPECT_EQ(ProfileHero::initialOf(c.name), c.initial) << c.name.toStdString();

  // Declared before shown so that the loader outlives the window that loads through it.
  FailingPhotos photos;
  ProfileHeroInputs inputs;
  inputs.user = climber();
  inputs.user.photoUrl = QStringLiteral("http://127.0.0.1:9/eva.jpg");
  Shown shown(inputs, "en", &photos);
  test::settleUntilIdle({});
  // Without this check the initial could also appear because no photo was ever requested. The
  // number of attempts is left open.
  EXPECT_GE(photos.loads, 1);
  EXPECT_EQ(shown.text("heroInitial"), "E");
}

TEST(ProfileHeroTest, SupporterBadgesAndChipsFollowTheTable) {
  const auto english = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  // The reference points to the object english holds, so english has to live as long as the table
  // is being built from it.
  const l10n::AppLocalizations& l = *english;
  struct Case {
    const char* name;
    QStringList badgeIds;
    std::optional<QString> tierId;
    std::optional<qint64> cents;
    core::UserRole role;
    QStringList ring;
    QStringList chips;
  };
  // A tier id fills the ring even without badge ids and adds the supporter chip after the badge's
  // own; a badge id alone gives just its own chip. A role chip comes before the badge chips, and a
  // climber gets none.
  const Case cases[] = {
      {"heart tier without badge ids",
       {},
       "heart",
       std::nullopt,
       core::UserRole::climber,
       {"heart"},
       {l.badgeHeartLabel(), l.supporterLabel()}},
      {"a doubled badge id",
       {"heart", "heart"},
       std::nullopt,
       std::nullopt,
       core::UserRole::climber,
       {"heart"},
       {l.badgeHeartLabel()}},
      {"no tier", {}, std::nullopt, std::nullopt, core::UserRole::climber, {}, {}},
      {"organizer without tier", {}, std::nullopt, std::nullopt, core::UserRole::organizer, {}, {l.roleOrganizer()}},
      {"admin with the product's badge",
       {"dorv"},
       std::nullopt,
       std::nullopt,
       core::UserRole::admin,
       {"dorv"},
       {l.roleAdmin(), "Dorv"}},
  };
  for (const Case& c : cases) {
    ProfileHeroInputs inputs;
    inputs.user = climber();
    inputs.user.supportBadgeIds = c.badgeIds;
    inputs.user.supportTierId = c.tierId;
    inputs.user.supportTierCents = c.cents;
    inputs.role = c.role;
    Shown shown(inputs);
    // The ring widget is expected in every row, also where it has no slots, so an empty ring is
    // not the same as a missing one.
    auto* ring = shown.hero->findChild<core::BadgeRingWidget*>();
    ASSERT_NE(ring, nullptr) << c.name;
    QStringList tiers;
    for (const core::BadgeRingSlot& slot : ring->ringSlots()) tiers << slot.tier.id;
    EXPECT_EQ(tiers, c.ring) << c.name;
    EXPECT_EQ(shown.hero->chipLabels(), c.chips) << c.name;
    test::renderToPng(&shown.host, QStringLiteral("profile_hero_") + QString::fromUtf8(c.name).replace(' ', '_'), 420,
                      320);
    // No chips, no row and no room for one.
    EXPECT_EQ(shown.hero->findChild<QWidget*>(QStringLiteral("heroChips")) != nullptr, !c.chips.isEmpty()) << c.name;
  }
  // A doubled id counts twice in the ring.
  ProfileHeroInputs doubled;
  doubled.user = climber();
  doubled.user.supportBadgeIds = {"heart", "heart"};
  Shown shown(doubled);
  // value(0) returns a default slot when the list is empty, so a missing slot does not read past
  // the end.
  EXPECT_EQ(shown.hero->findChild<core::BadgeRingWidget*>()->ringSlots().value(0).count, 2);
}

TEST(ProfileHeroTest, NameTakesAtMostTwoLinesCutWithAnEllipsis) {
  QFont font;
  // A size in pixels does not depend on the screen's resolution, which keeps the 200 pixel width
  // below meaningful.
  font.setPixelSize(22);
  struct Case {
    QString name;
    int lines;
    bool cut;
  };
  const Case cases[] = {{"Eva", 1, false},
                        {"Eva Alexandra Nováková", 2, false},
                        {"Evangelina Alexandra Maria Theresia Nováková-Horváthová von Bratislava", 2, true}};
  for (const Case& c : cases) {
    // The lines come back as one text joined by '\n', so a single break means two lines. The width
    // check below runs on each line, so the ellipsis has to fit into the 200 pixels as well.
    const QString shown = ProfileHero::nameLines(c.name, font, 200);
    EXPECT_EQ(shown.count('\n') + 1, c.lines) << shown.toStdString();
    EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << shown.toStdString();
    for (const QString& line : shown.split('\n'))
      EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 200) << line.toStdString();
  }
}

TEST(ProfileHeroTest, BlankBioLeavesNoRoomAndABioIsShownTrimmed) {
  ProfileHeroInputs inputs;
  inputs.user = climber();
  inputs.user.bio = QStringLiteral("   ");
  Shown blank(inputs);
  // Looked up directly because text() would also return an empty text for a label that exists but
  // is hidden. Here no label may be created at all.
  EXPECT_EQ(blank.hero->findChild<QLabel*>(QStringLiteral("heroBio")), nullptr);
  inputs.user.bio = QStringLiteral("  Crimps and slopers \n");
  Shown bio(inputs);
  EXPECT_EQ(bio.text("heroBio"), "Crimps and slopers");
  // Both heroes have the same inputs apart from the bio, so the extra height can only come from
  // it.
  EXPECT_GT(bio.hero->sizeHint().height(), blank.hero->sizeHint().height());
}

TEST(ProfileHeroTest, JoinedLineNamesTheMonthInEachLanguageOrTheGivenSubtitle) {
  struct Case {
    const char* language;
    const char* month;  // the month and year the line holds
  };
  // Month names are spelled out only for English and French. The other rows check the year and
  // rely on the pattern below to reject a month written as a number, such as "03/2025".
  const Case cases[] = {{"sk", "2025"}, {"cs", "2025"}, {"en", "March 2025"}, {"uk", "2025"},
                        {"pl", "2025"}, {"ru", "2025"}, {"fr", "mars 2025"},  {"es", "2025"}};
  QSet<QString> lines;
  for (const Case& c : cases) {
    ProfileHeroInputs inputs;
    inputs.user = climber();
    Shown shown(inputs, c.language);
    const QString line = shown.text("heroSubtitle");
    // Taken from the hero itself, so the expected opening words are in the language this row set
    // up.
    const l10n::AppLocalizations& l = core::l10nOf(shown.hero);
    EXPECT_TRUE(line.startsWith(l.profileJoined() + " ")) << c.language << ": " << line.toStdString();
    EXPECT_TRUE(line.contains(QString::fromUtf8(c.month))) << c.language << ": " << line.toStdString();
    // The month is a name, never the number ICU writes when it lacks the language.
    EXPECT_FALSE(line.contains(QRegularExpression("\\b0?3\\b"))) << c.language << ": " << line.toStdString();
    lines.insert(line);
  }
  // A language that fell back to another one's texts would repeat that line, and the set would
  // hold 7 entries instead of 8.
  EXPECT_EQ(lines.size(), int(std::size(cases))) << "each language writes its own line";
  ProfileHeroInputs own;
  own.user = climber();
  // climber() sets a joining date too, so this shows that a given subtitle takes the place of the
  // joined line.
  own.subtitle = QStringLiteral("eva@example.org");
  Shown shown(own);
  EXPECT_EQ(shown.text("heroSubtitle"), "eva@example.org");
}

}  // namespace
}  // namespace dorv::profile
