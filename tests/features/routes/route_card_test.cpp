// The route card and its neighbours: the authors line (names that fit, the count of the others),
// the climber's progress dot, the heart and menu by who looks, the link in the context menu, and
// the cards of route uploads still running or failed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/upload/upload_jobs.h"
#include "core/widgets/content_menu_button.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/authors.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/widgets/authors_line.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "l10n/app_localizations.h"
#include "core/localization/app_localizations_x.h"
#include "platform/async/completer.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/screen_fixture.h"
#include "tests/features/routes/route_photo_fixture.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;

// Joins uid and name with a colon, so a missing half still shows: "c:" has no name and ":Ada" no
// uid.
QStringList names(const QList<core::AuthorRef>& authors) {
  QStringList out;
  for (const core::AuthorRef& a : authors) out << a.uid + ":" + a.name;
  return out;
}

TEST(RouteAuthors, ListsComposedTextsAndTheNamesThatFit) {
  struct Case {
    const char* name;
    QStringList ids, coNames;
    QString creatorId, creatorName;
    QStringList expected;
  };
  // Ids and names are paired by position, and an id past the end of the names keeps an empty name.
  // The creator leads unless both id and name are empty; a name alone is enough to be listed.
  const Case cases[] = {
      {"creator then co-authors", {"b", "c"}, {"Bea", "Cyril"}, "a", "Ada", {"a:Ada", "b:Bea", "c:Cyril"}},
      {"a co-author without a name", {"b", "c"}, {"Bea"}, "a", "Ada", {"a:Ada", "b:Bea", "c:"}},
      {"no creator: the first co-author leads", {"b"}, {"Bea"}, "", "", {"b:Bea"}},
      {"a creator known only by name", {}, {}, "", "Ada", {":Ada"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(authorsFrom(c.ids, c.coNames, c.creatorId, c.creatorName)), c.expected) << c.name;
  // authorsOf must give the same list from a route's fields as authorsFrom gives from loose
  // values.
  ClimbingRoute route;
  route.creatorId = "a";
  route.creatorName = "Ada";
  route.coAuthorIds = {"b"};
  route.coAuthorNames = {"Bea"};
  EXPECT_EQ(names(authorsOf(route)), QStringList({"a:Ada", "b:Bea"}));

  // Leading blanks are dropped, the first word is kept and its first letter is raised.
  EXPECT_EQ(firstName("  jana   nová "), "Jana");
  EXPECT_EQ(firstName("peter"), "Peter");
  // Stands in for the catalogue's counted text. The last argument of composeAuthors is how many
  // names to show: with 3 of 3 the last is joined by "and", with 1 of 3 the two left out become
  // "and 2 more".
  const auto more = [](int n) { return QStringLiteral("and %1 more").arg(n); };
  EXPECT_EQ(composeAuthors({"Peter", "Jana", "Eva"}, "and", more, 3), "Peter, Jana and Eva");
  EXPECT_EQ(composeAuthors({"Peter", "Jana", "Eva"}, "and", more, 1), "Peter and 2 more");
  EXPECT_EQ(composeAuthors({"Peter"}, "and", more, 1), "Peter");
  EXPECT_EQ(composeAuthors({}, "and", more, 0), "");

  // Widths 100, 70, 40 for three, two, one names.
  const auto width = [](int n) { return 30.0 * n + 10; };
  struct Fit {
    double room;
    int expected;
  };
  // A width equal to the room still fits: 100 takes three names, 99 drops to the 70 of two, and 69
  // to one. Room 5 is less than the 40 one name needs, yet the answer stays 1, so an author is
  // shown however narrow the line.
  for (const Fit& f : {Fit{100, 3}, Fit{99, 2}, Fit{70, 2}, Fit{69, 1}, Fit{5, 1}})
    EXPECT_EQ(namesThatFit(3, width, f.room), f.expected) << f.room;
  // Each ordering comparison with NaN is false, so the check has to ask whether the width fits.
  // Asking whether it is too wide would let NaN pass and return 3.
  EXPECT_EQ(namesThatFit(
                3, [](int) { return std::nan(""); }, 1000),
            1)
      << "a width that is not a number never fits";
}

TEST(RouteAuthors, TheLineShowsAsManyNamesAsFitThenTheCountOfTheOthers) {
  const ::dorv::test::ScopedLanguage english("en");
  core::TextStyle style;
  style.size = 13;
  // The text after the names is part of the line, so it takes room too and appears whichever
  // number of names is shown.
  AuthorsLine line({{"", "peter"}, {"", "jana  nová"}, {"", "Bartholomew-Alexander"}}, style, QStringLiteral(" · 2 h"));
  // Measured widths are fractional and resize takes whole pixels, so they are rounded up.
  // Measuring here rather than writing pixel numbers keeps the test independent of the font.
  const int all = int(std::ceil(line.widthFor(3)));
  const int two = int(std::ceil(line.widthFor(2)));
  struct Case {
    int width;
    const char* expected;
  };
  // If two names and a count were no narrower than all three names, the middle case below could
  // not tell the two forms apart.
  ASSERT_LT(two, all);
  // The names go in raw, so this also shows that the line applies firstName: "peter" turns into
  // "Peter" and "jana  nová" into "Jana". At 20 px not even one name fits, and the line still
  // names the first author.
  for (const Case& c : {Case{all + 2, "Peter, Jana and Bartholomew-Alexander · 2 h"},
                        Case{two + 1, "Peter, Jana and 1 more · 2 h"}, Case{20, "Peter and 2 more · 2 h"}}) {
    line.resize(c.width, 20);
    EXPECT_EQ(line.shownText(), QString::fromUtf8(c.expected)) << c.width;
  }
  AuthorsLine none({}, style);
  EXPECT_EQ(none.sizeHint(), QSize(0, 0));
}

TEST(RouteCardStatus, TheDotFollowsTheClimbersRecord) {
  struct Case {
    std::optional<qint64> attempts;
    std::optional<bool> sent;
    ClimbStatus expected;
  };
  // A send with no attempts, or with no attempt count at all, is a flash; with 3 attempts it is a
  // plain send. Without a send, the attempts decide between tried (2) and none (0).
  const Case cases[] = {{0, true, ClimbStatus::flash}, {std::nullopt, true, ClimbStatus::flash},
                        {3, true, ClimbStatus::sent},  {2, false, ClimbStatus::tried},
                        {0, false, ClimbStatus::none}, {std::nullopt, std::nullopt, ClimbStatus::none}};
  // The -1 only marks a missing count in the failure message; climbStatus gets the optional
  // itself.
  for (const Case& c : cases) EXPECT_EQ(climbStatus(c.attempts, c.sent), c.expected) << c.attempts.value_or(-1);
}

class RouteCardTest : public auth::test::ScreenTest {
 protected:
  RouteCardTest() : ScreenTest(std::make_shared<test::FakeImageLoader>()) {}
  // This body runs before the base class's members are destroyed, so keep_ is emptied and then
  // scope_ released while the rest of the fixture still exists.
  ~RouteCardTest() override {
    keep_.clear();
    scope_.reset();
  }
  // Puts the widget in a column inside the scope and returns the same pointer, now owned by the
  // column. The stretch takes the spare height so the widget is not pulled to fill the window.
  // Settling comes last, so callers read the widget after its pending work has run.
  template <class W>
  W* show(W* widget, int width = 420) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(widget);
    layout->addStretch(1);
    scope_->resize(width, 300);
    scope_->show();
    scope_->setChild(column);
    settleUi();
    return widget;
  }
  // A fully filled card by default: a known grade, one co-author and the hidden flag set. Tests
  // change only the fields they are about, and creatorId decides whether the signed-in user is the
  // setter.
  static RouteCardInput input(const QString& creatorId) {
    RouteCardInput in;
    in.wallId = "w1";
    in.routeId = "r1";
    in.name = "Crimpy Dragon";
    in.grade = "6B+";
    in.creatorId = creatorId;
    in.creatorName = "Setter Sam";
    in.coAuthorIds = {"x"};
    in.coAuthorNames = {"jana nová"};
    in.tags = {"crimp"};
    in.allFeet = true;
    in.wallName = "Boulder Bar";
    in.hidden = true;
    return in;
  }

  test::FakeImageLoader& images_ = static_cast<test::FakeImageLoader&>(*imageLoader_);
};

// An unknown grade on the card is the grade question's own tap target: a tap on "?" asks how hard
// the route is (and leaves the list where it is); a grade long set is plain text.
TEST_F(RouteCardTest, TheCardsUnknownGradeOpensTheGradeQuestion) {
  signInAs("Ada", "ada@example.org");
  RouteCardInput unknown = input("setter");
  unknown.grade = "?";
  unknown.hidden = false;
  RouteCard* card = show(new RouteCard(unknown));
  auto* target = card->findChild<QWidget*>("gradeTapTarget");
  ASSERT_NE(target, nullptr) << "the pill is not tappable";
  // The expected tooltip is taken from the card's own localisation, so this line holds in whatever
  // language the card is shown.
  EXPECT_EQ(target->toolTip(), core::l10nOf(card).gradeSetTooltip());
  ::dorv::test::renderToPng(card->window(), "route_card_unknown_grade", 420, 300);
  QTest::mouseClick(target, Qt::LeftButton);
  settleUi();
  // The question is looked up from the window because it is not a child of the card.
  auto* title = scope_->window()->findChild<QLabel*>("confirmTitle");
  ASSERT_NE(title, nullptr) << "the grade question opens";
  EXPECT_EQ(title->text(), "Do you know how hard this route is?");
  // Cancelling closes the question before the second card is shown, so nothing from the first half
  // is left open.
  scope_->window()->findChild<QPushButton*>("confirmCancel")->click();
  settleUi();

  // This card keeps the default grade "6B+", so no tap target may be created at all, rather than
  // one that is merely hidden.
  RouteCard* plain = show(new RouteCard(input("setter")));
  EXPECT_EQ(plain->findChild<QWidget*>("gradeTapTarget"), nullptr);
}

TEST_F(RouteCardTest, ASignedOutVisitorGetsAHeartThatDoesNothingAndNoMenu) {
  RouteCard* card = show(new RouteCard(input("setter")));
  EXPECT_EQ(card->status(), ClimbStatus::none);
  // The dot exists even without a record and is only hidden, so visibility is checked here and not
  // whether the child is found.
  EXPECT_FALSE(card->findChild<QWidget*>("routeStatusDot")->isVisible());
  // The click goes through the real button; the card must still not be a favourite once everything
  // it might have started has settled.
  card->findChild<QPushButton*>("routeCardHeart")->click();
  settleUi();
  EXPECT_FALSE(card->isFavorite());
  EXPECT_FALSE(card->findChild<core::ContentMenuButton*>()->isShown());
  EXPECT_NE(card->findChild<QWidget*>("routeThumbPlaceholder"), nullptr) << "no photo: the route icon";
}

TEST_F(RouteCardTest, TheClimbersRecordGivesTheDotAndTheHeartPinsTheRoute) {
  // The uid is needed for the record's key, which joins user and route as uid_r1. The record is
  // written before the card is built, and sent with 0 attempts gives the flash.
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("userRouteStats/" + uid + "_r1",
                          Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 0}, {"sent", true}})});
  RouteCard* card = show(new RouteCard(input("setter")));
  EXPECT_EQ(card->status(), ClimbStatus::flash);
  EXPECT_TRUE(card->findChild<QWidget*>("routeStatusDot")->isVisible());
  auto* heart = card->findChild<QPushButton*>("routeCardHeart");
  EXPECT_EQ(heart->toolTip(), "Add to favourites");
  // The heart's state and its tooltip have to change together: after the click the tooltip offers
  // the opposite action.
  heart->click();
  settleUi();
  EXPECT_TRUE(card->isFavorite());
  EXPECT_EQ(heart->toolTip(), "Remove from favourites");
  auto* authors = card->findChild<AuthorsLine*>();
  ASSERT_NE(authors, nullptr);
  // "Setter Sam" is shortened to its first name. Only the start is compared, because whether the
  // co-author also fits depends on the font's widths.
  EXPECT_TRUE(authors->shownText().startsWith("Setter"))
      << authors->shownText().toStdString() << " at " << authors->width();
  ::dorv::test::renderToPng(card->window(), "route_card", 420, 300);
}

TEST_F(RouteCardTest, UploadsOfTheWallsNewRoutesShowUntilDoneAndAFailedOneOffersARetry) {
  signInAs("Ada", "ada@example.org");
  auto& jobs = scope_->container().notifier(core::uploadJobsProvider);
  // An upload stays open until its completer is completed or failed, so the test decides when each
  // one ends and in which order.
  auto running = std::make_shared<platform::async::Completer<void>>();
  auto failing = std::make_shared<platform::async::Completer<void>>();
  // Builds an upload body that reports one progress value and then waits on the completer, which
  // the lambda shares and so keeps alive.
  const auto task = [](std::shared_ptr<platform::async::Completer<void>> done, double progress) {
    return [done, progress](core::UploadProgress report) -> platform::async::Task<void> {
      report(progress);
      co_await done->future();
    };
  };
  // The run cannot finish before the completer does, so it is detached; waiting for it here would
  // never return.
  platform::async::detach(jobs.run("Route A", task(running, 0.424),
                                   {{"kind", "route"}, {"wallId", "w1"}, {"name", "Arete"}, {"grade", "6A"}}));
  platform::async::detach(
      jobs.run("Route B", task(failing, 0.1), {{"kind", "route"}, {"wallId", "w1"}, {"name", "Bulge"}}));
  // This job and the next must not be shown: one is a route of another wall, the other belongs to
  // w1 but is not a route. Their completers are never completed, so both are still running at
  // every count below.
  platform::async::detach(jobs.run("Other wall", task(std::make_shared<platform::async::Completer<void>>(), 0),
                                   {{"kind", "route"}, {"wallId", "w2"}}));
  platform::async::detach(jobs.run("Feedback", task(std::make_shared<platform::async::Completer<void>>(), 0),
                                   {{"kind", "feedback"}, {"wallId", "w1"}}));
  PendingRouteCards* cards = show(new PendingRouteCards("w1"));
  EXPECT_EQ(cards->shownJobs(), 2);
  // The texts are collected first because the order of the cards is not what is being checked.
  // Progress 0.424 is shown as 42 %.
  QStringList statuses;
  for (QLabel* s : cards->findChildren<QLabel*>("pendingRouteStatus")) statuses << s->text();
  EXPECT_TRUE(statuses.contains("Uploading · 42 %")) << statuses.join('|').toStdString();

  // A failed job keeps its card, so the count stays 2 and the card gains the retry button.
  failing->completeError(std::make_exception_ptr(std::runtime_error("offline")));
  settleUi();
  ASSERT_EQ(cards->shownJobs(), 2);
  auto* retry = cards->findChild<QPushButton*>("pendingRouteRetry");
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->text(), "Try again");
  ::dorv::test::renderToPng(cards->window(), "pending_route_cards", 420, 300);

  running->complete();
  settleUi();
  // What remains is the failed Route B, which waits for a retry.
  EXPECT_EQ(cards->shownJobs(), 1) << "a finished upload leaves at once";
}

// The job's fields are set one after another and never cleared, which shows the precedence:
// stalled hides the percentage, and failed hides stalled although that flag is still true.
TEST(PendingRouteStatus, SaysFailedWaitingOrThePercentage) {
  const ::dorv::test::ScopedLanguage english("en");
  const l10n::AppLocalizations& l = core::l10nOf(nullptr);
  core::UploadJob job;
  job.progress = 0.424;
  EXPECT_EQ(pendingRouteStatusText(job, l), "Uploading · 42 %");
  job.stalled = true;
  EXPECT_EQ(pendingRouteStatusText(job, l), "Waiting for connection");
  job.phase = core::UploadPhase::failed;
  EXPECT_EQ(pendingRouteStatusText(job, l), "Upload failed");
}

}  // namespace
}  // namespace dorv::routes
