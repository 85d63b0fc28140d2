// The hold tools as a user meets them: the tool bar and its tiles, the choosers, the photo row, the
// status block, the sticky bar over a scrolling form and the landscape editor, acted on with
// mouse and keyboard events; and pictures of them in both themes, narrow and wide.
#include "features/routes/presentation/editor/add_photos_icon.h"
#include "features/routes/presentation/editor/hold_choosers.h"
#include "features/routes/presentation/editor/hold_editor_status.h"
#include "features/routes/presentation/editor/hold_tool_bar.h"
#include "features/routes/presentation/editor/landscape_hold_editor.h"
#include "features/routes/presentation/editor/random_name_button.h"
#include "features/routes/presentation/editor/route_names_provider.h"
#include "features/routes/presentation/editor/sticky_hold_tools.h"

#include "core/localization/app_localizations_x.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "features/routes/domain/route_merge.h"
#include "platform/async/completer.h"
#include "core/widgets/interaction.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/haptics.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"
#include "tests/support/settle.h"

#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace dorv::routes::editor {
namespace {
using holddetect::ScannedHold;

using Size = HoldMarkerSize;

// Shared ground for the widget tests: Slovak texts, a fake scheduler and a hand-driven animation
// clock, so nothing depends on real time. A test acts on a widget, calls settle() for pending work
// or tick() to let animations move on as well, and then checks.
class HoldToolsTest : public ::testing::Test {
 protected:
  // Runs the fake scheduler until nothing is left to do and carries out deferred deletes too, so
  // widgets released with deleteLater are really gone before the next check.
  void settle() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  // Moves the animation clock by 400 in a single step, for tests that want the end state of a fade
  // or a fold. The test of the fade itself advances by 40 to see the frames between.
  void tick() {
    clock_.advance(400);
    settle();
  }
  // The widget in a window of `width`, laid out and shown.
  template <typename W>
  W* shown(W* widget, int width, int height = 0) {
    // A second call replaces the window and deletes the earlier one with the widgets in it, so
    // pointers from an earlier shown() must not be used afterwards. The new window owns `widget`.
    host_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(host_.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(widget);
    // The stretch takes the spare height, so the widget is not pulled taller than it asks to be.
    column->addStretch(1);
    // Without a given height the window gets the widget's own height plus 20, but at least 80: a
    // hint of 48 gives 80, a hint of 100 gives 120.
    host_->resize(width, height ? height : std::max(80, widget->sizeHint().height() + 20));
    host_->show();
    settle();
    return widget;
  }
  // Both themes, a narrow and a wide width, for a person to look at.
  void pictures(QWidget* root, const QString& name, int narrow, int wide, int height) {
    // The theme is set first and given a tick, so that widgets which react to a theme change have
    // repainted before the sizes are gone through. Afterwards the root keeps the last size, the
    // wide one, and a caller that goes on testing starts from there.
    for (const bool dark : {false, true}) {
      core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
      tick();
      for (const int width : {narrow, wide}) {
        root->resize(width, height);
        tick();
        ::dorv::test::renderToPng(root, QStringLiteral("%1_%2_%3").arg(name, dark ? "dark" : "light").arg(width));
      }
    }
    // The theme is global state, so it is put back to light for whatever runs next.
    core::AppTheme::setCurrent(core::AppTheme::lightTheme());
    tick();
  }

  const ::dorv::test::ScopedLanguage slovak_{"sk"};
  platform::async::FakeScheduler fake_;
  // Declared after fake_, which it refers to, and so destroyed before it; swapping the two would
  // leave the default scheduler pointing at a dead object for a moment.
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  platform::ui::ManualAnimationClock clock_{false};
  PhotoRouteEditorController controller_{HoldDetection{}};
  // Last of the members and therefore destroyed first: the widgets in it hold a pointer to
  // controller_ and must go before the controller does.
  std::unique_ptr<QWidget> host_;
};

// A tool bar whose owner keeps the tool choice, as the forms do.
struct BarOwner {
  HoldToolChoice tool{HoldType::movement, std::nullopt, false};
  // Set by the test right after the bar is built, because the bar needs params() to be built at
  // all. It must be set before the first tap, since apply() uses it without a check.
  HoldToolBar* bar = nullptr;
  // The callbacks capture `this`, so a BarOwner must not be moved or copied once its bar has them,
  // and no tap may reach the bar after the owner is gone.
  HoldToolBar::Params params(PhotoRouteEditorController* controller, bool boxed = true, bool spread = false) {
    return {.controller = controller,
            .tool = tool,
            .onSize = [this, controller, boxed, spread](Size s) { apply(tool.withSize(s), controller, boxed, spread); },
            .onLasso = [this, controller, boxed, spread] { apply(tool.withLasso(), controller, boxed, spread); },
            .onLoupe = [this, controller, boxed, spread] { apply(tool.withLoupe(), controller, boxed, spread); },
            .boxed = boxed,
            .spread = spread};
  }
  // Stores the new choice and hands it back to the bar, which is how the tiles get their new
  // selection. The arguments come by value, as setParams gives the bar new callbacks while the one
  // that led here may still be running.
  void apply(HoldToolChoice next, PhotoRouteEditorController* controller, bool boxed, bool spread) {
    tool = next;
    bar->setParams(params(controller, boxed, spread));
  }
};

// Sends the click straight to the given widget, at its centre. A null target fails the test, but
// the assertion leaves just this helper and the test goes on with its next line.
void click(QWidget* target) {
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

TEST_F(HoldToolsTest, TheToolBarSelectsOneToolAndStartsWithTheLassoOnThisDesktop) {
  BarOwner owner;
  owner.bar = new HoldToolBar(owner.params(&controller_));
  shown(owner.bar, 400);
  EXPECT_EQ(owner.bar->detectButton()->width(), 0)
      << "no hold module on this desktop: the detection tile takes no room";
  EXPECT_EQ(owner.bar->lassoTile()->x(), HoldToolBar::kInset) << "the bar starts with the lasso";
  // Collects all tiles that show as selected instead of asking one of them, so a second tile left
  // selected by mistake fails the comparison too. It reads the params anew at each call.
  const auto selected = [&] {
    QStringList out;
    if (owner.bar->lassoTile()->params().selected) out << "lasso";
    for (Size s : {Size::small, Size::medium, Size::large})
      if (owner.bar->sizeTile(s)->params().selected) out << holdMarkerSizeName(s);
    if (owner.bar->loupeTile()->params().selected) out << "loupe";
    return out;
  };
  EXPECT_EQ(selected(), QStringList{"loupe"}) << "no size, no lasso";
  click(owner.bar->lassoTile()->tapTarget());
  EXPECT_EQ(owner.tool.size, Size::medium);
  EXPECT_EQ(selected(), QStringList{"lasso"}) << "medium is chosen under the lasso, yet only the lasso shows";
  // The size tile goes through withSize, which switches the lasso off; otherwise the lasso tile
  // would stay the selected one.
  click(owner.bar->sizeTile(Size::large)->tapTarget());
  EXPECT_EQ(selected(), QStringList{"large"});
  EXPECT_FALSE(owner.tool.lasso);
  // The keyboard reaches the tiles as well.
  owner.bar->loupeTile()->tapTarget()->setFocus();
  QTest::keyClick(owner.bar->loupeTile()->tapTarget(), Qt::Key_Space);
  EXPECT_EQ(selected(), QStringList{"loupe"});
  EXPECT_EQ(owner.bar->lassoTile()->tapTarget()->toolTip(), core::l10nOf(owner.bar).holdToolLasso());
  EXPECT_EQ(owner.bar->loupeTile()->tapTarget()->toolTip(), core::l10nOf(owner.bar).holdToolLoupe());
}

// Where the hold module can be had, the detection tile leads the bar; while a run goes on it shows
// the spinner, is disabled and starts nothing more.
TEST_F(HoldToolsTest, WithAModuleTheDetectionTileLeadsAndIgnoresTapsWhileARunGoes) {
  // Keeps the detection run open until the test completes it, which gives time to tap the tile
  // while the controller is busy.
  auto answer = std::make_shared<platform::async::Completer<QList<ScannedHold>>>();
  int runs = 0;
  HoldDetection detection;
  detection.watchModuleReady = [](platform::state::WidgetRef&) -> std::optional<bool> { return true; };
  detection.paintIcon = [](QPainter& p, const QRectF& r, const QColor& c) { p.fillRect(r, c); };
  detection.modelPath = [](platform::state::ProviderContainer&) -> platform::async::Task<std::optional<QString>> {
    co_return QStringLiteral("model.bin");
  };
  detection.run = [&runs, answer](QString, DetectImageSource,
                                  std::function<void(int)>) -> platform::async::Task<QList<ScannedHold>> {
    // Counted before the coroutine suspends, so a run shows up as soon as it starts. The captures
    // live in the lambda and not in the coroutine's frame, which means a HoldDetection holding
    // this lambda has to outlast the run.
    ++runs;
    co_return co_await answer->future();
  };
  {
    platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(
        std::vector<platform::state::Override>{holdDetectionProvider.overrideWithValue(detection)}));
    // The bar's provider and this controller are given the same detection, so the tile and the run
    // behind it agree that a module is there.
    PhotoRouteEditorController controller(detection);
    controller.bind(&scope.container(), l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk")));
    // The file need not exist: the fake run ignores the image source it is given.
    controller.setPhotos({QStringLiteral("/nowhere/a.jpg")});
    BarOwner owner;
    owner.bar = new HoldToolBar(owner.params(&controller));
    scope.setChild(owner.bar);
    scope.resize(400, 60);
    scope.show();
    settle();
    HoldToolTile* tile = owner.bar->detectButton()->tile();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(owner.bar->detectButton()->x(), HoldToolBar::kInset) << "the detection tile comes first";
    EXPECT_GT(owner.bar->lassoTile()->x(), owner.bar->detectButton()->x());
    EXPECT_EQ(tile->tapTarget()->toolTip(), core::l10nOf(tile).holdDetectTooltip());
    click(tile->tapTarget());
    settle();
    ASSERT_TRUE(controller.busy());
    EXPECT_EQ(runs, 1);
    // The tile is asked for again instead of reusing the pointer, so the check also holds if the
    // button has built a new one for the busy state.
    tile = owner.bar->detectButton()->tile();
    EXPECT_FALSE(tile->params().enabled);
    click(tile->tapTarget());
    tile->tapTarget()->setFocus();
    QTest::keyClick(tile->tapTarget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(runs, 1) << "a disabled tile starts nothing";
    // An empty list is a finished run as well: the controller leaves the busy state and the tile
    // can be tapped again.
    answer->complete(QList<ScannedHold>{});
    settle();
    EXPECT_FALSE(controller.busy());
    EXPECT_TRUE(owner.bar->detectButton()->tile()->params().enabled);
    // The controller is declared after the scope and so dies before it. Taking the bar out here,
    // and letting deferred deletes run, ends the bar's use of the controller while that still
    // exists.
    scope.setChild(nullptr);
    settle();
  }
}

TEST_F(HoldToolsTest, ADisabledTileIgnoresTapsAndKeys) {
  int taps = 0;
  auto* tile = new HoldToolTile(new QWidget, {.onTap = [&] { ++taps; }, .enabled = false});
  shown(tile, 100);
  click(tile->tapTarget());
  tile->tapTarget()->setFocus();
  QTest::keyClick(tile->tapTarget(), Qt::Key_Return);
  QTest::keyClick(tile->tapTarget(), Qt::Key_Space);
  EXPECT_EQ(taps, 0);
  // The same tile, now enabled, gets one click and one key and counts 2. This proves that the
  // events do reach the tile, so the 0 above comes from being disabled.
  tile->setParams({.onTap = [&] { ++taps; }, .enabled = true});
  click(tile->tapTarget());
  QTest::keyClick(tile->tapTarget(), Qt::Key_Return);
  EXPECT_EQ(taps, 2);
}

TEST_F(HoldToolsTest, TileFillAndOutlineFollowSelection) {
  auto* tile = new HoldToolTile(new QWidget, {.selected = false, .filled = true});
  shown(tile, 100);
  // Taken through the tile, so the expected colours come from the same theme the tile paints with.
  const core::AppColors c = core::AppColorsX::col(tile);
  EXPECT_EQ(tile->fillColour(), c.card);
  EXPECT_EQ(tile->outlineColour(), c.border);
  EXPECT_DOUBLE_EQ(tile->outlineWidth(), 1);
  // Both flags change at once: with `filled` off, the blue tint can come from the selection alone.
  tile->setParams({.selected = true, .filled = false});
  EXPECT_EQ(tile->fillColour(), core::withOpacity(QColor::fromRgba(kHoldToolBlue), 0.14));
  EXPECT_EQ(tile->outlineColour(), core::withOpacity(QColor::fromRgba(kHoldToolBlue), 0.70));
  EXPECT_DOUBLE_EQ(tile->outlineWidth(), 1.5);
}

TEST_F(HoldToolsTest, APackedBarShrinksAsAWholeAndASpreadOneFillsItsWidth) {
  BarOwner packed;
  packed.bar = new HoldToolBar(packed.params(&controller_, true, false));
  // Measured before any squeezing: this is the width at which the scale is 1, and the widths below
  // are derived from it.
  const int natural = packed.bar->sizeHint().width();
  shown(packed.bar, 400);
  // Squeezed between other buttons of a row: narrower than its natural width.
  packed.bar->setFixedWidth(natural / 2);
  settle();
  // Half the natural width gives a scale of about 0.5; the tolerance leaves room for tiles rounded
  // to whole pixels.
  EXPECT_NEAR(packed.bar->fitScale(), 0.5, 0.02);
  EXPECT_LT(packed.bar->loupeTile()->params().side, HoldToolTile::kSide);
  EXPECT_LE(packed.bar->loupeTile()->geometry().right(), packed.bar->width()) << "no tile is cut off";
  packed.bar->setFixedWidth(natural * 2);
  settle();
  EXPECT_DOUBLE_EQ(packed.bar->fitScale(), 1) << "never scaled up";
  EXPECT_LT(packed.bar->loupeTile()->geometry().right(), natural) << "packed at the start";

  BarOwner spread;
  spread.bar = new HoldToolBar(spread.params(&controller_, true, true));
  // This replaces the first window and deletes the packed bar with it, so packed.bar must not be
  // touched from here on.
  shown(spread.bar, 300);
  EXPECT_EQ(spread.bar->loupeTile()->params().side, HoldToolTile::kSide);
  // A spread bar keeps its tiles at full size and puts the spare room between them, so the last
  // tile has to end at the inset. QRect::right() is the last pixel inside, one less than x plus
  // width, which the 2 px of slack cover along with rounding.
  EXPECT_GE(spread.bar->loupeTile()->geometry().right(), spread.bar->width() - HoldToolBar::kInset - 2);
}

TEST_F(HoldToolsTest, TheTypeChooserReportsEveryTapAlsoOfTheChosenType) {
  QList<HoldType> reported;
  auto* types = new HoldTypeSelector({.type = HoldType::top, .onChanged = [&](HoldType t) { reported << t; }});
  shown(types, 600);
  // Top is already the chosen type, yet the tap is reported. Owners rely on it: in the landscape
  // editor a tap on a type also leaves the loupe, which must work for the type already chosen.
  click(types->chip(HoldType::top));
  click(types->chip(HoldType::zone));
  EXPECT_EQ(reported, (QList<HoldType>{HoldType::top, HoldType::zone}));
  EXPECT_EQ(types->height(), HoldTypeSelector::kStripHeight) << "the forms' strip";
  // The landscape editor's wrapping flow takes more lines when narrow.
  auto* wrapping = new HoldTypeSelector({.type = HoldType::top, .wrapping = true});
  EXPECT_GT(wrapping->heightForWidth(150), wrapping->heightForWidth(900));
  // It was never put into a window, so no parent deletes it.
  delete wrapping;
}

TEST_F(HoldToolsTest, ThePhotoRowShowsForTwoPhotosOrMore) {
  int selected = -1;
  auto* row = new HoldPhotoRow(
      {.count = 1, .selected = 0, .onSelect = [&](int i) { selected = i; }, .controller = &controller_});
  shown(row, 400);
  EXPECT_FALSE(row->isVisible()) << "one photo: no row";
  EXPECT_EQ(row->chipCount(), 0);
  // setParams replaces the whole set, so the callback and the controller are passed again along
  // with the new count.
  row->setParams({.count = 3, .selected = 0, .onSelect = [&](int i) { selected = i; }, .controller = &controller_});
  settle();
  EXPECT_TRUE(row->isVisible());
  ASSERT_EQ(row->chipCount(), 3);
  click(row->chip(2));
  // Chips and the reported index both count from 0, so this is the third photo.
  EXPECT_EQ(selected, 2);
}

TEST_F(HoldToolsTest, TheStatusShowsTheDoneCardAndTheOverlapNote) {
  auto* status = new HoldEditorStatus(&controller_);
  shown(status, 400);
  EXPECT_FALSE(status->isVisible()) << "nothing to report";
  // Three overlapping holds and no scan: the status appears for the note alone while its card
  // stays hidden.
  controller_.updateStatus(3, false);
  settle();
  EXPECT_TRUE(status->isVisible());
  EXPECT_FALSE(status->card()->isVisible());
  EXPECT_EQ(status->overlapNote()->text(), core::l10nOf(status).holdOverlapNote(3));

  // The card on its own: a done text shows the check and no bar; a stage shows the time.
  auto* card = new ScanStatusCard({.stageText = std::nullopt, .doneText = QStringLiteral("Hotovo")});
  // With no stage the card counts as finished, so the progress bar and the time are left out and
  // the done text fills the line.
  EXPECT_FALSE(card->running());
  EXPECT_FALSE(card->progressShown());
  EXPECT_EQ(card->lineText(), "Hotovo");
  EXPECT_EQ(card->elapsedText(), "");
  card->setParams({.stageText = QStringLiteral("Hľadám chyty"),
                   .doneText = QStringLiteral("Hotovo"),
                   .progress = 0.4,
                   .elapsed = 12.34});
  EXPECT_TRUE(card->progressShown());
  EXPECT_EQ(card->lineText(), QString::fromUtf8("Hľadám chyty")) << "the stage wins over the done text";
  // 12.34 is cut to one decimal, and with a point although the texts are Slovak.
  EXPECT_EQ(card->elapsedText(), "12.3 s");
  delete card;
}

TEST_F(HoldToolsTest, TheOverlapNoteRunsItsActionByMouseAndKeyboard) {
  int taps = 0;
  // Here the chip itself takes mouse and keys, unlike the tiles, which have a separate
  // tapTarget().
  auto* note = new OverlapNoteChip({.count = 2, .highlighted = false, .onTap = [&] { ++taps; }});
  shown(note, 360);
  click(note);
  note->setFocus();
  QTest::keyClick(note, Qt::Key_Return);
  EXPECT_EQ(taps, 2);
}

TEST_F(HoldToolsTest, TheRotateTileAndTheAddPhotosIcon) {
  int taps = 0;
  auto* rotate = new RotateScreenTile({.scale = 1.2, .onTap = [&] { ++taps; }});
  shown(rotate, 100);
  EXPECT_EQ(rotate->tile()->params().side, 38);
  EXPECT_EQ(rotate->tile()->tapTarget()->toolTip(), core::l10nOf(rotate).routeLandscapeOpen());
  click(rotate->tile()->tapTarget());
  EXPECT_EQ(taps, 1);
  AddPhotosIcon icon(Qt::red, 17.6);
  EXPECT_NEAR(icon.artSide(), 25.6, 1e-9);
  icon.resize(icon.sizeHint());
  // Only what the icon paints, on a transparent ground (no window background).
  QImage drawn(icon.size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, which would otherwise fill the image and
  // count as foreign pixels.
  icon.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  int tinted = 0, other = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor px = drawn.pixelColor(x, y);
      // Skips transparent and half-covered edge pixels, whose colour is unreliable after
      // premultiplied storage; what remains must be clearly red.
      if (px.alpha() < 200) continue;
      (px.red() > 200 && px.green() < 60 && px.blue() < 60 ? tinted : other)++;
    }
  EXPECT_GT(tinted, 40) << "the artwork is drawn in the given colour";
  EXPECT_EQ(other, 0);
}

TEST_F(HoldToolsTest, PicturesOfTheToolBarAndTheChoosers) {
  auto* root = new QWidget;
  root->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(root);
  BarOwner owner;
  owner.tool = {HoldType::top, Size::medium, false};
  owner.bar = new HoldToolBar(owner.params(&controller_));
  column->addWidget(new HoldTypeSelector({.type = HoldType::top}));
  column->addWidget(owner.bar, 0, Qt::AlignLeft);
  column->addWidget(new HoldSizeSelector({.size = Size::large}));
  column->addWidget(new HoldPhotoRow({.count = 4, .selected = 1, .controller = &controller_}));
  // Set before the status block is built, so the block has to pick up the controller's present
  // state and not just later changes.
  controller_.updateStatus(3, true);
  column->addWidget(new HoldEditorStatus(&controller_));
  column->addWidget(
      new ScanStatusCard({.stageText = QStringLiteral("Hľadám obrysy chytov…"), .progress = 0.6, .elapsed = 12.34}));
  column->addStretch(1);
  shown(root, 360, 520);
  // The palette is worked out again at a theme change; without this the dark pictures would keep
  // the light background.
  core::onThemeChange(root, [root] {
    QPalette p = root->palette();
    p.setColor(QPalette::Window, core::AppColorsX::col(root).background);
    root->setPalette(p);
  });
  // Resizes the window from shown(), and its layout passes the width on to root.
  pictures(host_.get(), "hold_tool_bar", 360, 900, 520);
}

// A long form: a header, the type chooser, a tall photo, the tool bar and more fields below, in a
// scroll view inside a frame the sticky bar floats over.
class StickyToolsTest : public HoldToolsTest {
 protected:
  // The heights make each state of the sticky bar reachable. The 900 px photo is taller than the
  // 700 px view, so the chooser can be gone above while the tools are still below, and the 1200 px
  // at the end let the tools scroll past the top as well.
  StickyToolsTest() {
    frame_ = std::make_unique<QWidget>();
    frame_->resize(400, 700);
    scroll_ = new platform::ui::ScrollView(Qt::Vertical, frame_.get());
    scroll_->setGeometry(0, 0, 400, 700);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(150);
    column->addWidget(header);
    types_ = new HoldTypeSelector({.type = HoldType::start});
    column->addWidget(types_);
    auto* photo = new QWidget;
    photo->setFixedHeight(900);
    column->addWidget(photo);
    BarOwner* owner = &formBar_;
    owner->bar = new HoldToolBar(owner->params(&controller_));
    tools_ = owner->bar;
    column->addWidget(tools_, 0, Qt::AlignLeft);
    auto* rest = new QWidget;
    rest->setFixedHeight(1200);
    column->addWidget(rest);
    scroll_->setWidget(content);
    // The sticky bar has an owner of its own, so a tool chosen in it does not change the one in
    // the form's bar, and the other way round.
    stickyBar_.bar = new HoldToolBar(stickyBar_.params(&controller_, false, false));
    // A child of the frame and not of the scrolled content: it stays in place while the form
    // moves, and being created after the scroll view it lies on top.
    sticky_ = new StickyHoldTools({.scroll = scroll_,
                                   .typesAnchor = types_,
                                   .toolsAnchor = tools_,
                                   .topLine = 56,
                                   .sideInset = 28,
                                   .typeChooser = new HoldTypeSelector({.type = HoldType::start, .filled = true}),
                                   .toolBar = stickyBar_.bar},
                                  frame_.get());
    frame_->show();
    settle();
  }
  // Scrolls so that the element's top stands at `y` of the frame.
  void scrollTopTo(QWidget* element, int y) {
    // offsetOf gives the element's place in the content, and scrolling by that minus `y` brings
    // its top to `y`. The chooser stands at 16 of margin + 150 of header = 166, so a `y` of 166
    // means offset 0 and a `y` of -200 means offset 366.
    const double offset = scroll_->offsetOf(element);
    scroll_->jumpTo(offset - y);
    settle();
  }
  // Owns the whole tree; the raw pointers below refer to widgets inside it.
  std::unique_ptr<QWidget> frame_;
  platform::ui::ScrollView* scroll_;
  HoldTypeSelector* types_;
  HoldToolBar* tools_;
  BarOwner formBar_, stickyBar_;
  StickyHoldTools* sticky_;
};

TEST_F(StickyToolsTest, TheBarFollowsTheFormsScrolling) {
  struct Step {
    const char* name;
    QWidget* anchor;
    int top;  // where the anchor's top is brought
    StickyShow expected;
  };
  // In the second row the chooser's top, at 30, is already above the top line of 56, but its
  // bottom is not, and the bottom decides. The rows run in order on the same form, so they also
  // test the change from one state to the next.
  const Step steps[] = {
      {"top of the form: nothing, though the tools are below the screen", types_, 166, {false, false}},
      {"the type chooser just under the top line: still nothing", types_, 30, {false, false}},
      {"the chooser gone up, the tools below the screen", types_, -200, {true, true}},
      {"the form's tools on screen: types only", tools_, 400, {true, false}},
      {"the tools gone up too: hidden", tools_, 0, {false, false}},
  };
  for (const Step& s : steps) {
    scrollTopTo(s.anchor, s.top);
    // The decision is there as soon as the scroll has settled, while visibility follows the fade,
    // which is why isVisible() is checked after the tick.
    EXPECT_EQ(sticky_->showing(), s.expected) << s.name;
    tick();
    EXPECT_EQ(sticky_->isVisible(), s.expected.visible()) << s.name;
  }
  EXPECT_EQ(sticky_->x(), 28);
  // The side inset of 28 is taken off at both ends: 400 - 56 = 344.
  EXPECT_EQ(sticky_->width(), 400 - 56);
}

TEST_F(StickyToolsTest, FoldingSurvivesHidingAndAResizeAloneChecksNothing) {
  scrollTopTo(types_, -200);
  tick();
  ASSERT_TRUE(sticky_->showing().tools);
  pictures(frame_.get(), "sticky_hold_tools", 360, 800, 700);
  click(sticky_->foldButton());
  tick();
  EXPECT_FALSE(sticky_->expanded());
  // isVisibleTo asks whether the button would show if the bar did, so the check does not depend on
  // the bar's own state.
  EXPECT_TRUE(sticky_->unfoldButton()->isVisibleTo(sticky_));
  // Back to the top of the form, where the bar hides, then down again: the folded state must
  // outlive the time the bar is hidden.
  scrollTopTo(types_, 166);
  tick();
  EXPECT_FALSE(sticky_->isVisible());
  scrollTopTo(types_, -200);
  tick();
  EXPECT_TRUE(sticky_->isVisible());
  EXPECT_FALSE(sticky_->expanded()) << "it comes back folded";
  click(sticky_->unfoldButton());
  tick();
  EXPECT_TRUE(sticky_->expanded());

  const int checks = sticky_->checks();
  // A height of 300 instead of 700 could well change what counts as below the screen, yet no check
  // may run until the form is scrolled. The frame and the scroll view are resized separately
  // because no layout ties them together.
  frame_->resize(700, 300);
  scroll_->resize(700, 300);
  settle();
  EXPECT_EQ(sticky_->checks(), checks) << "only scrolling runs the check";
  EXPECT_EQ(sticky_->width(), 700 - 56) << "it still takes its new place";
}

// The bar fades in and out over rows that fade their own ends: each frame of the fade, and the
// bar at rest, paints every device with one painter (Qt warns for each second one).
TEST_F(StickyToolsTest, TheFadeAndTheRowsEdgeMasksNeverPaintOneDeviceTwice) {
  // A message handler is a plain function pointer, so the lambda cannot capture and the counter
  // has to be static. It is set to 0 separately, as a static starts at 0 just once even if the
  // test is repeated.
  static int warnings = 0;
  warnings = 0;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.startsWith("QPainter::")) ++warnings;
      });
  // 260 - 56 leaves the bar 204 px, too narrow for its rows, so the edge masks are at work during
  // the fade.
  frame_->resize(260, 700);
  settle();
  // Brings the bar in, out and in again, so both directions of the fade are painted and the bar is
  // at rest and visible at the end.
  for (const int top : {-200, 166, -200}) {
    scrollTopTo(types_, top);
    for (int step = 0; step < 8; ++step) {
      clock_.advance(40);
      settle();
      // grab() paints at once; without it several steps could merge into one repaint and frames
      // would go unseen.
      frame_->grab();
    }
  }
  ASSERT_TRUE(sticky_->isVisible());
  EXPECT_TRUE(sticky_->typesRow()->ends().end) << "at rest the row fades its hidden end";
  qInstallMessageHandler(previous);
  EXPECT_EQ(warnings, 0);
}

TEST_F(StickyToolsTest, TheRowFadesTheEndsThatHideContent) {
  scrollTopTo(types_, -200);
  frame_->resize(260, 700);
  settle();
  tick();
  EdgeFade* row = sticky_->typesRow();
  // Without hidden content there would be no fades to test, so this is a precondition of the
  // checks below.
  ASSERT_GT(row->scroll()->maxPosition(), 0) << "the chooser and tools are wider than the bar";
  EXPECT_EQ(row->ends(), (EdgeFadeEnds{false, true}));
  row->scroll()->jumpTo(30);
  settle();
  EXPECT_EQ(row->ends(), (EdgeFadeEnds{true, true}));
  row->scroll()->jumpTo(row->scroll()->maxPosition());
  settle();
  EXPECT_EQ(row->ends(), (EdgeFadeEnds{true, false}));
  const int redraws = row->redraws();
  // Half a pixel from the end still counts as the end, so the fades stay as they were and the row
  // must not be drawn again. This keeps small scroll movements cheap.
  row->scroll()->jumpTo(row->scroll()->maxPosition() - 0.5);
  settle();
  EXPECT_EQ(row->redraws(), redraws) << "no change, no redraw";
}

// The landscape editor over two photos of a wall, in a window of its own.
class LandscapeEditorTest : public HoldToolsTest {
 protected:
  // Writes real image files, since the editor is given paths. The red part grows by 20 from photo
  // to photo (96, 116, 136), which tells them apart in the pictures.
  LandscapeEditorTest() {
    for (int i = 0; i < 3; ++i) {
      const QString path = dir_.filePath(QStringLiteral("p%1.png").arg(i));
      QImage image(800, 600, QImage::Format_RGB32);
      image.fill(QColor(0x60 + 20 * i, 0x70, 0x78));
      image.save(path);
      photos_.append({path, std::nullopt});
    }
  }
  LandscapeHoldEditor* open(int index, QList<RoutePoint> points, HoldToolChoice tool = {}) {
    // The orientation control is replaced by one that records its requests, so the tests can read
    // what the editor asked of the device.
    scope_ = std::make_unique<platform::state::ProviderScope>(std::make_unique<platform::state::ProviderContainer>(
        std::vector<platform::state::Override>{core::orientationControlProvider.overrideWithValue(
            std::shared_ptr<platform::device::OrientationControl>(orientation_))}));
    auto* editor = new LandscapeHoldEditor(photos_, index, std::move(points), tool);
    // result_ is empty both before closing and when nothing is handed back; closes_ tells the two
    // apart.
    editor->onClosed = [this](std::optional<LandscapeResult> r) {
      ++closes_;
      result_ = std::move(r);
    };
    scope_->setChild(editor);
    scope_->resize(900, 420);
    scope_->show();
    settle();
    return editor;
  }
  QTemporaryDir dir_;
  QList<LandscapePhoto> photos_;
  // Shared with the provider, so the recorded requests can still be read after scope_ and the
  // editor in it are gone.
  std::shared_ptr<platform::device::RecordingOrientationControl> orientation_ =
      std::make_shared<platform::device::RecordingOrientationControl>();
  std::unique_ptr<platform::state::ProviderScope> scope_;
  int closes_ = 0;
  std::optional<LandscapeResult> result_;
};

RoutePoint at(double x, int photo) {
  RoutePoint p;
  p.x = x;
  p.y = 0.4;
  p.photoIndex = photo;
  return p;
}

TEST_F(LandscapeEditorTest, ClosingAtOnceHandsBackNothingAndThePortraitComesBack) {
  LandscapeHoldEditor* editor = open(0, {at(0.2, 0)});
  using O = platform::device::ScreenOrientation;
  ASSERT_EQ(orientation_->requests.size(), 1);
  // Both landscape directions are allowed, so the device may be turned either way.
  EXPECT_EQ(orientation_->requests[0], (QList<O>{O::landscapeLeft, O::landscapeRight}));
  // No settle between the two taps: the second arrives while the closing has just begun and must
  // be ignored.
  click(editor->rotateTile()->tile()->tapTarget());
  click(editor->rotateTile()->tile()->tapTarget());
  EXPECT_EQ(closes_, 1) << "two quick taps close once";
  EXPECT_FALSE(result_);
  // Destroying the scope destroys the editor, and that is when portrait is asked for; closing
  // alone has not made the second request the next line counts.
  scope_.reset();
  ASSERT_EQ(orientation_->requests.size(), 2);
  EXPECT_EQ(orientation_->requests[1], QList<O>{O::portraitUp});
}

TEST_F(LandscapeEditorTest, AnotherPhotoAndTheAddPhotosTile) {
  LandscapeHoldEditor* editor = open(0, {at(0.2, 0), at(0.3, 2)});
  // The count covers the holds of all photos: the open photo 0 has one of the two.
  EXPECT_EQ(editor->countText(), QStringLiteral("2 ") + core::l10nOf(editor).routePoints());
  click(editor->photoRow()->chip(2));
  EXPECT_EQ(editor->edit().index(), 2);
  EXPECT_EQ(editor->editor()->params().points.size(), 1) << "the holds of photo 2";
  EXPECT_EQ(editor->editor()->params().file, photos_[2].file);
  click(editor->addPhotosTile());
  ASSERT_EQ(closes_, 1);
  ASSERT_TRUE(result_);
  EXPECT_TRUE(result_->addPhoto);
  EXPECT_EQ(result_->index, 2);
  // Looking at another photo must not reorder the holds, as an edit would.
  EXPECT_TRUE(pointsEqual(result_->points, {at(0.2, 0), at(0.3, 2)}));
}

TEST_F(LandscapeEditorTest, AnEditMovesThePhotosHoldsToTheEndAndATypeLeavesTheLoupe) {
  LandscapeHoldEditor* editor = open(1, {at(0.1, 1), at(0.2, 0)}, {HoldType::movement, std::nullopt, false});
  EXPECT_FALSE(editor->editor()->params().marking) << "the loupe";
  // A type tapped from the loupe switches to marking with medium, as withType does, and the
  // editor, the type and the size tile must all follow.
  click(editor->typeSelector()->chip(HoldType::top));
  EXPECT_TRUE(editor->editor()->params().marking);
  EXPECT_EQ(editor->editor()->params().holdSize, Size::medium);
  EXPECT_EQ(editor->editor()->params().holdType, HoldType::top);
  EXPECT_TRUE(editor->toolBar()->sizeTile(Size::medium)->params().selected);
  // The hold editor hands back the photo's new list.
  QList<RoutePoint> edited = editor->editor()->params().points;
  edited.append(at(0.7, 1));
  const auto onChanged = editor->editor()->params().onChanged;  // the owner replaces it while it runs
  onChanged(edited);
  settle();
  // The first hold of the list was on the edited photo 1. It now stands behind photo 0's hold at
  // 0.2, followed by the new one at 0.7.
  editor->back();
  ASSERT_TRUE(result_);
  EXPECT_TRUE(pointsEqual(result_->points, {at(0.2, 0), at(0.1, 1), at(0.7, 1)}));
  EXPECT_EQ(result_->index, 1);
}

TEST_F(LandscapeEditorTest, Pictures) {
  LandscapeHoldEditor* editor = open(0, {at(0.2, 0), at(0.5, 0), at(0.3, 1)}, {HoldType::top, Size::medium, false});
  editor->controller()->updateStatus(1, false);
  pictures(scope_.get(), "landscape_hold_editor", 640, 1100, 420);
}

TEST_F(HoldToolsTest, TheRandomNameButtonWaitsForTheListsAndReplacesTheName) {
  const auto generator = std::make_shared<const RouteNameGenerator>(
      RouteNameGenerator::fromText(QString::fromUtf8("modrá\nbiela"), QString::fromUtf8("skala\nstena")));
  // Holds the word lists back, so the button can be tested before they arrive.
  auto pending = std::make_shared<platform::async::Completer<std::shared_ptr<const RouteNameGenerator>>>();
  platform::state::ProviderScope scope(
      std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
          routeNamesProvider.overrideWith([pending](platform::state::Ref&) { return pending->future(); })}));
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  auto* field = new QLineEdit(QStringLiteral("My own name"));
  int rolled = 0;
  auto* button = new RandomNameButton(field, [&] { ++rolled; });
  // A fixed seed makes the drawn name repeatable.
  button->setRandom(core::RandomSource(3));
  row->addWidget(field);
  row->addWidget(button);
  scope.setChild(holder);
  scope.show();
  settle();
  EXPECT_FALSE(button->button()->isEnabled()) << "the lists are still loading";
  click(button->button());
  EXPECT_EQ(field->text(), "My own name");
  pending->complete(generator);
  settle();
  ASSERT_TRUE(button->button()->isEnabled());
  EXPECT_EQ(button->button()->toolTip(), core::l10nOf(button).routeNameRandom());
  click(button->button());
  const QString first = field->text();
  // A second source with seed 3 gives the same first draw. It matches just because the tap on the
  // disabled button drew nothing; otherwise the button's source would be one name ahead.
  core::RandomSource same(3);
  EXPECT_EQ(first, generator->next(same)) << "the button draws from its own source through the generator";
  // The cursor stands after the new name with nothing selected, so typing adds to the name instead
  // of overwriting it.
  EXPECT_EQ(field->cursorPosition(), first.size());
  EXPECT_FALSE(field->hasSelectedText());
  // The callback ran once for two taps so far, as the tap during loading did not count.
  EXPECT_EQ(rolled, 1);
  field->setText(QStringLiteral("typed"));
  click(button->button());
  EXPECT_NE(field->text(), QStringLiteral("typed")) << "a tap replaces what was typed";
  EXPECT_EQ(rolled, 2);
}

TEST_F(HoldToolsTest, AFailingWordListLoadLeavesTheButtonDisabled) {
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{routeNamesProvider.overrideWith(
          [](platform::state::Ref&) -> platform::async::Task<std::shared_ptr<const RouteNameGenerator>> {
            throw std::runtime_error("no asset");
            // Never reached, but the co_return makes the lambda a coroutine. Without it the
            // exception would leave the call itself instead of arriving through the Task, as a
            // failed load does.
            co_return std::shared_ptr<const RouteNameGenerator>();
          })}));
  auto* field = new QLineEdit;
  auto* button = new RandomNameButton(field);
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->addWidget(field);
  row->addWidget(button);
  scope.setChild(holder);
  scope.show();
  settle();
  // A failed load looks like one still running: the button stays disabled, and a tap leaves the
  // field as it was.
  EXPECT_FALSE(button->button()->isEnabled());
  click(button->button());
  EXPECT_TRUE(field->text().isEmpty());
}

}  // namespace
}  // namespace dorv::routes::editor
