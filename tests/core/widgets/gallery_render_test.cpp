// Renders the shared widgets in both themes to PNG files (build/<preset>/test-output/), so that a
// person can compare them with the sizes and colours they should have.
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/theme/theme_transition.h"
#include "core/updater/update_views.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/list_sort_bar.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/support/legibility.h"
#include "tests/support/render.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace dorv::core;
namespace ui = dorv::platform::ui;
namespace async = dorv::platform::async;

namespace {

// The stretch at the end takes the spare width, so the widgets stand together on the left. Adding
// them to the layout makes them children of the new widget, which the caller has to place or own.
QWidget* row(std::initializer_list<QWidget*> widgets) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  for (QWidget* x : widgets) l->addWidget(x);
  l->addStretch(1);
  return w;
}

// The shared widgets on one page, in the theme given, or (none) in the theme of where it is placed.
QWidget* page(std::optional<bool> dark) {
  auto* root = new DorvBackground;
  // This asks whether a theme was given, not which: page(false) provides the light theme, while
  // nullopt provides none and leaves the page to its surroundings. The scope is set before any
  // child is built, so that a child which looks up its theme during construction can find it.
  if (dark)
    dorv::platform::state::Scope<AppTheme>::provide(root, *dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
  auto* l = new QVBoxLayout;
  l->setContentsMargins(16, 16, 16, 16);
  l->setSpacing(14);
  // The cast is unchecked and relies on DorvBackground having a vertical box layout. Since the
  // inner layout is attached here before it is filled, widgets added later without a parent become
  // children of root at once.
  static_cast<QVBoxLayout*>(root->layout())->addLayout(l);
  auto* bar = new FrostedAppBar(QStringLiteral("Widgets"), root);
  l->addWidget(bar);

  auto* cardBody = new QWidget;
  auto* cl = new QVBoxLayout(cardBody);
  cl->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("Boulderhaus"));
  const TextStyle ts = sectionTitleStyle(root);
  title->setFont(ts.font());
  // Given as a function of the theme and not as a finished string, so that the colour can be
  // worked out again when the theme changes. The live theme test below depends on this.
  setThemedStyleSheet(title, [](const AppTheme& t) { return QStringLiteral("color: %1").arg(t.colors.text.name()); });
  cl->addWidget(title);
  cl->addWidget(
      row({new RuleBadge(QStringLiteral("front_hand"), QStringLiteral("No matching"), root),
           new RuleIconBox(QStringLiteral("do_not_step"), root), new HiddenBadge(root), new PrivateRouteBadge(16, root),
           new InfoDot(QStringLiteral("Body"), QStringLiteral("Title"), root)}));
  auto* card = new DorvCard(cardBody, root);
  card->setPadding({16, 16, 16, 16});
  card->setMargin({0, 0, 0, 6});
  card->setOnTap([] {});
  l->addWidget(card);

  auto* soft =
      new DorvSoftButton(QStringLiteral("Share route"), QStringLiteral("share"), QColor::fromRgba(kBrandBlue), root);
  // The empty handlers do nothing when pressed; they are set so that the buttons appear enabled in
  // the picture.
  soft->setOnPressed([] {});
  auto* red = new DorvSoftButton(QStringLiteral("Delete"), QStringLiteral("delete"), QColor::fromRgba(kErrorRed), root);
  red->setOnPressed([] {});
  auto* filled =
      new DorvSoftButton(QStringLiteral("Filled"), QStringLiteral("check"), QColor::fromRgba(kBrandBlue), root);
  filled->setFilled(true);
  filled->setOnPressed([] {});
  l->addWidget(row({soft, red, filled}));
  auto* go = new GradientButton(QStringLiteral("Log a send"), root);
  go->setIconName(QStringLiteral("check_circle"));
  go->setOnPressed([] {});
  // No handler is set on this one, and that is what shows it as disabled.
  auto* off = new GradientButton(QStringLiteral("Disabled"), root);
  auto* busy = new GradientButton(QStringLiteral("Busy"), root);
  // The busy button gets a handler as well, so that its picture shows the busy state and not the
  // disabled one.
  busy->setOnPressed([] {});
  busy->setBusy(true);
  l->addWidget(go);
  l->addWidget(row({off, busy}));

  l->addWidget(new ListSortBar({{1, QStringLiteral("Newest"), QStringLiteral("schedule")}}, 1, {}, {}, {}, root));
  l->addWidget(new CampusSwitchCard(true, {}, root));
  l->addWidget(new HideOnCreateTile(false, {}, false, false, root));

  auto* avatar = new QLabel;
  // A square of 84 with a corner radius of 42, half its side, is drawn as a circle.
  avatar->setFixedSize(84, 84);
  avatar->setStyleSheet(QStringLiteral("background: #1769CC; border-radius: 42px;"));
  // The ring is given "rope" twice, so the page also shows how a repeated badge is drawn. The
  // support tier is dereferenced without a check, so the id "heart" has to exist.
  l->addWidget(
      row({new BadgeRingWidget({QStringLiteral("rope"), QStringLiteral("rope"), QStringLiteral("heart")}, avatar, root),
           new SupportTierBadge(*supportTierById(QStringLiteral("heart")), 20, root),
           new AuthorChip(
               {QString(), QStringLiteral("jana nováková")}, true, [] {}, root),
           new RouteTagLabel(QStringLiteral("dyno"), TextStyle{13, 600, 0, 0, {}}, root),
           new RouteTagLabel(QStringLiteral("✨"), TextStyle{13, 600, 0, 0, QColor::fromRgba(kBrandBlue)}, root)}));

  // The second loader is white and would be lost on a light page, so the row has a dark ground in
  // both themes.
  auto* loaderRow = row({new ClimberLoader(56, root), new ClimberLoader(72, root, 0, Qt::white)});
  loaderRow->setStyleSheet(QStringLiteral("background: #223;"));
  l->addWidget(loaderRow);
  l->addWidget(new DorvEmptyState(
      QStringLiteral("search_off"), QStringLiteral("No routes match the search yet."), QStringLiteral("Add a route"),
      [] {}, root));
  // With no error but with an action, the view shows its fallback text together with the retry
  // button.
  l->addWidget(new AsyncErrorView(
      nullptr, [] {}, root));
  l->addWidget(new SkeletonWallCard(root));

  // The form controls of the features' forms.
  auto* name = new DorvTextField;
  name->setPlaceholderText(QStringLiteral("Wall name"));
  l->addWidget(new DorvFormField(name));
  auto* wrong = new DorvTextField(QStringLiteral("dorv.sk/x"));
  auto* wrongForm = new DorvFormField(wrong);
  // The error text is set by hand, since nothing on this page validates input; it puts the field's
  // error look into the picture.
  wrongForm->setErrorText(QStringLiteral("This is not a Dorv link."));
  l->addWidget(wrongForm);
  auto* notes = new DorvTextArea;
  notes->setPlaceholderText(QStringLiteral("Notes for the setters"));
  notes->setFixedHeight(90);
  l->addWidget(notes);
  auto* grade = new DorvSelectField;
  grade->addItems({QStringLiteral("6A"), QStringLiteral("6B")});
  l->addWidget(grade);
  auto* chip = new DorvChip(QStringLiteral("Crimps"));
  auto* chosen = new DorvChip(QStringLiteral("Slopers"));
  chosen->setChecked(true);
  l->addWidget(row({new DorvFilledButton(QStringLiteral("Save")), new DorvOutlinedButton(QStringLiteral("Preview")),
                    new DorvTextButton(QStringLiteral("Cancel")), chip, chosen, new DorvFab(QStringLiteral("add"))}));
  // Takes the height that is left, so that the widgets above are not stretched to fill the page.
  l->addStretch(1);
  return root;
}

TEST(GalleryRender, SharedWidgetsInBothThemes) {
  ui::ManualAnimationClock clock;
  for (bool dark : {false, true}) {
    // The process theme and the page's own scope are set to the same theme, so widgets that read
    // either one agree in the picture.
    AppTheme::setCurrent(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    // The page has no parent, so the pointer owns it and deletes it with its children before the
    // next theme is set.
    std::unique_ptr<QWidget> w(page(dark));
    w->resize(520, 2100);
    w->show();
    // The manual clock stops at the same moment in both passes, so moving parts such as the
    // loaders are caught at a fixed point and the pictures can be repeated.
    clock.advance(700);
    const QString path =
        dorv::test::renderToPng(w.get(), dark ? "gallery_widgets_dark" : "gallery_widgets_light", 520, 2100);
    EXPECT_FALSE(path.isEmpty());
  }
  // The current theme belongs to the whole process, and the last pass left it dark. It is set back
  // so that later tests start in the light one.
  AppTheme::setCurrent(AppTheme::lightTheme());
}

// The name goes into the picture's file name and the failure messages. The function opens a new
// dialog over the widget it is given, so one entry can be used for several windows.
struct Dialog {
  const char* name;
  std::function<void(QWidget*)> open;
};

// Built on the first call and then shared, so that the picture test and the theme change test
// cover the same dialogs. A dialog added here is picked up by both.
const std::vector<Dialog>& galleryDialogs() {
  static const std::vector<Dialog> dialogs = {
      {"confirm",
       [](QWidget* w) {
         openDorvConfirm(w, {.title = QStringLiteral("Delete the wall?"),
                             .confirmLabel = QStringLiteral("Delete"),
                             .body = QStringLiteral("Its routes and photos go with it."),
                             .destructive = true});
       }},
      {"question",
       [](QWidget* w) {
         openDorvConfirm(w, {.title = QStringLiteral("Publish the route?"), .confirmLabel = QStringLiteral("Publish")});
       }},
      {"timed",
       [](QWidget* w) {
         openTimedConfirm(w, {.title = QStringLiteral("Leave co-authorship?"),
                              .body = QStringLiteral("You can't undo this."),
                              .confirmLabel = QStringLiteral("Leave")});
       }},
      {"unsaved", [](QWidget* w) { openUnsavedChangesDialog(w); }},
      {"update", [](QWidget* w) { UpdateCheckService::showUpdateDialog(w, QStringLiteral("1.13.0")); }},
      {"whatsnew",
       [](QWidget* w) {
         showWhatsNew(w, {QStringLiteral("1.13.0"), {QStringLiteral("Faster search"), QStringLiteral("New badges")}});
       }},
  };
  return dialogs;
}

// A window whose theme follows the process theme's changes, as the application root's does.
struct ThemedWindow {
  // The transition receives the address of the window, which is declared first and therefore
  // constructed before it and destroyed after it. Without margins, the content put into the layout
  // fills the whole window.
  explicit ThemedWindow(ThemeMode mode, QSize size) : transition(&window) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    transition.setMode(mode);
    window.resize(size);
  }
  QWidget window;
  ThemeTransition transition;
};

// Built in the light theme and switched to the dark one while shown, the shared widgets look as
// when they are built in the dark theme: no colour was fixed when they were built.
TEST(GalleryRender, SharedWidgetsFollowALiveThemeChange) {
  ui::ManualAnimationClock clock(false);
  const QSize size(520, 2100);
  ThemedWindow built(ThemeMode::dark, size);
  // No theme is given to the page. With a scope of its own it would keep that theme and not follow
  // the window's change.
  built.window.layout()->addWidget(page(std::nullopt));
  built.window.show();
  clock.advance(700);
  // These looks are the reference: the same page built in the dark theme from the start, with its
  // opening animations done.
  const std::vector<dorv::test::TextLook> expected = dorv::test::textLooks(&built.window);
  built.window.hide();

  ThemedWindow switched(ThemeMode::light, size);
  switched.window.layout()->addWidget(page(std::nullopt));
  switched.window.show();
  // The page settles in the light theme first, so that a colour fixed while building or first
  // showing it would be a light one and stand out in the comparison.
  clock.advance(700);
  switched.transition.setMode(ThemeMode::dark);
  // Lets the change of theme finish, so that the final colours are compared and not a blend of the
  // two themes.
  clock.advance(700);
  // Guards the comparison: two nearly empty lists would match without proving anything.
  EXPECT_GT(expected.size(), 10u);
  dorv::test::expectSameLooks(dorv::test::textLooks(&switched.window), expected, "the shared widgets");
  AppTheme::setCurrent(AppTheme::lightTheme());
}

TEST(GalleryRender, DialogsInBothThemes) {
  ui::ManualAnimationClock clock;
  async::FakeScheduler fake;
  // This fake time is not advanced in the test, so the dialog with the countdown is pictured at
  // its first number in both themes.
  async::ScopedDefaultScheduler use(fake);
  const std::vector<Dialog>& dialogs = galleryDialogs();
  for (bool dark : {false, true}) {
    AppTheme::setCurrent(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    for (const Dialog& d : dialogs) {
      // A new window for each dialog, destroyed at the end of the pass, so that no earlier dialog
      // lies under the next one.
      QWidget window;
      window.setAutoFillBackground(true);
      QPalette pal = window.palette();
      // A plain widget knows nothing of the app's theme, so the theme's background is put into its
      // palette to give the dialog the right ground.
      pal.setColor(QPalette::Window, AppTheme::current().colors.background);
      window.setPalette(pal);
      window.resize(480, 760);
      window.show();
      d.open(&window);
      clock.advance(400);
      const QString name = QStringLiteral("gallery_dialog_%1_%2").arg(QLatin1String(d.name), dark ? "dark" : "light");
      // An empty path means that no picture was written. The looks themselves are left to a person
      // to judge.
      EXPECT_FALSE(dorv::test::renderToPng(&window, name).isEmpty()) << d.name;
    }
  }
  AppTheme::setCurrent(AppTheme::lightTheme());
}

// Each dialog opened in the light theme and switched to the dark one while it is open looks as
// when it is opened in the dark theme.
TEST(GalleryRender, OpenDialogsFollowALiveThemeChange) {
  ui::ManualAnimationClock clock(false);
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  const QSize size(480, 760);
  for (const Dialog& d : galleryDialogs()) {
    // Declared outside the block because it is the one thing kept from the reference. The
    // reference window, its dialog and its transition are gone before the second window is made,
    // so just one transition reacts to the change of theme.
    std::vector<dorv::test::TextLook> expected;
    {
      ThemedWindow built(ThemeMode::dark, size);
      built.window.layout()->addWidget(new DorvBackground);
      built.window.show();
      d.open(&built.window);
      clock.advance(400);
      expected = dorv::test::textLooks(&built.window);
    }
    ThemedWindow switched(ThemeMode::light, size);
    switched.window.layout()->addWidget(new DorvBackground);
    switched.window.show();
    d.open(&switched.window);
    clock.advance(400);
    // The dialog is already open and settled here, so what is tested is its reaction to the change
    // and not the way it is built.
    switched.transition.setMode(ThemeMode::dark);
    clock.advance(400);
    // An empty reference would mean that the dialog showed no text, and the comparison would then
    // say little.
    EXPECT_FALSE(expected.empty()) << d.name;
    dorv::test::expectSameLooks(dorv::test::textLooks(&switched.window), expected,
                                std::string("the ") + d.name + " dialog");
  }
  AppTheme::setCurrent(AppTheme::lightTheme());
}

TEST(GalleryRender, NotesInBothThemes) {
  ui::ManualAnimationClock clock;
  for (bool dark : {false, true}) {
    AppTheme::setCurrent(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    QWidget window;
    window.resize(480, 200);
    window.show();
    // The note is opened after the window is shown, and the clock then moves far enough for it to
    // have come in before the picture is taken.
    showDorvNote(&window, QStringLiteral("Route saved"));
    clock.advance(400);
    EXPECT_FALSE(dorv::test::renderToPng(&window, dark ? "gallery_note_dark" : "gallery_note_light").isEmpty());
  }
  AppTheme::setCurrent(AppTheme::lightTheme());
}

}  // namespace
