// The generator screen as a user meets it in the program's window: a ready template generates its
// first routes on the workers and the next-route button moves on; a template that is gone, cannot
// be read or is not finished says so, with the edit button and the finish button only for who may
// edit; the edit question opens the editor only when confirmed; the back arrow pops or goes to the
// template library; and the pictures of each state in both themes and two languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "core/photo_look/photo_look_notifier.h"
#include "core/photo_look/photo_look_panel.h"
#include "core/providers/admin_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_provider.h"
#include "core/widgets/dorv_card.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/screens/generator_screen.h"
#include "features/generator/presentation/widgets/route_photo.h"
#include "platform/async/stream.h"
#include "platform/docdb/write.h"
#include "platform/ui/note_host.h"
#include "platform/ui/page_view.h"
#include "platform/ui/text.h"
#include "platform/ui/zoom_pan_view.h"
#include "tests/features/generator/screen_templates.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::generator {
namespace {

using dorv::test::ProgramWindow;
using platform::docdb::Write;

// The wall defaults to "w1", the visible one from putWalls(); the test of an unreadable template
// passes the hidden "w2" instead.
WallTemplate screenTemplate(const QString& authorId, const QString& wallId = QStringLiteral("w1")) {
  return test::readyScreenTemplate(authorId, wallId);
}

// Tests write walls and templates to the server as documents, open a window at a location and let
// the interface settle, so the screen gets its data through the program's own providers unless a
// test overrides one.
class GeneratorScreenTest : public dorv::test::ScreenTest {
 protected:
  void putTemplate(const QString& id, const WallTemplate& t) {
    serverWrite({Write::set("wallTemplates/" + id, t.toMap())});
  }
  // Both walls belong to "carol", who signs in in no test, so an edit right seen here comes from
  // the template's author and not from owning the wall.
  void putWalls() {
    serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}}),
                 Write::set("walls/w2", {{"name", "Hidden"}, {"creatorId", "carol"}, {"hidden", true}})});
  }
  static GeneratorScreen* screenOf(ProgramWindow& w) { return w.find<GeneratorScreen>("generatorScreen"); }
  // Returns the first visible, non-empty text in the bar, or an empty string when the window has
  // no such bar; hidden and empty texts are skipped.
  static QString title(ProgramWindow& w) {
    auto* bar = w.find<core::FrostedAppBar>("genBar");
    if (!bar) return {};
    for (auto* text : bar->findChildren<platform::ui::TextView*>())
      if (text->isVisible() && !text->text().isEmpty()) return text->text();
    return {};
  }
  // Every text the window shows, for checks of what a user reads.
  static QString shownText(ProgramWindow& w) {
    // Gathers only visible QLabels, one per line, so a text split over two labels is not found as
    // one phrase.
    QStringList texts;
    for (QLabel* l : w.root->window()->findChildren<QLabel*>())
      if (l->isVisible()) texts.append(l->text());
    return texts.join(QLatin1Char('\n'));
  }
  // A window whose attempts go to `executor` instead of the workers.
  std::unique_ptr<ProgramWindow> windowWith(AttemptExecutor executor, const QString& location, int width,
                                            const QString& language = "en", bool dark = false) {
    // The executor override is added to the fixture's device overrides, not put in their place, so
    // the rest of the window is set up as in the other tests.
    std::vector<platform::state::Override> overrides = deviceOverrides();
    overrides.push_back(generatorExecutorProvider.overrideWithValue(std::move(executor)));
    // The settle callback captures the fixture, so the window must not outlive the test.
    return std::make_unique<ProgramWindow>(
        location, width, [this] { settleUi(); }, overrides, language, dark);
  }
  // setMode() is started without waiting for its result, and the 400 ms of interface time let the
  // change take effect. A failed ASSERT here leaves only this helper, and the calling test goes
  // on.
  void darken(ProgramWindow& w) {
    platform::async::detach(w.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
    advanceUi(std::chrono::milliseconds(400));
    ASSERT_TRUE(core::AppTheme::current().dark);
  }
  // The pictures go to the temporary directory for a person to look at; no test compares them or
  // depends on them.
  void shoot(ProgramWindow& w, const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/generator_screen_shots");
    QDir().mkpath(dir);
    w.root->window()->grab().save(dir + "/" + name + ".png");
  }
};

// Uses no executor override, so the routes come from the real workers, and settleUi() has to last
// until they are done.
TEST_F(GeneratorScreenTest, AReadyTemplateShowsItsFirstRouteAndTheNextButtonMovesOn) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->shown(), GeneratorScreen::Shown::ready);
  EXPECT_EQ(title(window), QStringLiteral("Left overhang"));
  EXPECT_NE(window.first<core::PhotoLookButton>(), nullptr);
  EXPECT_NE(window.find("genEditTemplate"), nullptr) << "the author may edit";

  GeneratorScreenState* state = screen->state();
  // The queue holds the current route and two ahead of it. After one step forward the index is 1
  // and the size 4, so the two ahead are kept up.
  ASSERT_EQ(state->entries().size(), 3);
  for (const EntryPtr& e : state->entries()) EXPECT_FALSE(e->generating()) << "the workers are done";
  EXPECT_TRUE(state->entries()[0]->ready());
  EXPECT_FALSE(state->entries()[0]->points.isEmpty());
  EXPECT_NE(window.find("genSwipeHint"), nullptr);
  auto* photo = window.find<RoutePhoto>("genRoutePhoto");
  ASSERT_NE(photo, nullptr);
  // The photo draws one hold for each point of the route, not all the holds of the template.
  EXPECT_EQ(photo->inputs().holds.size(), state->entries()[0]->points.size());
  // The photo keeps the template's 3:4 inside the page's 8 px margin.
  auto* zoom = window.find<platform::ui::ZoomPanView>("genRouteZoom");
  ASSERT_NE(zoom, nullptr);
  EXPECT_NEAR(double(zoom->width()) / zoom->height(), 0.75, 0.01);
  // The swipe hint lies on the photo, near its bottom edge.
  QWidget* hint = window.find("genSwipeHint");
  // The photo and the hint have different parents, so both rectangles are mapped to window
  // coordinates before they are compared.
  const QRect onPhoto(zoom->mapTo(zoom->window(), QPoint()), zoom->size());
  const QRect hintRect(hint->mapTo(hint->window(), QPoint()), hint->size());
  EXPECT_TRUE(onPhoto.contains(hintRect))
      << "hint " << hintRect.y() << "+" << hintRect.height() << " photo " << onPhoto.y() << "+" << onPhoto.height();
  EXPECT_LE(onPhoto.bottom() - hintRect.bottom(), 24);
  shoot(window, "ready_en_800");

  // Taken before the press, so the later comparison shows that the added route was really tried
  // and not only queued.
  const int before = state->attempts();
  ASSERT_TRUE(window.press("genNextRoute"));
  settleUi();
  EXPECT_EQ(state->index(), 1);
  EXPECT_EQ(state->entries().size(), 4) << "one more route queued";
  EXPECT_GT(state->attempts(), before);
  EXPECT_EQ(window.find("genSwipeHint"), nullptr) << "the hint is gone once the user moved on";
  auto* pages = window.find<platform::ui::PageView>("genPages");
  ASSERT_NE(pages, nullptr);
  // The page view and the screen's state each hold a position, and the two must agree after a
  // move.
  EXPECT_EQ(pages->currentPage(), 1);
}

// Right, Page Down and Down go forward; Left, Page Up and Up go back. Each step presses one key
// and checks the index reached from the step before, so the order of the table matters.
TEST_F(GeneratorScreenTest, ArrowAndPageKeysTurnToTheNextRouteAndBack) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  ASSERT_NE(screen, nullptr);
  GeneratorScreenState* state = screen->state();
  QWidget* page = window.find("genPages");
  ASSERT_NE(page, nullptr);
  struct Step {
    Qt::Key key;
    int index;
  };
  // The last Up is pressed on the first route and must leave the index at 0, not wrap round or go
  // below it.
  for (const Step step : {Step{Qt::Key_Right, 1}, Step{Qt::Key_PageDown, 2}, Step{Qt::Key_Down, 3},
                          Step{Qt::Key_Left, 2}, Step{Qt::Key_PageUp, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, 0}}) {
    // The key is sent straight to the pages widget, so the test does not depend on what has the
    // focus.
    QTest::keyClick(page, step.key);
    settleUi();
    EXPECT_EQ(state->index(), step.index) << "key " << step.key;
  }
}

TEST_F(GeneratorScreenTest, ARouteThatCannotBeBuiltShowsWhyAndTheWayToTheTemplate) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  int attempts = 0;
  // Answers each attempt at once, inside the call, with the same failure, so the screen runs
  // through its retries without any worker.
  auto never = [&](const PreparedWall&, const GeneratorOptions& o, qint64 seed, AttemptDone done) {
    ++attempts;
    done({GeneratedRoute::failedWith(GenFailure::cannotBuild, seed, o), {}});
  };
  auto window = windowWith(never, "/walls/w1/generator/t1", 800);
  settleUi();
  // One failed attempt is not a failed route: the card appears only when the tries are used up,
  // which the time advanced below brings about.
  EXPECT_EQ(window->find("genFailureCard"), nullptr) << "still trying";
  advanceUi(std::chrono::milliseconds(3 * 800));
  // 480 attempts in all, 160 for each of the three queued routes. Reaching exactly this number
  // also shows that the trying stops.
  EXPECT_EQ(attempts, 3 * 160);
  auto* card = window->find("genFailureCard");
  ASSERT_NE(card, nullptr);
  auto* edit = window->find<QAbstractButton>("genFailureEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("Edit template"));
  EXPECT_TRUE(shownText(*window).contains("No route can be built on this template"))
      << "the failure's text: " << shownText(*window).toStdString();
  auto* photo = window->find<RoutePhoto>("genRoutePhoto");
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->inputs().view, core::PhotoView::dim50) << "a failed route dims its photo";
  EXPECT_EQ(photo->layers().veil, RoutePhotoLayers::Veil::plain);
  shoot(*window, "failed_en_800");
  // The card's button asks the same question as the edit button in the bar, and cancelling it
  // leaves the location unchanged.
  ASSERT_TRUE(window->press("genFailureEdit"));
  ASSERT_NE(window->find("confirmTitle"), nullptr);
  ASSERT_TRUE(window->press("confirmCancel"));
  EXPECT_EQ(window->router()->location(), QStringLiteral("/walls/w1/generator/t1"));
}

TEST_F(GeneratorScreenTest, AGeneratingRouteShowsTheLoaderOverItsDimmedPhoto) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  std::vector<AttemptDone> pending;
  // Keeps the callbacks and calls none of them, which holds the routes in the generating state for
  // as long as the test needs.
  auto later = [&](const PreparedWall&, const GeneratorOptions&, qint64, AttemptDone done) {
    pending.push_back(std::move(done));
  };
  auto window = windowWith(later, "/walls/w1/generator/t1", 800, "sk", true);
  settleUi();
  darken(*window);
  // One open attempt for each of the three queued routes: a route waits for its answer before it
  // tries again.
  EXPECT_EQ(pending.size(), 3u);
  EXPECT_NE(window->find("genRouteLoader"), nullptr);
  EXPECT_EQ(window->find<RoutePhoto>("genRoutePhoto")->inputs().view, core::PhotoView::dim50);
  shoot(*window, "generating_sk_dark_800");
  // Moving on while it generates works; the dropped screen ignores late answers.
  ASSERT_TRUE(window->press("genNextRoute"));
  EXPECT_EQ(screenOf(*window)->state()->index(), 1);
  // The window goes first, so the answers below reach a screen that no longer exists. It must not
  // start new attempts from them: each would be pushed to `pending` while the loop walks it.
  window.reset();
  settleUi();
  for (AttemptDone& done : pending) done({std::nullopt, QStringLiteral("late")});
}

// Opens a new window for each shot, checks the photo's view and the panel's colour, and saves a
// picture. The checks hold whether or not anyone looks at the pictures.
TEST_F(GeneratorScreenTest, PicturesOfARouteInBothThemesAndLanguages) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  struct Shot {
    const char* language;
    bool dark;
    int width;
    core::PhotoView view;
  } shots[] = {// The account keeps the theme chosen last: the light ones first.
               {"sk", false, 800, core::PhotoView::route},
               {"ru", false, 800, core::PhotoView::dim50},
               {"ru", true, 1360, core::PhotoView::dim50},
               {"sk", true, 1360, core::PhotoView::route}};
  for (const Shot& s : shots) {
    ProgramWindow window(*this, "/walls/w1/generator/t1", s.width, s.language, s.dark);
    settleUi();
    if (s.dark) darken(window);
    // The view is set in each round and not left to its default, since the shots alternate between
    // the two views.
    window.container().notifier(core::photoLookProvider).setView(s.view);
    settleUi();
    auto* photo = window.find<RoutePhoto>("genRoutePhoto");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->inputs().view, s.view);
    if (s.view == core::PhotoView::dim50) {
      // A ready route in the dimmed view gets the focus veil, whereas a failed one in the same
      // view gets the plain veil.
      EXPECT_EQ(photo->layers().veil, RoutePhotoLayers::Veil::focus);
    }
    // The panel under the photo follows the theme.
    auto* panel = window.find("genPanel");
    ASSERT_NE(panel, nullptr);
    // Sampled in the middle of the panel's width, 4 px above its bottom edge, to read the sheet's
    // own colour and not a control.
    const QColor sheet = panel->grab().toImage().pixelColor(panel->width() / 2, panel->height() - 4);
    if (s.dark) {
      // Lightness runs from 0 to 255; the limits of 80 and 200 tell the themes apart without
      // fixing an exact colour.
      EXPECT_LT(sheet.lightness(), 80) << s.language;
    } else {
      EXPECT_GT(sheet.lightness(), 200) << s.language;
    }
    // The language, theme, width and view all go into the file name, so the four shots do not
    // overwrite each other; the third starts with "route_ru_dark_1360_".
    shoot(window,
          QStringLiteral("route_%1_%2_%3_%4")
              .arg(s.language, s.dark ? "dark" : "light", QString::number(s.width), core::PhotoViewX::name(s.view)));
  }
}

TEST_F(GeneratorScreenTest, SettingsChangedOnTheOptionsPageRedrawTheRoutesAfterTheCurrentOne) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreenState* state = screenOf(window)->state();
  // A copy of the list of pointers. Comparing it with the later list shows which entries are the
  // same objects and which were replaced.
  const QList<EntryPtr> before = state->entries();
  ASSERT_EQ(before.size(), 3);
  ASSERT_TRUE(window.press("genSettingsButton"));
  ASSERT_NE(window.find("generatorOptionsScreen"), nullptr);
  ASSERT_TRUE(window.press("genOptDyno"));
  EXPECT_TRUE(window.container().read(generatorSettingsProvider).options.dyno) << "stored at once";
  // The setting is stored at once, but the queue waits 380 ms: nothing has changed after 379 ms,
  // and one more millisecond replaces the routes.
  advanceUi(std::chrono::milliseconds(379));
  EXPECT_EQ(state->entries(), before);
  advanceUi(std::chrono::milliseconds(1));
  ASSERT_EQ(state->entries().size(), 3);
  // The route on show is kept although it was made with the old options; those behind it are
  // replaced by entries that carry the new ones, and the queue stays at three.
  EXPECT_EQ(state->entries()[0], before[0]) << "the current route stays";
  EXPECT_NE(state->entries()[1], before[1]);
  EXPECT_TRUE(state->entries()[1]->options.dyno);
  ASSERT_TRUE(window.press("genOptBack"));
  EXPECT_EQ(window.find("generatorOptionsScreen"), nullptr);
  EXPECT_NE(window.find("genPanel"), nullptr);
}

// Insights are switched on by an override of their provider, so the signed-in user needs no
// special role.
TEST_F(GeneratorScreenTest, InsightsShowTheReportStripOnReadyRoutesAndItsToggleHoldsOnEveryPage) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  std::vector<platform::state::Override> overrides = deviceOverrides();
  overrides.push_back(core::generatorInsightsProvider.overrideWithValue(true));
  ProgramWindow window(
      "/walls/w1/generator/t1", 800, [this] { settleUi(); }, overrides);
  settleUi();
  ASSERT_TRUE(screenOf(window)->state()->entries()[0]->ready());
  ASSERT_NE(window.find("genReportStrip"), nullptr);
  auto* lines = window.find<QLabel>("genReportText");
  ASSERT_NE(lines, nullptr);
  EXPECT_FALSE(lines->text().isEmpty());
  ASSERT_TRUE(window.press("genReportToggle"));
  // Closing empties the text but keeps the label, so it can still be found and read.
  EXPECT_TRUE(window.find<QLabel>("genReportText")->text().isEmpty()) << "closed";
  ASSERT_TRUE(window.press("genNextRoute"));
  // The strip belongs to ready routes, so the next page is checked only if its route is ready by
  // now.
  if (screenOf(window)->state()->current()->ready()) {
    ASSERT_NE(window.find("genReportStrip"), nullptr);
    EXPECT_TRUE(window.find<QLabel>("genReportText")->text().isEmpty()) << "still closed on the next page";
  }
  // The dimmed view draws the band and the detailed jump with insights on.
  window.container().notifier(core::photoLookProvider).setView(core::PhotoView::dim50);
  settleUi();
  auto* photo = window.find<RoutePhoto>("genRoutePhoto");
  ASSERT_NE(photo, nullptr);
  EXPECT_TRUE(photo->layers().band);
  // The corridor's blue shows over the dimmed photo somewhere along the route.
  const QImage shown = photo->grab().toImage();
  // Looks at every third pixel in both directions and counts those that are clearly blue: above
  // 90, more than 40 over red, with some green as well. More than 20 hits stand for roughly 180
  // pixels, since each sample covers a 3 by 3 block.
  int blue = 0;
  for (int y = 0; y < shown.height(); y += 3)
    for (int x = 0; x < shown.width(); x += 3) {
      const QColor c = shown.pixelColor(x, y);
      blue += c.blue() > 90 && c.blue() > c.red() + 40 && c.green() > 40;
    }
  EXPECT_GT(blue, 20);
  shoot(window, "insights_dim50_en_800");
}

TEST_F(GeneratorScreenTest, ATapOnThePhotoCyclesTheViewAndHoldingPeeksAtThePlainPhoto) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  // The test compares with the view it starts from, so it does not depend on which view is the
  // default or comes next.
  const core::PhotoView start = window.container().read(core::photoLookProvider).view;
  auto* photo = window.find<RoutePhoto>("genRoutePhoto");
  ASSERT_NE(photo, nullptr);
  // The mouse events go to the photo's parent, because that is the widget that tells a tap from a
  // hold.
  QWidget* target = photo->parentWidget();  // the hold-to-peek detector
  QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
  settleUi();
  EXPECT_NE(window.container().read(core::photoLookProvider).view, start);
  // The tap changes the shared setting, and the photo must have followed it.
  EXPECT_EQ(photo->inputs().view, window.container().read(core::photoLookProvider).view);

  // Pressed without a release, so the 260 ms that follow count as holding and not as a tap.
  QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
  advanceUi(std::chrono::milliseconds(260));
  EXPECT_EQ(photo->inputs().view, core::PhotoView::plain) << "peeking shows the photo alone";
  EXPECT_EQ(window.find("genSwipeHint"), nullptr);
  // Letting go ends the peek: the photo leaves the plain view and the swipe hint, hidden during
  // the peek, comes back.
  QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
  settleUi();
  EXPECT_NE(photo->inputs().view, core::PhotoView::plain);
  EXPECT_NE(window.find("genSwipeHint"), nullptr);
}

TEST_F(GeneratorScreenTest, WhileTheTemplateLoadsTheLoaderAndTheGeneratorsTitle) {
  signInAs("Ada", "ada@example.org");
  // Neither a wall nor a template is written to the server; this stream alone feeds the screen,
  // and it stays loading until the test adds a document.
  auto docs = platform::async::StreamController<std::optional<WallTemplate>>::broadcast();
  std::vector<platform::state::Override> overrides = deviceOverrides();
  overrides.push_back(wallTemplateProvider.overrideWith(
      [stream = docs.stream()](platform::state::Ref&, const QString&) { return stream; }));
  ProgramWindow window(
      "/walls/w1/generator/t1", 800, [this] { settleUi(); }, overrides);
  settleUi();
  ASSERT_NE(screenOf(window), nullptr);
  EXPECT_EQ(screenOf(window)->shown(), GeneratorScreen::Shown::loading);
  EXPECT_EQ(title(window), QStringLiteral("Route generator"));
  EXPECT_NE(window.find("genLoading"), nullptr);
  // The look button and the edit button need a template, so both are absent while it loads.
  EXPECT_EQ(window.first<core::PhotoLookButton>(), nullptr);
  EXPECT_EQ(window.find("genEditTemplate"), nullptr);
  // The template arrives: the queue fills and the first route shows.
  docs.add(screenTemplate(QStringLiteral("carol")));
  settleUi();
  EXPECT_EQ(screenOf(window)->shown(), GeneratorScreen::Shown::ready);
  EXPECT_EQ(screenOf(window)->state()->entries().size(), 3);
  EXPECT_NE(window.find("genRoutePhoto"), nullptr);
  EXPECT_EQ(window.find("genWaiting"), nullptr);
}

// A note's action must not lengthen its time on screen, and a new note must not wait for the one
// before it.
TEST_F(GeneratorScreenTest, NotesLastThreeSecondsAlsoWithAnActionAndReplaceTheShownOne) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  auto* host = platform::ui::NoteHost::of(screen);
  screen->snack(QStringLiteral("first"));
  settleUi();
  EXPECT_EQ(host->currentText(), QStringLiteral("first"));
  int opened = 0;
  // Shown while "first" is still up, so the check below can tell replacing from queueing.
  screen->note(QStringLiteral("Route saved"), GeneratorScreen::NoteAction{QStringLiteral("Open"), [&] { ++opened; }});
  settleUi();
  EXPECT_TRUE(host->isShowing());
  EXPECT_EQ(host->currentText(), QStringLiteral("Route saved")) << "the new note replaces the shown one";
  // The note is still there after 2,900 ms, and the next 100 ms complete the three seconds.
  advanceUi(std::chrono::milliseconds(2900));
  EXPECT_TRUE(host->isShowing());
  advanceUi(std::chrono::milliseconds(100));
  EXPECT_FALSE(host->isShowing()) << "gone after 3 s although it has an action";
  // A note that runs out must not count as a press of its action.
  EXPECT_EQ(opened, 0);
}

// Each state gets its own window in its own block, so it is closed before the next one opens.
TEST_F(GeneratorScreenTest, StatesWithoutARouteSayWhy) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  // Gone.
  {
    // No template is ever written under this id, so the server answers with a missing document and
    // the screen shows "gone", not "failed".
    ProgramWindow window(*this, "/walls/w1/generator/nothing", 800);
    settleUi();
    ASSERT_NE(screenOf(window), nullptr);
    EXPECT_EQ(screenOf(window)->shown(), GeneratorScreen::Shown::gone);
    EXPECT_EQ(title(window), QStringLiteral("Route generator"));
    EXPECT_TRUE(shownText(window).contains("This template no longer exists."));
    EXPECT_EQ(window.find("genEditTemplate"), nullptr);
    EXPECT_EQ(window.first<core::PhotoLookButton>(), nullptr);
  }
  // Not readable: another climber's template on a hidden wall.
  putTemplate("t2", screenTemplate("carol", "w2"));
  {
    ProgramWindow window(*this, "/walls/w2/generator/t2", 800);
    settleUi();
    // The template exists, but Ada created neither it nor its hidden wall. A refused read must
    // show as a failure and not as a template that is gone.
    EXPECT_EQ(screenOf(window)->shown(), GeneratorScreen::Shown::failed);
    EXPECT_TRUE(shownText(window).contains("The generator could not be loaded. Check your connection."));
    EXPECT_EQ(window.find("genEditTemplate"), nullptr);
  }
  // Not finished, seen by its author: what is missing and the finish button.
  WallTemplate unfinished = screenTemplate(uid);
  // No name and only four of the eight holds needed make the template unfinished; the empty name
  // also brings out the default title.
  unfinished.name.clear();
  unfinished.holds.resize(4);
  putTemplate("t3", unfinished);
  {
    ProgramWindow window(*this, "/walls/w1/generator/t3", 800);
    settleUi();
    EXPECT_EQ(screenOf(window)->shown(), GeneratorScreen::Shown::notReady);
    EXPECT_EQ(title(window), QStringLiteral("Template")) << "the default name";
    EXPECT_TRUE(shownText(window).contains("The template is not finished yet"));
    EXPECT_TRUE(shownText(window).contains("Missing: "));
    EXPECT_NE(window.find("genFinishTemplate"), nullptr);
    EXPECT_NE(window.find("genEditTemplate"), nullptr);
    EXPECT_EQ(window.first<core::PhotoLookButton>(), nullptr);
    // The queue stays empty for an unfinished template, so no worker is given a wall that cannot
    // be used.
    EXPECT_EQ(screenOf(window)->state()->entries().size(), 0) << "nothing is generated";
  }
}

TEST_F(GeneratorScreenTest, AReaderGetsNoEditButtonAndTheAuthorLine) {
  signInAs("Ben", "ben@example.org");
  putWalls();
  WallTemplate unfinished = screenTemplate("carol");
  // Without a stored name the line has to fall back to "its author".
  unfinished.authorName.clear();
  unfinished.holds.resize(4);
  putTemplate("t4", unfinished);
  ProgramWindow window(*this, "/walls/w1/generator/t4", 800);
  settleUi();
  EXPECT_EQ(window.find("genEditTemplate"), nullptr);
  EXPECT_EQ(window.find("genFinishTemplate"), nullptr);
  EXPECT_TRUE(shownText(window).contains("its author is preparing the template."));
  shoot(window, "not_ready_reader_en_800");
  // The same window is widened, so the second picture shows the layout adapting and not a fresh
  // start.
  window.resize(1360);
  settleUi();
  shoot(window, "not_ready_reader_en_1360");

  // A finished template of the same author: Ben gets the routes and the look button but still no
  // edit button, so that one depends on the right to edit and not on the template's state.
  putTemplate("t5", screenTemplate("carol"));
  ProgramWindow ready(*this, "/walls/w1/generator/t5", 800);
  settleUi();
  EXPECT_EQ(screenOf(ready)->shown(), GeneratorScreen::Shown::ready);
  EXPECT_EQ(ready.find("genEditTemplate"), nullptr);
  EXPECT_NE(ready.first<core::PhotoLookButton>(), nullptr);
}

TEST_F(GeneratorScreenTest, TheEditorOpensOnlyWhenTheQuestionIsConfirmed) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", screenTemplate(uid));
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  // Pressing the button only opens the question; the location changes on "yes" alone.
  ASSERT_TRUE(window.press("genEditTemplate"));
  ASSERT_NE(window.find("confirmTitle"), nullptr);
  EXPECT_EQ(window.find<QLabel>("confirmTitle")->text(), QStringLiteral("Edit the template?"));
  ASSERT_TRUE(window.press("confirmCancel"));
  EXPECT_EQ(window.find("confirmTitle"), nullptr);
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1"));

  // Asked a second time in the same window, which also shows that cancelling leaves the button
  // working.
  ASSERT_TRUE(window.press("genEditTemplate"));
  ASSERT_TRUE(window.press("confirmYes"));
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1/edit"));
}

TEST_F(GeneratorScreenTest, BackPopsOrGoesToTheTemplateLibrary) {
  signInAs("Ada", "ada@example.org");
  putWalls();
  {
    // The window starts at this location, so there is no page below to pop to, and back has to go
    // to the wall's template library.
    ProgramWindow window(*this, "/walls/w1/generator/missing", 800);
    settleUi();
    ASSERT_TRUE(window.press("appBarBack"));
    EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator"));
  }
  {
    ProgramWindow window(*this, "/walls", 800);
    // Pushed on top of "/walls", so back pops to that page and does not go to the library.
    window.router()->push(QStringLiteral("/walls/w1/generator/missing"));
    settleUi();
    ASSERT_NE(screenOf(window), nullptr);
    ASSERT_TRUE(window.press("appBarBack"));
    EXPECT_EQ(window.router()->location(), QStringLiteral("/walls"));
  }
}

}  // namespace
}  // namespace dorv::generator
