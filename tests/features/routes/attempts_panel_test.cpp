// The route page's attempts and send panel as a climber uses it: taps shown at once and written one
// change at a time, the counter's range, failed writes rolled back with the reason, the send sheet
// with and without a grade, the cancel dialog, a refused send told and nothing published, hidden
// routes made public by an added attempt, signed-out visitors, the climb scope bar, and pictures of
// the panel in each state and of the sheet in both themes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/providers/outdoor_switch.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_views.h"
#include "features/ascents/domain/ascent_repository.h"
#include "features/routes/presentation/widgets/attempts_panel.h"
#include "features/outdoor/presentation/widgets/climb_scope.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/ascents/presentation/widgets/send_route_sheet.h"
#include "platform/async/completer.h"
#include "platform/docdb/error.h"
#include "platform/docdb/write.h"
#include "platform/ui/controls.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "tests/features/auth/screen_fixture.h"
#include "tests/platform/async/capture.h"
#include "tests/support/legibility.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes {
namespace {
using ascents::AscentRepository;
using ascents::ascentRepositoryProvider;
using ascents::ClimbScopeNotifier;
using ascents::effectiveClimbScopeProvider;
using ascents::outdoorRepairProvider;
using ascents::routeStatProvider;
using ascents::SendRouteSheet;
using ascents::userSendCountProvider;
using ascents::userSendsProvider;
using outdoor::ClimbScopeBar;

using namespace std::chrono_literals;
using platform::async::Completer;
using platform::async::Stream;
using platform::async::StreamController;
using platform::async::Task;
using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::ErrorCode;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;

// Writes that wait for the test: each attempts change hangs until the test completes it.
class HangingAscents final : public AscentRepository {
 public:
  Task<void> confirmSend(QString, RouteKey, std::optional<QString>, QString, QString, QString,
                         std::optional<QString>) override {
    // Counted before the error is looked at, so a refused send counts as well.
    ++sends;
    if (sendError) return failWith(sendError);
    return done();
  }
  Task<void> cancelSend(QString, QString) override { return done(); }
  Task<void> updateAttempts(QString, RouteKey, qint64 change) override {
    // The change and its completer are stored at the same index, so a test ends the write of
    // changes[i] through writes.at(i).
    changes.push_back(change);
    writes.emplace_back();
    return writes.back().future();
  }
  // The ids are ignored: whoever watches gets the one shared stream, which stays silent until the
  // test adds a record to it.
  Stream<std::optional<RouteStat>> watchStat(QString, QString) const override { return stat.stream(); }
  Stream<QList<RouteStat>> watchUserSends(QString) const override { return Stream<QList<RouteStat>>::value({}); }
  Task<qint64> countUserSends(QString) const override {
    // The lambda captures nothing, so the coroutine needs nothing from the temporary lambda once
    // the call has returned.
    return []() -> Task<qint64> { co_return 0; }();
  }
  Stream<QList<RouteStat>> watchUserStats(QString) const override { return Stream<QList<RouteStat>>::value({}); }
  Stream<QList<RouteStat>> watchWallSends(QString) const override { return Stream<QList<RouteStat>>::value({}); }
  Task<bool> setProjectHidden(QString, QString, bool) const override {
    return []() -> Task<bool> { co_return true; }();
  }

  std::vector<qint64> changes;
  std::vector<Completer<void>> writes;
  // Null by default, which lets sends succeed. Set it before the send is confirmed.
  std::exception_ptr sendError;
  int sends = 0;
  StreamController<std::optional<RouteStat>> stat = StreamController<std::optional<RouteStat>>::broadcast();

 private:
  static Task<void> done() { co_return; }
  static Task<void> failWith(std::exception_ptr e) {
    // The co_return after the throw is never reached, but it makes this function a coroutine. The
    // exception is then kept in the task; without it the function would throw straight at the
    // caller.
    std::rethrow_exception(e);
    co_return;
  }
};

// The ids r1 and w1 match the paths that seedRoute writes and the record key that serverRecord
// reads, so they have to change together. The creation time is fixed, so the route is the same on
// every run.
ClimbingRoute routeOf(const QString& creator, const QString& grade = "6A", bool hidden = false) {
  ClimbingRoute route;
  route.id = "r1";
  route.wallId = "w1";
  route.name = "Arete";
  route.grade = grade;
  route.creatorId = creator;
  route.creatorName = "Setter Sam";
  route.hidden = hidden;
  route.createdAt = QDateTime(QDate(2026, 5, 2), QTime(18, 0), Qt::UTC);
  return route;
}

class AttemptsPanelTest : public auth::test::ScreenTest {
 protected:
  // This body runs before the base fixture's members are destroyed. The subscriptions go first,
  // then the scope with its container, and settle lets the remaining work end while the accounts,
  // preferences and router that the container points to still exist.
  ~AttemptsPanelTest() override {
    keep_.clear();
    scope_.reset();
    settle();
  }
  // The provider scope again, with the records served by `ascents`.
  void useAscents(std::shared_ptr<AscentRepository> ascents) {
    // Same order as in the destructor: the subscriptions belong to the old container and are
    // dropped before it.
    keep_.clear();
    scope_.reset();
    // The fixture keeps ownership: the shared_ptr below has an empty owner, so the container never
    // deletes the repository.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_),
        ascentRepositoryProvider.overrideWithValue(std::move(ascents))});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // Keeps the signed-in user watched in the new container for as long as keep_ holds the
    // subscription.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
  }
  void seedRoute(const QString& creator, bool hidden) {
    Map m = routeOf(creator, "6A", hidden).toMap();
    // Set explicitly, so the stored document has the wanted value whatever toMap writes for it.
    // The wall itself is public and belongs to another user, which leaves the route's own flag as
    // the one under test.
    m.insert("hidden", hidden);
    m.insert("coAuthorIds", Array{});
    m.insert("coAuthorNames", Array{});
    serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "setter"}, {"hidden", false}}),
                 Write::set("walls/w1/routes/r1", m)});
  }
  RouteAttemptsPanel* show(const ClimbingRoute& route, int width = 420, int height = 640) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* panel = new RouteAttemptsPanel(route);
    layout->addWidget(panel);
    // The stretch takes the spare height, so the panel keeps its natural size at the top of the
    // column.
    layout->addStretch(1);
    scope_->resize(width, height);
    scope_->show();
    scope_->setChild(column);
    settleUi();
    return panel;
  }
  // Runs the writes to their end (write-soon waits at most 3 s).
  void settleWrites() {
    settleUi();
    // Four seconds is past the longest wait of 3 s. The settle before it lets the taps start their
    // writes, and the one after it brings the results to the panel.
    advance(4s);
    settleUi();
  }
  // Goes through a real mouse click, so the button must be enabled: a disabled one would swallow
  // the click and the test would fail later for no visible reason. A failed ASSERT leaves this
  // helper, not the test.
  void tap(RouteAttemptsPanel* panel, const char* name) {
    auto* button = panel->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name << " has no action";
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // A missing label gives an empty string, which differs from every count and status the tests
  // expect.
  QString shown(RouteAttemptsPanel* panel, const char* name) {
    auto* label = panel->findChild<QLabel*>(name);
    return label ? label->text() : QString();
  }
  // Empty when no note is showing, so a test can tell silence from a message.
  QString noteText(QWidget* panel) {
    platform::ui::NoteHost* host = platform::ui::NoteHost::of(panel);
    return host->isShowing() ? host->currentText() : QString();
  }
  SendRouteSheet* sheet(QWidget* panel) {
    const QList<SendRouteSheet*> open = panel->window()->findChildren<SendRouteSheet*>();
    // The last one found is taken as the newest, for the same reason as in newest below. Null
    // means that no sheet was opened.
    return open.isEmpty() ? nullptr : open.last();
  }
  // The newest widget of that name in the window (a closed dialog may linger until deleted).
  template <class W>
  W* newest(QWidget* panel, const char* name) {
    const QList<W*> found = panel->window()->findChildren<W*>(QString::fromLatin1(name));
    return found.isEmpty() ? nullptr : found.last();
  }
  // Reads what the server holds, not what the panel shows, so it proves that a write arrived. The
  // document key is the climber's id followed by the route's.
  std::optional<Map> serverRecord(const QString& uid) {
    const auto doc = serverDocument("userRouteStats/" + uid + "_r1");
    if (!doc) return std::nullopt;
    return doc->data;
  }
};

// The panel shows the taps without waiting for the backend, while at most one write is under way.
// The taps made meanwhile are added up and go out together afterwards.
TEST_F(AttemptsPanelTest, ThreeQuickTapsShowAtOnceWhileTheFirstWriteHangsThenGoInTwoWrites) {
  auto ascents = std::make_shared<HangingAscents>();
  useAscents(ascents);
  signInAs("Ada", "ada@example.org");
  RouteAttemptsPanel* panel = show(routeOf("setter"));
  tap(panel, "attemptsPlus");
  tap(panel, "attemptsPlus");
  tap(panel, "attemptsPlus");
  EXPECT_EQ(shown(panel, "attemptsCount"), "3");
  // The first tap was written at once. The other two are already in the count of 3 but still wait,
  // because the first write hasn't ended.
  EXPECT_EQ(ascents->changes, std::vector<qint64>{1});
  ascents->writes.at(0).complete();
  settleUi();
  // The two waiting taps were merged into one change of 2, so the writes add up to 1 + 2 = 3, the
  // number shown.
  EXPECT_EQ(ascents->changes, (std::vector<qint64>{1, 2}));
  ascents->writes.at(1).complete();
  settleUi();
  EXPECT_EQ(ascents->changes.size(), 2u) << "nothing is left to write";
  EXPECT_FALSE(panel->counter().flushing());
  EXPECT_EQ(shown(panel, "attemptsCount"), "3");
}

// A refusal for lack of permission has its own text and other failures share a general one. In
// both cases the count returns to the stored value.
TEST_F(AttemptsPanelTest, AFailedWriteTakesTheTapsBackAndSaysWhy) {
  struct Case {
    const char* name;
    ErrorCode code;
    const char* note;
  };
  const Case cases[] = {{"refused", ErrorCode::PermissionDenied, "You do not have permission to update attempts."},
                        {"any other failure", ErrorCode::Unavailable, "Failed to save attempts."}};
  signInAs("Ada", "ada@example.org");
  for (const Case& c : cases) {
    // A new fake for each case, so its changes and writes start empty and writes.at(0) is this
    // case's first write.
    auto ascents = std::make_shared<HangingAscents>();
    useAscents(ascents);
    RouteAttemptsPanel* panel = show(routeOf("setter"));
    RouteStat stored;
    stored.attempts = 4;
    // The record is sent once the panel is on screen and watching the stream. From here 4 is the
    // count to fall back to.
    ascents->stat.add(stored);
    settleUi();
    ASSERT_EQ(shown(panel, "attemptsCount"), "4") << c.name;
    tap(panel, "attemptsPlus");
    tap(panel, "attemptsPlus");
    EXPECT_EQ(shown(panel, "attemptsCount"), "6") << c.name;
    // Two taps had raised the count from 4 to 6: the first is the hanging write and the second
    // waits behind it. The failure drops both, so the count is 4 again and the waiting tap is
    // never written.
    ascents->writes.at(0).completeError(platform::docdb::DocdbError(c.code, "no"));
    settleUi();
    EXPECT_EQ(shown(panel, "attemptsCount"), "4") << c.name << ": the waiting tap went with the failed one";
    EXPECT_EQ(ascents->changes, std::vector<qint64>{1}) << c.name;
    EXPECT_EQ(noteText(panel), QString::fromUtf8(c.note)) << c.name;
    EXPECT_FALSE(panel->counter().flushing()) << c.name;
  }
}

// Taps move the count between 0 and 999. A stored count above that is shown as it is and can be
// lowered step by step, but not raised.
TEST_F(AttemptsPanelTest, TheCounterNeverLeavesItsRangeAndTreatsALargerStoredCountGently) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedRoute("setter", false);
  struct Case {
    const char* name;
    qint64 stored;
    bool minus, plus;
    const char* tapName;
    qint64 after;
  };
  // In the last case one tap turns 1500 into 1499: the panel doesn't cut the number down to 999
  // first.
  const Case cases[] = {
      {"nothing yet: minus has no action", 0, false, true, "attemptsPlus", 1},
      {"at 999 plus changes nothing", 999, true, false, "attemptsMinus", 998},
      {"from another device, above the range", 1500, true, false, "attemptsMinus", 1499},
  };
  for (const Case& c : cases) {
    // A stored count of 0 is set up by removing the record, so the first case also covers a
    // climber who has no record yet.
    serverWrite({c.stored ? Write::set("userRouteStats/" + uid + "_r1",
                                       Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", c.stored}})
                          : Write::remove("userRouteStats/" + uid + "_r1")});
    RouteAttemptsPanel* panel = show(routeOf("setter"));
    EXPECT_EQ(shown(panel, "attemptsCount"), QString::number(c.stored)) << c.name;
    EXPECT_EQ(panel->findChild<QAbstractButton*>("attemptsMinus")->isEnabled(), c.minus) << c.name;
    EXPECT_EQ(panel->findChild<QAbstractButton*>("attemptsPlus")->isEnabled(), c.plus) << c.name;
    // Calls the handler directly, past the disabled button, so the handler itself must keep the
    // range: -1 at 0 in the first case, +1 at 999 and at 1500 in the others.
    panel->handleAttemptsTap(c.plus ? -1 : +1);  // the inert direction, asked for anyway
    EXPECT_EQ(shown(panel, "attemptsCount"), QString::number(c.stored)) << c.name;
    tap(panel, c.tapName);
    settleWrites();
    EXPECT_EQ(shown(panel, "attemptsCount"), QString::number(c.after)) << c.name;
    EXPECT_EQ(serverRecord(uid)->value("attempts"), Value(c.after)) << c.name << ": the rules let the climber write it";
  }
}

TEST_F(AttemptsPanelTest, ASendThroughTheSheetStoresTheOpinionAndShowsTheSentLook) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedRoute("setter", false);
  struct Case {
    const char* name;
    // A question mark stands for a route without a grade.
    QString grade;
    int taps;
    const char* choose;  // an opinion button, or none
    // The route without a grade expects an empty Value, since its sheet offers no opinion to
    // choose.
    Value opinion;
    const char* status;
    const char* snack;
  };
  const Case cases[] = {
      {"a graded route, nothing chosen: spot on", "6A", 2, nullptr, Value("ok"), "Sent", "Climbed!"},
      {"a graded route, harder", "6A", 1, "sendOpinion_harder", Value("harder"), "Sent", "Climbed!"},
      {"a flash of a route without a grade", "?", 0, nullptr, Value(), "I flashed it!", "Flash!"},
  };
  for (const Case& c : cases) {
    // Takes away the record of the case before, so the route starts unsent and with no tries.
    serverWrite({Write::remove("userRouteStats/" + uid + "_r1")});
    RouteAttemptsPanel* panel = show(routeOf("setter", c.grade));
    for (int i = 0; i < c.taps; ++i) tap(panel, "attemptsPlus");
    // The tries have to be stored before the send: whether it counts as a flash depends on their
    // number.
    settleWrites();
    tap(panel, "attemptsSend");
    settleUi();
    SendRouteSheet* open = sheet(panel);
    ASSERT_NE(open, nullptr) << c.name;
    // Compares presence with expectation both ways: the opinions must be there for 6A and must be
    // missing for a question mark.
    EXPECT_EQ(open->findChild<QWidget*>("sendOpinion_ok") != nullptr, c.grade != "?")
        << c.name << ": opinions only with a grade";
    if (c.choose) QTest::mouseClick(open->findChild<QWidget*>(c.choose), Qt::LeftButton);
    QTest::mouseClick(open->findChild<QPushButton*>("sendConfirm"), Qt::LeftButton);
    settleUi();
    const std::optional<Map> record = serverRecord(uid);
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(record->value("sent"), Value(true)) << c.name;
    // Sending adds no try of its own: the stored attempts equal the taps, 2, 1 and 0. With 0 the
    // status and the note speak of a flash.
    EXPECT_EQ(record->value("attempts"), Value(qint64(c.taps))) << c.name;
    EXPECT_EQ(record->value("difficultyOpinion"), c.opinion) << c.name;
    EXPECT_EQ(record->value("userName"), Value("Ada")) << c.name;
    EXPECT_EQ(shown(panel, "attemptsStatusText"), QString::fromUtf8(c.status)) << c.name;
    // The two buttons trade places: once the route is sent, cancelling is offered and sending is
    // not.
    EXPECT_TRUE(panel->findChild<QPushButton*>("attemptsCancelSend")->isVisible()) << c.name;
    EXPECT_FALSE(panel->findChild<QPushButton*>("attemptsSend")->isVisible()) << c.name;
    EXPECT_EQ(noteText(panel), QString::fromUtf8(c.snack)) << c.name;
  }
}

// The note of a cancelled climb reads on its ground in both themes.
TEST_F(AttemptsPanelTest, TheCancelledClimbsNoteReadsInBothThemes) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedRoute("setter", false);
  for (const bool dark : {false, true}) {
    // The theme is global, so it is set before the panel is built and put back to light after the
    // loop for the tests that follow.
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    // Written anew in each round, because the round before ended by cancelling this send.
    serverWrite({Write::set("userRouteStats/" + uid + "_r1",
                            Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 2}, {"sent", true}})});
    RouteAttemptsPanel* panel = show(routeOf("setter"));
    ASSERT_TRUE(panel->isSent());
    tap(panel, "attemptsCancelSend");
    settleUi();
    // The newest dialog is taken, since the one from the first round may still be waiting for
    // deletion.
    QTest::mouseClick(newest<QPushButton>(panel, "confirmYes"), Qt::LeftButton);
    settleUi();
    ASSERT_EQ(noteText(panel), "Climb was canceled.");
    QWidget* note = platform::ui::NoteHost::of(panel)->noteWidget();
    ASSERT_NE(note, nullptr);
    int texts = 0;
    for (const ::dorv::test::TextLook& look : ::dorv::test::textLooks(note)) {
      // The note may draw other texts too, such as an action; the contrast is measured for the
      // message alone.
      if (look.text != "Climb was canceled.") continue;
      ++texts;
      EXPECT_GE(::dorv::test::contrastRatio(look.colour, look.behind), 4.5)
          << (dark ? "dark: " : "light: ") << look.colour.name().toStdString() << " on "
          << look.behind.name().toStdString();
    }
    // Without this count the test would pass even if the message were never found and no contrast
    // were measured.
    EXPECT_EQ(texts, 1) << (dark ? "dark" : "light");
    ::dorv::test::renderToPng(panel->window(), dark ? "cancelled_climb_note_dark" : "cancelled_climb_note_light");
    // The note is cleared before the next theme, so the second round can't read the text left by
    // the first.
    platform::ui::NoteHost::of(panel)->dismiss();
    settleUi();
  }
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

TEST_F(AttemptsPanelTest, DismissingTheSheetOrTheCancelDialogWritesNothingConfirmingCancels) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedRoute("setter", false);
  RouteAttemptsPanel* panel = show(routeOf("setter"));
  tap(panel, "attemptsSend");
  settleUi();
  ASSERT_NE(sheet(panel), nullptr);
  platform::ui::closeOverlay(sheet(panel));
  // Waits past the delay for deferred writes, so a missing record really means that nothing was
  // written and not that a write is still on its way.
  settleWrites();
  EXPECT_FALSE(serverRecord(uid)) << "a dismissed sheet writes nothing";

  // The record arrives from the server while the panel is open, as if sent on another device, and
  // the same panel must switch to its sent look.
  serverWrite({Write::set("userRouteStats/" + uid + "_r1", Map{{"uid", uid},
                                                               {"routeId", "r1"},
                                                               {"wallId", "w1"},
                                                               {"attempts", 3},
                                                               {"sent", true},
                                                               {"difficultyOpinion", "ok"},
                                                               {"userGrade", Value()}})});
  settleUi();
  ASSERT_TRUE(panel->isSent());
  tap(panel, "attemptsCancelSend");
  settleUi();
  // The button named confirmCancel closes the dialog and leaves the climb sent; confirmYes is the
  // one that cancels the climb.
  auto* no = newest<QPushButton>(panel, "confirmCancel");
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(newest<QLabel>(panel, "confirmTitle")->text(), "Cancel climb");
  QTest::mouseClick(no, Qt::LeftButton);
  settleWrites();
  EXPECT_EQ(serverRecord(uid)->value("sent"), Value(true)) << "answering no keeps the send";

  tap(panel, "attemptsCancelSend");
  settleUi();
  QTest::mouseClick(newest<QPushButton>(panel, "confirmYes"), Qt::LeftButton);
  settleUi();
  const std::optional<Map> record = serverRecord(uid);
  ASSERT_TRUE(record);
  // Cancelling keeps the record: sent turns false, the three tries stay, and the opinion is
  // removed as a field rather than set to null.
  EXPECT_EQ(record->value("sent"), Value(false));
  EXPECT_EQ(record->value("attempts"), Value(qint64(3)));
  EXPECT_FALSE(record->contains("difficultyOpinion"));
  EXPECT_EQ(noteText(panel), "Climb was canceled.");
  EXPECT_EQ(shown(panel, "attemptsCount"), "3");
  EXPECT_TRUE(panel->findChild<QPushButton*>("attemptsSend")->isVisible());
}

TEST_F(AttemptsPanelTest, AnAddedAttemptPublishesTheAuthorsHiddenRouteARemovedOneDoesNot) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // The signed-in climber is the route's author here, and the route is hidden. The panel below
  // gets a route with the same flag.
  seedRoute(uid, true);
  serverWrite({Write::set("userRouteStats/" + uid + "_r1",
                          Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 1}})});
  RouteAttemptsPanel* panel = show(routeOf(uid, "6A", true));
  // From 1 to 0: the change is stored, but taking a try back must leave the route hidden.
  tap(panel, "attemptsMinus");
  settleWrites();
  EXPECT_EQ(serverRecord(uid)->value("attempts"), Value(qint64(0)));
  EXPECT_EQ(serverDocument("walls/w1/routes/r1")->data.value("hidden"), Value(true)) << "a removal publishes nothing";
  tap(panel, "attemptsPlus");
  settleWrites();
  const auto route = serverDocument("walls/w1/routes/r1");
  EXPECT_EQ(route->data.value("hidden"), Value(false));
  // Publishing also stamps the time from which the route is visible. The type is checked and not
  // the moment, which this test doesn't fix.
  EXPECT_EQ(route->data.value("visibleSince").type(), platform::docdb::ValueType::Timestamp);
}

TEST_F(AttemptsPanelTest, ASendRefusedWithinTheWaitIsToldAndPublishesNothing) {
  auto ascents = std::make_shared<HangingAscents>();
  // Set before the sheet is confirmed, so the send fails as soon as it is made.
  ascents->sendError = std::make_exception_ptr(platform::docdb::DocdbError(ErrorCode::PermissionDenied, "refused"));
  useAscents(ascents);
  const QString uid = signInAs("Ada", "ada@example.org");
  seedRoute(uid, true);
  RouteAttemptsPanel* panel = show(routeOf(uid, "6A", true));
  tap(panel, "attemptsSend");
  settleUi();
  ASSERT_NE(sheet(panel), nullptr);
  QTest::mouseClick(sheet(panel)->findChild<QPushButton*>("sendConfirm"), Qt::LeftButton);
  // Runs past the time the panel waits for a send, so the refusal has come back and anything that
  // would publish the route has had time to happen.
  settleWrites();
  // One call exactly: a refused send isn't tried again.
  EXPECT_EQ(ascents->sends, 1);
  EXPECT_EQ(noteText(panel), core::userErrorText(panel, ascents->sendError));
  // Guards the comparison above, which would also hold if both texts were empty.
  EXPECT_FALSE(noteText(panel).isEmpty());
  EXPECT_EQ(serverDocument("walls/w1/routes/r1")->data.value("hidden"), Value(true));
}

TEST_F(AttemptsPanelTest, SignedOutNothingActsAndTheCountIsZero) {
  RouteAttemptsPanel* panel = show(routeOf("setter"));
  EXPECT_EQ(shown(panel, "attemptsCount"), "0");
  EXPECT_FALSE(panel->findChild<QAbstractButton*>("attemptsMinus")->isEnabled());
  EXPECT_FALSE(panel->findChild<QAbstractButton*>("attemptsPlus")->isEnabled());
  EXPECT_FALSE(panel->findChild<QPushButton*>("attemptsSend")->isEnabled());
  // The buttons are off, so the handlers are called directly: they have to refuse a visitor by
  // themselves, with no count and no sheet.
  panel->handleAttemptsTap(+1);
  panel->send();
  settleUi();
  EXPECT_EQ(shown(panel, "attemptsCount"), "0");
  EXPECT_EQ(sheet(panel), nullptr);
}

TEST_F(AttemptsPanelTest, PicturesOfThePanelInEachStateAndOfTheSheet) {
  // The pictures are taken in Slovak. The language is set for the lifetime of this object, which
  // is the whole test.
  const ::dorv::test::ScopedLanguage slovak("sk");
  const QString uid = signInAs("Ada", "ada@example.org");
  struct State {
    const char* name;
    std::optional<Map> record;
  };
  const State states[] = {
      {"none", std::nullopt},
      {"tried", Map{{"attempts", 4}}},
      {"sent", Map{{"attempts", 4}, {"sent", true}}},
      {"flash", Map{{"attempts", 0}, {"sent", true}}},
  };
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    for (const State& s : states) {
      Map m{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}};
      // The ids come first and the state's own fields are laid over them. The state without a
      // record keeps m unused and removes the document instead.
      if (s.record)
        for (auto it = s.record->begin(); it != s.record->end(); ++it) m.insert(it.key(), it.value());
      serverWrite(
          {s.record ? Write::set("userRouteStats/" + uid + "_r1", m) : Write::remove("userRouteStats/" + uid + "_r1")});
      // A low window is enough for the panel alone; the sheet further down gets a height of 640.
      RouteAttemptsPanel* panel = show(routeOf("setter"), 420, 360);
      const QString name =
          QStringLiteral("attempts_panel_%1_%2").arg(QString::fromLatin1(s.name), dark ? "dark" : "light");
      const QString picture = ::dorv::test::renderToPng(panel->window(), name, 420, 360);
      EXPECT_FALSE(picture.isEmpty()) << name.toStdString();
      // The panel is drawn on the card colour of the theme.
      EXPECT_EQ(
          ::dorv::test::mostFrequentColour(picture, QRect(panel->mapTo(panel->window(), QPoint(0, 0)), panel->size())),
          core::AppColorsX::col(panel).card)
          << name.toStdString();
    }
    // The send sheet opens from a route not sent yet: the one tried four times.
    serverWrite({Write::set("userRouteStats/" + uid + "_r1",
                            Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 4}})});
    RouteAttemptsPanel* panel = show(routeOf("setter"), 420, 640);
    tap(panel, "attemptsSend");
    settleUi();
    ASSERT_NE(sheet(panel), nullptr);
    // The opinions stand whole above the confirm button.
    auto* opinion = sheet(panel)->findChild<QWidget*>("sendOpinion_ok");
    auto* confirm = sheet(panel)->findChild<QWidget*>("sendConfirm");
    ASSERT_TRUE(opinion && confirm);
    // The bottom edge of the opinion must lie above the top edge of the confirm button, both
    // measured in the sheet, so the two can't overlap.
    EXPECT_LT(opinion->mapTo(sheet(panel), QPoint(0, opinion->height())).y(),
              confirm->mapTo(sheet(panel), QPoint(0, 0)).y());
    // Also asks for a minimum height, because an opinion squeezed flat would pass the check above.
    EXPECT_GE(opinion->height(), 40);
    const QString picture =
        ::dorv::test::renderToPng(panel->window(), dark ? "send_sheet_dark" : "send_sheet_light", 420, 640);
    EXPECT_FALSE(picture.isEmpty());
    // The sheet lies on the card colour of the theme.
    EXPECT_EQ(::dorv::test::mostFrequentColour(
                  picture, QRect(sheet(panel)->mapTo(panel->window(), QPoint(0, 0)), sheet(panel)->size())),
              core::AppColorsX::col(panel).card);
    // The sheet is closed before the loop goes on to the next theme, so it doesn't stay open over
    // the next panel.
    platform::ui::closeOverlay(sheet(panel));
    settleUi();
  }
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

TEST_F(AttemptsPanelTest, TheSignedInClimbersRecordSendsAndCountOfAnyClimber) {
  // This test keeps the fixture's own scope, with its real repositories. The reference holds
  // because scope_ isn't replaced here.
  platform::state::ProviderContainer& c = scope_->container();
  // Holds the subscriptions for the whole test, so the providers stay watched across the sign-in
  // and the writes.
  std::vector<platform::state::ProviderSubscription> watching;
  watching.push_back(c.listen(routeStatProvider("r1"), [](const auto*, const auto&) {}));
  watching.push_back(c.listen(userSendsProvider, [](const auto*, const auto&) {}));
  settle();
  EXPECT_FALSE(c.read(routeStatProvider("r1")).hasValue()) << "signed out: never a value";
  EXPECT_FALSE(c.read(userSendsProvider).hasValue());

  const QString uid = signInAs("Ada", "ada@example.org");
  // Builds a record without a send date, which is what makes the sends fall back to the order by
  // name.
  const auto sendOf = [&](const QString& routeId, const QString& name, bool sent) {
    return Write::set("userRouteStats/" + uid + "_" + routeId, Map{{"uid", uid},
                                                                   {"routeId", routeId},
                                                                   {"wallId", "w1"},
                                                                   {"sent", sent},
                                                                   {"routeName", name},
                                                                   {"attempts", 2}});
  };
  // Ada has two sends and one route merely tried, and B has one send on the same route r1. Mixing
  // up climbers or counting tries would change the numbers below.
  serverWrite(
      {sendOf("r1", "Zed", true), sendOf("r2", "Arete", true), sendOf("r3", "Moon", false),
       Write::set("userRouteStats/B_r1", Map{{"uid", "B"}, {"routeId", "r1"}, {"wallId", "w1"}, {"sent", true}})});
  // The repository answers a count once, as a task and not as a stream, so these providers are
  // first listened to when the records exist.
  watching.push_back(c.listen(userSendCountProvider(uid), [](const auto*, const auto&) {}));
  watching.push_back(c.listen(userSendCountProvider(QStringLiteral("B")), [](const auto*, const auto&) {}));
  settleUi();
  const auto stat = c.read(routeStatProvider("r1"));
  // Two levels are checked: the pointer says that the provider has answered, and the optional
  // inside says whether there is a record.
  ASSERT_TRUE(stat.valueOrNull() && stat.valueOrNull()->has_value());
  EXPECT_EQ((*stat.valueOrNull())->attempts, 2);
  const auto sends = c.read(userSendsProvider);
  ASSERT_NE(sends.valueOrNull(), nullptr);
  QStringList names;
  for (const RouteStat& s : *sends.valueOrNull()) names << s.routeName.value_or(QString());
  // Arete comes before Zed although Zed was written first and has the lower route id. Moon was
  // tried but not sent, so it is missing.
  EXPECT_EQ(names, QStringList({"Arete", "Zed"})) << "only sends, undated ones by name";
  ASSERT_NE(c.read(userSendCountProvider(uid)).valueOrNull(), nullptr);
  EXPECT_EQ(*c.read(userSendCountProvider(uid)).valueOrNull(), 2);
  EXPECT_EQ(*c.read(userSendCountProvider(QStringLiteral("B"))).valueOrNull(), 1) << "any climber's count";
  watching.push_back(c.listen(routeStatProvider("r9"), [](const auto*, const auto&) {}));
  settleUi();
  ASSERT_TRUE(c.read(routeStatProvider("r9")).valueOrNull());
  // The answer has arrived and holds no record, which is different from the signed-out case above,
  // where no value ever came.
  EXPECT_FALSE(c.read(routeStatProvider("r9")).valueOrNull()->has_value()) << "no record: none";
}

TEST_F(AttemptsPanelTest, TheScopeBarTakesNoSpaceWhileOutdoorIsOffAndElseStoresTheChoice) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* bar = new ClimbScopeBar;
  layout->addWidget(bar);
  scope_->resize(420, 200);
  scope_->show();
  scope_->setChild(column);
  settleUi();
  // The fixture's scope doesn't override the outdoor switch, so this is the behaviour of the build
  // as it is set.
  EXPECT_FALSE(bar->isVisible()) << "outdoor areas are off in this build: the layout gives it no room";

  // Stored before the new container is made, so the bar created below has to pick the choice up
  // from the preferences.
  capture(prefs_.setString(ClimbScopeNotifier::kPreferenceKey, QStringLiteral("outdoor")));
  // An override is given when a container is made, so turning outdoor areas on takes a new scope.
  // The subscriptions of the old one are released first.
  keep_.clear();
  scope_.reset();
  auth::AuthRepository* repository = repository_.get();
  auto container = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
      auth::accountsBackendProvider.overrideWithValue(&backend_),
      auth::authRepositoryProvider.overrideWithValue(
          std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
      core::sharedPreferencesProvider.overrideWithValue(&prefs_),
      core::outdoorAllowedProvider.overrideWithValue(true)});
  scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
  auto* shownBar = new ClimbScopeBar;
  scope_->resize(420, 200);
  scope_->show();
  scope_->setChild(shownBar);
  settleUi();
  ASSERT_TRUE(shownBar->isVisible());
  EXPECT_TRUE(shownBar->chipOf(ClimbScope::outdoor)->isChecked()) << "the stored choice";
  EXPECT_EQ(shownBar->chipOf(ClimbScope::indoor)->text(), "Walls");
  // One tap has to reach three places: the effective scope, the checked chip and the stored
  // preference. The checks below read each of them.
  QTest::mouseClick(shownBar->chipOf(ClimbScope::indoor), Qt::LeftButton);
  settleUi();
  EXPECT_EQ(scope_->container().read(effectiveClimbScopeProvider), ClimbScope::indoor);
  EXPECT_TRUE(shownBar->chipOf(ClimbScope::indoor)->isChecked());
  EXPECT_FALSE(shownBar->chipOf(ClimbScope::outdoor)->isChecked());
  EXPECT_EQ(prefs_.getString(ClimbScopeNotifier::kPreferenceKey).value_or(QString()), "indoor");
  // The first read starts the repair, settling lets it finish, and the second read picks up its
  // result.
  scope_->container().read(outdoorRepairProvider);
  settleUi();
  const auto repair = scope_->container().read(outdoorRepairProvider);
  ASSERT_NE(repair.valueOrNull(), nullptr);
  // No one signs in during this test and no records are seeded, so there is nothing to repair and
  // the number is 0.
  EXPECT_EQ(*repair.valueOrNull(), 0);
}

}  // namespace
}  // namespace dorv::routes
