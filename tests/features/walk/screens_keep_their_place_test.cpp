// Screens that keep their place, met in the whole program at the widths people use: the route page
// opens on the route that was clicked, tabs keep what was open in them, the tab fade ends on its
// last frame, Escape in another window stays there, the wall information page follows its wall
// where it stands, pages are laid out again for a new width, the photo viewers cover the rail, the
// edit form keeps its photo editor, and comment times move on.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "features/routes/presentation/screens/edit_route_screen.h"
#include "features/routes/presentation/screens/route_detail_screen.h"
#include "features/routes/presentation/screens/route_detail_page.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/route_fullscreen_photo_viewer.h"
#include "features/walls/presentation/screens/wall_info_screen.h"
#include "l10n/app_localizations.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/page_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "tests/features/walk/program_fixture.h"
#include "tests/support/render.h"

namespace dorv::test {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Drives the whole program through its router, rail and buttons, then checks that pages, scroll
// positions and editors survive what happens around them. A test signs in first, writes its server
// data where it needs any, and opens a ProgramWindow whose settle() runs settleAll(), so the
// transitions have finished before anything is compared. Several tests hold a pointer to a page or
// widget and compare it later: the same pointer means the page was kept, where equal contents
// could also come from a rebuilt one. The helpers seed a wall with routes and tell which route
// fills the route page.
class ScreensKeepTheirPlaceTest : public ProgramTest {
 protected:
  // A wall with five routes, the newest first in its list.
  void seedWallWithRoutes(const QString& creator = "setter") {
    // The creator argument sets the owner of the wall alone; the routes below belong to "setter"
    // in either case.
    QList<Write> writes{Write::set("walls/w1", Map{{"name", "Boulder Bar"},
                                                   {"creatorId", creator},
                                                   {"routeCount", 5},
                                                   {"hidden", false},
                                                   {"location", "Bratislava"}})};
    // Each route is 60'000'000 microseconds, one minute, older than the one before: r0 is the
    // newest and r4 is four minutes older. Newest first, the list therefore runs r0 to r4, and
    // index 2 is r2.
    for (int i = 0; i < 5; ++i)
      writes << Write::set(QStringLiteral("walls/w1/routes/r%1").arg(i),
                           Map{{"name", QStringLiteral("Route %1").arg(i)},
                               {"wallId", "w1"},
                               {"grade", "6B"},
                               {"creatorId", "setter"},
                               {"creatorName", "Setter"},
                               {"hidden", false},
                               {"order", i},
                               {"createdAt", Timestamp::fromMicros(1'700'000'000'000'000 - qint64(i) * 60'000'000)}});
    serverWrite(writes);
  }
  // The route ids in the order the wall's list shows them (the list publishes it when shown).
  QStringList listedOrder(ProgramWindow& window) {
    // Before a list has published its order this gives an empty list, which the callers catch by
    // asserting a size of five.
    const std::optional<routes::RouteOrder> order = window.container().read(routes::routeOrderProvider);
    return order ? order->routeIds : QStringList();
  }
  // The route page on top and the one route it shows whole: none when another page lies in view.
  static std::optional<QString> routeShownAlone(ProgramWindow& window) {
    auto* screen = dynamic_cast<routes::RouteDetailScreen*>(window.topPage());
    // Prints the pages and their geometry when the variable is set; the result is the same with or
    // without it.
    if (qEnvironmentVariableIsSet("DORV_DEBUG_PAGER")) {
      qWarning() << "top" << window.topPage() << (screen ? screen->pager() : nullptr) << window.router()->location();
      if (screen && screen->pager())
        for (int i = 0; i < screen->pager()->pageCount(); ++i)
          qWarning() << i << screen->pager()->pageWidget(i)
                     << (screen->pager()->pageWidget(i) ? screen->pager()->pageWidget(i)->geometry() : QRect())
                     << screen->pager()->rect() << screen->currentRouteId();
    }
    if (!screen || !screen->pager()) return std::nullopt;
    platform::ui::PageView* pager = screen->pager();
    std::optional<QString> alone;
    // A page counts as in view when it is visible and overlaps the pager, and it must then fill
    // the pager exactly. In a pager 800 px wide, pages at 0 and 800 give the first one, as the
    // second does not overlap. Stopped halfway, with pages at -400 and 400, the first already
    // fails the comparison and the result is none.
    for (int i = 0; i < pager->pageCount(); ++i) {
      QWidget* page = pager->pageWidget(i);
      if (!page || !page->isVisible() || !page->geometry().intersects(pager->rect())) continue;
      if (alone || page->geometry() != pager->rect()) return std::nullopt;
      // The cast is unchecked, so the pager of the route screen must hold nothing but
      // RouteDetailPage widgets.
      alone = static_cast<routes::RouteDetailPage*>(page)->routeId();
    }
    // What lies in view and what the screen takes for its current route must agree; a page shown
    // under another route's id gives none.
    if (alone && screen->currentRouteId() != *alone) return std::nullopt;
    return alone;
  }
};

// The third card is clicked, not the first, so a pager that simply opened on its first page would
// fail.
TEST_F(ScreensKeepTheirPlaceTest, TheRoutePageOpensOnTheClickedRouteAtEveryWidthAndFromAShortLink) {
  signInAs("Ada", "ada@example.org");
  seedWallWithRoutes();
  // The document's id is the last part of the short location, so /r/third leads to route r2 of
  // wall w1.
  serverWrite({Write::set("shortLinks/third", Map{{"wallId", "w1"}, {"routeId", "r2"}})});
  for (const int width : {800, 1268, 1360}) {
    ProgramWindow window(
        "/walls/w1", width, [this] { settleAll(); }, deviceOverrides());
    const QStringList order = listedOrder(window);
    ASSERT_EQ(order.size(), 5) << "the wall's list was shown at " << width;
    QWidget* card = window.find("routeCard_" + order[2]);
    ASSERT_NE(card, nullptr) << width;
    QWidget* name = card->findChild<QWidget*>("routeCardName");
    ASSERT_NE(name, nullptr);
    // The guard's state belongs to no single window, and the loop clicks once per width, so it is
    // cleared before each click sent straight to the widget.
    core::TapGuard::reset();
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    window.settle();
    EXPECT_EQ(routeShownAlone(window), std::optional<QString>(order[2])) << "the third card at " << width;

    // The same route from its short link, with the list's order still the last one published.
    window.router()->go("/walls/w1");
    // The route page has to be gone before the short link is pushed: the click opened r2 as well,
    // and a page left over from it would pass the check below.
    window.settle();
    window.router()->push("/r/third");
    window.settle();
    EXPECT_EQ(routeShownAlone(window), std::optional<QString>("r2")) << "the short link at " << width;
  }
}

TEST_F(ScreensKeepTheirPlaceTest, ATabSwitchKeepsTheFormOfEachTabAndAsksBeforeTheTabIsReset) {
  signInAs("Ada", "ada@example.org");
  seedWallWithRoutes();
  ProgramWindow window(
      "/walls", 1360, [this] { settleAll(); }, deviceOverrides());
  window.router()->push("/walls/create");
  window.settle();
  // Held as a pointer so that the check after the tab switches tells this very form from a new one
  // at the same location.
  QWidget* form = window.topPage();
  auto* name = window.find<QLineEdit>("wallNameInput");
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, "North face");

  // To the home tab and the training tab by the rail, then back to the walls tab.
  ASSERT_TRUE(window.press("railItem:0"));
  EXPECT_EQ(window.router()->location(), "/home");
  ASSERT_TRUE(window.press("railItem:2"));
  EXPECT_EQ(window.router()->location(), "/training");
  ASSERT_TRUE(window.press("railItem:1"));
  EXPECT_EQ(window.topPage(), form) << "the walls tab comes back with its form";
  EXPECT_EQ(window.router()->location(), "/walls/create");
  // This has to stop the test before the text is read: had the form been built again, name would
  // point to a deleted field.
  ASSERT_EQ(window.find<QLineEdit>("wallNameInput"), name);
  EXPECT_EQ(name->text(), "North face");

  // The walls tab again, while its form has changes: the form asks, and stays.
  ASSERT_TRUE(window.press("railItem:1"));
  // The guard is looked up inside the form, so it is this form's question that is checked and not
  // one of another page.
  auto* guard = form->findChild<core::LeaveGuard*>();
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(guard->isDialogOpen()) << "the leave question";
  // The question lies over the form and does not replace it, so the form is still the top page.
  EXPECT_EQ(window.topPage(), form);
}

TEST_F(ScreensKeepTheirPlaceTest, AnotherTabsPagesStayWhileTheyAreCoveredAndGoWithTheirTab) {
  signInAs("Ada", "ada@example.org");
  seedWallWithRoutes();
  ProgramWindow window(
      "/walls/w1", 1360, [this] { settleAll(); }, deviceOverrides());
  // The first half expects this same widget after a visit to the profile tab; the second half
  // expects the tab to have let go of its location.
  QWidget* wall = window.topPage();
  ASSERT_TRUE(window.press("railItem:4"));
  EXPECT_EQ(window.router()->location(), "/profile");
  ASSERT_TRUE(window.press("railItem:1"));
  EXPECT_EQ(window.topPage(), wall) << "the wall page of the walls tab";
  EXPECT_EQ(window.router()->location(), "/walls/w1");
  // A location of the walls tab replaces what the tab kept.
  ASSERT_TRUE(window.press("railItem:0"));
  // Called while the home tab is in front, so the router has to change tabs and drop the kept
  // /walls/w1 in one step.
  window.router()->go("/walls");
  window.settle();
  EXPECT_EQ(window.router()->location(), "/walls");
  // Right after go() the location is /walls whatever the tab keeps. Leaving and coming back shows
  // what was really kept: /walls/w1 here would mean that the old page had survived.
  ASSERT_TRUE(window.press("railItem:0"));
  ASSERT_TRUE(window.press("railItem:1"));
  EXPECT_EQ(window.router()->location(), "/walls");
}

// The picture of the walls tab's app bar, title and search field, as the window shows it.
QImage wallsBarPicture(ProgramWindow& window) {
  // The bar is found by its title, so the title is taken in the window's own language.
  const QString title = core::l10nOf(window.root.get()).wallsTitle();
  for (auto* text : window.root->findChildren<platform::ui::TextView*>())
    if (text->isVisible() && text->text() == title) {
      auto* bar = qobject_cast<core::FrostedAppBar*>(text->parentWidget());
      // Climbs from the title to the nearest app bar around it, for a title that is not a direct
      // child of the bar.
      for (QWidget* at = text; at && !bar; at = at->parentWidget()) bar = qobject_cast<core::FrostedAppBar*>(at);
      // A null picture means that no bar was found; the caller asserts on it before comparing
      // pixels.
      if (!bar) return {};
      // What the window shows (its backing store), not a fresh rendering of the widgets.
      const QImage picture = window.root->screen()->grabWindow(window.root->winId()).toImage();
      // The bar's corner is mapped into the root widget, because the grabbed picture starts at the
      // root's top left.
      return picture.copy(QRect(bar->mapTo(window.root.get(), QPoint(0, 0)), bar->size()));
    }
  return {};
}

TEST_F(ScreensKeepTheirPlaceTest, TheTabFadeEndsOnItsLastFrame) {
  signInAs("Ada", "ada@example.org");
  seedWallWithRoutes();
  // Page transitions run as on screen, on the animation clock.
  transitions()->setMode(platform::router::TransitionControl::Mode::Animated);
  struct Case {
    int width;
    bool covered;  // from a page over the home tab (the rail stays beside it on the desktop)
  };
  // Two themes by three cases make six windows, each new, so a picture cannot carry over from the
  // step before.
  for (const bool dark : {false, true})
    for (const auto [width, covered] : {Case{800, false}, Case{1360, false}, Case{1360, true}}) {
      ProgramWindow window(
          "/home", width, [this] { settleAll(); }, deviceOverrides(), "en", dark);
      // From the home tab, or from a page over it.
      if (covered) {
        window.router()->push("/users");
        window.settle();
      }
      // Clicked, then frame by frame as on screen: every step painted before the next.
      QWidget* item = window.find(width >= core::WebFrame::kDesktopWidth ? "railItem:1" : "navItem:1");
      ASSERT_NE(item, nullptr);
      core::TapGuard::reset();
      // The cast is unchecked: both kinds of item must be buttons.
      static_cast<QAbstractButton*>(item)->click();
      // Forty steps of 16 ms make 640 ms. repaint() paints at once, where update() could merge
      // several steps into one, so each step of the fade really reaches the window.
      for (int frame = 0; frame < 40; ++frame) {
        clock_.advance(16);
        QCoreApplication::processEvents();
        window.root->repaint();
      }
      // Not window.settle(), which would move the animation clock on by two more seconds: the fade
      // has to have ended within the frames above.
      settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true});
      EXPECT_EQ(window.router()->location(), "/walls");
      const QImage afterSwitch = wallsBarPicture(window);
      ASSERT_FALSE(afterSwitch.isNull()) << "the walls tab's bar is shown";
      // Going one pixel wider and back lays the page out and paints it again at the first width.
      // That picture is the reference for what the fade left behind.
      window.resize(width + 1);
      window.resize(width);
      const QImage afterResize = wallsBarPicture(window);
      // The loop reads both pictures at the same coordinates, so their sizes must match first.
      ASSERT_EQ(afterSwitch.size(), afterResize.size());
      int differing = 0;
      for (int y = 0; y < afterSwitch.height(); ++y)
        for (int x = 0; x < afterSwitch.width(); ++x)
          if (afterSwitch.pixel(x, y) != afterResize.pixel(x, y)) ++differing;
      // No tolerance: a single pixel left slightly transparent by the fade counts.
      EXPECT_EQ(differing, 0) << "the bar after the switch is the bar after a resize, at " << width
                              << (covered ? ", from a page over the home tab" : "") << (dark ? ", dark" : ", light");
    }
}

TEST_F(ScreensKeepTheirPlaceTest, EscapeInAFileDialogClosesOnlyTheDialog) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(
      "/walls", 1360, [this] { settleAll(); }, deviceOverrides());
  // Both passes share the window, so the form of the first has to be left before the second pushes
  // its own.
  for (const bool typed : {false, true}) {
    window.router()->push("/walls/create");
    window.settle();
    // A QPointer turns null if the form is deleted, so the check after Escape can tell that
    // without touching a dead widget.
    const QPointer<QWidget> form = window.topPage();
    if (typed) QTest::keyClicks(window.find<QLineEdit>("wallNameInput"), "North face");
    auto* dialog = new QFileDialog(window.root->window());
    // Closing deletes the dialog, so its pointer must not be used after the Escape key.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A native dialog would belong to the system and the test's key events would not reach it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->open();
    window.settle();
    ASSERT_TRUE(dialog->isVisible());
    // Until something in the dialog has the focus, the key goes to the dialog itself.
    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(focus, Qt::Key_Escape);
    window.settle();
    ASSERT_TRUE(form && window.topPage() == form) << "the form behind the dialog stays (typed: " << typed << ")";
    EXPECT_FALSE(form->findChild<core::LeaveGuard*>()->isDialogOpen()) << "nothing asks behind the dialog";
    EXPECT_EQ(platform::ui::OverlayLayer::topmost(form), nullptr);
    // Back on the form, Escape leaves it (asking when something was typed).
    window.router()->forcePop();
    window.settle();
  }
}

TEST_F(ScreensKeepTheirPlaceTest, TheWallInformationPageFollowsItsWallWhereItStands) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // The wall is hidden and belongs to the signed-in user, so the page offers its owner the publish
  // button.
  serverWrite({Write::set(
      "walls/w1", Map{{"name", "Boulder Bar"},
                      {"creatorId", uid},
                      {"routeCount", 0},
                      {"hidden", true},
                      {"location", "Bratislava"},
                      {"createdAt", Timestamp::fromDateTime(fake_.now())},
                      {"openingHours", Map{{"Pondelok", "16-22"}, {"Utorok", "16-22"}, {"Streda", "16-22"}}}})});
  ProgramWindow window(
      "/walls", 800, [this] { settleAll(); }, deviceOverrides());
  // A low window makes the page longer than its view, which the scroll check below needs.
  window.root->resize(800, 560);
  window.router()->push("/walls/w1/info");
  window.settle();
  auto* info = dynamic_cast<walls::WallInfoScreen*>(window.topPage());
  ASSERT_NE(info, nullptr);
  // Becomes null if the page is rebuilt, so a new view that happened to get the old address would
  // still be noticed.
  const QPointer<platform::ui::ScrollView> scroll = window.find<platform::ui::ScrollView>("wallInfoScroll");
  ASSERT_NE(scroll, nullptr);
  QWidget* publish = window.find("wallOwnerPublish");
  ASSERT_NE(publish, nullptr);
  scroll->ensureVisible(publish, 0.5, 0);
  window.settle();
  // Read after settling, as the place to compare with. It must be above zero: at 0, a page that
  // had jumped back to its top would pass too.
  const double position = scroll->position();
  ASSERT_GT(position, 0) << "the page scrolled down to the owner's tools";

  // The first press opens the question, the second answers it; the wall changes on the server
  // after the answer.
  ASSERT_TRUE(window.press("wallOwnerPublish"));
  ASSERT_TRUE(window.press("confirmYes"));
  window.settle();
  EXPECT_EQ(serverDocument("walls/w1")->data.value("hidden"), platform::docdb::Value(false));
  const auto& l = core::l10nOf(window.root.get());
  EXPECT_EQ(platform::ui::NoteHost::of(window.root.get())->currentText(), l.woIsPublished()) << "the note shows";
  // Checked before the position is read, since the pointer is null if the view has gone.
  ASSERT_TRUE(scroll && window.find<platform::ui::ScrollView>("wallInfoScroll") == scroll)
      << "the page was not made again";
  // Compared exactly, so even a small shift from the changed owner's tools fails.
  EXPECT_EQ(scroll->position(), position) << "the page keeps its place";
  EXPECT_NE(window.find("wallOwnerHide"), nullptr) << "the owner's tools show the published wall";

  // Another change of the wall while the page is open, then the wall is deleted: the page goes.
  serverWrite({Write::update("walls/w1", Map{{"name", "Boulder Bar South"}})});
  window.settle();
  ASSERT_TRUE(window.press("wallOwnerDelete"));
  // Deleting asks four times in a row, and each answer has to bring up the next question. The
  // index in the message tells which one was missing.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(window.press("confirmYes")) << i;
  window.settle();
  // The document is gone from the server before the page's own departure is checked.
  EXPECT_FALSE(serverDocument("walls/w1").has_value());
  EXPECT_EQ(window.router()->location(), "/walls");
  EXPECT_EQ(dynamic_cast<walls::WallInfoScreen*>(window.topPage()), nullptr);
}

TEST_F(ScreensKeepTheirPlaceTest, AWallThatGoesWhileItsPageIsOpenIsNotShownAsIfItLived) {
  signInAs("Ada", "ada@example.org");
  seedWallWithRoutes();
  ProgramWindow window(
      "/walls", 800, [this] { settleAll(); }, deviceOverrides());
  walls::WallEntity wall;
  wall.id = "w1";
  wall.name = "Boulder Bar";
  wall.creatorId = "setter";
  // The wall goes along with the location, so the page has something to show from the start. That
  // copy must not keep the page alive once the wall is deleted.
  window.router()->push("/walls/w1/info", wall);
  window.settle();
  ASSERT_NE(window.find("wallInfoContent"), nullptr);
  // Committed to the store as the backend service, because the signed-in user is not the creator
  // of this wall.
  store_->commit(platform::backend::Caller::backendService(), {Write::remove("walls/w1")});
  window.settle();
  EXPECT_EQ(window.find("wallInfoContent"), nullptr);
  // The page itself stays open and changes its content; it does not leave by itself here.
  EXPECT_NE(window.find("wallInfoNotFound"), nullptr);
}

TEST_F(ScreensKeepTheirPlaceTest, ANarrowerWindowLaysTheUsersListOutAgain) {
  signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}})});
  ProgramWindow window(
      "/users", 1360, [this] { settleAll(); }, deviceOverrides());
  QWidget* tile = window.find("userTile_B");
  ASSERT_NE(tile, nullptr);
  // Takes tile by reference, so after the new lookup below it measures the new tile.
  const auto inset = [&] { return tile->mapTo(window.find("usersList"), QPoint(0, 0)).x(); };
  // Outside the main shell the page has the whole window.
  EXPECT_EQ(inset(), int(core::contentSidePadding(1360)));
  window.resize(800);
  // Looked up again, because the list may have made new tiles for the new width and the old
  // pointer could be dead.
  tile = window.find("userTile_B");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(inset(), 16) << "the inset of 800 px";
}

TEST_F(ScreensKeepTheirPlaceTest, TheFullScreenViewerCoversTheRail) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(
      "/home", 1360, [this] { settleAll(); }, deviceOverrides());
  QWidget* rail = window.find("appNavRail");
  ASSERT_NE(rail, nullptr);
  // The checks are about place and visibility, so the photo does not need to load.
  auto* viewer = routes::RouteFullscreenPhotoViewer::open(window.topPage(), {"http://127.0.0.1:9/a.jpg"}, {}, 0);
  ASSERT_NE(viewer, nullptr);
  window.settle();
  EXPECT_FALSE(rail->isVisible()) << "the rail is covered";
  EXPECT_EQ(viewer->mapTo(window.root.get(), QPoint(0, 0)).x(), 0);
  // Starting at 0 with the full 1360 px means that the viewer has the rail's strip too; the page
  // beneath starts at kRailWidth, as the last check shows.
  EXPECT_EQ(viewer->width(), 1360);
  ASSERT_TRUE(window.press("fsBackButton"));
  EXPECT_TRUE(rail->isVisible()) << "the rail is back with the page";
  EXPECT_EQ(window.topPage()->mapTo(window.root.get(), QPoint(0, 0)).x(), core::WebFrame::kRailWidth);
}

TEST_F(ScreensKeepTheirPlaceTest, AddingAPhotoKeepsTheEditorOfTheShownPhoto) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedWallWithRoutes();
  ProgramWindow window(
      "/walls", 800, [this] { settleAll(); }, deviceOverrides());
  const QString first = testBackend_.filePath("first.jpg"), second = testBackend_.filePath("second.jpg");
  // addPhotoFile() takes paths, so two real JPEG files are written first.
  for (const QString& path : {first, second}) {
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(QColor(0x6B, 0x70, 0x78));
    image.save(path, "JPEG", 88);
  }
  // This copy is passed to the edit page with its location. Unlike the stored r0, it names the
  // signed-in user as creator and is hidden.
  routes::ClimbingRoute route;
  route.id = "r0";
  route.wallId = "w1";
  route.name = "Route 0";
  route.grade = "6B";
  route.creatorId = uid;
  route.creatorName = "Ada";
  route.hidden = true;
  route.createdAt = fake_.now();
  window.router()->push("/walls/w1/route/r0/edit", route);
  window.settle();
  auto* form = window.root->findChild<routes::EditRouteScreen*>();
  ASSERT_NE(form, nullptr);
  form->addPhotoFile(first);
  window.settle();
  routes::editor::PhotoRouteEditor* editor = form->photoEditor();
  ASSERT_NE(editor, nullptr);
  // The tap comes before the zoom, so the centre of the canvas is still the centre of the whole
  // photo.
  QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, editor->canvas()->rect().center());
  window.settle();
  editor->stepZoom();
  window.settle();
  ASSERT_TRUE(editor->zoomed());
  // Counted before the second photo is added. It has to be above zero, or a new editor with an
  // empty history would pass the last check as 0 equal to 0.
  const int undoSteps = editor->session().history().size();
  ASSERT_GT(undoSteps, 0) << "the tap marked a hold";

  form->addPhotoFile(second);
  window.settle();
  // The same pointer shows that the editor was not rebuilt; zoom and history then show that it was
  // not reset in place either.
  EXPECT_EQ(form->photoEditor(), editor) << "the shown photo keeps its editor";
  EXPECT_TRUE(editor->zoomed()) << "and its zoom";
  EXPECT_EQ(editor->session().history().size(), undoSteps) << "and its undo history";
}

TEST_F(ScreensKeepTheirPlaceTest, CommentTimesMoveOnWithTheMinute) {
  signInAs("Ada", "ada@example.org");
  seedWallWithRoutes();
  // Milliseconds times 1000 give microseconds, and five minutes are 5 times 60'000'000, so
  // 300'000'000 is taken off. The time comes from the fake clock, the one moved on below.
  const qint64 fiveMinutesAgo = fake_.now().toMSecsSinceEpoch() * 1000 - 5 * 60'000'000LL;
  serverWrite(
      {Write::set("walls/w1/routes/r0/comments/c1", Map{{"uid", "B"},
                                                        {"userName", "Eva"},
                                                        {"text", "Nice beta"},
                                                        {"sent", true},
                                                        {"attempts", 0},
                                                        {"createdAt", Timestamp::fromMicros(fiveMinutesAgo)}})});
  ProgramWindow window(
      "/walls/w1/route/r0", 800, [this] { settleAll(); }, deviceOverrides());
  const auto& l = core::l10nOf(window.root.get());
  QLabel* when = nullptr;
  // The label is found by its text, which also checks that the age starts at five minutes.
  for (QLabel* label : window.root->findChildren<QLabel*>())
    if (label->text() == l.timeAgoMinutes(5)) when = label;
  ASSERT_NE(when, nullptr) << "the comment's time";
  advance(std::chrono::minutes(2));
  window.settle();
  // Two minutes on, five have become seven. The label found earlier is read again, so it has to
  // change in place and not wait for a rebuilt page.
  EXPECT_EQ(when->text(), l.timeAgoMinutes(7));
}

// For a person to look at (DORV_WALK_PICTURES=1, as the walk): at 800 and 1360 px, in both themes,
// in Slovak and Russian, the route page opened from the third card, the walls tab after a switch
// and the information page after publish.
TEST_F(ScreensKeepTheirPlaceTest, PicturesOfThePagesThatKeepTheirPlace) {
  if (!qEnvironmentVariableIsSet("DORV_WALK_PICTURES")) GTEST_SKIP() << "pictures only on request";
  const QString uid = signInAs("Ada", "ada@example.org");
  // The user owns the wall here, which the publish step at the end needs.
  seedWallWithRoutes(uid);
  for (const QString& language : {QStringLiteral("sk"), QStringLiteral("ru")})
    for (const bool dark : {false, true})
      for (const int width : {800, 1360}) {
        // Gives endings such as sk_dark_1360, so the eight steps do not overwrite each other's
        // pictures.
        const QString suffix = QStringLiteral("%1_%2_%3").arg(language, dark ? "dark" : "light").arg(width);
        // The account keeps the look chosen last: this step's.
        serverWrite({Write::setMerge("userPrefs/" + uid, Map{{"display", Map{{"theme", dark ? "dark" : "light"}}}})});
        // The step before ended by publishing the wall, so it is hidden again before the next
        // window opens.
        serverWrite({Write::update("walls/w1", Map{{"hidden", true}})});
        ProgramWindow window(
            "/walls/w1", width, [this] { settleAll(); }, deviceOverrides(), language, dark);
        const QStringList order = listedOrder(window);
        ASSERT_EQ(order.size(), 5);
        QWidget* name = window.find("routeCard_" + order[2])->findChild<QWidget*>("routeCardName");
        core::TapGuard::reset();
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        window.settle();
        EXPECT_EQ(routeShownAlone(window), std::optional<QString>(order[2])) << suffix.toStdString();
        renderToPng(window.root.get(), "kept_route_page_third_card_" + suffix);

        window.router()->go("/walls");
        window.settle();
        // To the home tab and back, so the picture shows the walls tab after a switch and not
        // after go().
        ASSERT_TRUE(window.press(width >= core::WebFrame::kDesktopWidth ? "railItem:0" : "navItem:0"));
        ASSERT_TRUE(window.press(width >= core::WebFrame::kDesktopWidth ? "railItem:1" : "navItem:1"));
        EXPECT_EQ(window.router()->location(), "/walls");
        renderToPng(window.root.get(), "kept_walls_tab_after_switch_" + suffix);

        window.router()->push("/walls/w1/info");
        window.settle();
        auto* scroll = window.find<platform::ui::ScrollView>("wallInfoScroll");
        ASSERT_NE(scroll, nullptr);
        scroll->ensureVisible(window.find("wallOwnerPublish"), 0.5, 0);
        window.settle();
        ASSERT_TRUE(window.press("wallOwnerPublish"));
        ASSERT_TRUE(window.press("confirmYes"));
        // The note is checked before the picture is taken, so the picture shows the page with its
        // note.
        EXPECT_EQ(platform::ui::NoteHost::of(window.root.get())->currentText(),
                  core::l10nOf(window.root.get()).woIsPublished());
        renderToPng(window.root.get(), "kept_wall_info_after_publish_" + suffix);
      }
}

}  // namespace
}  // namespace dorv::test
