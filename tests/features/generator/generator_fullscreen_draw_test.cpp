// The generator screen's full-screen view, its flicks and the drawing pad, as a user meets them in
// the program's window: the full-screen button opens the route over the whole window with its
// header, flicks of 48 px change the route and shorter ones do not, a photo zoomed with the wheel
// ignores them and pans under a drag on its peek detector, holding peeks and hides the header, back returns to the
// browser on the route shown; the browser flicks too but not to the right of the first route; the drawing pad refuses a
// click with its hint, takes a stroke from the start band to the top zone as the custom path of this template, builds
// the corridor at most once per frame, and the back and cancel leave it; a path drawn on one template gives way to the
// direct shape on another; and the pictures of the views in both themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "core/photo_look/photo_look_notifier.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_provider.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/screens/generator_fullscreen.h"
#include "features/generator/presentation/screens/generator_screen.h"
#include "features/generator/presentation/widgets/route_photo.h"
#include "platform/docdb/write.h"
#include "platform/ui/animated.h"
#include "platform/ui/note_host.h"
#include "platform/ui/page_view.h"
#include "platform/ui/zoom_pan_view.h"
#include "tests/features/generator/screen_templates.h"
#include "tests/support/legibility.h"
#include "tests/support/screen_fixture.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using dorv::test::ProgramWindow;
using platform::docdb::Write;

class GeneratorViewsTest : public dorv::test::ScreenTest {
 protected:
  QString prepare() {
    const QString uid = signInAs("Ada", "ada@example.org");
    serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}}),
                 Write::set("wallTemplates/t1", test::readyScreenTemplate(uid).toMap()),
                 Write::set("wallTemplates/t2", test::readyScreenTemplate(uid).toMap())});
    return uid;
  }
  static GeneratorScreen* screenOf(ProgramWindow& w) { return w.find<GeneratorScreen>("generatorScreen"); }
  static QString noteText(ProgramWindow& w) {
    auto* host = platform::ui::NoteHost::of(w.root.get());
    return host && host->isShowing() ? host->currentText() : QString();
  }
  // A mouse flick over `area` from its middle by `by`, as the window receives it.
  void flick(QWidget* area, QPoint by) {
    const QPoint from = area->rect().center();
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, from + by / 2);
    QTest::mouseMove(area, from + by);
    QTest::mouseRelease(area, Qt::LeftButton, {}, from + by);
    settleUi();
  }
  // The widget a pointer at `at` in `area` reaches first (the deepest one under it).
  static QWidget* under(QWidget* area, QPoint at) {
    QWidget* top = area->window();
    QWidget* hit = top->childAt(area->mapTo(top, at));
    return hit ? hit : area;
  }
  // One turn of the mouse wheel over the middle of `area` by `angle` eighths of a degree, as the
  // window delivers it: to the widget under the pointer, then up its parents until one takes it
  // (Qt propagates only the window system's own wheel events, not ones a test sends).
  void wheel(QWidget* area, int angle) {
    const QPoint at = area->rect().center();
    for (QWidget* w = under(area, at); w; w = w->parentWidget()) {
      const QPointF local = w->mapFrom(area, QPointF(at));
      QWheelEvent event(local, w->mapToGlobal(local), {}, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      event.ignore();
      QApplication::sendEvent(w, &event);
      if (event.isAccepted() || w->isWindow()) break;
    }
    settleUi();
  }
  // A slow drag (no flick: it takes 800 ms) from the middle of `area` by `by`, delivered to the
  // widget under the pointer where it went down; the pointer's places are fixed on the screen while
  // that widget moves with the photo it shows.
  void drag(QWidget* area, QPoint by) {
    const QPoint from = area->rect().center();
    QWidget* target = under(area, from);
    const QPoint down = area->mapToGlobal(from);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFromGlobal(down));
    for (int i = 1; i <= 4; ++i) {
      advanceUi(std::chrono::milliseconds(200));
      QTest::mouseMove(target, target->mapFromGlobal(down + by * i / 4));
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(down + by));
    settleUi();
  }
  // A stroke over the pad's surface through points in photo fractions.
  void stroke(QWidget* surface, const QList<QPointF>& points) {
    auto at = [surface](QPointF f) { return QPoint(int(f.x() * surface->width()), int(f.y() * surface->height())); };
    QTest::mousePress(surface, Qt::LeftButton, {}, at(points.first()));
    for (int i = 1; i < points.size(); ++i) QTest::mouseMove(surface, at(points[i]));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at(points.last()));
    settleUi();
  }
  void shoot(ProgramWindow& w, const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/generator_views_shots");
    QDir().mkpath(dir);
    w.root->window()->grab().save(dir + "/" + name + ".png");
  }
};

TEST_F(GeneratorViewsTest, FullScreenFlicksPeeksAndReturnsToTheBrowserOnTheRouteShown) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(window.press("genFullscreenButton"));
  ASSERT_TRUE(screen->isFullscreen());
  EXPECT_EQ(window.find("genBar"), nullptr) << "no app bar full screen";
  EXPECT_EQ(window.find("genPanel"), nullptr);
  auto* name = window.find<QLabel>("genFullName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->toolTip(), screen->state()->current()->name);
  QWidget* pages = window.find("genFullPages");
  ASSERT_NE(pages, nullptr);

  flick(pages, QPoint(-47, 0));
  EXPECT_EQ(screen->state()->index(), 0) << "47 px is no flick";
  flick(pages, QPoint(-48, 10));
  EXPECT_EQ(screen->state()->index(), 1);
  EXPECT_EQ(window.find<platform::ui::PageView>("genFullPages")->currentPage(), 1);
  flick(pages, QPoint(-60, 0));
  EXPECT_EQ(screen->state()->index(), 2);

  // Zoomed in, flicks are ignored until the photo is back at 1.
  QWidget* shownPage = screen->fullscreenView()->pages()->pageWidget(2);
  ASSERT_NE(shownPage, nullptr);
  auto* zoom = shownPage->findChild<platform::ui::ZoomPanView*>(QStringLiteral("genFullZoom"));
  ASSERT_NE(zoom, nullptr);
  wheel(zoom, 480);
  EXPECT_GT(zoom->scale(), 1.01);
  EXPECT_TRUE(screen->isZoomed()) << "a turn of the wheel is an interaction";
  shoot(window, "fullscreen_zoomed_en_800");
  flick(pages, QPoint(80, 0));
  EXPECT_EQ(screen->state()->index(), 2);
  wheel(zoom, -2400);
  EXPECT_EQ(zoom->scale(), 1);
  EXPECT_FALSE(screen->isZoomed()) << "back at 1";
  flick(pages, QPoint(80, 0));
  EXPECT_EQ(screen->state()->index(), 1);
  shoot(window, "fullscreen_en_800");

  // Holding on the photo peeks: the plain photo, the header gone and letting events through.
  auto* fade = window.find<platform::ui::AnimatedOpacity>("genFullHeaderFade");
  ASSERT_NE(fade, nullptr);
  QWidget* peek = window.find("genFullPeek");
  ASSERT_NE(peek, nullptr);
  QTest::mousePress(peek, Qt::LeftButton, {}, peek->rect().center());
  advanceUi(260ms);
  EXPECT_TRUE(screen->isPeeking());
  EXPECT_EQ(fade->targetOpacity(), 0.0);
  EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
  auto* shown = qobject_cast<ZoomPage*>(screen->fullscreenView()->pages()->pageWidget(1));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->photo()->inputs().view, core::PhotoView::plain);
  shoot(window, "fullscreen_peek_en_800");
  QTest::mouseRelease(peek, Qt::LeftButton, {}, peek->rect().center());
  settleUi();
  EXPECT_FALSE(screen->isPeeking());
  EXPECT_EQ(fade->targetOpacity(), 1.0);

  // The system's back closes the full-screen view first; the browser is on the route shown.
  EXPECT_FALSE(window.router()->maybePop());
  settleUi();
  EXPECT_FALSE(screen->isFullscreen());
  EXPECT_NE(window.find("genBar"), nullptr);
  EXPECT_EQ(window.find<platform::ui::PageView>("genPages")->currentPage(), 1);
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1"));

  // The header's back button does the same.
  ASSERT_TRUE(window.press("genFullscreenButton"));
  ASSERT_TRUE(window.press("genFullBack"));
  EXPECT_FALSE(screen->isFullscreen());
}

// Zoomed in with the wheel, a drag on the photo pans it (the hold-to-peek detector over the photo
// keeps its taps) and no flick changes the route, on the full-screen pages and the browser's.
TEST_F(GeneratorViewsTest, AWheelZoomedPhotoPansUnderADragAndIgnoresFlicks) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  ASSERT_NE(screen, nullptr);
  for (const bool fullscreen : {false, true}) {
    SCOPED_TRACE(fullscreen ? "full screen" : "browser");
    if (fullscreen) {
      ASSERT_TRUE(window.press("genFullscreenButton"));
    }
    const int index = screen->state()->index();
    QWidget* page = fullscreen ? screen->fullscreenView()->pages()->pageWidget(index)
                               : window.find<platform::ui::PageView>("genPages")->pageWidget(index);
    ASSERT_NE(page, nullptr);
    auto* zoom = page->findChild<platform::ui::ZoomPanView*>(fullscreen ? QStringLiteral("genFullZoom")
                                                                        : QStringLiteral("genRouteZoom"));
    ASSERT_NE(zoom, nullptr);
    const core::PhotoView view = window.container().read(core::photoLookProvider).view;
    wheel(zoom, 600);
    ASSERT_GT(zoom->scale(), 2);
    EXPECT_TRUE(screen->isZoomed());
    const QPointF before = zoom->translation();
    drag(zoom, QPoint(-70, -40));
    EXPECT_NEAR(zoom->translation().x(), before.x() - 70, 1) << "the photo follows the pointer";
    EXPECT_NEAR(zoom->translation().y(), before.y() - 40, 1);
    EXPECT_TRUE(screen->isZoomed());
    flick(zoom, QPoint(-90, 0));
    EXPECT_EQ(screen->state()->index(), index) << "a zoomed photo ignores flicks";
    EXPECT_EQ(window.container().read(core::photoLookProvider).view, view) << "a drag is no tap";
    wheel(zoom, -3000);
    EXPECT_FALSE(screen->isZoomed());
    flick(zoom, QPoint(-90, 0));
    EXPECT_EQ(screen->state()->index(), index + 1);
  }
}

TEST_F(GeneratorViewsTest, TheBrowserFlicksButNotToTheRightOfTheFirstRoute) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  QWidget* page = window.find("genRoutePage");
  ASSERT_NE(page, nullptr);
  flick(page, QPoint(90, 0));
  EXPECT_EQ(screen->state()->index(), 0);
  flick(page, QPoint(-90, -20));
  EXPECT_EQ(screen->state()->index(), 1);
  EXPECT_EQ(window.find<platform::ui::PageView>("genPages")->currentPage(), 1);
  flick(window.find("genRoutePage"), QPoint(90, 0));
  EXPECT_EQ(screen->state()->index(), 0);
}

TEST_F(GeneratorViewsTest, TheDrawingPadRefusesAClickAndTakesAStrokeAsThisTemplatesPath) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  // A shape drawn per route would replace the line: the shape is fixed here.
  auto& settings = window.container().notifier(generatorSettingsProvider);
  settings.set(window.container().read(generatorSettingsProvider).withRandom(RandomSetting::shape, false));
  ASSERT_TRUE(window.press("genSettingsButton"));
  ASSERT_TRUE(window.press("genOptDraw"));
  ASSERT_TRUE(screen->isDrawing());
  ASSERT_NE(window.find("genDrawPad"), nullptr);
  EXPECT_EQ(window.find("genPanel"), nullptr);
  EXPECT_EQ(window.find<QLabel>("genDrawHelp")->text(),
            QStringLiteral("Draw the line of the route: start in the green start band and finish in the yellow top "
                           "zone. The blue band shows where holds can be (its width follows the settings)."));
  QWidget* surface = window.find("genDrawSurface");
  ASSERT_NE(surface, nullptr);
  EXPECT_NEAR(double(surface->width()) / surface->height(), 0.75, 0.01);

  // Peeking cannot start while drawing.
  QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
  settleUi();
  EXPECT_EQ(noteText(window), QStringLiteral("Start in the green start band and finish in the yellow top zone."));
  EXPECT_TRUE(screen->isDrawing()) << "the pad stays for another try";
  EXPECT_TRUE(screen->drawingPad()->drawn().isEmpty());

  // Many samples between two frames build the corridor once.
  DrawingPad* pad = screen->drawingPad();
  const int before = pad->bandBuilds();
  const QPoint start(surface->width() / 2, int(surface->height() * 0.7));
  QTest::mousePress(surface, Qt::LeftButton, {}, start);
  for (int i = 1; i <= 30; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - i * 4),
                     surface->mapToGlobal(QPointF(start.x(), start.y() - i * 4)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
  }
  surface->repaint();
  EXPECT_EQ(pad->bandBuilds(), before + 1);
  ASSERT_TRUE(pad->band()) << "the corridor follows the stroke";
  shoot(window, "drawing_en_800");
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(start.x(), start.y() - 120));
  settleUi();
  EXPECT_EQ(noteText(window), QStringLiteral("Start in the green start band and finish in the yellow top zone."))
      << "it ended under the top zone";

  stroke(surface, {{0.5, 0.7}, {0.5, 0.55}, {0.45, 0.4}, {0.5, 0.25}, {0.5, 0.12}});
  EXPECT_FALSE(screen->isDrawing());
  EXPECT_NE(window.find("genPanel"), nullptr);
  const GeneratorSettings s = window.container().read(generatorSettingsProvider);
  EXPECT_EQ(s.options.shape, RouteShape::custom)
      << noteText(window).toStdString() << " path " << s.options.customPath.size();
  EXPECT_GE(s.options.customPath.size(), 2);
  EXPECT_EQ(s.pathTemplateId, QStringLiteral("t1"));
  advanceUi(380ms);
  ASSERT_GE(screen->state()->entries().size(), 2);
  EXPECT_EQ(screen->state()->entries()[1]->options.shape, RouteShape::custom) << "the next routes follow the line";
}

TEST_F(GeneratorViewsTest, BackAndCancelLeaveTheDrawingPadAndAnotherTemplateDropsThePath) {
  prepare();
  ProgramWindow window(*this, "/walls/w1", 800);
  window.router()->push(QStringLiteral("/walls/w1/generator/t1"));
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(window.press("genSettingsButton"));
  ASSERT_TRUE(window.press("genOptDraw"));
  ASSERT_TRUE(screen->isDrawing());
  EXPECT_FALSE(window.router()->maybePop());
  settleUi();
  EXPECT_FALSE(screen->isDrawing());
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1"));
  ASSERT_TRUE(window.press("genSettingsButton"));
  ASSERT_TRUE(window.press("genOptDraw"));
  ASSERT_TRUE(window.press("genDrawCancel"));
  EXPECT_FALSE(screen->isDrawing());
  // A path drawn on this template: kept while its screen is open and when it opens again.
  auto& settings = window.container().notifier(generatorSettingsProvider);
  settings.set(window.container().read(generatorSettingsProvider).withCustomPath({{0, 0.5}, {0.1, 2.5}}, "t1"));
  EXPECT_TRUE(window.router()->maybePop()) << "the browser's back leaves the screen";
  settleUi();
  window.router()->push(QStringLiteral("/walls/w1/generator/t1"));
  settleUi();
  EXPECT_EQ(window.container().read(generatorSettingsProvider).options.shape, RouteShape::custom);
  window.router()->pop();
  settleUi();
  window.router()->push(QStringLiteral("/walls/w1/generator/t2"));
  settleUi();
  const GeneratorSettings s = window.container().read(generatorSettingsProvider);
  EXPECT_EQ(s.options.shape, RouteShape::direct) << "another template's metres";
  EXPECT_TRUE(s.options.customPath.isEmpty());
  ASSERT_NE(screenOf(window), nullptr);
  for (const EntryPtr& e : screenOf(window)->state()->entries()) EXPECT_NE(e->options.shape, RouteShape::custom);
}

TEST_F(GeneratorViewsTest, PicturesOfTheFullScreenViewAndTheDrawingPad) {
  prepare();
  struct Shot {
    const char* language;
    bool dark;
    int width;
  } shots[] = {{"sk", false, 800}, {"ru", false, 1360}, {"ru", true, 800}, {"sk", true, 1360}};
  for (const Shot& s : shots) {
    ProgramWindow window(*this, "/walls/w1/generator/t1", s.width, s.language, s.dark);
    settleUi();
    if (s.dark) {
      platform::async::detach(window.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
      advanceUi(400ms);
    }
    const QString tag = QStringLiteral("%1_%2_%3").arg(s.language, s.dark ? "dark" : "light").arg(s.width);
    shoot(window, "browser_" + tag);
    ASSERT_TRUE(window.press("genFullscreenButton"));
    auto* full = window.find("genFullscreen");
    ASSERT_NE(full, nullptr);
    const QColor back = full->grab().toImage().pixelColor(2, full->height() - 2);
    if (s.dark) {
      EXPECT_LT(back.lightness(), 90) << tag.toStdString();
    } else {
      EXPECT_GT(back.lightness(), 180) << tag.toStdString();
    }
    // The name lies over the photo on a narrow window; it reads at 4.5:1 in both themes.
    auto* name = window.find<QLabel>("genFullName");
    ASSERT_NE(name, nullptr);
    const QImage picture = window.root->window()->grab().toImage();
    const QRect textArea(
        name->mapTo(window.root->window(), QPoint(0, 0)),
        QSize(std::min(name->width(), name->fontMetrics().horizontalAdvance(name->text())), name->height()));
    const QColor ink = name->palette().color(QPalette::WindowText);
    EXPECT_GE(dorv::test::contrastRatio(ink, dorv::test::backgroundColour(picture, textArea, ink)), 4.5)
        << tag.toStdString();
    shoot(window, "fullscreen_" + tag);
    ASSERT_TRUE(window.press("genFullBack"));
    ASSERT_TRUE(window.press("genSettingsButton"));
    ASSERT_TRUE(window.press("genOptDraw"));
    QWidget* surface = window.find("genDrawSurface");
    ASSERT_NE(surface, nullptr);
    // The start band's green shows on the pad.
    const QImage pad = surface->grab().toImage();
    const QColor green = pad.pixelColor(pad.width() / 2, int(pad.height() * 0.68));
    EXPECT_GT(green.green(), green.red()) << tag.toStdString();
    shoot(window, "drawing_" + tag);
  }
}

}  // namespace
}  // namespace dorv::generator
