// The live tile as a climber uses it: taps on its controls show at once and hand complete results
// to the owner, the top asks first, a disabled tile does nothing, a failed hand-over says so while
// the shown result stays, a newer stored result replaces the shown one; and pictures of a tile in
// each state, disabled and picked on the map, and of the summary, in both themes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

#include "core/providers/device_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/server_clock.h"
#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/competitions/presentation/widgets/comp_status.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/haptics.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/note_host.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"
#include "tests/support/settle.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Task;

// The creator "peter" comes back among the co-authors as "PETER". The tile must fold the two
// together regardless of case, which is why the first test expects "Peter and Jana".
CompetitionBoulder boulder() {
  CompetitionBoulder b;
  b.id = QStringLiteral("b1");
  b.competitionId = QStringLiteral("c1");
  b.name = QStringLiteral("Žltá hrana");
  b.order = 4;
  b.grade = QStringLiteral("6A+");
  b.creatorName = QStringLiteral("peter");
  b.coAuthorNames = {QStringLiteral("PETER"), QStringLiteral("jana")};
  b.tags = {QStringLiteral("crimps")};
  b.noMatching = true;
  b.description = QStringLiteral("Start sitting.");
  return b;
}

// A top sets attemptsToTop to failed + 1, so result(0, nullopt, true) is topped on attempt 1, a
// flash. A top also counts as having reached the zone, even when no zone attempt is given.
BoulderAttempt result(qint64 failed, std::optional<qint64> zone, bool top) {
  BoulderAttempt a;
  a.competitionId = QStringLiteral("c1");
  a.boulderId = QStringLiteral("b1");
  a.climberUid = QStringLiteral("u1");
  a.failedAttempts = failed;
  a.attemptsToZone = zone;
  a.zoneAttempts = zone || top ? 1 : 0;
  a.tops = top ? 1 : 0;
  if (top) a.attemptsToTop = failed + 1;
  return a.normalized();
}

class BoulderLiveTileTest : public ::testing::Test {
 protected:
  // The server clock is static state, so it is reset before each test. The scope gets the
  // recording haptics through a shared pointer, which lets the tests go on reading haptics_ while
  // the widgets use it.
  void SetUp() override {
    core::ServerClock::reset();
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            core::hapticsProvider.overrideWithValue(std::shared_ptr<platform::device::Haptics>(haptics_))}));
    scope_->resize(420, 900);
  }
  // The scope goes first, then settling runs the deletions it left behind while the fake scheduler
  // still exists. The picture test ends in the dark theme, so the light one is put back for the
  // next test.
  void TearDown() override {
    scope_.reset();
    settle();
    core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  }
  BoulderLiveTile::Inputs inputs(std::optional<BoulderAttempt> stored = std::nullopt) {
    BoulderLiveTile::Inputs in;
    in.boulder = boulder();
    in.stored = stored;
    in.competitionId = QStringLiteral("c1");
    in.uid = QStringLiteral("u1");
    in.climberName = QStringLiteral("Ada");
    in.fallbackAuthor = QStringLiteral("Olga");
    return in;
  }
  // Builds a new tile on each call and points tile_ at it. The hand-over records the result before
  // it may throw, so handed_.last() is there after a failed one too. Because of co_return the
  // lambda is a coroutine, and the throw reaches the task's promise instead of leaving the call
  // directly.
  BoulderLiveTile* show(BoulderLiveTile::Inputs in) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    tile_ = new BoulderLiveTile(std::move(in), [this](BoulderAttempt a) -> Task<void> {
      handed_.append(a);
      if (failHandOver_) throw std::runtime_error("offline");
      co_return;
    });
    layout->addWidget(tile_);
    // The stretch takes up the spare height, so the tile is not pulled tall to fill the window.
    layout->addStretch(1);
    scope_->setChild(column);
    scope_->show();
    settle();
    return tile_;
  }
  void settle() { dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  // A missing button ends this helper but not the test that called it; the failure is recorded and
  // the test goes on with its next line.
  void tap(const char* name) {
    auto* button = tile_->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  // The newest button of that name in the window (a dialog's).
  void press(const char* name) {
    // A dialog's buttons need not lie below the tile, so all windows are searched. A dialog with a
    // parent can be reached twice, as a window and through its parent; that does no harm, as just
    // the last match is clicked.
    QList<QAbstractButton*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      found += w->findChildren<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_FALSE(found.isEmpty()) << name;
    QTest::mouseClick(found.last(), Qt::LeftButton);
    settle();
  }
  // A hidden label reads as empty, the same as a missing one. Visibility is judged relative to the
  // tile, so it does not matter whether the window itself is on screen.
  QString text(const char* name) {
    auto* label = tile_->findChild<QLabel*>(QString::fromLatin1(name));
    return label && label->isVisibleTo(tile_) ? label->text() : QString();
  }
  // A missing row or label gives an empty string, so the comparison fails with a message instead
  // of crashing on null.
  QString value(const char* row) {
    QWidget* w = tile_->findChild<QWidget*>(QString::fromLatin1(row));
    auto* label = w ? w->findChild<QLabel*>(QStringLiteral("compTileRowValue")) : nullptr;
    return label ? label->text() : QString();
  }

  const dorv::test::ScopedLanguage english_{"en"};
  platform::async::FakeScheduler fake_;
  // Must stand after fake_: members are destroyed in reverse order, so the default scheduler is
  // given up before the scheduler it refers to is gone.
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  std::shared_ptr<platform::device::RecordingHaptics> haptics_ = std::make_shared<platform::device::RecordingHaptics>();
  std::unique_ptr<platform::state::ProviderScope> scope_;
  // Not owned here. It refers to the tile of the latest show().
  BoulderLiveTile* tile_ = nullptr;
  QList<BoulderAttempt> handed_;
  bool failHandOver_ = false;
};

TEST_F(BoulderLiveTileTest, TapsShowAtOnceAndHandOverCompleteResults) {
  show(inputs());
  EXPECT_EQ(value("compTileFailed"), "0");
  EXPECT_EQ(value("compTileZone"), "0");
  EXPECT_EQ(text("compTileTopState"), "Not topped yet");
  EXPECT_EQ(text("compTileAuthors"), "Peter and Jana");
  EXPECT_EQ(text("compTileGrade"), "6A+");

  tap("compTileFailedPlus");
  fake_.advance(100ms);
  tap("compTileFailedPlus");  // too soon after the first: ignored
  EXPECT_EQ(value("compTileFailed"), "1");
  fake_.advance(110ms);
  tap("compTileZonePlus");
  // The zone tap counts as an attempt as well, so failed goes from 1 to 2 while the zone is set to
  // 1. The ignored tap handed nothing over and gave no haptic, hence two of each below.
  EXPECT_EQ(value("compTileFailed"), "2");
  EXPECT_EQ(value("compTileZone"), "1");
  ASSERT_EQ(handed_.size(), 2);
  EXPECT_EQ(handed_[1].failedAttempts, 2);
  EXPECT_EQ(handed_[1].attemptsToZone, 1);
  EXPECT_EQ(haptics_->performed.size(), 2);

  // The top asks first, its actions in one row with the confirmation last; cancelling changes nothing.
  fake_.advance(200ms);
  tap("compTileTop");
  {
    QAbstractButton* cancel = nullptr;
    QAbstractButton* yes = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* b = w->findChild<QAbstractButton*>("compConfirmTopCancel")) cancel = b;
      if (auto* b = w->findChild<QAbstractButton*>("compConfirmTopYes")) yes = b;
    }
    ASSERT_TRUE(cancel && yes);
    // Both corners are mapped to window coordinates so that they can be compared. QRect::right()
    // is the last pixel inside: a button at x 10 that is 80 wide ends at 89, so buttons that touch
    // still pass the strict comparison.
    const QRect c(cancel->mapTo(cancel->window(), QPoint()), cancel->size());
    const QRect y(yes->mapTo(yes->window(), QPoint()), yes->size());
    EXPECT_LT(c.right(), y.left()) << "Cancel stands before the confirmation";
    EXPECT_NEAR(c.center().y(), y.center().y(), 2) << "in one row";
  }
  press("compConfirmTopCancel");
  EXPECT_EQ(handed_.size(), 2);
  fake_.advance(200ms);
  tap("compTileTop");
  press("compConfirmTopYes");
  ASSERT_EQ(handed_.size(), 3);
  EXPECT_EQ(handed_[2].tops, 1);
  // Two failed attempts plus the successful one make 3.
  EXPECT_EQ(handed_[2].attemptsToTop, 3);
  EXPECT_EQ(text("compTileTopPill"), "Topped · attempt 3");
  EXPECT_EQ(text("compTileSummary"),
            "You sent the route after 2 failed attempts (1 successful attempt), reaching the zone on attempt 1.");
  // Topped: only the undo acts.
  fake_.advance(200ms);
  // Enough time has passed since the last tap, so it is the top, not the tap filter, that silences
  // these controls.
  tap("compTileFailedPlus");
  tap("compTileZoneMinus");
  EXPECT_EQ(handed_.size(), 3);
  fake_.advance(200ms);
  tap("compTileUndoTop");
  ASSERT_EQ(handed_.size(), 4);
  EXPECT_EQ(handed_[3].tops, 0);
  // The zone was reached on attempt 1, before the top on attempt 3, so undoing the top leaves it
  // standing.
  EXPECT_EQ(value("compTileZone"), "1");
}

TEST_F(BoulderLiveTileTest, DisabledFailedAndNewerStoredResults) {
  BoulderLiveTile::Inputs in = inputs(result(1, std::nullopt, false));
  in.enabled = false;
  show(in);
  tap("compTileFailedPlus");
  tap("compTileTop");
  EXPECT_EQ(handed_.size(), 0);
  EXPECT_EQ(value("compTileFailed"), "1");
  EXPECT_TRUE(haptics_->performed.isEmpty());

  in.enabled = true;
  // The same tile is kept and given new inputs, so this also shows that a disabled tile comes
  // alive without being rebuilt.
  tile_->setInputs(in);
  failHandOver_ = true;
  fake_.advance(1s);
  tap("compTileFailedPlus");
  EXPECT_EQ(value("compTileFailed"), "2") << "the shown result keeps the change";
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(tile_);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->isShowing() ? host->currentText() : QString(), "Something went wrong");

  // The echo of the tile's own change does not move it back; an organizer's later correction does.
  BoulderAttempt echo = handed_.last();
  // The echo keeps the stamp of the tile's own change but carries a different number. If an equal
  // stamp were taken over, the tile would fall back from 2 to 1 and the check would notice.
  echo.failedAttempts = 1;
  in.stored = echo;
  tile_->setInputs(in);
  EXPECT_EQ(value("compTileFailed"), "2");
  BoulderAttempt corrected = result(0, std::nullopt, true);
  // Five seconds later than the tile's own change, so this one wins. With 0 failed attempts its
  // top is on attempt 1, which the pill shows as a flash.
  corrected.updatedAt = handed_.last().updatedAt.addSecs(5);
  in.stored = corrected;
  tile_->setInputs(in);
  EXPECT_EQ(text("compTileTopPill"), "I flashed it! · attempt 1");
}

TEST_F(BoulderLiveTileTest, PicturesOfEachStateAndTheSummary) {
  struct Look {
    const char* name;
    std::optional<BoulderAttempt> stored;
    bool enabled;
    bool highlighted;
  } looks[] = {{"none", std::nullopt, true, false},
               {"none_highlighted", std::nullopt, true, true},
               {"tried", result(2, std::nullopt, false), true, false},
               {"zone", result(3, 2, false), true, false},
               {"top", result(2, 1, true), true, false},
               {"flash", result(0, std::nullopt, true), true, false},
               {"zone_disabled", result(3, 2, false), false, false}};
  for (const bool dark : {false, true}) {
    // The theme is set before the tile is built, so each picture starts out in its own theme.
    // Seven looks in two themes give 14 tile pictures.
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    for (const Look& look : looks) {
      BoulderLiveTile::Inputs in = inputs(look.stored);
      in.enabled = look.enabled;
      in.highlighted = look.highlighted;
      show(in);
      const QString picture = dorv::test::renderToPng(
          scope_.get(),
          QStringLiteral("boulder_tile_%1_%2").arg(QString::fromLatin1(look.name), dark ? "dark" : "light"), 420, 560);
      // Checks that a picture was made, not what it looks like; nothing here compares pixels.
      EXPECT_FALSE(picture.isEmpty()) << look.name;
    }
    // Four boulders, two of them with results: one flash, one tried, and two that count as none.
    // The summary takes the tile's place in the scope, so tile_ must not be used again before the
    // next show().
    auto* summary = new CompStatusSummary(CompStatusSummary::count(
        {"a", "b", "c", "d"}, {{"a", result(0, std::nullopt, true)}, {"b", result(2, std::nullopt, false)}}));
    scope_->setChild(summary);
    settle();
    EXPECT_FALSE(
        dorv::test::renderToPng(scope_.get(), dark ? "comp_status_summary_dark" : "comp_status_summary_light", 420, 110)
            .isEmpty());
  }
}

}  // namespace
}  // namespace dorv::competitions
