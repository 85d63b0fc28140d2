// The generator's options page as a user meets it in the program's window: switches that exclude
// each other, feet chips that end campus, random toggles that dim and lock a section, the density
// and grade sliders, the drawing chip and the back button, the scale tabs, and the pictures of the
// page at two widths in both themes. Every change goes through the page's callback into the
// stored settings, as the generator screen hands it.
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_provider.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/screens/generator_options_screen.h"
#include "features/generator/presentation/widgets/option_previews.h"
#include "features/routes/presentation/editor/route_form_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/controls.h"
#include "platform/ui/scroll_view.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"
#include "tests/support/screen_fixture.h"

namespace dorv::generator {
namespace {

using test::ProgramWindow;

// A test opens the page with openPage, works its controls and then compares two records: calls_,
// with every report the page made, and the stored settings, which the page's callback writes. The
// page's closing is seen through finished_ and result_.
class GeneratorOptionsScreenTest : public test::ScreenTest {
 protected:
  // Opens the page over the home screen; its callback stores each change as the generator does.
  void openPage(ProgramWindow& window, const GeneratorSettings& start = GeneratorSettings::recommended()) {
    // The settings are stored before the page opens, so it comes up with them. The records are
    // cleared as well because the picture test opens the page many times on one fixture.
    window.container().notifier(generatorSettingsProvider).set(start);
    calls_.clear();
    result_.reset();
    finished_ = false;
    // The coroutine is left waiting for the page to close, so this function returns with the page
    // open and finished_ still false.
    platform::async::detach(waitForPage(window.topPage(), &window.container()));
    settleUi();
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(window.find("generatorOptionsScreen"), nullptr);
  }
  // A member, not a lambda: the coroutine outlives the statement that starts it.
  platform::async::Task<void> waitForPage(QWidget* context, platform::state::ProviderContainer* container) {
    // The two pointers are copied into the coroutine, but what they point to is not: the container
    // has to live as long as the page can still report a change.
    auto shown = GeneratorOptionsScreen::open(context, [this, container](const GeneratorSettings& s) {
      // Each report is recorded even when it equals what is stored. That is how the tests can see
      // a tap that changes nothing but still reports.
      calls_.push_back(s);
      container->notifier(generatorSettingsProvider).set(s);
    });
    // Resumes when the page closes, with "draw" after the drawing chip and with no value after the
    // back button.
    result_ = co_await shown;
    finished_ = true;
  }
  GeneratorSettings stored(ProgramWindow& window) { return window.container().read(generatorSettingsProvider); }
  // Does not settle the window, so a caller with a widget in hand calls settleUi() itself;
  // clickNamed does both. For a missing widget the failure is recorded and only this helper is
  // left.
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  void clickNamed(ProgramWindow& window, const QString& name) {
    click(window.find(name));
    settleUi();
  }

  std::vector<GeneratorSettings> calls_;
  std::optional<QString> result_;
  // Needed beside result_: an empty result_ can mean a page still open or one closed with the back
  // button, and only this flag tells the two apart.
  bool finished_ = false;
};

TEST_F(GeneratorOptionsScreenTest, DynoAndCampusExcludeEachOtherAndFeetChipsEndCampus) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  openPage(window);

  clickNamed(window, "genOptDyno");
  EXPECT_TRUE(stored(window).options.dyno);
  clickNamed(window, "genOptCampus");
  EXPECT_TRUE(stored(window).options.campus);
  EXPECT_FALSE(stored(window).options.dyno) << "campus on turns the jump off";
  clickNamed(window, "genOptDyno");
  EXPECT_TRUE(stored(window).options.dyno);
  EXPECT_FALSE(stored(window).options.campus) << "the jump on turns campus off";
  // Campus is already off at this point. Only switching one on touches the other, so switching
  // dyno off must not bring campus back.
  clickNamed(window, "genOptDyno");
  EXPECT_FALSE(stored(window).options.dyno);
  EXPECT_FALSE(stored(window).options.campus) << "switching off leaves the other as it was";

  // While campus is on: no feet sections, the hands-only help, neither feet chip selected.
  clickNamed(window, "genOptCampus");
  ASSERT_TRUE(stored(window).options.campus);
  EXPECT_EQ(window.find("genOptSection_feetAngle"), nullptr);
  EXPECT_EQ(window.find("genOptStartFeet"), nullptr);
  EXPECT_NE(window.find("genOptStartHands"), nullptr);
  // Both chips are looked up once and the tracking chip is read again after campus ends, so this
  // also relies on the page keeping the widget while sections come and go around it.
  auto* all = window.find<platform::ui::Chip>("genOptFeet_allFeet");
  auto* tracking = window.find<platform::ui::Chip>("genOptFeet_tracking");
  ASSERT_NE(all, nullptr);
  ASSERT_NE(tracking, nullptr);
  EXPECT_FALSE(all->isChecked());
  EXPECT_FALSE(tracking->isChecked());
  clickNamed(window, "genOptInfo_start");
  QWidget* help = window.find("genOptHelpDialog");
  ASSERT_NE(help, nullptr);
  bool handsOnly = false;
  // The dialog's labels are searched by text rather than by name. The ending is the part to look
  // for, since it is what says that no foot holds are chosen while campus is on.
  for (QLabel* l : help->findChildren<QLabel*>())
    handsOnly = handsOnly || l->text().endsWith("no start foot holds are chosen.");
  EXPECT_TRUE(handsOnly);
  clickNamed(window, "genOptHelpOk");
  // One tap has two effects: it ends campus and it chooses the feet rule, after which the feet
  // sections return.
  clickNamed(window, "genOptFeet_tracking");
  EXPECT_FALSE(stored(window).options.campus);
  EXPECT_EQ(stored(window).options.feet, FeetRule::tracking);
  EXPECT_NE(window.find("genOptSection_feetAngle"), nullptr);
  EXPECT_NE(window.find("genOptStartFeet"), nullptr);
  EXPECT_TRUE(tracking->isChecked());

  // Tapping the chip already selected changes nothing but still reports.
  const size_t before = calls_.size();
  // The number of reports has to grow by one although the settings stay equal, and the chip must
  // not switch itself off as a plain checkable button would.
  clickNamed(window, "genOptFeet_tracking");
  ASSERT_EQ(calls_.size(), before + 1);
  EXPECT_EQ(calls_.back(), stored(window));
  EXPECT_TRUE(tracking->isChecked());
}

TEST_F(GeneratorOptionsScreenTest, ARandomToggleDimsItsSectionAndLocksItsControls) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  openPage(window, GeneratorSettings::recommended().withRandom(RandomSetting::shape, false));
  // The same widget is watched all through the test: the dimming is an effect placed on it when
  // the section turns random and taken off again afterwards.
  QWidget* body = window.find("genOptBody_band");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->graphicsEffect(), nullptr);

  clickNamed(window, "genOptRandom_band");
  ASSERT_TRUE(stored(window).isRandom(RandomSetting::band));
  auto* dim = qobject_cast<QGraphicsOpacityEffect*>(body->graphicsEffect());
  ASSERT_NE(dim, nullptr);
  EXPECT_DOUBLE_EQ(dim->opacity(), 0.35);
  auto* corridor = window.find<platform::ui::Slider>("genOptCorridorSlider");
  ASSERT_NE(corridor, nullptr);
  const int held = corridor->value();
  // Counted after the random toggle, whose own report would otherwise be mistaken for input to the
  // locked slider.
  const size_t before = calls_.size();
  // A press 14 pixels from the right edge and the End key both aim at a high value, so either one
  // getting through would show as a new report or a changed value.
  QTest::mouseClick(corridor, Qt::LeftButton, {}, QPoint(corridor->width() - 14, corridor->height() / 2));
  QTest::keyClick(corridor, Qt::Key_End);
  settleUi();
  EXPECT_EQ(calls_.size(), before) << "a locked section takes no input";
  EXPECT_EQ(corridor->value(), held);
  // The key above was sent straight to the slider, so whether the keyboard can reach it by focus
  // is checked separately.
  EXPECT_EQ(corridor->focusPolicy(), Qt::NoFocus);

  clickNamed(window, "genOptRandom_band");
  EXPECT_FALSE(stored(window).isRandom(RandomSetting::band));
  EXPECT_EQ(body->graphicsEffect(), nullptr);
  EXPECT_EQ(corridor->value(), held) << "the values come back as they were";
  // The press that was refused before is repeated at the same spot and now goes through. This
  // shows that the lock, and not a badly aimed click, kept the value earlier.
  QTest::mouseClick(corridor, Qt::LeftButton, {}, QPoint(corridor->width() - 14, corridor->height() / 2));
  settleUi();
  EXPECT_GT(stored(window).options.corridor, 0.7);
}

TEST_F(GeneratorOptionsScreenTest, TheDensitySliderShowsEighthsAndTheirNames) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  struct Case {
    double density;
    int shown;
    const char* label;
  } cases[] = {{0.06, 0, "Very few"}, {0.19, 2, "Fewer"}, {0.5, 4, "Normal"}, {0.8, 6, "More"}, {1.0, 8, "Very many"}};
  GeneratorSettings s = GeneratorSettings::recommended();
  openPage(window, s);
  for (const Case& c : cases) {
    GeneratorOptions o = s.options;
    o.density = c.density;
    // The settings are changed behind the page's back and not through its controls, so the slider
    // and the label have to follow the stored state.
    window.container().notifier(generatorSettingsProvider).set(s.withOptions(o));
    settleUi();
    auto* slider = window.find<platform::ui::Slider>("genOptDensity");
    auto* label = window.find<QLabel>("genOptDensityLabel");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(slider->value(), c.shown) << c.density;
    EXPECT_EQ(label->text(), c.label) << c.density;
  }
  // Moving it stores a multiple of an eighth.
  auto* slider = window.find<platform::ui::Slider>("genOptDensity");
  slider->setFocus();
  // The last case left the slider at 8. One step left makes it 7, and 7 / 8 is the 0.875 expected
  // below.
  QTest::keyClick(slider, Qt::Key_Left);
  settleUi();
  EXPECT_DOUBLE_EQ(stored(window).options.density, 0.875);
}

TEST_F(GeneratorOptionsScreenTest, TheGradeRangeAndItsScale) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  openPage(window);
  auto* range = window.find<platform::ui::RangeSlider>("genOptGradeRange");
  auto* label = window.find<QLabel>("genOptRangeLabel");
  ASSERT_NE(range, nullptr);
  ASSERT_NE(label, nullptr);
  // The number of steps belongs to the scale in use: 19 for Font here and 15 once V is chosen
  // further down.
  EXPECT_EQ(range->steps(), 19);
  EXPECT_EQ(label->text(), "6A – 7A+");
  auto* densityRows = window.find<DensityPreview>("densityPreview");
  ASSERT_NE(densityRows, nullptr);
  // The preview has two rows for a range of grades and one when the range is a single grade, which
  // the drag below brings about.
  EXPECT_EQ(densityRows->rowCount(), 2);

  // The high thumb dragged onto the low one: one grade, span 0.
  const QPoint high = range->thumbRect(platform::ui::RangeSlider::Thumb::high).center().toPoint();
  const QPoint low = range->thumbRect(platform::ui::RangeSlider::Thumb::low).center().toPoint();
  QTest::mousePress(range, Qt::LeftButton, {}, high);
  QTest::mouseMove(range, low);
  QTest::mouseRelease(range, Qt::LeftButton, {}, low);
  settleUi();
  // Span 0 means that both ends are the same grade. The label then drops the dash and the second
  // grade.
  EXPECT_EQ(stored(window).span, 0);
  EXPECT_EQ(label->text(), "6A");
  EXPECT_EQ(densityRows->rowCount(), 1);

  // To V: 15 steps; the Font tab tapped while Font is in use still reports the same settings.
  auto* scale = window.first<routes::editor::RouteScaleToggle>();
  ASSERT_NE(scale, nullptr);
  auto* fontText = scale->fontTab()->findChild<QLabel*>();
  auto* vText = scale->vTab()->findChild<QLabel*>();
  ASSERT_TRUE(fontText && vText);
  EXPECT_EQ(fontText->text(), QStringLiteral("Font"));
  EXPECT_EQ(vText->text(), QStringLiteral("V")) << "the options name the scale V";
  click(scale->vTab());
  settleUi();
  EXPECT_TRUE(stored(window).useV);
  // The slider found at the start is still in use: it changes its steps in place when the scale
  // changes. The grade is carried over as well, from 6A to V3.
  EXPECT_EQ(range->steps(), 15);
  EXPECT_EQ(label->text(), "V3");
  click(scale->fontTab());
  settleUi();
  const GeneratorSettings font = stored(window);
  EXPECT_FALSE(font.useV);
  const size_t before = calls_.size();
  scale->fontTab()->setFocus();
  // The tab is worked with the space key this time, so the keyboard way is covered too. Font is
  // already chosen, and the report must come all the same with equal settings.
  QTest::keyClick(scale->fontTab(), Qt::Key_Space);
  settleUi();
  ASSERT_EQ(calls_.size(), before + 1);
  EXPECT_EQ(calls_.back(), font);
}

TEST_F(GeneratorOptionsScreenTest, ACustomShapeOffersDrawingAgainAndTheChipClosesWithDraw) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  // The shape section is taken off random first, since a random section locks its controls and the
  // drawing chip could not be pressed.
  GeneratorSettings s = GeneratorSettings::recommended().withRandom(RandomSetting::shape, false);
  GeneratorOptions o = s.options;
  o.shape = RouteShape::custom;
  openPage(window, s.withOptions(o));
  auto* draw = window.find<platform::ui::Chip>("genOptDraw");
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->text(), "Custom – draw again");
  EXPECT_TRUE(draw->isChecked());
  // A custom shape gets no preview; the test after this one shows the preview for a ready-made
  // shape.
  EXPECT_EQ(window.find("shapePreview"), nullptr);
  clickNamed(window, "genOptDraw");
  EXPECT_TRUE(finished_);
  // The page does no drawing itself: it closes and hands back this word, which tells the caller
  // what was asked for.
  EXPECT_EQ(result_, QStringLiteral("draw"));
  EXPECT_EQ(window.find("generatorOptionsScreen"), nullptr);
}

TEST_F(GeneratorOptionsScreenTest, BackReturnsNothingAndAShapeChipShowsItsPreview) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  openPage(window, GeneratorSettings::recommended().withRandom(RandomSetting::shape, false));
  auto* draw = window.find<platform::ui::Chip>("genOptDraw");
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->text(), "Draw your own");
  clickNamed(window, "genOptShape_zigzag");
  EXPECT_EQ(stored(window).options.shape, RouteShape::zigzag);
  auto* preview = window.find<ShapePreview>("shapePreview");
  ASSERT_NE(preview, nullptr);
  // Checks what the preview is set to paint and not only that it is there, since it has to follow
  // the chip that was tapped.
  EXPECT_EQ(preview->painter().shape, RouteShape::zigzag);

  clickNamed(window, "genOptBack");
  EXPECT_TRUE(finished_);
  // Read together with finished_ above: the page has closed, and it closed without asking for
  // anything.
  EXPECT_EQ(result_, std::nullopt);
}

TEST_F(GeneratorOptionsScreenTest, TheHelpDialogShowsTheTextAndClosesWithOk) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  openPage(window);
  clickNamed(window, "genOptInfo_zone");
  QWidget* dialog = window.find("genOptHelpDialog");
  ASSERT_NE(dialog, nullptr);
  bool found = false;
  // The label with the help text is found by how it begins, so the rest of the text can be
  // reworded without breaking the test.
  for (QLabel* l : dialog->findChildren<QLabel*>()) found = found || l->text().startsWith("The zone is a hold");
  EXPECT_TRUE(found);
  clickNamed(window, "genOptHelpOk");
  EXPECT_EQ(window.find("genOptHelpDialog"), nullptr);
}

TEST_F(GeneratorOptionsScreenTest, PicturesOfThePage) {
  signInAs("Ada", "ada@example.org");
  GeneratorSettings s = GeneratorSettings::recommended().withRandom(RandomSetting::shape, false);
  GeneratorOptions custom = s.options;
  custom.shape = RouteShape::custom;
  struct Case {
    const char* name;
    GeneratorSettings settings;
  } cases[] = {
      {"all", s},
      {"random", GeneratorSettings::recommended().withRandom(RandomSetting::band, true)},
      {"custom", s.withOptions(custom)},
  };
  // Two themes, two widths and three settings make twelve pictures, each from a window of its own
  // so that nothing carries over from the one before.
  for (bool dark : {false, true}) {
    for (int width : {800, 1360}) {
      for (const Case& c : cases) {
        ProgramWindow window(*this, "/home", width, "en", dark);
        openPage(window, c.settings);
        if (dark) {
          platform::async::detach(window.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
          advanceUi(std::chrono::milliseconds(400));
          // Makes sure the dark theme is really in force; otherwise a light page would be saved
          // under a dark name.
          ASSERT_TRUE(core::AppTheme::current().dark);
        }
        QWidget* content = window.find<platform::ui::ScrollView>("genOptScroll")->widget();
        // The content of the scroll view is drawn rather than the window, so the parts below the
        // visible area are in the picture. heightForWidth() is -1 for a widget whose height does
        // not depend on its width, and the larger value then falls back to the present height.
        const QString path = test::renderToPng(
            content, QStringLiteral("generator_options_%1_%2_%3").arg(c.name).arg(width).arg(dark ? "dark" : "light"),
            content->width(), std::max(content->height(), content->heightForWidth(content->width())));
        EXPECT_FALSE(path.isEmpty());
      }
    }
  }
}

class GeneratorOptionsScaleTest : public test::ScreenTest {
 protected:
  // The slide can be seen halfway only while animations run, so this test has a fixture that turns
  // them on and opens the page without openPage.
  GeneratorOptionsScaleTest() : ScreenTest(Animations::on) {}
};

TEST_F(GeneratorOptionsScaleTest, TheChosenTabsFillSlidesOverTheToggle) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  window.container().notifier(generatorSettingsProvider).set(GeneratorSettings::recommended());
  platform::async::detach(GeneratorOptionsScreen::open(window.topPage(), [&window](const GeneratorSettings& s) {
    window.container().notifier(generatorSettingsProvider).set(s);
  }));
  // Gives the page's own opening time to play out, so that the movement measured below is the
  // toggle's alone.
  advanceUi(std::chrono::milliseconds(1000));
  auto* scale = window.first<routes::editor::RouteScaleToggle>();
  ASSERT_NE(scale, nullptr);
  // The fill's position runs from 0 on the Font tab to 1 on the V tab.
  EXPECT_EQ(scale->fillPosition(), 0);
  QTest::mouseClick(scale->vTab(), Qt::LeftButton, {}, scale->vTab()->rect().center());
  // Not settleUi(): it would play the slide to its end at once.
  test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true});
  // The setting is stored at once; the slide only follows it and does not hold it back.
  EXPECT_TRUE(window.container().read(generatorSettingsProvider).useV);
  // Three frames are enough to leave the start and too few to reach the end, so the position must
  // lie strictly between 0 and 1. A fill that jumped would already stand at 1.
  clock_.advance(3 * platform::ui::AnimationDriver::kFrameMs);
  EXPECT_GT(scale->fillPosition(), 0);
  EXPECT_LT(scale->fillPosition(), 1);
  settleUi();
  EXPECT_EQ(scale->fillPosition(), 1);
}

}  // namespace
}  // namespace dorv::generator
