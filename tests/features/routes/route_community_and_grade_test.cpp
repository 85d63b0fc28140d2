// The route's community card and its grade over the embedded backend with the program's rules:
// the counts and the perceived difficulty from other climbers' records and the backend's tally,
// the error view of a query that fails, the grade window of the route documents as the server
// times it whatever the device's clock says, and the grade dialogue from a tap to the note.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/widgets/error_views.h"
#include "core/widgets/grade_wheel_sheet.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/routes/presentation/widgets/route_community_stats_card.h"
#include "features/routes/presentation/widgets/tappable_grade.h"
#include "platform/docdb/error.h"
#include "platform/ui/note_host.h"
#include "platform/ui/wheel_picker.h"
#include "tests/features/routes/route_sends_fixture.h"
#include "tests/support/render.h"

namespace dorv::routes {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;

// The tests compare two sides with these helpers: text() reads what a widget shows, and route()
// reads what the server holds. A check on route() therefore proves that a change was accepted and
// stored, not just displayed.
class CommunityCardTest : public test::RouteSendsTest {
 protected:
  QString text(QWidget* within, const char* objectName) {
    auto* label = within->findChild<QLabel*>(QString::fromLatin1(objectName));
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Looks a route up on wall w1 only and gives nullopt when the document doesn't exist. Callers
  // use -> on the result without a check, so they must seed the route first.
  std::optional<Map> route(const QString& id) {
    const std::optional<platform::docdb::Document> doc = serverDocument("walls/w1/routes/" + id);
    return doc ? std::optional<Map>(doc->data) : std::nullopt;
  }
};

// The marker runs from 0 to 1 with 0.5 as "spot on", and a mean opinion m between -1 and 1 lands
// at 0.5 + 0.5 * m. The opinions come from the sends until a gradeVotes document exists for the
// route; from then on that document alone decides the marker, while the counts keep following the
// sends.
TEST_F(CommunityCardTest, CountsTheRoutesSendsAndWeighsOpinionsUntilTheBackendTalliesVotes) {
  signInAs("Ada", "ada@example.org");
  serverWrite({record("a", "r1", {{"attempts", 0}, {"difficultyOpinion", "harder"}}),
               record("b", "r1", {{"attempts", 0}, {"difficultyOpinion", "ok"}}),
               record("c", "r1", {{"attempts", 1}, {"difficultyOpinion", "ťažšie"}}),
               record("d", "r1", {{"attempts", 3}}),
               // Not sends of this route: a project, and a send of another route of the wall.
               record("e", "r1", {{"attempts", 7}, {"sent", false}, {"difficultyOpinion", "easier"}}),
               record("a", "r2", {{"attempts", 9}, {"difficultyOpinion", "easier"}})});
  auto* card = show(new RouteCommunityStatsCard("w1", "r1", "6A", std::nullopt));
  EXPECT_FALSE(card->showsError());
  // Four records are sends of r1, with 0, 0, 1 and 3 attempts. Two of them have 0 attempts and
  // count as flashes, which gives 2 of 4 or 50%, and the average is (0 + 0 + 1 + 3) / 4 = 1.0.
  EXPECT_EQ(text(card, "communityClimbs"), "4");
  EXPECT_EQ(text(card, "communityFlashRate"), "50%");
  EXPECT_EQ(text(card, "communityAverageAttempts"), "1.0");
  EXPECT_EQ(text(card, "routeStatisticsTitle"), "Route statistics");
  EXPECT_EQ(text(card, "difficultyMiddle"), "6A");
  // Harder, spot on and harder: two thirds of the way from the middle to the right end.
  EXPECT_NEAR(card->slider()->markerFraction(), 0.5 + 0.5 * 2.0 / 3, 1e-9);
  // There are four climbs but three votes, because record d carries no opinion. The Slovak word in
  // record c weighs the same as "harder", so the mean is (1 + 0 + 1) / 3.
  EXPECT_EQ(card->slider()->votes(), 3);
  EXPECT_EQ(card->slider()->markerColour(), QColor::fromRgba(DifficultyAverageSlider::kMarker));
  ::dorv::test::renderToPng(card, "route_community_card_light", 420, 420);

  // Once the backend keeps a tally, its votes count: two numbers and a text are two votes.
  serverWrite({Write::set("gradeVotes/r1", Map{{"votes", Map{{"a", 1}, {"b", 1}, {"c", "harder"}}}})});
  settleUi();
  // The two numeric votes are both 1, so the mean is 1 and the marker sits at 0.5 + 0.5 * 1 = 1.0.
  // The three opinions in the sends no longer pull it back to 0.83.
  EXPECT_DOUBLE_EQ(card->slider()->markerFraction(), 1.0);
  EXPECT_EQ(card->slider()->votes(), 2);
  // A tally without votes is no vote at all, whatever the sends say.
  serverWrite({Write::set("gradeVotes/r1", Map{{"round", 2}})});
  settleUi();
  // The document exists without a votes field, and that is enough to keep the sends' opinions out:
  // the marker returns to the middle and takes the colour for no votes.
  EXPECT_DOUBLE_EQ(card->slider()->markerFraction(), 0.5);
  EXPECT_EQ(card->slider()->markerColour(), QColor::fromRgba(DifficultyAverageSlider::kMarkerNoVotes));

  // A new send reaches the card live.
  serverWrite({record("f", "r1", {{"attempts", 0}})});
  settleUi();
  // The fifth send has 0 attempts, so three of five are flashes, which is 60%. The card was not
  // built again, so the new figures must have come through its own subscription.
  EXPECT_EQ(text(card, "communityClimbs"), "5");
  EXPECT_EQ(text(card, "communityFlashRate"), "60%");
}

// Goes through the router with the whole route page and not a lone card, because the tap has to
// end in a change of location.
TEST_F(CommunityCardTest, TheStatisticsCardOpensTheRoutesSendsList) {
  signInAs("Ada", "ada@example.org");
  serverWrite({record("a", "r1", {{"attempts", 2}, {"userName", "Eva"}})});
  QWidget* page = go("/walls/w1/route/r1");
  ASSERT_NE(page, nullptr);
  auto* card = page->findChild<RouteCommunityStatsCard*>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(text(card, "communityClimbs"), "1");
  QWidget* statistics = card->findChild<QWidget*>("routeStatisticsCard");
  ASSERT_NE(statistics, nullptr);
  // The click is sent to the statistics card itself at a point near its top left corner, so the
  // card's own area must react and not just a button or label in it.
  QTest::mouseClick(statistics, Qt::LeftButton, {}, QPoint(40, 30));
  settleUi();
  EXPECT_EQ(router_->location(), "/walls/w1/route/r1/sends");
  // The location alone would not prove that the page was built, so the top page is checked for its
  // type as well, and then for the one climber seeded above.
  auto* sends = qobject_cast<RouteSendsScreen*>(router_->rootNavigator()->topPage());
  ASSERT_NE(sends, nullptr);
  EXPECT_EQ(sends->listedUids(), QStringList({"a"}));
}

// With no sends there is nothing to divide by: the rate reads "0%" and the average a plain "0",
// not "0.0". An unknown grade has no name to put in the middle of the scale, so the wording stands
// there, while the author's grade is told on a line of its own.
TEST_F(CommunityCardTest, NoSendsReadAsZeroAndAnUnknownGradeAsSpotOn) {
  signInAs("Ada", "ada@example.org");
  auto* card = show(new RouteCommunityStatsCard("w1", "r1", "?", QString("6B")));
  EXPECT_EQ(text(card, "communityClimbs"), "0");
  EXPECT_EQ(text(card, "communityFlashRate"), "0%");
  EXPECT_EQ(text(card, "communityAverageAttempts"), "0");
  EXPECT_DOUBLE_EQ(card->slider()->markerFraction(), 0.5);
  EXPECT_EQ(card->slider()->markerColour(), QColor::fromRgba(DifficultyAverageSlider::kMarkerNoVotes));
  EXPECT_EQ(text(card, "difficultyMiddle"), "Spot on");
  EXPECT_EQ(text(card, "difficultyAuthorGrade"), "The author originally set the grade 6B.");
  // The route's grade is set meanwhile: the middle label follows.
  card->setGrade("7A", std::nullopt);
  settleUi();
  EXPECT_EQ(text(card, "difficultyMiddle"), "7A");
  // The label stays in the card and is hidden when there is no author's grade. The check relies on
  // that, since it uses the found label without testing for null.
  EXPECT_FALSE(card->findChild<QLabel*>("difficultyAuthorGrade")->isVisibleTo(card));
}

// A failed query and an empty result must not look alike. The count label still exists here, but
// it is hidden behind the error view, so nobody reads a failure as zero climbs.
TEST_F(CommunityCardTest, AFailingQueryShowsTheErrorViewRatherThanZeroClimbs) {
  signInAs("Ada", "ada@example.org");
  // The failing query has to be in place before the card is created, because the card asks for its
  // sends as it is built and shown.
  useOverrides({failingRouteSends()});
  auto* card = show(new RouteCommunityStatsCard("w1", "r1", "6A", std::nullopt));
  EXPECT_TRUE(card->showsError());
  auto* error = card->findChild<core::AsyncErrorView*>();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisibleTo(card));
  EXPECT_FALSE(card->findChild<QLabel*>("communityClimbs")->isVisibleTo(card));
  // The difficulty still stands, from no votes.
  EXPECT_DOUBLE_EQ(card->slider()->markerFraction(), 0.5);
}

TEST_F(CommunityCardTest, PicturesOfTheCardWithSendsAndOpinionsInSlovakInBothThemes) {
  signInAs("Ada", "ada@example.org");
  serverWrite({record("a", "r1", {{"attempts", 0}, {"difficultyOpinion", "harder"}, {"userName", "Eva"}}),
               record("b", "r1", {{"attempts", 2}, {"difficultyOpinion", "ok"}}),
               record("c", "r1", {{"attempts", 5}, {"difficultyOpinion", "harder"}})});
  // The language is set before any card is built, since the texts are checked right after each
  // card is shown.
  const ::dorv::test::ScopedLanguage slovak("sk");
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    auto* card = show(new RouteCommunityStatsCard("w1", "r1", "6B+", QString("6B")), 380, 460);
    EXPECT_EQ(text(card, "routeStatisticsTitle"), QString::fromUtf8("Štatistiky cesty"));
    EXPECT_EQ(text(card, "communityClimbs"), "3");
    ::dorv::test::renderToPng(scope_.get(), QStringLiteral("route_community_card_sk_%1").arg(dark ? "dark" : "light"));
  }
  // The current theme is set through a static call and outlives this test, so the light one is put
  // back for the tests that follow.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

// ---- the grade ----

TEST_F(CommunityCardTest, TheGradeWindowIsTheServersWhateverTheDeviceClockSays) {
  // No widget takes part here. The repository is called directly, so each outcome is a decision of
  // the repository and the server's rules and not of a button that is hidden or disabled.
  signInAs("Ada", "ada@example.org");
  RouteRepositoryImpl repository(*db_, auth_.get(), nullptr);
  // Runs one change to its end and returns the captured outcome. The call must have finished, but
  // it may have failed: the caller looks at the error, which is empty on success.
  const auto setGrade = [&](const QString& routeId, const QString& grade, bool restart) {
    auto out = platform::async::test::capture(repository.setGrade("w1", routeId, grade, restart));
    settle();
    EXPECT_TRUE(out->done) << grade.toStdString();
    return out;
  };
  // True only for a permission error. Success gives false, and so does a failure of another kind,
  // so a test can't pass because the call broke for an unrelated reason.
  const auto refused = [](const auto& out) {
    try {
      if (out->error) std::rethrow_exception(out->error);
    } catch (const platform::docdb::DocdbError& e) {
      return e.code() == platform::docdb::ErrorCode::PermissionDenied;
    } catch (...) {
    }
    return false;
  };
  // Writes as the server, past the rules that bind the signed-in climber. Without a time the
  // gradeSetAt field is left out altogether, which is how a route that never had a window is
  // stored.
  const auto seed = [&](const QString& id, const QString& grade, std::optional<Timestamp> setAt) {
    Map data{{"name", "Route " + id}, {"grade", grade}, {"creatorId", "setter"}, {"hidden", false}};
    if (setAt) data.insert("gradeSetAt", *setAt);
    serverWrite({Write::set("walls/w1/routes/" + id, data)});
  };
  // Reads the stored start of the window. The route must exist, as the result of route() is used
  // unchecked.
  const auto setAt = [&](const QString& id) { return route(id)->value("gradeSetAt"); };

  // Another climber grades a route nobody could grade: the window opens at the server's time.
  seed("u", "?", std::nullopt);
  // Taken before the call, so that the stored time can be held between two readings of the
  // server's clock. The device's clock is far from it, and a time written from the device would
  // fall outside these bounds.
  const Timestamp before = store_->now();
  EXPECT_FALSE(setGrade("u", "6B", true)->error);
  EXPECT_EQ(route("u")->value("grade"), Value("6B"));
  ASSERT_EQ(setAt("u").type(), platform::docdb::ValueType::Timestamp);
  EXPECT_GE(setAt("u").toTimestamp().micros, before.micros);
  EXPECT_LE(setAt("u").toTimestamp().micros, store_->now().micros);

  // Set 71 hours ago by the server's clock: a change keeps the window's start.
  const Timestamp at71 = serverHoursAgo(71);
  seed("k", "6A", at71);
  // 71 hours is still within the 72 hour window, so the new grade is accepted. Without a restart
  // the start time must stay the same to the microsecond, or repeated changes would keep the
  // window open for ever.
  EXPECT_FALSE(setGrade("k", "7A", false)->error);
  EXPECT_EQ(route("k")->value("grade"), Value("7A"));
  EXPECT_EQ(setAt("k").toTimestamp().micros, at71.micros);
  // A device whose clock calls that window closed restarts it; the server allows that too.
  EXPECT_FALSE(setGrade("k", "7A+", true)->error);
  // The start has moved from 71 hours ago to within the last hour, so the restart was really
  // written.
  EXPECT_GT(setAt("k").toTimestamp().micros, serverHoursAgo(1).micros);

  // Set 73 hours ago: refused, also when this device's clock (months behind the server's) still
  // calls the window open, and also with a restart of the window.
  const Timestamp at73 = serverHoursAgo(73);
  seed("c", "6A", at73);
  // Checks the premise of the next lines: by the device's clock the window is open, so a refusal
  // can only come from the server.
  EXPECT_TRUE(gradeWindowOpen(at73.toDateTime())) << "the device's clock is behind the server's";
  EXPECT_TRUE(refused(setGrade("c", "7B", false)));
  EXPECT_TRUE(refused(setGrade("c", "7B", true)));
  // Both attempts must leave no trace. Grade and time are compared, since a restart that slipped
  // through would show in the time even if the grade had stayed.
  EXPECT_EQ(route("c")->value("grade"), Value("6A"));
  EXPECT_EQ(setAt("c").toTimestamp().micros, at73.micros);

  // Back to "?" removes the time; the next grade opens a new window.
  EXPECT_FALSE(setGrade("k", "?", false)->error);
  // The window of this route was restarted a moment ago, so going back to "?" is allowed. Without
  // a time the route counts as ungraded again, and the next climber may open a window.
  EXPECT_EQ(route("k")->value("grade"), Value("?"));
  EXPECT_FALSE(route("k")->contains("gradeSetAt"));
  EXPECT_FALSE(setGrade("k", "5+", true)->error);
  EXPECT_GT(setAt("k").toTimestamp().micros, serverHoursAgo(1).micros);
  EXPECT_EQ(route("k")->value("updatedBy"), Value(auth_->currentUser()->uid));

  // A route graded by its author, never in a window, cannot be changed by another climber.
  seed("a", "6A", std::nullopt);
  // A known grade without a time is not the same as an unknown grade: it has no window, so asking
  // for a restart doesn't open one.
  EXPECT_TRUE(refused(setGrade("a", "6B", true)));
}

// Checks the widget's own decision, made by the device's clock from the grade, the route's id and
// the time the grade was set. No account or document is needed for it.
TEST_F(CommunityCardTest, TheGradeBadgeIsATapTargetWhileTheGradeIsUnknownOrItsWindowOpen) {
  // The ages in the table are counted from the scheduler's clock: 71 hours lies inside the 72 hour
  // window and 73 hours outside it.
  const QDateTime now = platform::async::defaultScheduler().now();
  // The two results are separate because they differ for an unknown grade, which can be tapped but
  // has no edit badge. A time in the future counts as an open window, and an empty route id rules
  // out the tap even for "?".
  struct Case {
    const char* name;
    QString grade;
    QString routeId;
    std::optional<QDateTime> setAt;
    bool tappable;
    bool badge;
  } cases[] = {
      {"unknown", "?", "r1", std::nullopt, true, false},
      {"set 71 hours ago", "6A", "r1", now.addSecs(-71 * 3600), true, true},
      {"set 73 hours ago", "6A", "r1", now.addSecs(-73 * 3600), false, false},
      {"the author's grade", "6A", "r1", std::nullopt, false, false},
      {"set in the future", "6A", "r1", now.addSecs(3600), true, true},
      {"no route", "?", "", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    // The label is handed over with new and becomes a child of the widget, which is on the stack
    // and deletes it at the end of each round. The last check of the loop finds it through that
    // parentage.
    TappableGrade grade(c.grade, "w1", c.routeId, new QLabel(c.grade), c.setAt);
    EXPECT_EQ(grade.isTappable(), c.tappable) << c.name;
    EXPECT_EQ(grade.showsEditBadge(), c.badge) << c.name;
    EXPECT_EQ(grade.findChild<QLabel*>() != nullptr, true) << c.name << ": the badge is shown in any case";
  }
}

// Three rounds on the same widget: a no to the question, a yes followed by "?", and a yes followed
// by a grade. The route must stay unknown after the first two, so the third starts from the same
// state.
TEST_F(CommunityCardTest, AnUnknownGradeAsksFirstStartsTheWheelAtSixAAndIgnoresAQuestionMark) {
  signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1/routes/u",
                          Map{{"name", "Unknown"}, {"grade", "?"}, {"creatorId", "setter"}, {"hidden", false}})});
  auto* grade = show(new TappableGrade("?", "w1", "u", new QLabel("?"), std::nullopt));
  ASSERT_TRUE(grade->isTappable());
  // Plays one round from the tap to the confirmed wheel. An ASSERT in here leaves only the lambda
  // and not the test, so the checks after each call still run.
  const auto pick = [&](const QString& picked, bool confirmQuestion) {
    QTest::mouseClick(grade->findChild<QWidget*>("gradeTapTarget"), Qt::LeftButton);
    settleUi();
    // Looked up from the window and not from the grade widget, because the dialogue is not a child
    // of the badge that was tapped.
    auto* yes = scope_->window()->findChild<QPushButton*>("confirmYes");
    EXPECT_NE(yes, nullptr) << "the question comes first";
    if (!yes) return;
    EXPECT_EQ(scope_->window()->findChild<QLabel*>("confirmTitle")->text(), "Do you know how hard this route is?");
    if (!confirmQuestion) {
      scope_->window()->findChild<QPushButton*>("confirmCancel")->click();
      settleUi();
      EXPECT_EQ(scope_->window()->findChild<core::GradeWheelSheet*>(), nullptr) << "no wheel after a no";
      return;
    }
    yes->click();
    settleUi();
    auto* sheet = scope_->window()->findChild<core::GradeWheelSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->result(), "6A") << "the wheel starts at 6A";
    // The wheel works with positions, so the grade is turned into its index in the list. The grade
    // must be in that list, as indexOf gives -1 otherwise.
    sheet->fontWheel()->setCurrentIndex(int(sheet->fontList().indexOf(picked)));
    settleUi();
    QTest::mouseClick(sheet->findChild<QWidget*>("gradeWheelConfirm"), Qt::LeftButton);
    settleUi();
  };
  pick("6B", false);
  EXPECT_EQ(route("u")->value("grade"), Value("?"));
  pick("?", true);
  EXPECT_EQ(route("u")->value("grade"), Value("?")) << "\"?\" for an unknown grade changes nothing";
  // Has to come before the next round, which does raise a note. Here it shows that choosing "?"
  // again ends without a message.
  EXPECT_FALSE(platform::ui::NoteHost::of(scope_.get())->isShowing());
  pick("6B+", true);
  EXPECT_EQ(route("u")->value("grade"), Value("6B+"));
  EXPECT_EQ(route("u")->value("gradeSetAt").type(), platform::docdb::ValueType::Timestamp);
  EXPECT_EQ(platform::ui::NoteHost::of(scope_.get())->currentText(), "Grade set: 6B+");
}

TEST_F(CommunityCardTest, AnOpenWindowStartsAtTheGradeAndTheServersRefusalIsTold) {
  signInAs("Ada", "ada@example.org");
  // Both set within 72 hours by this device's clock; by the server's, one window is long closed.
  serverWrite({Write::set("walls/w1/routes/o", Map{{"name", "Open"},
                                                   {"grade", "6A"},
                                                   {"gradeSetAt", serverHoursAgo(1)},
                                                   {"creatorId", "setter"},
                                                   {"hidden", false}}),
               Write::set("walls/w1/routes/c", Map{{"name", "Closed"},
                                                   {"grade", "6A"},
                                                   {"gradeSetAt", serverHoursAgo(73)},
                                                   {"creatorId", "setter"},
                                                   {"hidden", false}})});
  const auto change = [&](const QString& routeId, const QString& to) {
    // The time stored on the server is handed to the widget as it is, so the widget judges the
    // same moment by the device's clock that the rules judge by the server's.
    const Timestamp setAt = route(routeId)->value("gradeSetAt").toTimestamp();
    auto* grade = show(new TappableGrade("6A", "w1", routeId, new QLabel("6A"), setAt.toDateTime()));
    EXPECT_TRUE(grade->isTappable());
    EXPECT_TRUE(grade->showsEditBadge());
    QTest::mouseClick(grade->findChild<QWidget*>("gradeTapTarget"), Qt::LeftButton);
    settleUi();
    EXPECT_EQ(scope_->window()->findChild<QPushButton*>("confirmYes"), nullptr) << "no question for a known grade";
    auto* sheet = scope_->window()->findChild<core::GradeWheelSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->result(), "6A") << "the wheel starts at the grade";
    ::dorv::test::renderToPng(scope_.get(), "set_grade_wheel");
    sheet->fontWheel()->setCurrentIndex(int(sheet->fontList().indexOf(to)));
    settleUi();
    QTest::mouseClick(sheet->findChild<QWidget*>("gradeWheelConfirm"), Qt::LeftButton);
    settleUi();
  };
  // Unlike "?" for an unknown grade, "?" for a known one is a real change: it is saved, and a note
  // tells it.
  change("o", "?");
  EXPECT_EQ(route("o")->value("grade"), Value("?"));
  EXPECT_FALSE(route("o")->contains("gradeSetAt")) << "back to unknown removes the time";
  EXPECT_EQ(platform::ui::NoteHost::of(scope_.get())->currentText(), QString::fromUtf8("Grade set back to “?”"));

  // The widget offers the change because the device calls the window open; the server counts 73
  // hours and refuses. The climber must then read why and not be told that the grade was set.
  change("c", "7A");
  EXPECT_EQ(route("c")->value("grade"), Value("6A")) << "the route keeps its grade";
  // The expected text is made from an error of the same code and not spelled out, so the test
  // holds whatever wording and language are in use.
  const QString denied = core::userErrorText(
      scope_.get(),
      std::make_exception_ptr(platform::docdb::DocdbError(platform::docdb::ErrorCode::PermissionDenied, "denied")));
  EXPECT_EQ(platform::ui::NoteHost::of(scope_.get())->currentText(), denied);
}

}  // namespace
}  // namespace dorv::routes
