// Every location that opens without a signed-in user's data, and the main shell's five tabs, in
// each of the eight languages and both themes, built through the program's own registrations:
// every visible text is the language's own where the catalogue has it, and reads against what is
// behind it (4.5:1, 3:1 from 18 px and for icons). A new screen joins by adding its row to
// kWalkLocations.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "app/register_program.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/app_strings.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/supported_locales.h"
#include "core/router/app_router.h"
#include "core/session/session_root.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/theme/theme_mode_provider.h"
#include "core/widgets/adaptive.h"
#include "core/utils/web_links.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/task.h"
#include "features/auth/accounts_backend.h"
#include "features/invites/domain/invite.h"
#include "features/generator/presentation/screens/generator_options_screen.h"
#include "platform/ui/note_host.h"
#include "tests/features/generator/screen_templates.h"
#include "features/routes/presentation/widgets/attempts_panel.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/ascents/presentation/widgets/send_route_sheet.h"
#include "features/routes/presentation/screens/create_route_screen.h"
#include "features/routes/presentation/screens/edit_route_screen.h"
#include "features/routes/presentation/screens/route_detail_screen.h"
#include "features/routes/presentation/share/route_qr_sheet.h"
#include "features/routes/presentation/share/route_post_card.h"
#include "features/routes/presentation/share/route_post_sheet.h"
#include "features/routes/presentation/screens/route_detail_body.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "features/routes/presentation/widgets/set_grade_sheet.h"
#include "features/routes/presentation/widgets/route_fullscreen_photo_viewer.h"
#include "features/holddetect/data/hold_module_service.h"
#include "features/holddetect/presentation/hold_module_widgets.h"
#include "features/map/data/tile_images.h"
#include "features/map/presentation/pick_location_screen.h"
#include "platform/device/http_client.h"
#include "features/map/presentation/wall_routes_map.h"
#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/competitions/presentation/screens/comp_live_map_view.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/widgets/comp_status.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/organizer/boulder_edit_sheet.h"
#include "features/competitions/presentation/organizer/comp_boulders_editor.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "core/widgets/form_page.h"
#include "platform/ui/scroll_view.h"
#include "features/competitions/presentation/organizer/comp_host_tools.h"
#include "features/competitions/presentation/organizer/comp_panel_screen.h"
#include "features/competitions/presentation/organizer/comp_ranking_tab.h"
#include "features/competitions/presentation/organizer/comp_settings_tab.h"
#include "features/competitions/presentation/organizer/comp_organizer_detail_screen.h"
#include "features/competitions/presentation/organizer/comp_run_actions.h"
#include "features/competitions/presentation/organizer/comp_run_card.h"
#include "features/competitions/presentation/organizer/create_comp_wizard_screen.h"
#include "features/competitions/presentation/organizer/competition_grade_selector.h"
#include "features/competitions/presentation/organizer/organizer_access_sheet.h"
#include "features/walls/presentation/widgets/google_place_link_sheet.h"
#include "platform/docdb/timestamp.h"
#include "features/walls/presentation/screens/wall_photo_viewer_screen.h"
#include "features/walls/presentation/screens/qr_scanner_screen.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/async/scheduler.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/legibility.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"
#include "features/routes/presentation/editor/photo_crop_screen.h"
#include "platform/router/navigator.h"
#include "tests/features/routes/crop/photo_crop_jpegs.h"
#include "features/routes/presentation/editor/co_author_picker.h"
#include "features/routes/presentation/editor/landscape_hold_editor.h"
#include "core/assets/assets.h"
#include "features/friends/presentation/friend_qr_sheet.h"
#include "features/friends/presentation/friends_toast.h"
#include "features/profile/presentation/screens/edit_profile_screen.h"
#include "features/profile/presentation/profile_overview.h"
#include "features/profile/presentation/delete_account_sheet.h"
#include "features/profile/presentation/dorv_tab.h"
#include "platform/ui/tab_bar.h"
#include "features/glossary/data/glossary_provider.h"
#include "features/training/presentation/training_screen.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/users/presentation/person_picker.h"

namespace dorv::walk::test {
namespace {

using platform::device::MemoryPreferencesStore;

// One location of the walk and what must hold before it opens.
struct WalkLocation {
  // A path with its parameters filled in, not a route pattern. A query is allowed, as in
  // /glossary?category=holds, and the same location may stand in several rows with different pages
  // opened over it.
  const char* location;
  // Chooses the run that visits the row: the signed-out run skips the rows with true and the
  // signed-in run those with false. A row in the wrong run would be redirected and another page
  // would be checked under its name.
  bool signedIn;
  // What the device remembers before the start, such as a finished onboarding. App copies these
  // values and then writes the language and theme over them, so a row cannot choose its own
  // language or theme here.
  MemoryPreferencesStore::Values prefs;
  // A page without a location of its own, opened over the location by the program's wiring.
  const char* page = nullptr;
  // Called once after the start has settled, with the page on top of the root navigator. It may
  // type, click, push a page or cover the shown one; an empty function leaves the location's own
  // page to be checked. The text in page then names the step in failure messages and picture
  // names.
  std::function<void(QWidget* shown)> open = {};
};

// A wall for the pages that show one: its map photo and places come from hosts that refuse.
walls::WallEntity walkWall() {
  // This wall exists as a value alone: the fixture writes walkA and walkB to the server but no
  // walkWall. Pages about it must therefore receive the object itself, as the rows do when they
  // push it along with the location.
  walls::WallEntity wall;
  wall.id = QStringLiteral("walkWall");
  wall.name = QStringLiteral("Boulder Bar");
  wall.location = QStringLiteral("Bratislava");
  wall.mapImageUrl = QStringLiteral("http://127.0.0.1:9/map.jpg");
  return wall;
}

// The crop screen over a photo with holds near its left edge: its left edge pushed against the
// photo's border (held back, amber), or moved in and left (the leave question).
void walkCropScreen(QWidget* shown, bool leave) {
  // The start hold sits at 3 percent of the photo's width, close enough to the left side for the
  // crop edge to meet it, while the top hold is well inside.
  routes::RoutePoint near;
  near.x = 0.03;
  near.y = 0.5;
  near.type = routes::HoldType::start;
  routes::RoutePoint top;
  top.x = 0.4;
  top.y = 0.1;
  top.type = routes::HoldType::top;
  platform::router::Navigator* navigator = platform::router::Router::of(shown)->rootNavigator();
  // The test does not wait for the crop's result, because the screen has to stay open to be looked
  // at. It is taken from the top of the navigator right after the call.
  platform::async::detach(
      routes::editor::PhotoCropScreen::openOn(navigator, {routes::test::markedJpeg(1200, 900), {near, top}}));
  auto* screen = dynamic_cast<routes::editor::PhotoCropScreen*>(navigator->topPage());
  ASSERT_NE(screen, nullptr);
  // The small inward drag leaves a change behind, so that back() has something to ask about;
  // without it there would be nothing to lose by leaving. The negative drag pushes the edge
  // outward, and the screen stays open to show how it is held.
  screen->drag(routes::CropSide::left, leave ? 0.01 : -0.1);
  if (leave) screen->back();
}

// The hold module page in another status than this desktop's: the state is set over the page.
std::function<void(QWidget*)> holdModuleIn(holddetect::HoldModuleState state) {
  // The state is captured by value, because the table of locations is built once and the same
  // function runs again in every language.
  return [state](QWidget* shown) {
    // The container is the one the shown page reads from, so setting the state here redraws the
    // page just as a real change of the module would.
    platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
    ASSERT_NE(c, nullptr);
    c->notifier(holddetect::holdModuleProvider).setState(state);
  };
}

// Builds the page's situations from a few values: ready with version 2 installed and release 3 as
// the latest is an update, ready with version 3 and no latest release is plainly installed, and
// not installed with an error is a failed download. Progress is a fraction, 0.456 in the download
// rows.
holddetect::HoldModuleState holdModuleState(holddetect::HoldModuleStatus status, double progress = 0,
                                            std::optional<int> installed = std::nullopt,
                                            std::optional<holddetect::HoldModuleRelease> latest = std::nullopt,
                                            std::optional<QString> error = std::nullopt) {
  holddetect::HoldModuleState s;
  s.status = status;
  s.progress = progress;
  s.installedVersion = installed;
  s.latest = latest;
  s.error = error;
  return s;
}

// A panel in place of the page's own content (hidden, so that nothing of it lies under the
// panel), in the page's background colour in either theme.
QWidget* walkPanel(QWidget* shown, const char* name) {
  // Hiding the direct children is enough, as their own children vanish with them. Dialogs and
  // other windows are skipped. Were the old content left visible, the text check would read it
  // too, against colours that the panel has painted over.
  for (QObject* child : shown->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() == false) w->hide();
  auto* panel = new QWidget(shown);
  panel->setObjectName(QString::fromLatin1(name));
  // A plain widget does not paint its background by itself; with this flag it fills itself with
  // the Window colour of its palette, which fill() sets.
  panel->setAutoFillBackground(true);
  const auto fill = [panel] {
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(panel).background);
    panel->setPalette(pal);
  };
  fill();
  // The walk switches to the dark theme while the panel is open. Without this the panel would keep
  // its light background and the now light texts on it would fail the contrast check.
  core::onThemeChange(panel, fill);
  // The size is taken once from the page and no layout keeps it up to date, so a panel does not
  // follow a later resize of the window.
  panel->setGeometry(shown->rect());
  panel->show();
  return panel;
}

// The own profile's overview over the shown page, with the signed-in walker's record (a send and
// a project) written first; with `projects`, the projects' sheet opened from its tile.
void showOwnOverview(QWidget* shown, bool projects) {
  // The records go into the program's own database and the widget reads them back from there, as
  // on the real profile; nothing is handed to the overview but the user.
  platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
  ASSERT_NE(c, nullptr);
  const auto user = c->read(auth::currentUserProvider);
  ASSERT_TRUE(user.has_value());
  platform::docdb::Database* db = core::ProgramHandles::process().db;
  ASSERT_NE(db, nullptr);
  // The document's name is the uid, an underscore and the route's id. The fixture has written both
  // walkSent and walkTried as routes, which the server's rules ask for before they take a record.
  platform::async::detach(db->doc(QStringLiteral("userRouteStats/") + user->uid + QStringLiteral("_walkSent"))
                              .set({{"uid", user->uid},
                                    {"routeId", "walkSent"},
                                    {"wallId", "walkA"},
                                    {"attempts", 3},
                                    {"sent", true},
                                    {"originalGrade", "6A+"},
                                    {"routeName", "Žltá hrana"}}));
  // Five attempts and not sent: this is what gives the overview a project, and so the tile that
  // opens the projects' sheet.
  platform::async::detach(db->doc(QStringLiteral("userRouteStats/") + user->uid + QStringLiteral("_walkTried"))
                              .set({{"uid", user->uid},
                                    {"routeId", "walkTried"},
                                    {"wallId", "walkA"},
                                    {"attempts", 5},
                                    {"sent", false},
                                    {"originalGrade", "7A"},
                                    {"routeName", "Modrý previs"}}));
  QWidget* panel = walkPanel(shown, "walkOwnProfilePanel");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 60, 0, 0);
  auto* overview = new profile::ProfileOverviewTab(user);
  column->addWidget(overview);
  if (!projects) return;
  ::dorv::test::settleUntilIdle(
      {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
       .deferredDeletes = true});
  // Looked for after settling, because the tile stands for records that the overview first has to
  // read. An assertion here points at missing records more often than at the tile itself.
  auto* tile = overview->findChild<profile::InProgressTile*>();
  ASSERT_NE(tile, nullptr);
  tile->open();
}

// The own sends tab over the shown page.
void showOwnSends(QWidget* shown) {
  // The tab is given no user and no records: it finds both through the providers, so it shows
  // whatever the walker has stored by then.
  QWidget* panel = walkPanel(shown, "walkOwnSendsPanel");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 60, 0, 0);
  column->addWidget(new profile::ProfileSentRoutesTab);
}

// The deletion sheet over the settings tab, counting down or (after its 15 s) armed.
void showDeletionPhase(QWidget* shown, bool armed) {
  platform::async::detach(profile::showDeleteAccountSheet(shown));
  // The sheet is searched for in the whole window, since it lies over the page and is not one of
  // the page's children.
  auto* sheet = shown->window()->findChild<profile::DeleteAccountSheet*>();
  ASSERT_NE(sheet, nullptr);
  sheet->startCountdown();
  if (!armed) return;
  // The scheduler must be the fake one, or the countdown would need its real seconds. The cast
  // gives null for another scheduler and the assertion then stops this step.
  auto* fake = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler());
  ASSERT_NE(fake, nullptr);
  // The length comes from the sheet's own constant, so a changed countdown needs no change here.
  // The phase is asserted afterwards; otherwise the row for the armed sheet could check the
  // countdown a second time and still pass.
  fake->advance(std::chrono::seconds(profile::DeleteAccountSheet::kCountdownSeconds));
  ASSERT_EQ(sheet->phase(), profile::DeleteAccountSheet::Phase::ready);
}

// The tab of another climber's profile at `index`, opened by its tab bar.
std::function<void(QWidget*)> userProfileTab(int index) {
  // The bar is driven directly by index, 1 for the sends and 2 for the created routes in the rows
  // below. The profile's first tab is covered by the plain /users/B row.
  return [index](QWidget* shown) {
    auto* tabs = shown->window()->findChild<platform::ui::TabBar*>(QStringLiteral("profileTabBar"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(index);
  };
}

// The module's home card and editor chip while a download runs.
void showModuleCardAndChip(QWidget* shown) {
  // The state is set before the widgets are built, so the card and the chip show the running
  // download from their first frame.
  holdModuleIn(holdModuleState(holddetect::HoldModuleStatus::downloading, 0.456))(shown);
  QWidget* panel = walkPanel(shown, "walkHoldModulePanel");
  auto* column = new QVBoxLayout(panel);
  column->addWidget(new holddetect::HoldModuleCard(panel));
  // Aligned to the left so that the chip keeps its own width; the column would otherwise stretch
  // it across the panel as it does the card.
  column->addWidget(new holddetect::HoldModuleChip(panel), 0, Qt::AlignLeft);
  column->addStretch(1);
}

// The hold editor over the page with 30 holds of mixed types on a photo of the wall.
void showHoldEditor(QWidget* shown) {
  // The picture is written to the temporary folder once per process and then reused by the rounds
  // that follow. It is a flat grey, so what stands out on it are the markers.
  static const QString photo = [] {
    const QString path = QDir::temp().filePath(QStringLiteral("dorv_walk_wall.png"));
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor(0x6B, 0x70, 0x78));
    image.save(path);
    return path;
  }();
  auto* controller = new routes::editor::PhotoRouteEditorController(routes::editor::HoldDetection{}, shown);
  routes::editor::PhotoRouteEditor::Params params;
  params.file = photo;
  params.controller = controller;
  for (int i = 0; i < 30; ++i) {
    routes::RoutePoint p;
    // 37 and 61 share no factor with 100, so the 30 holds get 30 different values on either axis,
    // scattered between 0.08 and 0.92. For i = 1 that is x = 0.08 + 0.84 × 0.37 = 0.3908 and y =
    // 0.08 + 0.84 × 0.61 = 0.5924.
    p.x = 0.08 + 0.84 * ((i * 37) % 100) / 100.0;
    p.y = 0.08 + 0.84 * ((i * 61) % 100) / 100.0;
    // Thirty holds go five times round the six types and ten times round the three sizes. As 6 is
    // a multiple of 3, a type comes with one fixed size, which gives six different markers in all.
    p.type = routes::HoldType(i % 6);
    p.size = routes::HoldMarkerSize(i % 3);
    params.points.append(p);
  }
  // A crop that ends at once, so the editor has a function to call without another screen opening
  // over it.
  params.onCrop = []() -> platform::async::Task<void> { co_return; };
  QWidget* panel = walkPanel(shown, "walkHoldEditorPanel");
  auto* editor = new routes::editor::PhotoRouteEditor(params, panel);
  // Placed by hand, as the panel has no layout here. The 3 : 4 proportion matches the 800 × 600
  // photo: on a page 420 wide the editor is 400 × 300.
  editor->setGeometry(10, 90, shown->width() - 20, (shown->width() - 20) * 3 / 4);
  editor->show();
}

// A sent route of the walk's first wall, without photos (the picture draws its gradient).
routes::ClimbingRoute walkSentRoute(const QString& id) {
  // The caller picks the id, and with it whether the walker's records say that the route was sent.
  // The creator is another climber, and a co-author is named so that the picture has that line to
  // show too.
  routes::ClimbingRoute route;
  route.id = id;
  route.wallId = QStringLiteral("walkA");
  route.name = QStringLiteral("Žltá hrana");
  route.grade = QStringLiteral("6A+");
  route.creatorId = QStringLiteral("setter");
  route.creatorName = QStringLiteral("Setter Sam");
  route.coAuthorNames = {QStringLiteral("Jana")};
  route.coAuthorIds = {QStringLiteral("jana")};
  return route;
}

// The share sheet of a send after three attempts, in one of its formats.
void showRoutePostSheetIn(QWidget* shown, routes::RoutePostRatio ratio) {
  routes::RoutePostSheet* sheet =
      routes::showRoutePostSheet(shown, 3, QStringLiteral("Boulder Bar"), walkSentRoute("walkSent"));
  ASSERT_NE(sheet, nullptr);
  // The format is changed on the open sheet, so the three rows for square, portrait and story
  // share one way in and differ in this call.
  sheet->setRatio(ratio);
}

// The route page's picture card twice: for a route the walker has not sent (locked) and for one
// the walker's own record says sent.
void showRoutePostCards(QWidget* shown) {
  // Both cards are the same apart from the route's id, so a difference between them on screen
  // comes from the walker's record.
  platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
  ASSERT_NE(c, nullptr);
  const auto user = c->read(auth::currentUserProvider);
  ASSERT_TRUE(user.has_value());
  platform::docdb::Database* db = core::ProgramHandles::process().db;
  ASSERT_NE(db, nullptr);
  // A record is written for walkSent and none for walkUnsent: that is what unlocks the second card
  // and leaves the first one locked. The write comes before the cards are built.
  platform::async::detach(
      db->doc(QStringLiteral("userRouteStats/") + user->uid + QStringLiteral("_walkSent"))
          .set({{"uid", user->uid}, {"routeId", "walkSent"}, {"wallId", "walkA"}, {"attempts", 3}, {"sent", true}}));
  QWidget* panel = walkPanel(shown, "walkRoutePostPanel");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 90, 16, 16);
  column->addWidget(new routes::RoutePostCard(walkSentRoute("walkUnsent"), panel));
  column->addWidget(new routes::RoutePostCard(walkSentRoute("walkSent"), panel));
  column->addStretch(1);
}

// A plain photo of a wall for the route forms.
QString walkWallPhoto() {
  // Made once and kept for the process, like the hold editor's picture, but upright and stored as
  // JPEG, the form takes it as a file by its path.
  static const QString photo = [] {
    const QString path = QDir::temp().filePath(QStringLiteral("dorv_walk_route_wall.jpg"));
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(QColor(0x6B, 0x70, 0x78));
    image.save(path, "JPEG", 88);
    return path;
  }();
  return photo;
}

QList<routes::RoutePoint> walkHolds() {
  // Eight holds on a diagonal from the lower left (0.15, 0.85) to the upper right (0.85, 0.15), as
  // y grows downward. The first is the start, the last the top and the six between are movements,
  // which makes a complete route.
  QList<routes::RoutePoint> holds;
  for (int i = 0; i < 8; ++i) {
    routes::RoutePoint p;
    p.x = 0.15 + 0.1 * i;
    p.y = 0.85 - 0.1 * i;
    p.type = i == 0 ? routes::HoldType::start : i == 7 ? routes::HoldType::top : routes::HoldType::movement;
    holds.append(p);
  }
  return holds;
}

// The edit form of a hidden route of the walker (or, as a co-author, of another setter's route).
routes::EditRouteScreen* pushWalkRouteEdit(QWidget* shown, bool asCoAuthor) {
  const auto user = platform::state::ProviderScope::containerOf(shown)->read(auth::currentUserProvider);
  // Without a signed-in user the uid is empty and the form would belong to nobody, so this is of
  // use in the signed-in rows alone.
  const QString uid = user ? user->uid : QString();
  routes::ClimbingRoute route;
  route.id = QStringLiteral("walkEdit");
  route.wallId = QStringLiteral("walkA");
  route.name = QStringLiteral("Žltá hrana");
  route.grade = QStringLiteral("6A+");
  // The two cases swap the walker's part: as the setter the uid is the creator and the co-author
  // lists are empty; as a co-author another setter is the creator and the uid stands in the list.
  // Ids and names must be filled together, since they describe the same people.
  route.creatorId = asCoAuthor ? QStringLiteral("setter") : uid;
  route.creatorName = asCoAuthor ? QStringLiteral("setter sam") : QStringLiteral("Ada Horváth");
  route.coAuthorIds = asCoAuthor ? QStringList{uid} : QStringList{};
  route.coAuthorNames = asCoAuthor ? QStringList{QStringLiteral("Ada")} : QStringList{};
  route.hidden = true;
  route.tags = {QStringLiteral("Crimp"), QStringLiteral("Pinch")};
  route.description = QStringLiteral("Sit start, match on the sloper.");
  route.imageUrls = {QStringLiteral("http://127.0.0.1:9/e-a.jpg")};
  route.points = walkHolds();
  route.createdAt = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
  // The route travels with the location. It is not among the routes written to the server, so the
  // page depends on the object that is pushed here.
  platform::router::Router::of(shown)->push(QStringLiteral("/walls/walkA/route/walkEdit/edit"), route);
  // The location checks who may edit before it builds the form.
  ::dorv::test::settleUntilIdle(
      {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
       .deferredDeletes = true});
  // Null when no form was built, for example because the location turned the walker away, so a
  // caller that goes on to use the form has to check it.
  return shown->window()->findChild<routes::EditRouteScreen*>();
}

// The training tab with the plan chosen and run for `seconds`, then `then` (a sheet to open).
std::function<void(QWidget*)> trainingAt(const char* presetId, int seconds,
                                         std::function<void(training::TrainingScreen*)> then = {}) {
  // The values are copied into the function, as the table keeps it for the later rounds. The
  // longest row runs 5 + 5 × 10 + 4 × 180 + 3 = 778 seconds, which costs hardly any real time on
  // the fake clock.
  return [presetId, seconds, then](QWidget* shown) {
    auto* screen = shown->window()->findChild<training::TrainingScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->engine(), nullptr);
    training::TrainingEngine* engine = screen->engine();
    // The plan is set on the engine itself and not through the settings sheet, so a row shows the
    // sheet just when it asks for it in `then`.
    engine->applyChoice(QString::fromLatin1(presetId), training::TrainingDifficulty::medium,
                        training::kDefaultCustomValues);
    // Zero or more seconds press the start button; -1 leaves the plan chosen but not started,
    // which the rows for the settings and information sheets use.
    if (seconds >= 0) engine->handleActionClick();
    auto* fake = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler());
    ASSERT_NE(fake, nullptr);
    // Time passes a second at a time, as for someone who watches the page, so the engine goes
    // through its phases in order and is not thrown across several of them in one jump.
    for (int i = 0; i < seconds; ++i) fake->advance(std::chrono::seconds(1));
    if (then) then(screen);
  };
}

// The glossary from the shipped asset, with `then` (a category, a card, a search) done on it.
std::function<void(QWidget*)> glossaryWith(std::function<void(QWidget*)> then = {}) {
  return [then](QWidget* shown) {
    // Only the glossary reads the asset folder here; the other pages keep the walk's own.
    const QString before = core::assetDirectory();
    // The shipped folder comes from the source tree, so the glossary here is the real one and the
    // terms that the rows click, such as crimp and heel-hook, have to exist in it.
    core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
    platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
    ASSERT_NE(c, nullptr);
    // The page is already open and may have read the other folder, so the provider is told to load
    // again now that the folder has been changed.
    c->invalidate(glossary::glossaryProvider);
    ::dorv::test::settleUntilIdle(
        {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
         .deferredDeletes = true});
    // Put back only after the settling above, since the load runs as a task and must find the
    // shipped folder while it does. It comes before `then`, so that anything opened from there
    // already has the walk's own folder.
    core::setAssetDirectory(before);
    if (then) then(shown->window());
  };
}

// Clicks in the middle of the first visible widget of that name. Hidden ones with the same name
// are passed over, because pages kept below the top one may hold them too.
void clickNamed(QWidget* window, const char* name) {
  for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
    if (w->isVisible()) {
      // The click is followed by settling, so calls can be written one after another: the next one
      // already finds the dialog or step that this one opened.
      QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
      ::dorv::test::settleUntilIdle(
          {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
           .deferredDeletes = true});
      return;
    }
  // Reports the miss without stopping: the texts that are on screen are still checked, and the
  // message names the widget that was looked for.
  ADD_FAILURE() << "nothing visible is named " << name;
}

// The live scoring screen of the running competition, once the walker joined it; then a tap on
// what `then` names (the opener of one of its dialogs), if anything.
void openLiveScoring(QWidget* shown, const char* then = nullptr) {
  // Three steps that depend on each other: the walker joins, the live location is opened and a
  // named control is tapped. Each has to settle before the next begins.
  platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
  ASSERT_NE(c, nullptr);
  const auto user = c->read(auth::currentUserProvider);
  ASSERT_TRUE(user.has_value());
  const auto settle = [] {
    ::dorv::test::settleUntilIdle(
        {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
         .deferredDeletes = true});
  };
  // Joining goes through the program's repository and not through a direct server write, so the
  // scorecard is the one a real join leaves behind.
  platform::async::detach(
      c->read(competitions::competitionRepositoryProvider)
          ->join(user->uid, QStringLiteral("walkLive"), user->displayName, QString(64, QLatin1Char('0'))));
  settle();
  platform::router::Router* router = platform::router::Router::of(shown);
  ASSERT_NE(router, nullptr);
  router->push(QStringLiteral("/competitions/walkLive/live"));
  settle();
  // A climber who is not let in would be sent to another location. Checking it here keeps the walk
  // from reading that other page under the name of the live screen.
  ASSERT_EQ(router->location(), QStringLiteral("/competitions/walkLive/live"));
  if (then) clickNamed(shown->window(), then);
}

// The route table's locations that open without a signed-in user's data, and the five tabs.
const std::vector<WalkLocation>& walkLocations() {
  // Built at the first call and shared by all rounds, so the functions in it must not keep
  // anything of a session; they get the shown page anew each time. An ASSERT inside one of them
  // leaves that function alone: the failure is recorded and the texts on screen are checked all
  // the same.
  static const std::vector<WalkLocation> locations{
      {"/onboarding", false, {}},
      {"/login", false, {{"onboarding_seen", true}}},
      {"/no-such-page", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/trust-disclaimer", true, {{"onboarding_seen", true}, {"trust_disclaimer_pending", true}}},
      {"/welcome", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/home", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the generator's options",
       [](QWidget* shown) { platform::async::detach(generator::GeneratorOptionsScreen::open(shown, {})); }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a help dialog of the generator's options",
       [](QWidget* shown) {
         // Opened and settled first, since the information button that is clicked next belongs to
         // the options screen and does not exist before.
         platform::async::detach(generator::GeneratorOptionsScreen::open(shown, {}));
         ::dorv::test::settleUntilIdle(
             {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
              .deferredDeletes = true});
         clickNamed(shown->window(), "genOptInfo_feet");
       }},
      {"/walls/walkA/generator/walkTpl", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/generator/walkDraft", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/generator/walkGone", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/generator", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkB/generator", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/generator",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the first question before deleting a template",
       [](QWidget* shown) { clickNamed(shown->window(), "genCardDelete"); }},
      {"/walls/walkA/generator",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the second question before deleting a template",
       [](QWidget* shown) {
         // The first click opens the first question and its yes opens the second one. The walk
         // stops there, so the template is still present for the rows that come later.
         clickNamed(shown->window(), "genCardDelete");
         clickNamed(shown->window(), "confirmYes");
       }},
      {"/walls/walkA/generator/walkTpl",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a generated route full screen",
       [](QWidget* shown) { clickNamed(shown->window(), "genFullscreenButton"); }},
      {"/walls/walkA/generator/walkTpl",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the drawing pad of a custom path",
       [](QWidget* shown) {
         // The drawing pad is reached as a user would reach it, through the generated route's
         // settings.
         clickNamed(shown->window(), "genSettingsButton");
         clickNamed(shown->window(), "genOptDraw");
       }},
      {"/walls/walkA/generator/walkTpl",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a generated route saved",
       [](QWidget* shown) {
         // Saving goes through the page, so the button shows the state that follows a real save.
         // This adds a route to the wall, which later rows on the same wall then list.
         clickNamed(shown->window(), "genSaveButton");
         // The button's saved state; the note of the moment is not part of the page.
         platform::ui::NoteHost::of(shown)->dismiss();
       }},
      {"/walls/walkA/generator/walkTpl",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a generated route being renamed",
       [](QWidget* shown) { clickNamed(shown->window(), "genRouteNameTap"); }},
      {"/walls/walkA/generator/new", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/generator/new",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the template editor's photo introduction",
       [](QWidget* shown) {
         // The first step needs a name and a place on the map before it lets go, so both are given
         // before Next is clicked.
         auto* name = shown->window()->findChild<QLineEdit*>(QStringLiteral("tedNameField"));
         ASSERT_NE(name, nullptr);
         QTest::keyClicks(name, QStringLiteral("Sever"));
         auto* map = shown->window()->findChild<QWidget*>(QStringLiteral("tedMapImage"));
         ASSERT_NE(map, nullptr);
         // The middle of the picture, worked out from its size at this moment, so that the point
         // lies on the map whatever the layout makes of it.
         QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2, map->height() / 2));
         clickNamed(shown->window(), "tedInfoNext");
       }},
      {"/walls/walkA/generator/walkTpl/edit", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/generator/walkTpl/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a reader's template photo step",
       [](QWidget* shown) { clickNamed(shown->window(), "tedStepChip_1"); }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the author's template photo panel",
       [](QWidget* shown) { clickNamed(shown->window(), "tedStepChip_1"); }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the template photo sheet",
       [](QWidget* shown) {
         // The sheet is opened from the photo step, so the step's chip has to be clicked first.
         // The template is walkMine, the walker's own; walkTpl has another author and shows the
         // same step to a reader.
         clickNamed(shown->window(), "tedStepChip_1");
         clickNamed(shown->window(), "tedReplacePhoto");
       }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the author's template holds panel",
       [](QWidget* shown) { clickNamed(shown->window(), "tedStepChip_4"); }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the author's template sections panel",
       [](QWidget* shown) { clickNamed(shown->window(), "tedStepChip_2"); }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the number dialog of a section's length",
       [](QWidget* shown) {
         // Goes to the sections step and then to the value of the first section, whose name counts
         // from 0.
         clickNamed(shown->window(), "tedStepChip_2");
         clickNamed(shown->window(), "tedSection0Value");
       }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the author's template reach panel",
       [](QWidget* shown) { clickNamed(shown->window(), "tedStepChip_3"); }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the author's template hard holds panel",
       [](QWidget* shown) { clickNamed(shown->window(), "tedStepChip_7"); }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the author's template zones card",
       [](QWidget* shown) { clickNamed(shown->window(), "tedStepChip_5"); }},
      {"/walls/walkA/generator/walkMine/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the author's template zone drawn as an area",
       [](QWidget* shown) {
         // The zones step opens with its card; choosing the area option is what turns the page
         // into the one for drawing.
         clickNamed(shown->window(), "tedStepChip_5");
         clickNamed(shown->window(), "tedAreaOption");
       }},
      {"/home-latest", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/home-favorites", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/home-sends", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/training", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training preparing",
       trainingAt("hang-max", 2)},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training in work",
       trainingAt("hang-max", 8)},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training resting after max hangs, paused",
       trainingAt("hang-max", 20, [](training::TrainingScreen* s) { s->engine()->handleActionClick(); })},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training in a set break",
       trainingAt("hang-max", 5 + 5 * 10 + 4 * 180 + 3)},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training finished",
       trainingAt("warmup", 305)},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training settings sheet",
       trainingAt("hang-max", -1, [](training::TrainingScreen* s) { s->openSettings(); })},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training settings of the custom plan",
       trainingAt("custom", -1, [](training::TrainingScreen* s) { s->openSettings(); })},
      {"/training",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}, {"training_intro_seen_v1", true}},
       "the training information sheet",
       trainingAt("hang-max", -1, [](training::TrainingScreen* s) { s->openInfo(true); })},
      {"/glossary",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the glossary's categories",
       glossaryWith()},
      {"/glossary?category=holds",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a glossary category with an open card",
       glossaryWith([](QWidget* w) {
         // Picks Russian as the glossary's language, which differs from the program's unless that
         // is Russian too. This is why the check of foreign texts leaves the category's header
         // out.
         clickNamed(w, "glossaryChip_ru");
         clickNamed(w, "glossaryTerm_crimp");
       })},
      {"/glossary",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a glossary search",
       glossaryWith([](QWidget* w) {
         // The term is clicked after the results have settled, as the list under the field changes
         // with the typing.
         auto* field = w->findChild<QLineEdit*>(QStringLiteral("glossarySearch"));
         ASSERT_NE(field, nullptr);
         QTest::keyClicks(field, QStringLiteral("hook"));
         ::dorv::test::settleUntilIdle(
             {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
              .deferredDeletes = true});
         clickNamed(w, "glossaryTerm_heel-hook");
       })},
      {"/glossary",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a glossary search without results",
       glossaryWith([](QWidget* w) {
         // Letters that match no term, so the page shows its empty result. Nothing is clicked
         // afterwards, and the walk itself settles once this function returns.
         auto* field = w->findChild<QLineEdit*>(QStringLiteral("glossarySearch"));
         ASSERT_NE(field, nullptr);
         QTest::keyClicks(field, QStringLiteral("zzqx"));
       })},
      {"/meetups", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/meetups",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the meetups' safety note",
       [](QWidget* shown) { clickNamed(shown->window(), "meetupsSafetyInfo"); }},
      {"/meetups/B_0", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/meetups/new", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/meetups/new",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the wall place picker",
       [](QWidget* shown) { clickNamed(shown->window(), "meetupPickWall"); }},
      {"/meetups/new",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the question before leaving a changed meetup",
       [](QWidget* shown) {
         // A single typed place is enough for the editor to count as changed; closing an untouched
         // one would leave without the question this row is about.
         auto* place = shown->findChild<QLineEdit*>(QStringLiteral("meetupPlaceInput"));
         ASSERT_NE(place, nullptr);
         QTest::keyClicks(place, QStringLiteral("Hangar"));
         clickNamed(shown->window(), "meetupEditorClose");
       }},
      {"/notifications", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/notification-settings", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/profile", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/users", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/blocked-users", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/users/nobody", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the full-screen photo viewer",
       [](QWidget* shown) {
         // Two photos that do not load (the broken-image view), holds on the first.
         routes::RoutePoint hold;
         // One hold on the first photo, so that the viewer draws a marker even though the picture
         // beneath it does not load.
         hold.type = routes::HoldType::top;
         ASSERT_NE(routes::RouteFullscreenPhotoViewer::open(shown,
                                                            {QStringLiteral("http://127.0.0.1:9/none-a.jpg"),
                                                             QStringLiteral("http://127.0.0.1:9/none-b.jpg")},
                                                            {hold}, 0),
                   nullptr);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the wall photo viewer",
       [](QWidget* shown) {
         // Two photos that do not load; the first one from the wall's place, with its author.
         ASSERT_NE(
             walls::WallPhotoViewerScreen::open(
                 shown, {QStringLiteral("http://127.0.0.1:9/w-a.jpg"), QStringLiteral("http://127.0.0.1:9/w-b.jpg")}, 0,
                 QStringLiteral("Boulder Bar"),
                 {{QStringLiteral("http://127.0.0.1:9/w-a.jpg"), QStringLiteral("Eva")}}),
             nullptr);
       }},
      {"/walls/map", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/map",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the location picker",
       [](QWidget* app) { platform::async::detach(map::PickLocationScreen::open(app, std::nullopt)); }},
      {"/walls/map",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the wall-map viewer",
       [](QWidget* app) { platform::async::detach(map::showWallMapViewer(app, walkWall())); }},
      {"/walls/map",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the place link sheet",
       [](QWidget* app) { platform::async::detach(walls::showGooglePlaceLinkSheet(app, walkWall())); }},
      {"/walls/walkA", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/climbers", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/leaderboard", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the route sort sheet",
       [](QWidget* shown) {
         // The pill is clicked through the button itself and not by mouse position, so this works
         // wherever the pill stands in its row.
         auto* pill = shown->findChild<QPushButton*>(QStringLiteral("sortPill"));
         ASSERT_NE(pill, nullptr);
         pill->click();
       }},
      {"/walls/walkA",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the route filter sheet",
       [](QWidget* shown) {
         // The wall has 16 numbered routes of two grades, with a few rules and tags, so the sheet
         // has something to offer for each kind of filter.
         auto* pill = shown->findChild<QPushButton*>(QStringLiteral("filterPill"));
         ASSERT_NE(pill, nullptr);
         pill->click();
       }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the photo crop screen held back at a hold near its edge",
       [](QWidget* shown) { walkCropScreen(shown, false); }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the photo crop screen's leave question",
       [](QWidget* shown) { walkCropScreen(shown, true); }},
      {"/walls/create", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the wall edit form",
       [](QWidget* shown) {
         // The form is opened with photos and opening hours filled in, so its lists show rows and
         // not their empty state.
         walls::WallEntity wall = walkWall();
         wall.photoUrls = {QStringLiteral("http://127.0.0.1:9/w-a.jpg"), QStringLiteral("http://127.0.0.1:9/w-b.jpg")};
         wall.openingHours = {{QStringLiteral("Pondelok"), QStringLiteral("16:00 - 22:00")}};
         // The wall goes with the location because the server has no walkWall to load.
         platform::router::Router::of(shown)->push(QStringLiteral("/walls/walkWall/edit"), wall);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the wall information page with the owner tools",
       [](QWidget* shown) {
         // The walker's own wall, so that the owner tools show.
         walls::WallEntity wall = walkWall();
         // The owner tools hang on the creator being the walker, and the walker's uid is known
         // only after the sign-in. The wall is therefore completed here and not in walkWall().
         const auto user = platform::state::ProviderScope::containerOf(shown)->read(auth::currentUserProvider);
         wall.creatorId = user ? user->uid : QString();
         wall.creatorName = QStringLiteral("Ada Horváth");
         // Taken from the scheduler's clock, the one the program reads, so the wall is brand new
         // at whatever date the test pretends to be.
         wall.createdAt = platform::async::defaultScheduler().now();
         wall.visibleSince = wall.createdAt;
         wall.openingHours = {{QStringLiteral("Pondelok"), QStringLiteral("16:00 - 22:00")}};
         platform::router::Router::of(shown)->push(QStringLiteral("/walls/walkWall/info"), wall);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the link scanner",
       [](QWidget* shown) { ASSERT_NE(walls::QrScannerScreen::open(shown), nullptr); }},
      {"/hold-module", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/hold-module",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the module still checking",
       holdModuleIn(holdModuleState(holddetect::HoldModuleStatus::checking))},
      {"/hold-module",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the module downloading",
       holdModuleIn(holdModuleState(holddetect::HoldModuleStatus::downloading, 0.456))},
      {"/hold-module",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the module with an update",
       holdModuleIn(
           holdModuleState(holddetect::HoldModuleStatus::ready, 0, 2, holddetect::HoldModuleRelease{3, 50'000'000}))},
      {"/hold-module",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the module installed",
       holdModuleIn(holdModuleState(holddetect::HoldModuleStatus::ready, 0, 3))},
      {"/hold-module",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the module's failed download",
       holdModuleIn(holdModuleState(holddetect::HoldModuleStatus::notInstalled, 0, std::nullopt, std::nullopt,
                                    QStringLiteral("offline")))},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the hold module card and chip",
       showModuleCardAndChip},
      {"/home", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}, "the hold editor", showHoldEditor},
      {"/walls/walkA/route/gone", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/r/no-such-link", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/r/a.b", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/competitions/walkComp/gate", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/comp/walkComp.wrong", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/comp/no-token", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/competitions/walkComp/watch", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the live scoring screen",
       [](QWidget* shown) { openLiveScoring(shown); }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the live scoring screen's finish dialog",
       [](QWidget* shown) { openLiveScoring(shown, "compLiveFinish"); }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the live scoring screen's sync dialog",
       [](QWidget* shown) { openLiveScoring(shown, "compLiveSyncChip"); }},
      {"/walls/map",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the route QR sheet",
       [](QWidget* shown) {
         // The sheet is built from ids, a name and a grade, so the route need not exist on the
         // server.
         routes::showRouteQrSheet(shown, "walkA", "walkRoute", QStringLiteral("Žltá hrana"), "6A+");
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a route page",
       [](QWidget* shown) {
         // A route with every section: photos that do not load, holds, rules, tags, a description
         // and its own map image; the wall is one of the walk's.
         routes::ClimbingRoute route;
         // The server has no walkRoute. The page's body is given the finished object and pushed
         // directly, which skips the loading that opening by location would begin with.
         route.id = QStringLiteral("walkRoute");
         route.wallId = QStringLiteral("walkA");
         route.name = QStringLiteral("Žltá hrana");
         route.grade = QStringLiteral("6A+");
         route.creatorId = QStringLiteral("setter");
         route.creatorName = QStringLiteral("Setter Sam");
         route.description = QStringLiteral("Sit start, match on the sloper.");
         route.tags = {QStringLiteral("crimpy")};
         // Three of the route's rules are switched on together, so the page lists more than one.
         route.noMatching = route.campus = route.allFeet = true;
         route.imageUrls = {QStringLiteral("http://127.0.0.1:9/r-a.jpg"), QStringLiteral("http://127.0.0.1:9/r-b.jpg")};
         routes::RoutePoint hold;
         // A default hold is enough for the section to appear; its place on the photo does not
         // matter to the texts.
         route.points = {hold};
         route.customMapImageUrl = QStringLiteral("http://127.0.0.1:9/r-map.jpg");
         route.createdAt = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
         platform::router::Router* router = platform::router::Router::of(shown);
         ASSERT_NE(router, nullptr);
         // Pushed on the root navigator, so the page lies over the shell with its tabs as a page
         // of its own.
         router->rootNavigator()->pushPage(new routes::RouteDetailBody(QStringLiteral("walkA"), route),
                                           platform::router::PageTransition{});
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the send sheet after tries",
       [](QWidget* shown) {
         // Three tries and an opinion on the grade. The row after this one passes 0 tries, no
         // opinion and "?", the flash of an ungraded route, and so covers the sheet's other
         // wording.
         platform::async::detach(ascents::SendRouteSheet::show(shown, 3, QStringLiteral("harder"), "6A+"));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the flash send sheet of an ungraded route",
       [](QWidget* shown) { platform::async::detach(ascents::SendRouteSheet::show(shown, 0, std::nullopt, "?")); }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the attempts panel of a flash and its cancel dialog",
       [](QWidget* shown) {
         // The climber's flash of the route, written on this device (it shows at once).
         platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
         // The user's id is part of the record's name below, so both the container and a signed-in
         // user are needed before anything can be written.
         ASSERT_NE(c, nullptr);
         const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
         ASSERT_TRUE(user.has_value());
         // No attempts and sent is what makes a flash. The route's id must be one that the fixture
         // wrote, as the server's rules take records of existing routes only.
         platform::async::detach(core::ProgramHandles::process()
                                     .db->doc("userRouteStats/" + user->uid + "_walkFlash")
                                     .set({{"uid", user->uid},
                                           {"routeId", "walkFlash"},
                                           {"wallId", "walkA"},
                                           {"attempts", 0},
                                           {"sent", true}}));
         routes::ClimbingRoute route;
         route.id = QStringLiteral("walkFlash");
         route.wallId = QStringLiteral("walkA");
         route.name = QStringLiteral("Žltá hrana");
         route.grade = QStringLiteral("6A+");
         QWidget* panel = walkPanel(shown, "walkAttemptsPanel");
         auto* column = new QVBoxLayout(panel);
         auto* attempts = new routes::RouteAttemptsPanel(route);
         column->addWidget(attempts);
         column->addStretch(1);
         // The panel reads its providers at once instead of at the next frame, so it knows about
         // the flash before cancelSend() asks whether to take it back.
         attempts->widgetRef().refreshNow();
         attempts->cancelSend();
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the competition's status summary, boulder tiles and map",
       [](QWidget* shown) {
         // Makes a result from the failed tries, the try that reached the zone and whether the top
         // was reached. A top includes the zone, so zoneAttempts is 1 in either case; for (2, 1,
         // true) both zoneAttempts and tops are 1, for (3, 2, false) just the zone.
         const auto resultOf = [](qint64 failed, std::optional<qint64> zone, bool top) {
           competitions::BoulderAttempt a;
           a.boulderId = QStringLiteral("walkB1");
           a.failedAttempts = failed;
           a.attemptsToZone = zone;
           a.zoneAttempts = zone || top ? 1 : 0;
           a.tops = top ? 1 : 0;
           // Brought into the stored form before use, so the tiles see a result shaped like one
           // read back from a scorecard.
           return a.normalized();
         };
         competitions::CompetitionBoulder boulder;
         boulder.id = QStringLiteral("walkB1");
         boulder.competitionId = QStringLiteral("walkComp");
         boulder.name = QStringLiteral("Žltá hrana");
         boulder.grade = QStringLiteral("6A+");
         boulder.creatorName = QStringLiteral("Setter Sam");
         boulder.tags = {QStringLiteral("crimps")};
         boulder.noMatching = true;
         boulder.description = QStringLiteral("Sit start.");
         boulder.mapX = 0.4;
         boulder.mapY = 0.5;
         QWidget* panel = walkPanel(shown, "walkCompetitionPanel");
         auto* column = new QVBoxLayout(panel);
         // Two boulders are counted but only walkB1 has a result, so the summary shows one that is
         // done and one that has not been touched.
         column->addWidget(new competitions::CompStatusSummary(
             competitions::CompStatusSummary::count({"walkB1", "walkB2"}, {{"walkB1", resultOf(2, 1, true)}})));
         // The same boulder twice, once topped and once with the zone alone, so both looks of a
         // tile are checked side by side.
         for (const auto& stored : {resultOf(2, 1, true), resultOf(3, 2, false)}) {
           competitions::BoulderLiveTile::Inputs in;
           in.boulder = boulder;
           in.stored = stored;
           in.competitionId = QStringLiteral("walkComp");
           in.uid = QStringLiteral("walkClimber");
           column->addWidget(new competitions::BoulderLiveTile(in, {}));
         }
         // The map picture does not exist, so the view shows what it has without one. The boulder
         // brings its own place on it, 0.4 and 0.5.
         auto* map =
             new competitions::CompLiveMapView(QStringLiteral("file:///nowhere.png"), {boulder},
                                               {QStringLiteral("walkComp"), QStringLiteral("walkClimber")}, true, {});
         // Two tiles and the summary share the column with the map; a minimum height keeps the map
         // from being squeezed to nothing in a 760 px window.
         map->setMinimumHeight(200);
         column->addWidget(map, 1);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the attempts panel after tries",
       [](QWidget* shown) {
         routes::ClimbingRoute route;
         // The route exists on the server, like the flash's, because the taps below write a record
         // of it.
         route.id = QStringLiteral("walkTried");
         route.wallId = QStringLiteral("walkA");
         route.name = QStringLiteral("Žltá hrana");
         route.grade = QStringLiteral("6A+");
         QWidget* panel = walkPanel(shown, "walkAttemptsPanel");
         auto* column = new QVBoxLayout(panel);
         auto* attempts = new routes::RouteAttemptsPanel(route);
         column->addWidget(attempts);
         column->addStretch(1);
         // Read at once, so that the taps start from the walker's stored state and not from a
         // panel still waiting for its data.
         attempts->widgetRef().refreshNow();
         // Two taps add two tries, which brings the panel from its untouched look to the one it
         // has after tries.
         attempts->handleAttemptsTap(+1);
         attempts->handleAttemptsTap(+1);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the send picture sheet, square",
       [](QWidget* shown) { showRoutePostSheetIn(shown, routes::RoutePostRatio::square); }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the send picture sheet, portrait",
       [](QWidget* shown) { showRoutePostSheetIn(shown, routes::RoutePostRatio::portrait); }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the send picture sheet, story",
       [](QWidget* shown) { showRoutePostSheetIn(shown, routes::RoutePostRatio::story); }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the send picture cards, locked and unlocked",
       showRoutePostCards},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the landscape hold editor",
       [](QWidget* shown) {
         // Two photos of the wall, holds on both, the medium marker chosen.
         QList<routes::LandscapePhoto> photos;
         // The two pictures differ by 10 in red, enough to tell them apart when the walk's
         // pictures are looked at. They have one file each, because the photos are handed over by
         // path.
         for (int i = 0; i < 2; ++i) {
           const QString path = QDir::temp().filePath(QStringLiteral("dorv_walk_landscape_%1.png").arg(i));
           QImage image(800, 600, QImage::Format_RGB32);
           image.fill(QColor(0x6B + 10 * i, 0x70, 0x78));
           image.save(path);
           photos.append({path, std::nullopt});
         }
         QList<routes::RoutePoint> points;
         // Even numbers go on the first photo and odd ones on the second, so it has holds 0, 2 and
         // 4 and the other 1 and 3. x runs from 0.15 to 0.75 and y cycles through 0.3, 0.4 and
         // 0.5.
         for (int i = 0; i < 5; ++i) {
           routes::RoutePoint p;
           p.x = 0.15 + 0.15 * i;
           p.y = 0.3 + 0.1 * (i % 3);
           p.type = routes::HoldType(i % 6);
           p.photoIndex = i % 2;
           points.append(p);
         }
         // Opens on photo 0 with the top as the chosen type and the medium marker, so the toolbar
         // has something selected to show in both themes.
         platform::async::detach(routes::editor::openLandscapeHoldEditor(
             shown, photos, 0, points, {routes::HoldType::top, routes::HoldMarkerSize::medium, false}));
       }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the co-author picker",
       [](QWidget* shown) {
         const auto user = platform::state::ProviderScope::containerOf(shown)->read(auth::currentUserProvider);
         const QString me = user ? user->uid : QString();
         platform::async::detach(routes::editor::showCoAuthorPicker(shown, me, {me}));
       }},
      {"/walls/walkA/add-route",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the photo picker's file dialog",
       [](QWidget* shown) {
         // The button for the first photo opens a choice of sources, and the gallery is the one
         // that ends in a file dialog of the toolkit.
         clickNamed(shown->window(), "routeAddFirstPhoto");
         clickNamed(shown->window(), "chooseFromGallery");
         // checkToolkitDialogs() passes over anything that is not an open window, so without this
         // check the row would succeed with no dialog to read at all.
         const QList<QDialog*> dialogs = shown->window()->findChildren<QDialog*>();
         EXPECT_TRUE(std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog* d) {
           return d->isWindow() && d->isVisible();
         })) << "the photo picker opened no dialog";
       }},
      {"/walls/walkA/add-route",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the create route form with a photo and holds while the hold module downloads",
       [](QWidget* shown) {
         // The form is found in the window, as the location builds it inside the shell.
         auto* form = shown->window()->findChild<routes::CreateRouteScreen*>();
         ASSERT_NE(form, nullptr);
         form->setNameText(QStringLiteral("Žltá hrana"));
         form->setTags({QStringLiteral("Crimp")});
         // The photo comes before the holds, because these are given to the photo that is current
         // at the time.
         form->addPhotoFile(walkWallPhoto());
         form->applyPointsForCurrentPhoto(walkHolds());
         // Set last, over the filled form, so the hint about the running download appears together
         // with a photo it could be used on.
         holdModuleIn(holdModuleState(holddetect::HoldModuleStatus::downloading, 0.456))(shown);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the edit route form",
       [](QWidget* shown) { pushWalkRouteEdit(shown, false); }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the give-up question with its countdown",
       [](QWidget* shown) {
         // Opened as a co-author, since giving up is a co-author's choice; the setter of a route
         // has nothing to leave. The form is checked for null because the location may refuse it.
         routes::EditRouteScreen* form = pushWalkRouteEdit(shown, true);
         ASSERT_NE(form, nullptr);
         platform::async::detach(form->leaveCoAuthorship());
       }},
      // The sends of a route of the walk's wall: Bea's flash.
      {"/walls/walkA/route/r1/sends", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/walls/walkA/route/r1",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the question before grading an unknown grade",
       [](QWidget* shown) {
         // The grade is "?" and there is no time of an earlier grading, which leads to the
         // question. The next row passes a real grade and a time and lands on the choice of
         // grades.
         platform::async::detach(routes::showSetGradeSheet(shown, false, QStringLiteral("?"), std::nullopt,
                                                           QStringLiteral("r1"), QStringLiteral("walkA")));
       }},
      {"/walls/walkA/route/r1",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the grade pick",
       [](QWidget* shown) {
         // The time is the scheduler's present one, so the sheet treats the grade as set just now,
         // whatever the real date is.
         platform::async::detach(routes::showSetGradeSheet(shown, true, QStringLiteral("6B"),
                                                           platform::async::defaultScheduler().now(),
                                                           QStringLiteral("r1"), QStringLiteral("walkA")));
       }},
      // Another climber's profile, with its tabs and the month of joining.
      {"/users/B", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/users/B",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the sends tab",
       userProfileTab(1)},
      {"/users/B",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the created tab",
       userProfileTab(2)},
      // The own profile's overview, its projects' sheet and the sends tab.
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the own overview",
       [](QWidget* shown) { showOwnOverview(shown, false); }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the projects sheet",
       [](QWidget* shown) { showOwnOverview(shown, true); }},
      {"/home", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}, "the own sends", showOwnSends},
      // The own profile's tabs, the version sheet, the deletion sheet's phases and the feedback form.
      {"/profile?tab=cesty", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/profile?tab=prelezene", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/profile?tab=istic", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/profile?tab=dorv", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/profile?tab=dorv",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the log-out question",
       [](QWidget* shown) { clickNamed(shown->window(), "profileLogOut"); }},
      {"/profile?tab=dorv",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the version sheet",
       [](QWidget* shown) { platform::async::detach(profile::showVersionQrSheet(shown)); }},
      {"/profile?tab=dorv",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the deletion sheet",
       [](QWidget* shown) { platform::async::detach(profile::showDeleteAccountSheet(shown)); }},
      {"/profile?tab=dorv",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the deletion sheet's countdown",
       [](QWidget* shown) { showDeletionPhase(shown, false); }},
      {"/profile?tab=dorv",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the armed deletion sheet",
       [](QWidget* shown) { showDeletionPhase(shown, true); }},
      {"/feedback", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      // The profile editor, its photo sheet and its question before leaving with an edit.
      {"/profile/edit", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/profile/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the profile photo sheet",
       [](QWidget* shown) {
         // The editor is itself the page on top, so the shown widget is cast and not searched.
         // Null means that the location opened something else.
         auto* editor = dynamic_cast<profile::EditProfileScreen*>(shown);
         ASSERT_NE(editor, nullptr);
         // The sheet's answer is not awaited: nobody picks a photo in the walk, and the editor
         // stays beneath the sheet.
         platform::async::detach(editor->changePhoto(true));
       }},
      {"/profile/edit",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the question before leaving the edited profile",
       [](QWidget* shown) {
         auto* editor = dynamic_cast<profile::EditProfileScreen*>(shown);
         ASSERT_NE(editor, nullptr);
         auto* bio = editor->findChild<QPlainTextEdit*>(QStringLiteral("editBio"));
         ASSERT_NE(bio, nullptr);
         // The field is given the focus first, as a user's click would do, and then one letter,
         // which is enough for the profile to count as edited.
         bio->setFocus();
         QTest::keyClicks(bio, QStringLiteral("x"));
         // Calls what the back arrow calls; with the edit above in place this asks before it
         // leaves.
         editor->onBack();
       }},
      // The follow lists, a friend link's page, the friend QR sheet and the new-friend banner.
      {"/users/B/followers", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/users/B/following", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/friend/B00000.0123456789abcdef0123456789abcdef",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}}},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the friend QR sheet",
       [](QWidget* shown) { platform::async::detach(friends::showFriendQrSheet(shown)); }},
      {"/home",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the new-friend banner",
       [](QWidget* shown) { friends::FriendsToast::show(shown, QStringLiteral("Bea"), std::nullopt); }},
      {"/walls/walkA",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the report sheet",
       [](QWidget* shown) {
         // The target is named by its kind and its document path, and the path belongs to a wall
         // that the fixture has written.
         moderation::openReportSheet(shown, core::ReportTarget::wall, QStringLiteral("walls/walkA"));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the person picker with a search",
       [](QWidget* shown) {
         // The picker is opened without anyone chosen. "Be" is the beginning of Bea's name, the
         // other climber written before the signed-in walk, so the search has a person to list.
         users::openPersonPicker(shown, {});
         auto* field = shown->window()->findChild<QLineEdit*>(QStringLiteral("personPickField"));
         ASSERT_NE(field, nullptr);
         QTest::keyClicks(field, QStringLiteral("Be"));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the organizer panel",
       [](QWidget* shown) {
         // The screen is put into a panel over the walls tab and not opened by a location, so it
         // is looked at by itself, whatever the route table asks of an organizer.
         auto* column = new QVBoxLayout(walkPanel(shown, "walkOrganizerPanel"));
         column->setContentsMargins(0, 0, 0, 0);
         column->addWidget(new competitions::CompPanelScreen);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the visibility bars, password row and grade selector",
       [](QWidget* shown) {
         // Two bars for two situations: a draft that is hidden from the walls, and a competition
         // with default flags. The unset fields keep their defaults, so the flags named here are
         // the whole difference.
         auto* column = new QVBoxLayout(walkPanel(shown, "walkOrganizerDraft"));
         competitions::CompetitionEntity draft;
         draft.id = QStringLiteral("walkDraft");
         draft.draft = true;
         draft.isHiddenFromWalls = true;
         competitions::CompetitionEntity shownComp;
         shownComp.id = QStringLiteral("walkComp");
         column->addWidget(new competitions::CompVisibilityBar(draft));
         column->addWidget(new competitions::CompVisibilityBar(shownComp));
         column->addWidget(new competitions::CompPasswordRow(QStringLiteral("walkComp")));
         // One selector without a known grade and one set to a V grade, so the control is read
         // both undecided and in the other grading scale.
         column->addWidget(new competitions::CompetitionGradeSelector(QStringLiteral("?"), {}));
         column->addWidget(new competitions::CompetitionGradeSelector(QStringLiteral("V4"), {}));
         column->addStretch(1);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the host cards",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkOrganizerHost"));
         // An id and a name are enough for both cards. The id is that of the running competition,
         // which has a climber password on the server for the invitation to show.
         competitions::CompetitionEntity comp;
         comp.id = QStringLiteral("walkComp");
         comp.name = QStringLiteral("Boulder Cup");
         column->addWidget(new competitions::CompInviteCard(comp));
         column->addWidget(new competitions::CompOnComputerCard(comp));
         column->addStretch(1);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the organizer ranking tab",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkOrganizerRanking"));
         // walkRank is the finished competition with one climber who has results and one guest
         // without, so the ranking shows both kinds of row.
         column->addWidget(new competitions::RankingTab(QStringLiteral("walkRank")));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the organizer settings tab",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkOrganizerSettings"));
         // The tab takes the competition as an object, while its lists are read by the id; both
         // must name the same document, walkRank.
         competitions::CompetitionEntity comp;
         comp.id = QStringLiteral("walkRank");
         comp.name = QStringLiteral("Autumn Cup");
         column->addWidget(new competitions::CompSettingsTab(comp));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "a climber's results sheet",
       [](QWidget* shown) {
         // walkBea is the climber whose scorecard has a result for the first of the two boulders,
         // so the sheet shows one boulder with a result and one without.
         platform::async::detach(
             competitions::showClimberResultsSheet(shown, QStringLiteral("walkBea"), QStringLiteral("walkRank")));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the saved download dialog",
       [](QWidget* shown) {
         // The path is made up, as the dialog merely shows it. The title is passed as a function
         // of the language and not as a finished text, so it can change with the language while
         // the dialog is open.
         platform::async::detach(competitions::showSavedDialog(
             shown, QStringLiteral("/home/walker/Documents/exports/rebricek_walkRank_20261217_1805.pdf"),
             [](const l10n::AppLocalizations& l) { return l.compPdfSavedTitle(); }));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the open-link dialog",
       [](QWidget* shown) { platform::async::detach(core::showOpenLinkDialog(shown)); }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the organizer access sheet",
       [](QWidget* shown) { platform::async::detach(competitions::showOrganizerAccessSheet(shown)); }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the full-screen climber password",
       [](QWidget* shown) {
         // The password is the one the fixture stores for walkComp, and the link for joining is
         // built with the program's own function, so the page shows what a climber would really
         // scan.
         platform::async::detach(competitions::showCompPasswordScreen(
             shown, competitions::compJoinUrl(QStringLiteral("walkComp"), QStringLiteral("walk")),
             QStringLiteral("walk"), QStringLiteral("Boulder Cup")));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the boulder list in the console and embedded in the wizard",
       [](QWidget* shown) {
         // The same list twice, once as the console has it and once as the wizard embeds it.
         // walkLive has two boulders on the server, so both show rows.
         auto* column = new QVBoxLayout(walkPanel(shown, "walkOrganizerBoulders"));
         competitions::CompetitionEntity comp;
         comp.id = QStringLiteral("walkLive");
         comp.creatorId = QStringLiteral("org");
         column->addWidget(new competitions::CompBouldersEditor(comp, true));
         column->addWidget(new competitions::CompBouldersEditor(comp, false), 1);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the organizer console's boulders",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkOrganizerConsole"));
         column->setContentsMargins(0, 0, 0, 0);
         // The console loads the competition by its id, so it depends on the fixture's walkLive
         // and not on an object made here.
         column->addWidget(new competitions::CompOrganizerDetailScreen(QStringLiteral("walkLive")));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the creation wizard with a name typed",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkCreationWizard"));
         column->setContentsMargins(0, 0, 0, 0);
         // No id means a new competition. The row for the second step passes walkDraft instead and
         // continues a stored one.
         column->addWidget(new competitions::CreateCompWizardScreen(std::nullopt));
         auto* name = shown->window()->findChild<QLineEdit*>(QStringLiteral("compNameField"));
         ASSERT_NE(name, nullptr);
         QTest::keyClicks(name, QStringLiteral("Jarny pohar"));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the boulder editor",
       [](QWidget* shown) {
         // Marked as incomplete, so the editor also shows what it says about a boulder that still
         // lacks something.
         competitions::CompetitionBoulder boulder;
         boulder.id = QStringLiteral("lb0");
         boulder.competitionId = QStringLiteral("walkLive");
         boulder.name = QStringLiteral("Žltá hrana");
         boulder.grade = QStringLiteral("6B");
         boulder.incomplete = true;
         competitions::BoulderEditInputs in;
         in.editing = boulder;
         in.defaultName = boulder.name;
         in.mapUrl = QStringLiteral("file:///nowhere.png");
         in.creatorId = QStringLiteral("org");
         in.creatorName = QStringLiteral("Olga");
         in.competitionId = QStringLiteral("walkLive");
         // The editor is given its repository along with the other inputs, so it is read here from
         // the session that is on screen; one from elsewhere would write past the page's own data.
         in.repository =
             platform::state::ProviderScope::containerOf(shown)->read(competitions::competitionRepositoryProvider);
         platform::async::detach(competitions::openBoulderEditSheet(shown, in));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the draft in the creation wizard on its second step",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkCreationDraft"));
         column->setContentsMargins(0, 0, 0, 0);
         // The wizard is opened with the id of a stored draft, which it has to load first. That is
         // why the name field is looked for after the settling that follows.
         column->addWidget(new competitions::CreateCompWizardScreen(QStringLiteral("walkDraft")));
         ::dorv::test::settleUntilIdle(
             {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
              .deferredDeletes = true});
         auto* name = shown->window()->findChild<QLineEdit*>(QStringLiteral("compNameField"));
         ASSERT_NE(name, nullptr);
         QTest::keyClicks(name, QStringLiteral("Jarny pohar"));
         // The first step wants a name before it lets go, so the button is clicked after the
         // typing and leads to the second step.
         clickNamed(shown->window(), "compWizardPrimary");
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the boulder editor's map, save status and Done",
       [](QWidget* shown) {
         // Unlike the boulder of the earlier editor row this one is not marked incomplete, and the
         // row is about the lower end of the page: the map, the save status and the button.
         competitions::CompetitionBoulder boulder;
         boulder.id = QStringLiteral("lb1");
         boulder.competitionId = QStringLiteral("walkLive");
         boulder.name = QStringLiteral("Modrý roh");
         boulder.grade = QStringLiteral("6B");
         competitions::BoulderEditInputs in;
         in.editing = boulder;
         in.defaultName = boulder.name;
         in.mapUrl = QStringLiteral("file:///nowhere.png");
         in.creatorId = QStringLiteral("org");
         in.creatorName = QStringLiteral("Olga");
         in.competitionId = QStringLiteral("walkLive");
         in.repository =
             platform::state::ProviderScope::containerOf(shown)->read(competitions::competitionRepositoryProvider);
         platform::async::detach(competitions::openBoulderEditSheet(shown, in));
         // The sheet is a page of the root navigator, so it is found on top of it as soon as the
         // call has returned. The scrolling waits until it has been laid out, because before that
         // there is no height to scroll through.
         auto* sheet = qobject_cast<competitions::BoulderEditSheet*>(
             platform::router::Router::of(shown)->rootNavigator()->topPage());
         ASSERT_NE(sheet, nullptr);
         // Down to the end of the page once it is laid out.
         QTimer::singleShot(0, sheet, [sheet] { sheet->frame()->scroll()->jumpTo(1e6); });
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the organizer console on its information tab",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkConsoleInfo"));
         column->setContentsMargins(0, 0, 0, 0);
         // The competition is loaded by id, and settling comes before the tab is chosen, so the
         // tabs have their data when one is selected. Index 2 is the information tab and 3 the
         // settings, as the two rows name them.
         auto* console = new competitions::CompOrganizerDetailScreen(QStringLiteral("walkComp"));
         column->addWidget(console);
         ::dorv::test::settleUntilIdle(
             {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
              .deferredDeletes = true});
         console->selectTab(2);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the organizer console on its settings tab",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkConsoleSettings"));
         column->setContentsMargins(0, 0, 0, 0);
         // Built anew and not reused from the row before: each row runs in a program of its own,
         // which is gone when the next begins.
         auto* console = new competitions::CompOrganizerDetailScreen(QStringLiteral("walkComp"));
         column->addWidget(console);
         ::dorv::test::settleUntilIdle(
             {.scheduler = dynamic_cast<platform::async::FakeScheduler*>(&platform::async::defaultScheduler()),
              .deferredDeletes = true});
         console->selectTab(3);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the run cards of a paused and a finished competition",
       [](QWidget* shown) {
         auto* column = new QVBoxLayout(walkPanel(shown, "walkRunCards"));
         // Made as objects alone, as the cards take them directly. The ids are not on the server,
         // so nothing stored can change what the cards show.
         competitions::CompetitionEntity paused;
         paused.id = QStringLiteral("walkPausedCard");
         paused.name = QStringLiteral("Boulder Cup");
         paused.status = competitions::CompetitionStatus::running;
         paused.startedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
         // Paused at the very moment it started, so none of its 90 minutes has run and the card's
         // time stands still, whatever the clock says.
         paused.pausedAt = paused.startedAt;
         paused.durationMinutes = 90;
         // A copy of the paused one with another status and without the pause, so the second card
         // differs in its state and not in its name or times.
         competitions::CompetitionEntity finished = paused;
         finished.id = QStringLiteral("walkFinishedCard");
         finished.status = competitions::CompetitionStatus::finished;
         finished.pausedAt.reset();
         column->addWidget(new competitions::CompRunCard(paused));
         column->addWidget(new competitions::CompRunCard(finished));
         column->addStretch(1);
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the start question with its countdown",
       [](QWidget* shown) {
         // The action gets the container by reference, so a missing one has to be caught before it
         // is used.
         platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
         ASSERT_NE(c, nullptr);
         competitions::CompetitionEntity comp;
         comp.id = QStringLiteral("walkSoon");
         comp.name = QStringLiteral("Winter Open");
         // walkSoon is stored as scheduled, the state from which a competition can be started. The
         // walk leaves the question open and lets nobody confirm it, so the competition stays
         // scheduled for the other rounds.
         platform::async::detach(competitions::runCompAction(shown, *c, comp, QStringLiteral("start")));
       }},
      {"/walls",
       true,
       {{"onboarding_seen", true}, {"analytics_consent_v1", true}},
       "the duplicate dialog",
       [](QWidget* shown) {
         platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(shown);
         ASSERT_NE(c, nullptr);
         competitions::CompetitionEntity comp;
         comp.id = QStringLiteral("walkComp");
         comp.name = QStringLiteral("Boulder Cup");
         // The same entry point as for the start, told apart by the action's name. The dialog is
         // left open, so no copy is written.
         platform::async::detach(competitions::runCompAction(shown, *c, comp, QStringLiteral("duplicate")));
       }},
  };
  return locations;
}

// The plain texts of the catalogue sources: key -> language -> text.
using Texts = QHash<QString, QHash<QString, QString>>;

// Read once from the source tree and kept. The sources are read and not the built-in catalogue,
// because the check needs to go from a text back to its key and language.
const Texts& catalogueTexts() {
  static const Texts texts = [] {
    Texts out;
    const QDir folder(QStringLiteral(DORV_SOURCE_DIR "/l10n/messages"));
    // The messages are spread over several files, and their keys land in one table; the file a
    // text came from does not matter here.
    for (const QString& name : folder.entryList({QStringLiteral("*.json")})) {
      QFile file(folder.filePath(name));
      // A file that cannot be opened is passed over, and the texts in it are then unknown to the
      // check and treated like a climber's own words.
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QJsonObject messages = QJsonDocument::fromJson(file.readAll()).object().value("messages").toObject();
      for (auto it = messages.begin(); it != messages.end(); ++it) {
        const QJsonObject message = it.value().toObject();
        // A message with parameters is shown with its values filled in, so it would not equal the
        // text in the source; such messages are left out of the comparison.
        if (message.contains(QStringLiteral("params"))) continue;
        // Keys that begin with @ carry notes about the message and are not languages.
        for (auto lang = message.begin(); lang != message.end(); ++lang)
          if (!lang.key().startsWith('@') && lang.value().isString())
            out[it.key()][lang.key()] = lang.value().toString();
      }
    }
    return out;
  }();
  return texts;
}

// Keys whose text in some language is `text`.
QHash<QString, QStringList> keysByText() {
  // The table turned round. One text can belong to several keys, so the value is a list, and a key
  // stands in it once for each language that shares the text; a word spelled alike in three
  // languages brings its key three times.
  QHash<QString, QStringList> out;
  const Texts& texts = catalogueTexts();
  for (auto it = texts.begin(); it != texts.end(); ++it)
    for (const QString& text : it.value()) out[text].append(it.key());
  return out;
}

// The program's registrations over the shared accounts fixture: the process's accounts handles
// are the fixture's authentication client and database, as start-up connects the real ones.
class WalkTest : public auth::test::AccountsTest {
 protected:
  // Sets the process up as a program start would, then fills the server with what the walk's pages
  // show. The data is written before anyone signs in, and it stays for all the rows of one test.
  WalkTest() {
    app::registerProgram();
    auth::AccountsBackend& handles = auth::AccountsBackend::process();
    // A copy of the old handles, taken before they are changed through the reference, so that the
    // destructor can put them back for the next test.
    previousHandles_ = handles;
    handles.auth = auth_.get();
    // Swaps in handles to the fixture's database and keeps the old ones in one step. The helpers
    // above fetch their database from here, so it must be in place before a row runs.
    previousProgramHandles_ = std::exchange(core::ProgramHandles::process(), core::ProgramHandles(db_.get()));
    // The device claims to be German. A text that followed the device and not the stored choice
    // would therefore come out in German and be found as foreign in the runs of the other
    // languages.
    core::AppStrings::setPlatformLocaleSource([] { return l10n::Locale::parse("de_DE"); });
    // Walls for the walls tab and the map: one with a photo that does not load, one without.
    serverWrite(
        {platform::docdb::Write::set("walls/walkA", {{"name", "Boulder Bar"},
                                                     {"creatorId", "setter"},
                                                     {"routeCount", 12},
                                                     {"hidden", false},
                                                     {"location", "Bratislava"},
                                                     {"photoUrls", platform::docdb::Array{"http://127.0.0.1:9/a.jpg"}},
                                                     {"placeId", "none"},
                                                     {"competitionId", "walkComp"}}),
         platform::docdb::Write::set("walls/walkB", {{"name", "Crux Hall"},
                                                     {"creatorId", "setter"},
                                                     {"routeCount", 1},
                                                     {"hidden", false},
                                                     {"location", "Košice"}})});
    // Enough routes on the first wall for the sort and filter controls, with rules and tags for chips.
    QList<platform::docdb::Write> routes;
    // Even numbers are graded 7A and odd ones 6B, eight of each. Routes 3, 4 and 5 carry one
    // speciality apiece: all feet, campus, and tags of which one is a mere symbol. They are
    // created a minute apart, 60,000,000 microseconds, so sorting by date has one clear order.
    for (int i = 0; i < 16; ++i)
      routes << platform::docdb::Write::set(
          QStringLiteral("walls/walkA/routes/r%1").arg(i),
          {{"name", QStringLiteral("Route %1").arg(i)},
           {"grade", i % 2 ? "6B" : "7A"},
           {"creatorId", "setter"},
           {"creatorName", "Setter"},
           {"hidden", false},
           {"order", i},
           {"allFeet", i == 3},
           {"campus", i == 4},
           {"tags", i == 5 ? platform::docdb::Array{"crimp", "✨"} : platform::docdb::Array{}},
           {"createdAt", platform::docdb::Timestamp::fromMicros(1'700'000'000'000'000 + qint64(i) * 60'000'000)}});
    // The routes that the walk's own climbing records name (the rules take records of existing
    // routes only).
    for (const char* id : {"walkFlash", "walkSent", "walkUnsent", "walkTried"})
      routes << platform::docdb::Write::set(QStringLiteral("walls/walkA/routes/") + QLatin1String(id),
                                            {{"name", QString::fromLatin1(id)},
                                             {"grade", "6B"},
                                             {"creatorId", "setter"},
                                             {"creatorName", "Setter"},
                                             {"hidden", false},
                                             {"order", 100}});
    // A running competition with a ranking and a password, and a scheduled one, for the pinned
    // cards, the join gate and the spectator screen.
    const auto competition = [](const char* name, const char* status) {
      // The fields that the competitions share; callers insert what is special afterwards, and an
      // inserted field replaces the one given here.
      return platform::docdb::Map{{"name", name},
                                  {"location", "Bratislava"},
                                  {"creatorId", "org"},
                                  {"status", status},
                                  {"scoringVersion", 2},
                                  {"isHiddenFromWalls", false},
                                  {"createdAt", platform::docdb::Timestamp{1}}};
    };
    // A draft as the wizard leaves it: scheduled, flagged as a draft and kept off the walls, with
    // twelve boulders planned and none written. Two rows of the walk use it, one of them to
    // continue it.
    platform::docdb::Map draft = competition("", "scheduled");
    draft.insert("draft", true);
    draft.insert("isHiddenFromWalls", true);
    draft.insert("plannedBoulders", 12);
    routes << platform::docdb::Write::set("competitions/walkDraft", draft);
    // A running competition with a time limit for the live scoring screen, with two boulders.
    platform::docdb::Map live = competition("Spring Jam", "running");
    // Hidden from the walls, so this competition appears where a row opens it by its id and does
    // not add a card to the walls pages.
    live.insert("isHiddenFromWalls", true);
    // Started now by the fake clock and running for 600 minutes, or 36,000 seconds. The rows that
    // move the clock take 778 seconds at the most and about twenty minutes together, so it is
    // still running when the live rows open it.
    live.insert("startedAt", platform::docdb::Timestamp::fromDateTime(fake_.now()));
    live.insert("durationMinutes", 600);
    live.insert("showLiveLeaderboard", true);
    routes << platform::docdb::Write::set("competitions/walkLive", live)
           << platform::docdb::Write::set(
                  "competitions/walkLive/private/secret",
                  {{"climberPassword", "walk"},
                   {"climberPasswordHash", "0000000000000000000000000000000000000000000000000000000000000000"},
                   {"climberPasswordHashLower", "0000000000000000000000000000000000000000000000000000000000000000"}});
    // The boulders lb0 and lb1 are also the ones that the two rows for the boulder editor name, so
    // the editor works on documents that exist.
    for (int i = 0; i < 2; ++i)
      routes << platform::docdb::Write::set(QStringLiteral("competitions/walkLive/boulders/lb%1").arg(i),
                                            {{"name", i ? "Modrý roh" : "Žltá hrana"},
                                             {"order", i},
                                             {"competitionId", "walkLive"},
                                             {"creatorId", "org"},
                                             {"grade", "6B"}});
    // walkComp is the running one that the first wall names as its competition. walkSoon stays
    // scheduled for the start question, and the stored leaderboard gives the spectator's page a
    // ranking to draw.
    routes << platform::docdb::Write::set("competitions/walkComp", competition("Boulder Cup", "running"))
           << platform::docdb::Write::set("competitions/walkSoon", competition("Winter Open", "scheduled"))
           << platform::docdb::Write::set(
                  "competitions/walkComp/private/secret",
                  {{"climberPassword", "walk"},
                   {"climberPasswordHash", "0000000000000000000000000000000000000000000000000000000000000000"},
                   {"climberPasswordHashLower", "0000000000000000000000000000000000000000000000000000000000000000"}})
           << platform::docdb::Write::set("competitions/walkComp/leaderboard/live",
                                          {{"entries", platform::docdb::Array{platform::docdb::Map{
                                                           {"u", "B"},
                                                           {"n", "Bea"},
                                                           {"r", 1},
                                                           {"tops", 3},
                                                           {"zones", 4},
                                                           {"attemptsToTop", 5},
                                                           {"attemptsToZone", 4},
                                                           {"f", true}}}},
                                           {"final", false},
                                           {"updatedAt", platform::docdb::Timestamp{1'700'000'000'000'000}}});
    // A finished competition for the organizer's ranking and settings tabs: two boulders, a
    // climber with results and a guest without.
    {
      // Finished, so its tabs show their state after the end. It is kept off the walls like the
      // live one, as it is needed only where a row names it.
      platform::docdb::Map rank = competition("Autumn Cup", "finished");
      rank.insert("isHiddenFromWalls", true);
      routes << platform::docdb::Write::set("competitions/walkRank", rank);
      // Two boulders rb0 and rb1, while the scorecard below has a result for rb0 alone: the
      // ranking meets a boulder nobody has tried, and the guest meets an empty card.
      for (int i = 0; i < 2; ++i)
        routes << platform::docdb::Write::set(
            QStringLiteral("competitions/walkRank/boulders/rb%1").arg(i),
            {{"name", i ? "Modrý roh" : "Žltá hrana"}, {"order", i}, {"grade", "6B"}});
      routes << platform::docdb::Write::set(
                    "competitions/walkRank/scorecards/walkBea",
                    {{"uid", "walkBea"},
                     {"climberName", "Bea"},
                     {"finished", true},
                     {"results", platform::docdb::Map{{"rb0", platform::docdb::Map{{"f", 1}, {"z", 1}, {"t", 1}}}}}})
             << platform::docdb::Write::set("competitions/walkRank/scorecards/guest_walk1",
                                            {{"uid", "guest_walk1"},
                                             {"climberName", "Gus"},
                                             {"guest", true},
                                             {"results", platform::docdb::Map{}}});
    }
    // Generator templates on the first wall: a ready one and one still being prepared.
    {
      // Both templates come from one source. The draft is the ready one cut down to five holds,
      // which is what makes it count as still being prepared, and the copy is taken before that so
      // the ready one keeps its holds. The id walkGone is written nowhere and stands for a
      // template that is missing.
      generator::WallTemplate ready = generator::test::readyScreenTemplate("setter", "walkA");
      generator::WallTemplate draft = ready;
      draft.authorName = QStringLiteral("Setter Sam");
      draft.holds.resize(5);
      routes << platform::docdb::Write::set("wallTemplates/walkTpl", ready.toMap())
             << platform::docdb::Write::set("wallTemplates/walkDraft", draft.toMap());
    }
    // Sends for the wall's leaderboard.
    routes << platform::docdb::Write::set(
        "userRouteStats/B_r1",
        {{"uid", "B"}, {"routeId", "r1"}, {"wallId", "walkA"}, {"sent", true}, {"userName", "Bea"}});
    // Despite its name the list holds competitions, templates and a send as well; they go to the
    // server together in the order in which they were added.
    serverWrite(routes);
    // Maps draw from tiles that answer at once that there are none: the walk never leaves this
    // machine and no download outlives it.
    auto http = std::make_unique<platform::device::FakeHttpClient>();
    // Answers on the spot with 404 and an empty body, so a map settles without tiles instead of
    // waiting for a network.
    http->handler = [](const platform::device::HttpRequest&) { return platform::device::HttpResponse{404, {}, {}}; };
    tiles_ = std::make_unique<map::TileImages>(std::move(http), nullptr);
  }
  // Undoes what the constructor and App changed for the whole process. The sources go first,
  // because they refer to objects of this test: the authentication source is a member of the last
  // App, and that is gone by now.
  ~WalkTest() override {
    core::AuthStateNotifier::setSource(nullptr);
    core::AppStrings::setPlatformLocaleSource({});
    // No language is current any more, so the next test starts without the one that this walk
    // chose last.
    core::AppStrings::update(std::nullopt);
    auth::AccountsBackend::process() = previousHandles_;
    core::ProgramHandles::process() = previousProgramHandles_;
  }
  // Events, due fake timers and pending deletions, until nothing is left to do now.
  void settleAll() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }

  // What the program's sessions get in place of this desktop's services, and page transitions
  // that end as they start.
  std::vector<platform::state::Override> deviceOverrides() const {
    // The tile images are passed by plain pointer and stay with the fixture, so a program built
    // with these overrides must be gone before the fixture is. App objects are locals of the
    // tests, which sees to that.
    return {map::tileImagesProvider.overrideWithValue(tiles_.get()),
            core::transitionControlProvider.overrideWithValue(transitions_)};
  }

  // Kept by value, so they stay intact while the process's own handles are changed through a
  // reference.
  auth::AccountsBackend previousHandles_;
  core::ProgramHandles previousProgramHandles_;
  // One control for all the programs of a test. In instant mode a pushed page stands in its final
  // place at once, so a row can click on it without waiting for a slide to end.
  std::shared_ptr<platform::router::TransitionControl> transitions_ =
      std::make_shared<platform::router::TransitionControl>(platform::router::TransitionControl::Mode::Instant);
  std::unique_ptr<map::TileImages> tiles_;
};

// The session root with the application root, the language and theme stored as the user chose,
// following the fixture's sign-in state.
struct App {
  // The members are set up in the order they are declared. Pointers to the store, the session and
  // the lifecycle are handed to the session root, so an App has to stay where it was built and
  // cannot be copied or moved about.
  App(const WalkLocation& at, const QString& language, bool dark, std::function<void()> settleAll,
      std::vector<platform::state::Override> overrides, int width = 420)
      : store([&] {
          // A copy of the row's values, because the row is shared by all the languages. The
          // language and theme are written last and so win over anything the row might have set.
          MemoryPreferencesStore::Values values = at.prefs;
          values["app_locale"] = language;
          values["dorv_theme_mode"] = dark ? QStringLiteral("dark") : QStringLiteral("light");
          return values;
        }()),
        auth(false),
        settle(std::move(settleAll)) {
    // The session follows the sign-in state before the root exists, so the program's first look at
    // it already finds the walker and does not pass through the login page.
    auth.follow(*auth::AccountsBackend::process().auth);
    core::AuthStateNotifier::setSource(&auth);
    core::SessionRoot::Options options;
    options.store = &store;
    options.auth = &auth;
    options.lifecycle = &lifecycle;
    // Called for each generation of the session, so a restart gets a new application root and not
    // the used one.
    options.child = [] { return new core::DorvApp; };
    options.overrides = std::move(overrides);
    // The program starts at the location, as it does when the platform hands it a start route:
    // the page is built once, not after the home page that a start without one would build first.
    // Later generations (a sign-in that starts the session over) begin at home again.
    core::setPlatformStartLocation(QString::fromUtf8(at.location));
    // Built after the start location has been set above, since the program asks for it while it
    // starts.
    root = std::make_unique<core::SessionRoot>(std::move(options));
    root->resize(width, 760);
    root->show();
    // Settled while the start location is still set. Clearing it before this could leave a page
    // that is built a little later without its address.
    settle();
    // Cleared once it has been used, so that neither a restarted session nor the next App finds an
    // address that was not meant for it.
    core::setPlatformStartLocation(std::nullopt);
  }
  ~App() {
    // The root goes first, while the store, session and lifecycle it points to still exist.
    // Settling afterwards runs the deletions that were put off, so no widget of this program is
    // left over for the next row.
    root.reset();
    settle();
  }
  // Null when the root shows something other than the application, which the walk asserts before
  // it goes on.
  core::DorvApp* app() const { return dynamic_cast<core::DorvApp*>(root->applicationView()); }
  // Read anew on each call, because a restarted session has another container and router. The
  // container owns the router; the plain pointer is good for as long as that session lasts.
  platform::router::Router* router() const { return root->container().read(core::routerProvider).get(); }

  MemoryPreferencesStore store;
  core::AuthSession auth;
  std::function<void()> settle;
  platform::device::FakeAppLifecycle lifecycle;
  // Declared last and so destroyed first, should it still be alive: everything above it is
  // something the root points to.
  std::unique_ptr<core::SessionRoot> root;
};

// The toolkit's own translations of a language, as the program installs them (none for English).
const QTranslator* toolkitCatalogue(const QString& language) {
  // Kept for the process, since each language is needed again and again. A failed load is kept as
  // well, as null, so the file is not searched for a second time and each caller can report the
  // missing translation.
  static QHash<QString, std::shared_ptr<QTranslator>> loaded;
  // The toolkit's own texts are English already, so there is nothing to load and null is no
  // failure here. Callers tell the two cases apart by the language.
  if (language == QLatin1String("en")) return nullptr;
  auto it = loaded.find(language);
  if (it == loaded.end()) {
    auto translator = std::make_shared<QTranslator>();
    // load() answers false when there is no file for the language; the empty translator is then
    // dropped, so it cannot pass for one whose texts are all fine.
    if (!translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      translator.reset();
    it = loaded.insert(language, translator);
  }
  return it.value().get();
}

// Where the toolkit's own dialogs keep their texts.
constexpr const char* kToolkitContexts[] = {
    "QFileDialog",       "QPlatformTheme",   "QFileSystemModel", "QMessageBox", "QAbstractFileIconProvider",
    "QFileIconProvider", "QDialogButtonBox", "QColorDialog",     "QInputDialog"};

// The toolkit's dialogs in windows of their own (file dialogs, message boxes): their title is the
// program's text of the language, every text of the toolkit in them (labels, buttons, lists,
// column heads) is the toolkit's translation into the language, not its English source, and their
// dates and numbers are formatted for the language. Their texts are read against their own
// window's picture. Returns how many texts it checked.
int checkToolkitDialogs(QWidget* root, const QString& language, const std::string& where,
                        const std::function<void(const ::dorv::test::ShownText&)>& also) {
  int checked = 0;
  for (QDialog* dialog : root->findChildren<QDialog*>()) {
    // The program's own sheets and dialogs lie inside the main window and are read together with
    // it. Here only windows of their own count, as the main window's picture does not include
    // them.
    if (!dialog->isWindow() || !dialog->isVisible()) continue;
    const std::string at = where + ", the dialog " + dialog->metaObject()->className();
    if (qEnvironmentVariableIsSet("DORV_WALK_PICTURES"))
      ::dorv::test::renderToPng(
          dialog, QStringLiteral("walk_dialog_") +
                      QString::fromStdString(at).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                         QStringLiteral("_")));
    // Null for English, and the loop over the texts then skips them: the English source is the
    // right text in that language.
    const QTranslator* catalogue = toolkitCatalogue(language);
    if (language != QLatin1String("en")) {
      EXPECT_NE(catalogue, nullptr) << at << ": the toolkit has no translations into " << language.toStdString()
                                    << " (scripts/setup-deps installs them)";
    }
    // Only the language is compared, not the country, because the program may choose a region of
    // its own for a language.
    EXPECT_EQ(dialog->locale().language(), QLocale(language).language())
        << at << ": dates and numbers are formatted for "
        << QLocale::languageToString(dialog->locale().language()).toStdString();
    QStringList texts{dialog->windowTitle()};
    // Gathers the texts by the kind of widget, since each kind keeps them somewhere else. Tool
    // tips are taken too, as buttons with an icon alone have no other words.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text() << button->toolTip();
      // All entries of a list are read, including those that would only show once it is opened.
      if (auto* combo = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
      // The heads of the columns belong to the model and are not widgets, so they are asked for by
      // column. A view without a model has none.
      if (auto* view = qobject_cast<QTreeView*>(w); view && view->model())
        for (int c = 0; c < view->model()->columnCount(); ++c)
          texts << view->model()->headerData(c, Qt::Horizontal).toString();
    }
    for (const QString& text : texts) {
      if (text.trimmed().isEmpty() || !catalogue) continue;
      // The shown text is looked up as if it were an English source. "Cancel" has a translation
      // that differs from it, so showing it is a failure; a text that is already translated is no
      // source and comes back empty. One that reads the same in both languages passes as well.
      for (const char* context : kToolkitContexts) {
        const QString translated = catalogue->translate(context, text.toUtf8().constData());
        EXPECT_TRUE(translated.isEmpty() || translated == text)
            << at << " shows the toolkit's English \"" << text.toStdString() << "\"; in " << language.toStdString()
            << " it is \"" << translated.toStdString() << "\"";
      }
    }
    // The dialog itself counts as one, on top of the texts that are read for their contrast in the
    // next line.
    ++checked;
    checked += ::dorv::test::expectLegibleTexts(dialog, at, also);
  }
  return checked;
}

// Checks every text shown in the window: legible against the colour behind it, and the
// language's own where the catalogue has it. Returns how many texts it checked.
int checkShownTexts(QWidget* root, const QString& language, const std::string& where) {
  // DORV_WALK_PICTURES=1 writes every step of the walk to the test output folder, for a person to
  // look at (overflow, cut texts, colours).
  if (qEnvironmentVariableIsSet("DORV_WALK_PICTURES"))
    ::dorv::test::renderToPng(
        root, QStringLiteral("walk_") + QString::fromStdString(where).replace(
                                            QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_")));
  // Nothing is wider than the window: no page scrolls sideways in any language.
  for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
    // An area whose bar is switched off cannot show one, so there is nothing to learn from it; the
    // others must do without a bar because their content fits.
    if (!area->isVisible() || area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible())
        << where << ": " << area->objectName().toStdString() << " scrolls sideways";
  }
  // Check boxes and radio rings stand out from what lies around them at 3:1.
  QImage picture;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    if (!button->isVisible() || (!radio && !qobject_cast<QCheckBox*>(button))) continue;
    // Taken when the first box or ring turns up and then shared, so a page without them is spared
    // the cost of a picture.
    if (picture.isNull()) picture = root->grab().toImage();
    QStyleOptionButton option;
    option.initFrom(button);
    // The style knows where within the button the box or ring is drawn; the rest is its label,
    // which the text check deals with.
    const QRect local = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    const QRect ring(button->mapTo(root, local.topLeft()), local.size());
    // A box that is scrolled out of view or cut by the window's edge is left out. The 2 px more
    // are there because the colour around it is read just outside.
    if (!picture.rect().contains(ring.adjusted(-2, -2, 2, 2))) continue;
    // One pixel stands for the surroundings: two to the left of the indicator, at half its height.
    const QColor around(picture.pixel(ring.left() - 2, ring.center().y()));
    // 1 is the ratio of two equal colours, the lowest there is. The loop keeps the strongest
    // pixel, so an outline, a fill or a tick that reaches 3 : 1 is enough and the anti-aliased
    // pixels beside it do no harm.
    double best = 1;
    for (int x = ring.left(); x <= ring.right(); ++x)
      for (int y = ring.top(); y <= ring.bottom(); ++y)
        best = std::max(best, ::dorv::test::contrastRatio(QColor(picture.pixel(x, y)), around));
    EXPECT_GE(best, 3.0) << where << ": the " << (radio ? "radio ring " : "check box ")
                         << button->objectName().toStdString() << " against " << around.name().toStdString();
  }
  // Built from the whole catalogue at the first call and kept, as the same table serves all
  // languages.
  static const QHash<QString, QStringList> byText = keysByText();
  const Texts& texts = catalogueTexts();
  const auto ownLanguage = [&](const ::dorv::test::ShownText& shown) {
    // An icon's ligature ("place", "edit") is no text of any language.
    if (shown.widget->font().family().contains(QLatin1String("Material"), Qt::CaseInsensitive)) return;
    // A glossary category's name is the glossary's content, in the glossary language the reader
    // chose ("Holds" there is no catalogue text of another language).
    if (shown.widget->objectName() == QLatin1String("glossaryCategoryHeader")) return;
    // Looks at all the keys that have this text. One that has it in the current language settles
    // the matter; the others show where it would be foreign.
    bool ownText = false;
    QString foreignKey;
    for (const QString& key : byText.value(shown.text)) {
      if (texts[key].value(language) == shown.text)
        ownText = true;
      else
        foreignKey = key;
    }
    // A text that no key has passes, as it is a name, a number or something a climber wrote. A
    // text known in this language passes too, even when another language spells it the same. What
    // fails is a text that the catalogue knows from other languages alone.
    EXPECT_TRUE(ownText || foreignKey.isEmpty())
        << where << ": " << shown.widget->objectName().toStdString() << " shows \"" << shown.text.toStdString()
        << "\", the text of " << foreignKey.toStdString() << " in another language; here it is \""
        << texts[foreignKey].value(language).toStdString() << "\"";
  };
  // A dialog's title is the program's own text of the language.
  for (QDialog* dialog : root->findChildren<QDialog*>()) {
    if (!dialog->isWindow() || !dialog->isVisible()) continue;
    // Stricter than for the texts on a page: the title has to be a catalogue text of this
    // language, so one that no key knows fails here as well.
    const QStringList keys = byText.value(dialog->windowTitle());
    EXPECT_TRUE(std::any_of(keys.cbegin(), keys.cend(),
                            [&](const QString& key) { return texts[key].value(language) == dialog->windowTitle(); }))
        << where << ": the dialog's title \"" << dialog->windowTitle().toStdString() << "\" is not a text of "
        << language.toStdString();
  }
  return ::dorv::test::expectLegibleTexts(root, where, ownLanguage) +
         checkToolkitDialogs(root, language, where, ownLanguage);
}

// Each location is opened fresh in each language in the light theme, then switched to the dark
// theme and to the next language while it stays open: the start-up and the live changes.
// One case per language, signed out and signed in, so that the walk's steps run side by side.
class WalkEveryLocation : public WalkTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(WalkEveryLocation, SpeaksTheLanguageAndReadsInBothThemes) {
  // The animations are driven by hand, so a change of look stands still until the clock is moved
  // and does not depend on how fast the machine is.
  platform::ui::ManualAnimationClock clock(false);
  const auto finishBlend = [&] {
    // The look's blend runs to its end, as it does on screen within 200 ms.
    clock.advance(400);
    settleAll();
  };
  const auto [signedIn, index] = GetParam();
  const std::vector<core::SupportedLocale>& languages = core::supportedAppLocales();
  ASSERT_LT(std::size_t(index), languages.size());
  const QString language = languages[std::size_t(index)].locale.languageCode();
  // The last language goes on to the first: with eight of them index 7 leads to (7 + 1) % 8 = 0.
  // So each language is also reached by a live switch, in the run of the one before it.
  const QString next = languages[(std::size_t(index) + 1) % languages.size()].locale.languageCode();
  int checked = 0;
  QString uid;
  if (signedIn) {
    // The uid goes into the names and owners of the documents below, so the sign-in has to come
    // before this data, while the data of WalkTest needs no user.
    uid = signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
    // A generator template of the walker's own, for the library's edit and delete.
    {
      // Made with the walker's uid as its author, which the editor's author pages and the
      // library's delete button depend on. The ready template of the fixture belongs to someone
      // else.
      generator::WallTemplate mine = generator::test::readyScreenTemplate(uid, "walkA");
      mine.name = QStringLiteral("Ľavý previs");
      serverWrite({platform::docdb::Write::set("wallTemplates/walkMine", mine.toMap())});
    }
    // Another climber, so that the users list shows a tile.
    serverWrite(
        {platform::docdb::Write::set(
             "users/B", platform::docdb::Map{{"uid", "B"},
                                             {"displayName", "Bea 🧗‍♀️ Nováková 👩‍👩‍👧"},
                                             {"bio", "Crimps and slopers"},
                                             {"instagram", "@bea"},
                                             {"phoneNumber", "+421 900 123 456"},
                                             {"otherContact", "Signal: bea"},
                                             {"climbProfile1", "crags.example/bea"}}),
         // Bea's sends and the route she set, for her profile's lists and charts.
         platform::docdb::Write::set("userRouteStats/B_walkBea", platform::docdb::Map{{"uid", "B"},
                                                                                      {"routeId", "walkBea"},
                                                                                      {"wallId", "walkA"},
                                                                                      {"attempts", 0},
                                                                                      {"sent", true},
                                                                                      {"originalGrade", "6B"},
                                                                                      {"routeName", "Bein previs"}}),
         platform::docdb::Write::set("walls/walkA/routes/walkBea",
                                     platform::docdb::Map{{"name", "Bein previs"},
                                                          {"grade", "6B"},
                                                          {"creatorId", "B"},
                                                          {"hidden", false},
                                                          {"tags", platform::docdb::Array{"Crimp"}}})});
    // A wall template of the walker's own, for the template editor's author pages.
    {
      generator::WallTemplate mine = generator::test::readyScreenTemplate(uid, "walkA");
      mine.name = QStringLiteral("Ľavý previs");
      serverWrite({platform::docdb::Write::set("wallTemplates/walkMine", mine.toMap())});
    }
    // A meetup of hers for the meetups tab and its page: tomorrow at six, with two contacts.
    const QDateTime tomorrow(platform::async::defaultScheduler().now().toLocalTime().date().addDays(1), QTime(0, 0));
    // Date and time are stored twice, as texts for reading and as moments for sorting. The start
    // is midnight plus 18 × 3600 = 64,800 seconds, six in the evening; it expires at the midnight
    // after and was created at the midnight before today. All hang on the scheduler's date, so the
    // meetup does not grow old.
    serverWrite({platform::docdb::Write::set(
        "invites/B_0",
        platform::docdb::Map{
            {"ownerId", "B"},
            {"ownerName", "Bea 🧗‍♀️ Nováková 👩‍👩‍👧"},
            {"category", "bouldering"},
            {"place", "Boulder Bar"},
            {"text", "Crimps and slopers"},
            {"date", invites::Invite::dayKey(tomorrow)},
            {"time", "18:00"},
            {"visibility", "public"},
            {"contacts", platform::docdb::Map{{"instagram", "@bea"}, {"phone", "+421 900 123 456"}}},
            {"wallId", "walkA"},
            {"startsAt", platform::docdb::Value(platform::docdb::Timestamp::fromDateTime(tomorrow.addSecs(18 * 3600)))},
            {"expiresAt", platform::docdb::Value(platform::docdb::Timestamp::fromDateTime(tomorrow.addDays(1)))},
            {"createdAt", platform::docdb::Value(platform::docdb::Timestamp::fromDateTime(tomorrow.addDays(-2)))},
            {"updatedAt", platform::docdb::Value(platform::docdb::Timestamp::fromDateTime(tomorrow.addDays(-2)))}})});
    // Notifications of a few kinds for the list, and polls on home: one to answer of each kind
    // of control, one answered with its results.
    using platform::docdb::Array;
    using platform::docdb::Map;
    using platform::docdb::Write;
    // Adds the sender and the time that the notifications have in common, so the calls below name
    // just the kind and what belongs to it.
    const auto note = [&](const char* id, Map fields) {
      fields.insert("createdAt", platform::docdb::Timestamp::fromMicros(1'700'000'000'000'000));
      fields.insert("fromName", "Bea");
      fields.insert("fromUid", "B");
      return Write::set("users/" + uid + "/notifications/" + id, fields);
    };
    // The counts fit each other, 1 + 2 = 3 votes in total. The type is turned into a QString
    // before it is compared, since == on two plain character pointers would compare addresses and
    // not letters.
    const auto poll = [](const char* id, const char* type, Array options) {
      return Write::set(QStringLiteral("polls/") + id, Map{{"question", "Best day to climb?"},
                                                           {"type", type},
                                                           {"active", true},
                                                           {"allowOptionalText", QString(type) == "yes_no"},
                                                           {"options", options},
                                                           {"totalVotes", 3},
                                                           {"voteCounts", Map{{"0", 1}, {"1", 2}}}});
    };
    // The vote is stored under the walker's uid below the answered poll, with index 1, which is
    // "Slopers" in its options. This makes it the one poll of the four that shows results and not
    // a question.
    serverWrite({note("n1", {{"type", "followed_invite"}, {"place", "Boulder Bar"}, {"inviteId", "B_0"}}),
                 note("n2", {{"type", "friend_sent"},
                             {"attempts", 0},
                             {"routeName", "Roof"},
                             {"grade", "6B"},
                             {"wallId", "walkA"},
                             {"routeId", "r1"}}),
                 note("n3", {{"type", "new_follower"}}), poll("walkYesNo", "yes_no", {}),
                 poll("walkSingle", "single", {"Monday", "Friday"}), poll("walkText", "text", {}),
                 poll("walkAnswered", "multiple", {"Crimps", "Slopers"}),
                 Write::set("polls/walkAnswered/votes/" + uid,
                            Map{{"userId", uid}, {"optionIndices", Array{1}}, {"selectedLabels", Array{"Slopers"}}})});
  }
  for (const WalkLocation& at : walkLocations()) {
    // The other run takes these rows. The table is walked in its order and the data of earlier
    // rows stays, so a row may find what one before it has written.
    if (at.signedIn != signedIn) continue;
    if (signedIn) {
      // The account keeps the look chosen last (it follows the user to other devices): each
      // step starts from the light one, there and on this device.
      serverWrite({platform::docdb::Write::setMerge(
          QStringLiteral("userPrefs/") + uid,
          platform::docdb::Map{{"display", platform::docdb::Map{{"theme", "light"}}}})});
      // The reset look has to have arrived before the program starts. The step before this one
      // ended in the dark theme, and the account would otherwise carry that over.
      settleAll();
    }
    // A new program for each row, gone again at the end of the round. It starts in the light
    // theme, as the third argument is false.
    App app(
        at, language, false, [this] { settleAll(); }, deviceOverrides());
    const std::string shown = at.page ? std::string(at.page) + " over " + at.location : std::string(at.location);
    const std::string where = shown + " in " + language.toStdString();
    // Ends the test for this language, since without the application none of the steps that follow
    // has anything to read.
    ASSERT_NE(app.app(), nullptr) << where;
    if (at.open) {
      // The page is looked up now and not before the start, because redirects may have put another
      // page on top than the location names.
      at.open(app.router()->rootNavigator()->topPage());
      settleAll();
    }
    finishBlend();
    // Makes sure that the first check really reads the light theme. A look left over from the
    // account or from an earlier step would otherwise be checked twice under two names.
    EXPECT_FALSE(core::AppTheme::current().dark) << where << " starts in the light theme";
    checked += checkShownTexts(app.root.get(), language, where + ", light");

    // The container of the session as it is after the row's action, so the changes below reach the
    // pages that are open.
    platform::state::ProviderContainer& container = app.root->container();
    // Changed through the notifier, as the setting does, while the page stays open. The blend must
    // end before the texts are read.
    platform::async::detach(container.notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
    finishBlend();
    checked += checkShownTexts(app.root.get(), language, where + ", switched to dark");

    platform::async::detach(container.notifier(core::localeProvider).setLocale(l10n::Locale::fromSubtags(next)));
    settleAll();
    // From here the expected language is the next one: a text that was fetched once and kept shows
    // up as the text of the language before.
    checked +=
        checkShownTexts(app.root.get(), next,
                        shown + " switched from " + language.toStdString() + " to " + next.toStdString() + ", dark");
  }
  // Guards against a walk that sees nothing: with no texts at all no check could fail. The
  // signed-out run has two locations and so a much lower bound.
  EXPECT_GT(checked, signedIn ? 500 : 20) << "the walk saw the texts of the pages";
}

// Both values of signed in times the number of languages, so eight languages make sixteen cases.
// The range is taken from the program's list, and a new language joins without a change here.
INSTANTIATE_TEST_SUITE_P(
    Walk, WalkEveryLocation,
    ::testing::Combine(::testing::Bool(), ::testing::Range(0, int(core::supportedAppLocales().size()))),
    [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
      // The name carries the language's code and not its index, for example signedIn_sk, so a
      // failure and a test filter can be read without the list.
      const QString code = core::supportedAppLocales()[std::size_t(std::get<1>(info.param))].locale.languageCode();
      return std::string(std::get<0>(info.param) ? "signedIn_" : "signedOut_") + code.toStdString();
    });

// The open page keeps what was typed while the language and the theme change under it.
TEST_F(WalkTest, LanguageAndThemeChangeReachAnOpenPageAndKeepTypedText) {
  platform::ui::ManualAnimationClock clock(false);
  // An address that leads nowhere is a page with texts of the program and no data of its own, so
  // nothing but the language and theme can change it.
  const WalkLocation at{"/no-such-page", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}};
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  App app(
      at, QStringLiteral("sk"), false, [this] { settleAll(); }, deviceOverrides());
  auto* title = app.root->findChild<QLabel*>(QStringLiteral("routeErrorTitle"));
  ASSERT_NE(title, nullptr);
  // Looked up for both languages up front, independent of the language in force, so that the
  // expected texts do not come from the state under test.
  const auto sk = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk"));
  const auto ru = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("ru"));
  // The title may hold more than the bare message, so it is searched for the text and not compared
  // as a whole.
  EXPECT_EQ(title->text().contains(sk->navErrorTitle()), true);

  platform::async::detach(core::showOpenLinkDialog(title));
  settleAll();
  auto* field = app.root->findChild<QLineEdit*>(QStringLiteral("openLinkField"));
  // The pointer is kept for later: the same object must still be there after both changes, with
  // the typed letters in it.
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("abc"));
  auto* dialogTitle = app.root->findChild<QLabel*>(QStringLiteral("dialogTitle"));
  ASSERT_NE(dialogTitle, nullptr);

  platform::state::ProviderContainer& container = app.root->container();
  // No settling after this call, on purpose: the next three checks are about what holds at once.
  platform::async::detach(container.notifier(core::localeProvider).setLocale(l10n::Locale::fromSubtags("ru")));
  // On the turn of the choice, before any refresh: the page and the dialog above it.
  EXPECT_TRUE(title->text().contains(ru->navErrorTitle())) << title->text().toStdString();
  EXPECT_EQ(dialogTitle->text(), ru->openLinkAction());
  EXPECT_EQ(core::AppStrings::current().localeName(), QStringLiteral("ru"));

  platform::async::detach(container.notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
  settleAll();
  // The first settling lets the change begin, the clock carries the blend to its end and the
  // second settling delivers what follows from that. With just one of them the colour read below
  // could be one from the middle of the blend.
  clock.advance(400);
  settleAll();
  // Exactly the dark theme's colour: a value still blending would be close to it but not equal.
  EXPECT_EQ(title->palette().color(QPalette::WindowText), core::AppColors::dark().text);
  EXPECT_EQ(field->text(), QStringLiteral("abc")) << "the typed text stays";
  // Compared by address. A rebuilt dialog could show the same text in another field, but the
  // cursor and selection of the user would be lost.
  EXPECT_EQ(app.root->findChild<QLineEdit*>(QStringLiteral("openLinkField")), field) << "the dialog was not rebuilt";
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), core::AppColors::dark().card)
      << "native fields in the dark theme";
  // The usual check of a walk step, for the page and the dialog together after both changes; the
  // number of texts it returns is not needed.
  checkShownTexts(app.root.get(), QStringLiteral("ru"),
                  "the open-link dialog over /no-such-page, switched to ru, dark");
}

// The leave question over the main shell dims the whole window, bottom bar and rail included, and
// the page behind it stays drawn under the scrim, at both widths.
TEST_F(WalkTest, TheLeaveQuestionDimsTheWholeShellOverThePage) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  // A fresh program for each width, as the open question of the first round would be in the way of
  // the second.
  for (const int width : {800, 1360}) {
    const WalkLocation at{"/home", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}};
    App app(
        at, QStringLiteral("sk"), false, [this] { settleAll(); }, deviceOverrides());
    // App opens at its usual 420 px and is widened here. The settling after it gives the shell
    // time to change its layout before the picture is taken.
    app.root->resize(width, 760);
    clock.advance(400);
    settleAll();
    // Taken with the page at rest, since the comparison below goes pixel by pixel and a moving
    // part would count as an error.
    const QImage before = app.root->grab().toImage();
    // The key stands for the system's back action. It goes to the window and not to a page, so the
    // shell decides what it means.
    QTest::keyClick(app.root->window(), Qt::Key_Back);
    clock.advance(400);
    settleAll();
    // Found by its Slovak text among the visible labels, so this also shows that it is the leave
    // question that opened and no other dialog.
    QLabel* title = nullptr;
    for (QLabel* label : app.root->window()->findChildren<QLabel*>())
      if (label->isVisible() &&
          label->text() == l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk"))->shellLeaveTitle())
        title = label;
    ASSERT_NE(title, nullptr) << "the leave question is open at " << width;
    const QImage after = app.root->grab().toImage();
    // Outside the dialog every pixel is the one before it, darkened by the scrim.
    const QRect dialog(title->parentWidget()->mapTo(app.root.get(), QPoint(0, 0)), title->parentWidget()->size());
    double error = 0;
    int samples = 0;
    bool barDimmed = true;
    // A grid with one point in seven on either axis, starting 2 px inside the edge. At 800 × 760
    // these are 114 × 108 = 12,312 points before the dialog is taken out, plenty for an average
    // and far quicker than all pixels.
    for (int y = 2; y < before.height() - 2; y += 7)
      for (int x = 2; x < before.width() - 2; x += 7) {
        // Leaves out the dialog and 40 px around it, so that nothing it draws close to its border
        // counts as an error of the page behind.
        if (dialog.adjusted(-40, -40, 40, 40).contains(x, y)) continue;
        const QColor b = before.pixelColor(x, y), a = after.pixelColor(x, y);
        // A black scrim with an alpha of 115 out of 255 lets 1 - 115 / 255 = 0.549 of the colour
        // through: a white 255 becomes 140.
        const double keep = 1.0 - 115.0 / 255.0;
        // Adds up the differences of the three channels. The limit of 12 for the average point is
        // therefore about 4 for a channel, room for rounding but not for a page that is missing or
        // was not dimmed.
        error += std::abs(a.red() - b.red() * keep) + std::abs(a.green() - b.green() * keep) +
                 std::abs(a.blue() - b.blue() * keep);
        ++samples;
        // Looks at the lowest 30 px on their own, because a bright bar there is small enough to
        // get lost in the average. Points with a lightness of 40 or less are not judged, since
        // something so dark can hardly get darker.
        if (y > before.height() - 30 && a.lightness() >= b.lightness() && b.lightness() > 40) barDimmed = false;
      }
    // Without enough points the average would say nothing, and with none the division would have
    // no meaning.
    ASSERT_GT(samples, 100);
    EXPECT_LT(error / samples, 12.0) << "the page behind the question is not the page before it, dimmed, at " << width;
    EXPECT_TRUE(barDimmed) << "the scrim leaves the bottom of the window undimmed at " << width;
  }
}

// Records where the main shell stands when it is painted for the first time.
class FirstShellPaint final : public QObject {
 public:
  // A filter on the application sees the events of all widgets before they do, so the shell can be
  // observed without knowing it beforehand. It has to be there before the program is built.
  FirstShellPaint() { qApp->installEventFilter(this); }
  // Taken out again, so that the application does not go on calling an object of a finished test.
  ~FirstShellPaint() override { qApp->removeEventFilter(this); }
  // Empty until the shell has been painted. This also serves as the mark that the first paint is
  // over, so later ones do not overwrite the value.
  std::optional<int> x;  // the shell's left edge in its window at its first paint
  bool railShown = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Tests the cheap conditions first, as this runs for each event in the program. The cast below
    // can do without a check because a paint event with this name comes from the shell's widget.
    if (!x && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("mainShell")) {
      auto* shell = static_cast<QWidget*>(watched);
      x = shell->mapTo(shell->window(), QPoint(0, 0)).x();
      auto* rail = shell->window()->findChild<QWidget*>(QStringLiteral("appNavRail"));
      // Seen at the same moment as the position: a rail that appears a frame later would count as
      // not shown, even though it is there when the test looks.
      railShown = rail && rail->isVisible() && rail->width() > 0;
    }
    // The event goes on to its widget in any case; true would swallow the paint and change what is
    // being watched.
    return false;
  }
};

// A signed-in start in a wide window: the shell's first frame already stands beside the rail, so
// the page never jumps sideways, and the rail keeps the back-to-site place at its foot.
TEST_F(WalkTest, ASignedInStartHasTheRailInTheShellsFirstFrame) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  // Declared before the App, so it is listening when the first frame is drawn and is still there
  // until after the program has gone.
  FirstShellPaint first;
  const WalkLocation at{"/home", true, {{"onboarding_seen", true}, {"analytics_consent_v1", true}}};
  // The width is given to the constructor and not set afterwards: a window opened narrow and
  // widened later would have painted its first frame without the rail.
  App app(
      at, QStringLiteral("sk"), false, [this] { settleAll(); }, deviceOverrides(), 1360);
  // The value is read through the pointer operator further down, which needs one to be there. An
  // empty one means that the shell was never drawn or has another name.
  ASSERT_TRUE(first.x.has_value()) << "the shell was never painted";
  if (qEnvironmentVariableIsSet("DORV_WALK_PICTURES")) ::dorv::test::renderToPng(app.root.get(), "walk_home_1360");
  EXPECT_TRUE(first.railShown);
  auto* rail = app.root->findChild<QWidget*>(QStringLiteral("appNavRail"));
  ASSERT_NE(rail, nullptr);
  // Beside the rail as wide as the language's labels make it (at least the usual width).
  EXPECT_GE(rail->width(), core::WebFrame::kRailWidth);
  // The shell's left edge at the first paint is compared with the rail's width now that all has
  // settled: equal values mean that the rail had its final width from the start and the page did
  // not move.
  EXPECT_EQ(*first.x, rail->width());
  auto* footer = app.root->findChild<QWidget*>(QStringLiteral("backToSiteButton"));
  ASSERT_NE(footer, nullptr);
  auto* items = rail->findChild<QWidget*>(QStringLiteral("railScroll"));
  ASSERT_NE(items, nullptr);
  // The button's top as seen from the rail, the same measure as for the list of items in the next
  // line, so the two can be compared directly.
  const int top = footer->mapTo(rail, QPoint(0, 0)).y();
  EXPECT_GE(top, items->mapTo(rail, QPoint(0, 0)).y() + items->height()) << "below the rail's items";
  // What is left below the button is the rail's height less its lower edge. In a rail 760 high a
  // button from 704 with a height of 48 leaves 8, well within the 16 allowed.
  EXPECT_LE(rail->height() - (top + footer->height()), 16) << "at the rail's foot";
}

}  // namespace
}  // namespace dorv::walk::test
