// The create and edit route screens as a setter meets them, over the embedded backend with the
// program's rules, triggers and file storage, opened through the application's route table: the
// save's checks and its single upload job, the daily limit, the crop of a new photo from its kept
// original, the edit form's unsaved-changes rule, who may open the edit location, and a route's
// whole life (created hidden, published, edited, cropped, deleted with everything it kept).
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGraphicsOpacityEffect>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QPointer>

#include "core/data/database_provider.h"
#include "platform/ui/photo_canvas.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "platform/ui/scrollable.h"
#include "platform/async/completer.h"
#include "features/routes/presentation/editor/photo_crop_button.h"
#include "app/register_program.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_theme.h"
#include "core/upload/upload_jobs.h"
#include "core/photo_look/photo_look_panel.h"
#include "core/widgets/interaction.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/transitional_screens.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/holddetect/data/hold_module_service.h"
#include "features/holddetect/presentation/hold_module_widgets.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/holddetect/register_holddetect.h"
#include "features/routes/domain/photo_crop.h"
#include "platform/async/errors.h"
#include "features/routes/presentation/editor/edit_photo_crops.h"
#include "features/routes/presentation/editor/photo_crop_screen.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "features/routes/presentation/screens/create_route_screen.h"
#include "features/routes/presentation/screens/edit_route_screen.h"
#include "features/routes/presentation/editor/route_author_picker.h"
#include "core/providers/admin_provider.h"
#include "features/routes/presentation/editor/co_authors_editor.h"
#include "features/routes/presentation/editor/route_form_parts.h"
#include "features/routes/presentation/editor/hold_choosers.h"
#include "features/routes/presentation/editor/hold_editor_status.h"
#include "features/routes/presentation/editor/hold_tool_bar.h"
#include "features/routes/presentation/editor/random_name_button.h"
#include "features/routes/presentation/editor/sticky_hold_tools.h"
#include "platform/ui/scroll_view.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/register_routes.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"
#include "platform/device/image_picker.h"
#include "platform/backend/caller.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/storage/storage.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"
#include "platform/ui/note_host.h"
#include "tests/support/pick_check_files.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"
#include "tests/support/screen_fixture.h"

namespace dorv::routes::editor {
namespace {

using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Runs the route forms inside real sessions. The base fixture brings the database, storage,
// sign-in and devices, and start() builds a router and a provider container over them, so one test
// can go through several sessions, even of different climbers, on the same stored data. Tests
// reach a screen with topScreen(), drive it by its methods or by press(), and call settleUi()
// before they check, because saves, crops and uploads run as tasks.
class RouteFormScreensTest : public ::dorv::test::ScreenTest {
 protected:
  // The accounts backend holds a plain pointer to the base fixture's auth object, which is built
  // before this class and destroyed after it.
  RouteFormScreensTest() { backend_.auth = auth_.get(); }
  // The subscriptions go before the container they listen to, and the scope with its screens goes
  // while the router, the preferences and the base fixture's database are still there for them.
  ~RouteFormScreensTest() override {
    keep_.clear();
    scope_.reset();
  }

  // An administrator's session in admin mode (this build never starts one).
  bool adminMode_ = false;
  // The hold detection the program binds into its sessions, while a test registers the program.
  std::optional<HoldDetection> programDetection_;

  // Throws the running session away and builds a new one, so screen pointers taken earlier are
  // dead afterwards and must be fetched again. Stored data, preferences, the picker and results_
  // carry over. An empty location stops on the wall page, from where a test can push a location
  // together with a route object.
  void start(const QString& location) {
    keep_.clear();
    scope_.reset();
    platform::router::RouterConfig config;
    // The wall page lies beneath whatever is pushed, so a form that saves, is discarded or deletes
    // its route has a page to go back to.
    config.initialLocation = QStringLiteral("/walls/w1");
    config.routes = core::appRoutes();
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    // The container wants a shared pointer, but the fixture owns the repository. The shared
    // pointer made below shares ownership with an empty one, so it points at the repository and
    // never deletes it.
    auth::AuthRepository* repository = repository_.get();
    // The overrides take their values at this moment. A test that wants admin mode or the
    // program's hold detection has to set adminMode_ or programDetection_ before it calls start();
    // a later change reaches only the next session.
    auto container = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        core::storageProvider.overrideWithValue(storage_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_),
        core::adminModeEffectiveProvider.overrideWithValue(adminMode_),
        core::imagePickerProvider.overrideWithValue(core::pickingWith(picker_)),
        holdDetectionProvider.overrideWithValue(programDetection_.value_or(HoldDetection{}))});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // These listeners do nothing with what they hear. They hold a subscription on the signed-in
    // user and on the upload jobs for the whole session, also after the form that started a job
    // has been left.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    keep_.push_back(scope_->container().listen(core::uploadJobsProvider, [](const auto*, const auto&) {}));
    scope_->setChild(router_->rootNavigator());
    // A narrow, tall window is the default. Tests that need another size resize the scope after
    // start(), since a new scope begins at this one again.
    scope_->resize(480, 900);
    scope_->show();
    settleUi();
    if (!location.isEmpty()) push(location);
  }
  // What the pushed page answers when it is left is appended to results_. A route passed as extra
  // opens the edit location without being in the database; without it the location loads the route
  // by the id in its path.
  void push(const QString& location, std::any extra = {}) {
    router_->push(location, std::move(extra), [this](const std::any& result) { results_.append(result); });
    settleUi();
  }
  // Searches the whole window, not only the top page, so dialogs and sheets are found too. Hidden
  // widgets are passed over because a covered page may hold one of the same name; the result is
  // null when no visible widget has the name.
  template <typename W>
  W* find(const QString& name) {
    for (W* w : scope_->window()->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // A button is clicked; a tap target that is not a button is tapped in its middle.
  void press(const QString& name) {
    // Since find() sees only visible widgets, pressing a hidden one fails the test. The assertion
    // returns from press() alone, and the test's own body carries on after it.
    auto* target = find<QWidget>(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(target))
      button->click();
    else
      QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    settleUi();
  }
  // The page may be the wanted screen or merely contain it, as the edit location's access gate
  // contains the edit form. Null means the page on top holds no such screen, which the tests also
  // use as the sign that a form has been left.
  template <typename S>
  S* topScreen() {
    QWidget* top = router_->rootNavigator()->topPage();
    if (!top) return nullptr;
    if (auto* s = qobject_cast<S*>(top)) return s;
    return top->findChild<S*>();
  }
  // Looked up anew at each call, so an expected text is in the language in use at that moment.
  const l10n::AppLocalizations& l() { return core::l10nOf(scope_.get()); }
  // Writes a small portrait JPEG of one colour into the test's folder and gives its path. A second
  // call with the same name overwrites the first file, so photos that must differ need different
  // names.
  QString picture(const QString& name, QColor colour = Qt::darkGreen) {
    QImage image(80, 120, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = testBackend_.filePath(name + ".jpg");
    image.save(path, "JPEG", 90);
    return path;
  }
  // Lists a folder with all its subfolders by calling itself for each prefix. The paths come back
  // sorted, so a test can compare the whole list at once; a listing that gives no value counts as
  // no files.
  QStringList storedFiles(const QString& folder) {
    auto list = capture(storage_->ref(folder).listAll());
    settle();
    QStringList paths;
    if (!list->value) return paths;
    for (const auto& item : list->value->items) paths.append(item.fullPath());
    for (const auto& prefix : list->value->prefixes) paths.append(storedFiles(prefix.fullPath()));
    paths.sort();
    return paths;
  }
  // Asks the server directly as the backend service, not through the signed-in climber's client,
  // so the answer does not depend on who is signed in or whether a route is hidden.
  QStringList routeIds(const QString& wallId = "w1") {
    const platform::docdb::Query q = db_->collection("walls/" + wallId + "/routes").query();
    QStringList ids;
    for (const platform::docdb::Document& d :
         server_->runQuery(platform::backend::Caller::backendService(), q).documents)
      ids.append(d.id());
    return ids;
  }
  // Counts the jobs of every kind in the current session's list. A test that cares about one kind
  // goes through the list and looks at kind() itself.
  int jobCount() { return scope_->container().read(core::uploadJobsProvider).size(); }
  // A hidden wall is read only by its creator: `creator` is then the signed-in climber.
  void seedWall(bool hidden = false, QList<Map> sectors = {}, const QString& creator = "owner") {
    // The sectors are gathered into a document array first. With none given, the wall is still
    // written with an empty array.
    Array list;
    for (const Map& s : sectors) list.append(s);
    serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"},
                                            {"creatorId", creator},
                                            {"routeCount", 0},
                                            {"hidden", hidden},
                                            {"sectors", list}})});
  }
  // Places a hold on the diagonal, in fractions of the photo's width and height: 0.3 gives (0.3,
  // 0.7) and 0.5 gives the exact centre, which the crop test relies on. The photo index must be
  // that of the photo the hold is applied to.
  RoutePoint hold(double x, int photo) {
    RoutePoint p;
    p.x = x;
    p.y = 1 - x;
    p.photoIndex = photo;
    return p;
  }
  // The create form with a name, a tag and one photo.
  CreateRouteScreen* filledCreateForm(const QString& name = "Crimpy") {
    // Gives null when the create screen is not on top, so each caller asserts the result before
    // using it. The form has what the save's checks ask for, and nothing has been saved yet.
    auto* form = topScreen<CreateRouteScreen>();
    if (!form) return nullptr;
    form->setNameText(name);
    form->setTags({"Crimp"});
    form->addPhotoFile(picture("first"));
    settleUi();
    return form;
  }

  // Kept outside the session, so preferences written in one session are there for the next start()
  // of the same test.
  platform::device::MemoryPreferencesStore prefs_;
  platform::device::FolderDirectories* directories_ = &devices_.directories;
  // The same picker object that start() binds into each session. A test sets its selections just
  // before it presses the gallery button, and the form then receives those paths.
  std::shared_ptr<platform::device::FakeImagePicker>& picker_ = devices_.picker;
  // Not bound into the sessions. The tests that crop a stored photo hand it to the edit form
  // through setCropContext, with a handler that answers with the photo's bytes.
  platform::device::FakeHttpClient http_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  // Declared after scope_, so that the subscriptions are also destroyed first when the members go
  // in reverse order.
  std::vector<platform::state::ProviderSubscription> keep_;
  // Grows over all sessions of a test and is never cleared, so a test looks at the last entry for
  // the page that has just been left.
  QList<std::any> results_;
  // Keeps English for the whole test. A test that needs another language puts its own scoped
  // language inside this one, and English is back when that ends.
  const ::dorv::test::ScopedLanguage english_{"en"};
};

// The first row lacks both a name and a photo and must get the name's line, which shows that the
// name is checked first. The other two rows each lack one thing only.
TEST_F(RouteFormScreensTest, TheCreateFormRefusesInTheOrderOfItsChecks) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->isDirty()) << "an empty form asks nothing";
  form->setTags({"Crimp"});
  EXPECT_FALSE(form->isDirty()) << "tags alone ask nothing";

  struct Case {
    const char* name;
    QString routeName;
    QStringList tags;
    int photos;
    QString line;
  };
  const Case cases[] = {
      {"blank name", "   ", {"Crimp"}, 0, l().routeSaveNeedName()},
      {"no photo", "Crimpy", {"Crimp"}, 0, l().routeSaveNeedPhoto()},
      {"no tag", "Crimpy", {}, 1, l().routeSaveNeedTag()},
  };
  // All rows use the same form and photos are only ever added, so the rows have to stand in order
  // of rising photo count. The name and the tags are set afresh for each row.
  for (const Case& c : cases) {
    form->setNameText(c.routeName);
    form->setTags(c.tags);
    while (form->totalPhotos() < c.photos) form->addPhotoFile(picture("p"));
    // save() is a task. It is let go on its own here, and settleUi() runs the event loop until it
    // has come to its answer. The same pair of calls stands at the other saves and crops below.
    platform::async::detach(form->save());
    settleUi();
    // A missing error is compared as an empty text, so a save that went through shows up as a
    // plain mismatch in the failure message.
    EXPECT_EQ(form->errorText().value_or(""), c.line) << c.name;
    EXPECT_FALSE(form->isSaving()) << c.name;
    EXPECT_EQ(jobCount(), 0) << c.name;
  }
  EXPECT_EQ(find<QLabel>("routeErrorLine")->text(), l().routeSaveNeedTag());
  // A name of blanks: the field says so too; typing clears the line.
  form->setNameText(" ");
  // The tags are still empty from the last row, yet the expected line is the name's, because the
  // name comes before the tags in the order of the checks.
  platform::async::detach(form->save());
  settleUi();
  auto* nameField = form->findChild<core::DorvFormField*>("routeNameInputField");
  ASSERT_NE(nameField, nullptr);
  EXPECT_EQ(nameField->errorLine()->text(), l().commonEnterName());
  // Typing takes the old line away without running the checks again: the form still has no tag
  // here and shows no error until the next save.
  form->setNameText("Crimpy");
  EXPECT_FALSE(form->errorText().has_value());
  EXPECT_TRUE(form->isDirty()) << "a typed name asks before leaving";
}

TEST_F(RouteFormScreensTest, PressingSaveTwiceStartsOneJobAndTheLimitLetsTheFormSaveAgain) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedWall();
  // Today's counter is full.
  serverWrite({Write::set(
      "userCounters/" + uid,
      Map{{"routesCount", 30}, {"routesDayStart", Timestamp::fromDateTime(QDateTime::currentDateTimeUtc())}})});
  start("/walls/w1/add-route");
  CreateRouteScreen* form = filledCreateForm();
  ASSERT_NE(form, nullptr);
  // Both calls are made before the event loop gets a turn, so the second meets the first while it
  // is still waiting. isSaving() is read before settleUi() for the same reason: the flag must be
  // set before the first wait, or both presses would get past it.
  platform::async::detach(form->save());
  platform::async::detach(form->save());
  EXPECT_TRUE(form->isSaving()) << "the flag is set before the limit check";
  settleUi();
  EXPECT_EQ(form->errorText().value_or(""), l().routeLimitReached());
  EXPECT_FALSE(form->isSaving()) << "a refused check lets the form save again";
  EXPECT_EQ(jobCount(), 0);
  // Taking the counter away lifts the limit. The same form is then saved with its content
  // untouched, which shows that the refusal left it usable.
  serverWrite({Write::remove("userCounters/" + uid)});
  platform::async::detach(form->save());
  platform::async::detach(form->save());
  settleUi();
  EXPECT_EQ(routeIds().size(), 1) << "two presses, one route";
  const QList<core::UploadJob> jobs = scope_->container().read(core::uploadJobsProvider);
  // A finished job may or may not still be in the list, so none or one is accepted here. That a
  // route was really created, and only one, is shown by the route ids above.
  int routeJobs = 0;
  for (const core::UploadJob& job : jobs) routeJobs += job.kind() == "route" ? 1 : 0;
  EXPECT_LE(routeJobs, 1);
  EXPECT_EQ(topScreen<CreateRouteScreen>(), nullptr) << "the page was left at once";
}

// Nobody signs in, and the create location still opens and can be filled in. The refusal comes
// from save() alone, before it starts a job.
TEST_F(RouteFormScreensTest, ASignedOutSaveIsRefusedWithANote) {
  seedWall();
  start("/walls/w1/add-route");
  CreateRouteScreen* form = filledCreateForm();
  ASSERT_NE(form, nullptr);
  platform::async::detach(form->save());
  settleUi();
  EXPECT_EQ(form->errorText().value_or(""), l().routeSaveSignedOut());
  EXPECT_FALSE(form->isSaving());
  EXPECT_EQ(jobCount(), 0);
}

TEST_F(RouteFormScreensTest, TheCreateFormFollowsTheWall) {
  const QString me = signInAs("Ada", "ada@example.org");
  // The wall is hidden, so its creator has to be the climber who opens the form; otherwise the
  // form could not read the wall and would have neither its sectors nor its hidden flag.
  seedWall(true, {Map{{"id", "s1"}, {"name", "Cave"}}, Map{{"id", "s2"}, {"name", "Roof"}}}, me);
  start("/walls/w1/add-route?sector=s9");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->sector().has_value()) << "a sector id matching no sector leaves it empty";
  auto* hide = form->findChild<core::HideOnCreateTile*>("routeHideTile");
  ASSERT_NE(hide, nullptr);
  EXPECT_TRUE(hide->shownHidden()) << "a hidden wall's routes start hidden";
  EXPECT_EQ(form->findChild<QWidget*>("routeMapPositionSection"), nullptr) << "no map image, no position";

  // A new session, so the form is fetched again below. The sector id in the address now matches
  // the wall's second sector, and its name comes from the wall's list.
  start("/walls/w1/add-route?sector=s2");
  form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->sector().has_value());
  EXPECT_EQ(form->sector()->name, "Roof");
}

TEST_F(RouteFormScreensTest, TheGradeAndTheScaleToggle) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  // The V scale is the coarser one, so going there and back loses the plus: 6A+ becomes V3, and V3
  // comes back as 6A.
  form->chooseGrade("6A+");
  press("routeScaleVTab");
  EXPECT_EQ(form->grade(), "V3");
  EXPECT_TRUE(form->useV());
  press("routeScaleFontTab");
  EXPECT_EQ(form->grade(), "6A");
  // The grade is set while the Font scale is already chosen. Pressing that tab again still sends
  // the grade through the conversion, so 7B+ comes out as 7B and not unchanged.
  form->chooseGrade("7B+");
  press("routeScaleFontTab");
  EXPECT_EQ(form->grade(), "7B") << "a tap on the chosen tab converts too";
  // The unknown grade belongs to neither scale, so changing the scale must leave it as it is.
  // While it is chosen, a note is shown beside it.
  press("gradeChip_?");
  EXPECT_EQ(form->grade(), "?");
  EXPECT_NE(find<QWidget>("routeGradeUnknownNote"), nullptr);
  press("routeScaleVTab");
  EXPECT_EQ(form->grade(), "?");
}

// The editor's crop button runs one crop at a time: a second tap while the crop screen is open starts
// nothing, the button is dimmed meanwhile and comes back once the crop has ended.
TEST_F(RouteFormScreensTest, TheCropButtonStartsOneCropAndDimsUntilItEnds) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  CreateRouteScreen* form = filledCreateForm();
  ASSERT_NE(form, nullptr);
  // Counts how often the form asks for a rectangle. That is what tells a swallowed tap from one
  // that opened a second crop.
  int asked = 0;
  // Stands for the open crop screen: the crop waits on this answer until the test completes it,
  // which leaves time to tap again and to look at the dimmed button.
  platform::async::Completer<std::optional<CropRect>> answer;
  // The two steps are the choice of the rectangle and the cutting of the bytes. The first hands
  // out the unanswered future, and the second gives the bytes back as they came, since no picture
  // is looked at here.
  form->setCropSteps({[&](PhotoCropRequest) -> platform::async::Task<std::optional<CropRect>> {
                        ++asked;
                        return answer.future();
                      },
                      [](QByteArray bytes, CropRect) -> platform::async::Task<QByteArray> { co_return bytes; }});
  settleUi();
  auto* button = form->findChild<PhotoCropButton*>();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  const auto tap = [&] {
    // QTest delivers a click to exactly the widget it is given and does not look for a child under
    // the point, so the click goes to the detector inside the button that handles taps.
    QWidget* tapTarget = button->findChild<core::KeyTapDetector*>();
    ASSERT_NE(tapTarget, nullptr);
    QTest::mouseClick(tapTarget, Qt::LeftButton, {}, tapTarget->rect().center());
    settleUi();
  };
  tap();
  tap();
  EXPECT_EQ(asked, 1) << "a second tap started a second crop";
  EXPECT_TRUE(button->isBusy());
  // The dimming is an opacity effect on the overlay inside the button, not on the button itself.
  // Its being enabled is checked apart from its value, because a disabled effect would keep its
  // opacity and dim nothing.
  auto* dim =
      qobject_cast<QGraphicsOpacityEffect*>(button->findChild<QWidget*>("photoCropOverlayButton")->graphicsEffect());
  ASSERT_NE(dim, nullptr);
  EXPECT_TRUE(dim->isEnabled());
  EXPECT_DOUBLE_EQ(dim->opacity(), PhotoCropButton::kBusyOpacity);
  // No rectangle means the crop was given up. The button has to recover from that as well as from
  // a finished crop.
  answer.complete(std::nullopt);
  settleUi();
  EXPECT_FALSE(button->isBusy());
  // The answer has already been given, so this crop ends at once. Only the count matters now: it
  // goes from one to two.
  tap();
  EXPECT_EQ(asked, 2) << "after the crop ended the button works again";
}

// The route date's dialog answers with the toolkit's own OK of the language in use, never with the
// crop screen's "Done".
TEST_F(RouteFormScreensTest, TheDateDialogsOkIsTheToolkitsOwn) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  for (const char* language : {"en", "ru"}) {
    const ::dorv::test::ScopedLanguage chosen{language};
    // The toolkit's own texts are translated apart from the program's, so both have to be set to
    // the round's language before the form is opened.
    core::useToolkitTranslations(QString::fromLatin1(language));
    start("/walls/w1/add-route");
    CreateRouteScreen* form = topScreen<CreateRouteScreen>();
    ASSERT_NE(form, nullptr);
    press("routeDateTile");
    auto* ok = find<QPushButton>("routeDateOk");
    ASSERT_NE(ok, nullptr) << language;
    // A fresh standard button box is made under the same translations, so its OK text is the
    // reference and no translation has to be written into the test.
    QDialogButtonBox standard(QDialogButtonBox::Ok);
    EXPECT_EQ(ok->text(), standard.button(QDialogButtonBox::Ok)->text()) << language;
    EXPECT_NE(ok->text(), core::l10nOf(form).cropDone()) << language;
    // The dialog is closed before the next round's start() takes the window with the form away.
    press("routeDateCancel");
  }
  // The toolkit's translations belong to the whole application, so the loop's last language,
  // Russian, must not stay on for the tests that follow.
  core::useToolkitTranslations(QString());
}

// With a mouse over a portrait photo in the form, the wheel scrolls the form as it does anywhere else
// on the page, and Ctrl with the wheel zooms the photo.
TEST_F(RouteFormScreensTest, TheWheelOverThePhotoScrollsTheFormAndCtrlWheelZooms) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  CreateRouteScreen* form = filledCreateForm();
  ASSERT_NE(form, nullptr);
  auto* editor = form->findChild<PhotoRouteEditor*>();
  ASSERT_NE(editor, nullptr);
  QWidget* canvas = editor->canvas();
  platform::ui::Scrollable* page = nullptr;
  // Climbs from the editor to the nearest scrolling widget around it, which is the form's page.
  for (QWidget* w = editor->parentWidget(); w && !page; w = w->parentWidget())
    page = qobject_cast<platform::ui::Scrollable*>(w);
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->maxPosition(), 0) << "the form is taller than the window";
  // Qt hands a real (spontaneous) wheel event that a widget ignored on to its parents; a test's
  // event stays where it was sent, so the page is handed it as Qt would.
  page->jumpTo(120);
  // The page stands some way down at this point. A wheel turned up could not move a page that is
  // already at its top.
  settleUi();
  const QPointF at = QRectF(canvas->rect()).center();
  // One notch of a usual mouse wheel is 120 in the angle delta, and a positive value turns up,
  // towards the start of the page. There is no modifier, so the photo has to ignore it.
  QWheelEvent up(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                 false);
  QApplication::sendEvent(canvas, &up);
  EXPECT_FALSE(up.isAccepted()) << "the photo kept the plain wheel";
  EXPECT_DOUBLE_EQ(editor->scale(), 1.0) << "a plain wheel zoomed the photo";
  const double before = page->position();
  // The canvas left the event marked as ignored. It is set back to accepted before it is sent on,
  // so that the page gets it in the state of a fresh event.
  up.accept();
  QApplication::sendEvent(page, &up);
  settleUi();
  EXPECT_LT(page->position(), before) << "the wheel did not scroll the form";
  const double scrolled = page->position();
  // The same place and direction with Ctrl held, two notches this time. The page's position is
  // noted just before, since this event must change the zoom and nothing else.
  QWheelEvent zoomIn(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &zoomIn);
  settleUi();
  EXPECT_TRUE(zoomIn.isAccepted());
  EXPECT_GT(editor->scale(), 1.0) << "Ctrl with the wheel zooms";
  EXPECT_DOUBLE_EQ(page->position(), scrolled) << "and leaves the form where it is";
}

// A portrait photo in a short window fits the page with its four corner buttons; scrolled so that
// the pinned tools show, or so that the photo's top has gone up, its buttons stay in the part of
// the photo that can be seen and never under the pinned tools. Pictures at both widths, in both
// themes, in Slovak and Russian.
TEST_F(RouteFormScreensTest, ThePhotoFitsAShortWindowAndKeepsItsButtonsInView) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  // A tall photo of about three to four. At the form's full width it would be higher than a 600 px
  // window, so the form has to limit its height.
  QImage portrait(1100, 1467, QImage::Format_RGB32);
  portrait.fill(QColor(0x6B, 0x70, 0x78));
  const QString photo = testBackend_.filePath("portrait.jpg");
  ASSERT_TRUE(portrait.save(photo, "JPEG", 90));
  // Widgets with different parents have their positions in different coordinates. Turned into
  // screen rectangles, the page, the photo, the buttons and the pinned tools can be compared
  // directly.
  const auto globalRect = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  for (const char* language : {"sk", "ru"})
    for (const bool dark : {false, true})
      for (const QSize window : {QSize(800, 600), QSize(1360, 860)}) {
        const ::dorv::test::ScopedLanguage chosen{language};
        core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
        const std::string where = std::string(language) + (dark ? " dark " : " light ") +
                                  std::to_string(window.width()) + "x" + std::to_string(window.height());
        start("/walls/w1/add-route");
        // The window gets its size before the photo is added, so the photo is fitted to this
        // window and not to the one start() opens.
        scope_->resize(window);
        auto* form = topScreen<CreateRouteScreen>();
        ASSERT_NE(form, nullptr) << where;
        form->setNameText("Žltá hrana");
        form->addPhotoFile(photo);
        settleUi();
        PhotoRouteEditor* editor = form->photoEditor();
        ASSERT_NE(editor, nullptr) << where;
        ASSERT_TRUE(editor->photoSize().has_value()) << where;
        platform::ui::Scrollable* page = nullptr;
        for (QWidget* w = editor->parentWidget(); w && !page; w = w->parentWidget())
          page = qobject_cast<platform::ui::Scrollable*>(w);
        ASSERT_NE(page, nullptr) << where;
        QWidget* canvas = editor->canvas();
        // The photo may take the page's height less the room the editor keeps free around it, with
        // one pixel allowed for rounding. The next check makes sure that the limit shrank both
        // sides and did not squash the photo.
        EXPECT_LE(canvas->height(), page->height() - PhotoRouteEditor::kFitRoom + 1)
            << where << ": taller than the page";
        EXPECT_NEAR(canvas->width() / double(canvas->height()), 1100.0 / 1467.0, 0.01) << where;
        // A hold and a zoom step: the undo and zoom-reset buttons show beside the look and crop ones.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
        settleUi();
        ASSERT_EQ(form->currentPoints().size(), 1) << where;
        editor->stepZoom();
        settleUi();
        // All four buttons have to exist and be visible before their places are worth checking.
        // The crop button is found by its type, the others by their names.
        const QList<QWidget*> buttons{
            editor->findChild<QWidget*>("editorLookButton"), editor->findChild<QWidget*>("editorUndoButton"),
            editor->findChild<QWidget*>("editorZoomResetButton"), editor->findChild<PhotoCropButton*>()};
        for (QWidget* b : buttons) {
          ASSERT_NE(b, nullptr) << where;
          EXPECT_TRUE(b->isVisible()) << where << ": " << b->objectName().toStdString();
        }
        StickyHoldTools* sticky = form->stickyTools();
        ASSERT_NE(sticky, nullptr) << where;
        // The photo's top at the page's top (its type chooser gone up: the pinned tools show), then
        // the photo's top 150 px above the page.
        const double photoTop = page->position() + canvas->mapTo(page, QPoint(0, 0)).y();
        // The photo's top is reckoned as a scroll position: with the page at 0 and the canvas 300
        // px down it would be 300. Jumping there puts it at the page's top edge, and jumping to
        // 450 puts it 150 px above.
        for (const double above : {0.0, 150.0}) {
          page->jumpTo(photoTop + above);
          settleUi();
          const std::string at = where + ", the photo " + std::to_string(int(above)) + " px up";
          EXPECT_TRUE(sticky->showing().visible()) << at << ": the pinned tools do not show";
          const QRect view = globalRect(page);
          for (QWidget* b : buttons) {
            const QRect r = globalRect(b);
            EXPECT_TRUE(view.contains(r)) << at << ": " << b->objectName().toStdString() << " is out of view";
            EXPECT_TRUE(globalRect(canvas).contains(r))
                << at << ": " << b->objectName().toStdString() << " is off the photo";
            // A hidden bar still has a rectangle, so an overlap counts only while the bar is
            // visible.
            EXPECT_FALSE(sticky->isVisible() && globalRect(sticky).intersects(r))
                << at << ": the pinned tools lie over " << b->objectName().toStdString();
          }
          if (above == 0) {
            const QString shot = ::dorv::test::renderToPng(scope_.get(), QStringLiteral("route_editor_fit_%1_%2_%3")
                                                                             .arg(language)
                                                                             .arg(window.width())
                                                                             .arg(dark ? "dark" : "light"));
            ASSERT_FALSE(shot.isEmpty()) << at;
            // The picture is drawn from the scope, so the photo's area is taken in the scope's
            // coordinates and not in screen ones.
            const QRect photoArea(canvas->mapTo(scope_.get(), QPoint(0, 0)), canvas->size());
            // 80 px are left out at the top and at the bottom, where tools and buttons can cover
            // the photo. What remains should be mostly the photo's one colour; a small difference
            // is allowed because it is stored as a JPEG.
            EXPECT_TRUE(::dorv::test::coloursNear(
                ::dorv::test::mostFrequentColour(shot, photoArea.adjusted(0, 80, 0, -80)), QColor(0x6B, 0x70, 0x78), 8))
                << at << ": the photo is not where the editor says";
          }
        }
      }
  // The theme is shared by the whole program, so the light one is put back for the tests that
  // follow.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

TEST_F(RouteFormScreensTest, ANewPhotoIsCroppedFromItsKeptOriginal) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  CreateRouteScreen* form = filledCreateForm();
  ASSERT_NE(form, nullptr);
  const QString original = form->newPhotos().first();
  QFile file(original);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Read before any crop, so that what the form later keeps as the source can be compared byte for
  // byte.
  const QByteArray originalBytes = file.readAll();
  form->applyPointsForCurrentPhoto({hold(0.5, 0)});
  // Records what each crop is started with. The answers below are handed out in turn: the whole
  // photo, a real rectangle, and the same rectangle once more.
  QList<PhotoCropRequest> requests;
  QList<CropRect> answers{CropRect{0, 0, 1, 1}, CropRect{0.2, 0.2, 0.8, 0.8}, CropRect{0.2, 0.2, 0.8, 0.8}};
  QList<QByteArray> cropped;
  form->setCropSteps({[&](PhotoCropRequest r) -> platform::async::Task<std::optional<CropRect>> {
                        requests.append(r);
                        co_return answers.takeFirst();
                      },
                      [&](QByteArray bytes, CropRect) -> platform::async::Task<QByteArray> {
                        // The bytes come back uncut. The test is about which crops get this far
                        // and what the form remembers of them, not about the picture itself.
                        cropped.append(bytes);
                        co_return bytes;
                      }});
  // The whole photo on a first crop changes nothing.
  platform::async::detach(form->cropCurrent());
  settleUi();
  EXPECT_EQ(form->newPhotos().first(), original);
  EXPECT_TRUE(cropped.isEmpty());
  // A real crop replaces the photo; its source keeps the uncropped bytes.
  platform::async::detach(form->cropCurrent());
  settleUi();
  // A crop writes a new file and puts its path in place of the old one, so a changed path is the
  // sign that the crop took effect.
  ASSERT_NE(form->newPhotos().first(), original);
  const auto source = form->cropSourceOf(form->newPhotos().first());
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->first, originalBytes);
  EXPECT_EQ(source->second, (CropRect{0.2, 0.2, 0.8, 0.8}));
  // Holds are fractions of the photo and have to be reckoned anew for the cut one: (0.5 - 0.2) /
  // (0.8 - 0.2) = 0.5.
  EXPECT_NEAR(form->points().first().x, 0.5, 1e-9) << "the centre stays the centre";
  // A re-crop starts from the original with the earlier rectangle; the same one changes nothing.
  const QString croppedPath = form->newPhotos().first();
  platform::async::detach(form->cropCurrent());
  settleUi();
  // The form asked for a rectangle three times, but only the second answer reached the cutting
  // step. The third request carries the uncropped bytes, so crops do not build on one another and
  // lose more of the photo each time.
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[2].photo, originalBytes);
  EXPECT_EQ(requests[2].initial, (CropRect{0.2, 0.2, 0.8, 0.8}));
  EXPECT_EQ(form->newPhotos().first(), croppedPath);
  EXPECT_EQ(cropped.size(), 1);
}

// Scrolled through step by step, before and after a crop: the pinned tools show their hold types
// (and the tools while the form's own are below), never lie over the form's own tool row, and the
// photo's undo and crop buttons never lie over each other.
TEST_F(RouteFormScreensTest, ThePinnedToolsKeepTheirToolsAfterACropAndLieOverNoToolRow) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  QImage portrait(1100, 1467, QImage::Format_RGB32);
  portrait.fill(QColor(0x6B, 0x70, 0x78));
  const QString photo = testBackend_.filePath("portrait.jpg");
  ASSERT_TRUE(portrait.save(photo, "JPEG", 90));
  const auto globalRect = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  start("/walls/w1/add-route");
  scope_->resize(800, 600);
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  form->addPhotoFile(photo);
  settleUi();
  QWidget* canvas = form->photoEditor()->canvas();
  // The click places a hold. The undo button needs one to show, and its place beside the crop
  // button is checked at each scroll step.
  QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
  settleUi();
  form->setCropSteps({[](PhotoCropRequest) -> platform::async::Task<std::optional<CropRect>> {
                        co_return CropRect{0.1, 0.1, 0.9, 0.9};
                      },
                      [](QByteArray bytes, CropRect) -> platform::async::Task<QByteArray> { co_return bytes; }});
  for (const char* when : {"before the crop", "after the crop"}) {
    // Only the second round crops. The crop makes the form build its photo section again, so the
    // editor, the pinned tools and the page are looked up inside the loop, after it.
    if (std::string(when) == "after the crop") {
      platform::async::detach(form->cropCurrent());
      settleUi();
    }
    PhotoRouteEditor* editor = form->photoEditor();
    ASSERT_NE(editor, nullptr) << when;
    StickyHoldTools* sticky = form->stickyTools();
    ASSERT_NE(sticky, nullptr) << when;
    platform::ui::Scrollable* page = nullptr;
    for (QWidget* w = editor->parentWidget(); w && !page; w = w->parentWidget())
      page = qobject_cast<platform::ui::Scrollable*>(w);
    ASSERT_NE(page, nullptr);
    int shown = 0;
    // Goes through the page in steps of 10 px, to catch overlaps that exist only at some scroll
    // positions and would be missed by looking at the two ends.
    for (double at = 0; at <= page->maxPosition(); at += 10) {
      page->jumpTo(at);
      settleUi();
      const std::string where = std::string(when) + ", at " + std::to_string(int(at));
      QWidget* undo = editor->findChild<QWidget*>("editorUndoButton");
      QWidget* crop = editor->findChild<PhotoCropButton*>();
      ASSERT_NE(undo, nullptr);
      ASSERT_NE(crop, nullptr);
      if (undo->isVisible() && crop->isVisible()) {
        EXPECT_FALSE(globalRect(undo).intersects(globalRect(crop))) << where << ": undo over crop";
      }
      // Positions where the pinned tools do not show have nothing more to check. The counter makes
      // sure that such positions are not all there is, or the checks below would pass without
      // having looked at anything.
      if (!sticky->isVisible() || !sticky->showing().visible()) continue;
      ++shown;
      const QRect bar = globalRect(sticky);
      QWidget* types = sticky->findChild<QWidget*>("stickyHoldTypes");
      ASSERT_NE(types, nullptr) << where;
      EXPECT_TRUE(types->isVisible() && types->width() > 0 && bar.intersects(globalRect(types)))
          << where << ": the pinned hold types do not show";
      QWidget* tools = form->toolBar();
      // The form's own tool row matters only while a part of it is within the page. One that has
      // been scrolled away may well have a rectangle that meets the pinned bar's.
      if (tools && tools->isVisible() && globalRect(page).intersects(globalRect(tools))) {
        EXPECT_FALSE(bar.intersects(globalRect(tools))) << where << ": the pinned tools lie over the tool row";
      }
    }
    EXPECT_GT(shown, 0) << when;
  }
}

// The edit form crops a stored photo on the crop screen itself (it goes last, the form builds its
// photo section again while the crop screen still covers it): the pinned tools keep their tools.
TEST_F(RouteFormScreensTest, TheEditFormsPinnedToolsKeepTheirToolsAfterACropOnTheCropScreen) {
  seedWall();
  signInAs("Ada", "ada@example.org");
  QImage portrait(1100, 1467, QImage::Format_RGB32);
  portrait.fill(QColor(0x6B, 0x70, 0x78));
  const QString photo = testBackend_.filePath("portrait.jpg");
  ASSERT_TRUE(portrait.save(photo, "JPEG", 90));
  start("/walls/w1/add-route");
  auto* create = topScreen<CreateRouteScreen>();
  ASSERT_NE(create, nullptr);
  create->setNameText("Tall");
  create->setTags({"Crimp"});
  create->addPhotoFile(photo);
  // A second stored photo is needed to see the order change: with only one, a cropped photo would
  // be first and last at once.
  create->addPhotoFile(picture("second", Qt::darkBlue));
  create->applyPointsForCurrentPhoto({hold(0.3, 1)});
  platform::async::detach(create->save());
  settleUi();
  ASSERT_EQ(routeIds().size(), 1);
  const QString id = routeIds().first();

  for (const int width : {800, 1360}) {
    // The edit form is never saved in this test, so the second round finds the route with the same
    // two stored photos as the first.
    start("");
    // No route object is passed along, so the form is opened from what the create form's job
    // stored.
    push(QStringLiteral("/walls/w1/route/%1/edit").arg(id));
    settleUi();
    scope_->resize(width, 600);
    settleUi();
    auto* form = topScreen<EditRouteScreen>();
    ASSERT_NE(form, nullptr);
    form->setPhotoIndex(0);
    settleUi();
    QFile stored(photo);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray storedBytes = stored.readAll();
    // Each request is answered with the photo's bytes, whatever its address. They are captured by
    // copy, because the handler stays in the HTTP client after this round's variables are gone.
    http_.handler = [storedBytes](const platform::device::HttpRequest&) {
      return platform::device::HttpResponse{200, {}, storedBytes};
    };
    // Only the folders and the HTTP client are replaced. The choice of the rectangle stays the
    // form's own, which is why the real crop screen opens below.
    form->setCropContext([&](EditCropContext& c) {
      c.directories = directories_;
      c.http = &http_;
    });
    const auto globalRect = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    // Looks from the editor the form has at this moment, since a crop makes the form build a new
    // one. It gives null when there is no editor.
    const auto pageOf = [&]() -> platform::ui::Scrollable* {
      for (QWidget* w = form->photoEditor() ? form->photoEditor()->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* page = qobject_cast<platform::ui::Scrollable*>(w)) return page;
      return nullptr;
    };
    // Scrolls the form down step by step; at each place where the pinned bar shows, its hold types
    // are on it, laid out and painted.
    const auto checkPinned = [&](const std::string& when) {
      // Fetched at each call, because the check runs once before and once after the form has
      // rebuilt its photo section.
      StickyHoldTools* sticky = form->stickyTools();
      ASSERT_NE(sticky, nullptr) << when;
      platform::ui::Scrollable* page = pageOf();
      ASSERT_NE(page, nullptr) << when;
      int shown = 0;
      for (double at = 0; at <= page->maxPosition(); at += 10) {
        page->jumpTo(at);
        settleUi();
        // The bar can show without the hold types on it. Only places where it says that it shows
        // the types are counted and looked at.
        if (!sticky->isVisible() || !sticky->showing().visible() || !sticky->showing().types) continue;
        ++shown;
        const std::string where = when + ", at " + std::to_string(int(at));
        auto* types = sticky->findChild<HoldTypeSelector*>("stickyHoldTypes");
        ASSERT_NE(types, nullptr) << where;
        EXPECT_TRUE(types->isVisible() && types->width() > 40 && types->height() > 20 &&
                    globalRect(sticky).contains(globalRect(types).center()))
            << where << ": the pinned hold types do not show";
        // What the window shows there: the chips' colours and labels, not the bare panel.
        const QImage shot = scope_->window()->grab().toImage();
        const QRect area = QRect(types->mapTo(scope_->window(), QPoint(0, 0)), types->size()) & shot.rect();
        // Collects the different colours of every second pixel in both directions. A bare panel
        // has one or very few, while chips with borders, fills and smoothed letters give many more
        // than eight.
        QSet<QRgb> colours;
        for (int y = area.top(); y <= area.bottom(); y += 2)
          for (int x = area.left(); x <= area.right(); x += 2) colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << where << ": the pinned hold types are drawn blank";
      }
      EXPECT_GT(shown, 0) << when;
    };
    const std::string at = " at " + std::to_string(width) + " px";
    checkPinned("before the crop" + at);

    // With the pinned bar showing, the photo's crop opens the crop screen (the photo's own button
    // shows once its picture has loaded, which this window's loader does not do); a drag of its left
    // knob and Done crop.
    ASSERT_NE(pageOf(), nullptr);
    bool pinned = false;
    // Stops at the first position where the pinned types show and leaves the page there, so the
    // crop is started with the bar on screen.
    for (double at = 0; at <= pageOf()->maxPosition() && !pinned; at += 10) {
      pageOf()->jumpTo(at);
      settleUi();
      pinned = form->stickyTools()->isVisible() && form->stickyTools()->showing().types;
    }
    ASSERT_TRUE(pinned);
    platform::async::detach(form->cropCurrent());
    settleUi();
    auto* crop = topScreen<PhotoCropScreen>();
    ASSERT_NE(crop, nullptr) << "the crop screen opened";
    QWidget* knob = crop->findChild<QWidget*>(QStringLiteral("cropKnobLeft"));
    ASSERT_NE(knob, nullptr);
    // The point is in the knob's own coordinates. The same point plus 60 px serves for the move
    // and for the release, so the drag ends where it was last seen.
    const QPoint grip = knob->rect().center();
    QTest::mousePress(knob, Qt::LeftButton, {}, grip);
    // The event says that no button changed but the left one is held, which is what makes a move a
    // drag. Pulling the left knob 60 px to the right makes the rectangle smaller than the whole
    // photo, so there is something to crop.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(60, 0)), QPointF(knob->mapToGlobal(grip + QPoint(60, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(knob, &move);
    QTest::mouseRelease(knob, Qt::LeftButton, {}, grip + QPoint(60, 0));
    QWidget* done = crop->findChild<QWidget*>(QStringLiteral("cropDoneButton"));
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
    settleUi();
    // Lets 600 ms of the interface's time pass, so that the crop screen has finished closing
    // before the top page is asked for.
    advanceUi(std::chrono::milliseconds(600));
    ASSERT_EQ(topScreen<EditRouteScreen>(), form) << "back on the form";
    // Photo 0 of two stored ones was cropped. The other stored photo is left at index 0, and the
    // new local file comes after it at index 1.
    ASSERT_EQ(form->newPhotos().size(), 1) << "the cropped photo is a new local photo";
    EXPECT_EQ(form->photoIndex(), 1) << "the cropped stored photo went last";
    checkPinned("after the crop" + at);
  }
}

TEST_F(RouteFormScreensTest, TheCreateFormsPhotosAndHolds) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  // Each photo gets one hold carrying its own index: 0.1 on photo 0, 0.2 on photo 1 and 0.3 on
  // photo 2. A photo just added is the current one, so the holds land on it.
  for (int i = 0; i < 3; ++i) {
    form->addPhotoFile(picture(QString("p%1").arg(i)));
    form->applyPointsForCurrentPhoto({hold(0.1 * (i + 1), i)});
  }
  EXPECT_EQ(form->photoIndex(), 2) << "a picked photo becomes current";
  settleUi();
  QLabel* count = find<QLabel>("routeHoldCount");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), "3 " + l().routePoints());
  form->setPhotoIndex(1);
  form->removeCurrentPhoto();
  // Removing the middle photo takes its hold at 0.2 with it. The hold at 0.3 pointed at photo 2
  // and has to follow its photo down to index 1, or it would point past the end.
  ASSERT_EQ(form->points().size(), 2);
  EXPECT_EQ(form->points()[1].photoIndex, 1) << "the third photo's holds move to index 1";
  EXPECT_EQ(form->photoIndex(), 1);
  // Two photos are left, so three more make the full five.
  for (int i = 0; i < 3; ++i) form->addPhotoFile(picture(QString("q%1").arg(i)));
  EXPECT_EQ(form->totalPhotos(), 5);
  form->addPhotoFile(picture("sixth"));
  // addPhotoFile() itself refuses, so the limit holds also for callers that do not go through the
  // button. The button is inactive as well and carries a tooltip.
  EXPECT_EQ(form->totalPhotos(), 5) << "a sixth photo is refused whoever asks";
  EXPECT_NE(find<QLabel>("routeMaxPhotosNote"), nullptr);
  auto* add = find<PhotoActionButton>("routeAddPhotoButton");
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->isActive());
  EXPECT_FALSE(add->toolTip().isEmpty());
}

TEST_F(RouteFormScreensTest, APhotoThatCannotBeReadIsRefusedWhenPickedAndAtSaveTheFormKeepsItsContent) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  const auto note = [this] { return platform::ui::NoteHost::of(scope_.get())->currentText(); };
  // The files come in a fixed order, readable and unreadable ones mixed. Further down the test
  // picks some by position, so their order matters: number 3 gives the unreadable bytes, 5 and 6
  // are good photos.
  const QList<::dorv::test::PickCheckFile> files = ::dorv::test::pickCheckFiles();
  const QStringList paths = ::dorv::test::writePickCheckFiles(testBackend_.filePath("picked"), files);
  for (qsizetype i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files.at(i).name.toStdString());
    // The outer list is one entry for each visit to the picker, the inner one the files chosen in
    // that visit.
    picker_->selections = {{paths.at(i)}};
    press("routeAddFirstPhoto");
    press("chooseFromGallery");
    settleUi();
    // A good photo is removed again at once, so that the next file meets an empty form, where the
    // button for the first photo is shown.
    if (files.at(i).readable) {
      EXPECT_EQ(form->totalPhotos(), 1);
      form->removeCurrentPhoto();
      settleUi();
    } else {
      EXPECT_EQ(form->totalPhotos(), 0);
      EXPECT_EQ(note(), l().photoUnreadableNamed(files.at(i).name));
    }
  }

  // A photo that can no longer be read when the form is saved keeps the form, its holds and texts.
  picker_->selections = {{paths.at(5)}};
  press("routeAddFirstPhoto");
  press("chooseFromGallery");
  settleUi();
  ASSERT_EQ(form->totalPhotos(), 1);
  form->setNameText("Crimpy");
  form->setTags({"Crimp"});
  form->applyPointsForCurrentPhoto({hold(0.2, 0), hold(0.6, 0)});
  // Overwrites the file the form holds with the unreadable bytes after it was accepted, so the
  // check on picking cannot catch it and the save has to read the photo again.
  QFile changed(form->newPhotos().first());
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
  changed.write(files.at(3).bytes);
  changed.close();
  platform::async::detach(form->save());
  settleUi();
  ASSERT_EQ(topScreen<CreateRouteScreen>(), form) << "the form stays open";
  // The message names the file as the user picked it.
  EXPECT_EQ(form->errorText().value_or(""), l().photoUnreadableNamed("good-1.jpg"));
  EXPECT_EQ(form->nameText(), "Crimpy");
  EXPECT_EQ(form->points().size(), 2);
  // No job, no route and no stored file: the photo is read before anything is started, so a
  // refusal leaves nothing half done to clear away.
  EXPECT_EQ(jobCount(), 0);
  EXPECT_TRUE(routeIds().isEmpty());
  EXPECT_TRUE(storedFiles("walls/w1").isEmpty()) << "nothing was uploaded";
  // Another photo in its place, and the same holds are saved.
  form->removeCurrentPhoto();
  form->addPhotoFile(paths.at(6));
  // Removing a photo takes its holds along, so they are put on again. The name and the tag are
  // still in the form from before the refused save.
  form->applyPointsForCurrentPhoto({hold(0.2, 0), hold(0.6, 0)});
  platform::async::detach(form->save());
  settleUi();
  ASSERT_EQ(routeIds().size(), 1);
}

// The name and the description stop at the bounds the stored route has.
TEST_F(RouteFormScreensTest, TheNameAndDescriptionStopAtTheStoredRoutesBounds) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  auto* name = form->findChild<QLineEdit*>("routeNameInput");
  auto* description = form->findChild<QPlainTextEdit*>("routeDescriptionInput");
  ASSERT_TRUE(name && description);
  // The text goes in as typing and as an insertion, 20 and 100 characters more than fits. The
  // fields themselves have to cut it, not the save.
  QTest::keyClicks(name, QString(120, QLatin1Char('n')));
  description->insertPlainText(QString(2100, QLatin1Char('d')));
  EXPECT_EQ(name->text().size(), 100);
  EXPECT_EQ(description->toPlainText().size(), 2000);
}

// Several photos chosen at once are all taken, up to the route's five; the ones past that are left
// out with a note that says so.
TEST_F(RouteFormScreensTest, SeveralPhotosChosenAtOnceAreAllTakenUpToTheLimit) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  // A single visit to the picker in which three files are chosen.
  picker_->selections = {{picture("a"), picture("b", Qt::darkRed), picture("c", Qt::darkBlue)}};
  press("routeAddFirstPhoto");
  press("chooseFromGallery");
  settleUi();
  EXPECT_EQ(form->totalPhotos(), 3);
  QStringList four;
  // Three photos are there already, so only the first two of these four fit. The other two are
  // dropped, and the note names the limit.
  for (int i = 0; i < 4; ++i) four << picture(QStringLiteral("more%1").arg(i));
  picker_->selections = {four};
  press("routeAddPhotoButton");
  press("chooseFromGallery");
  settleUi();
  EXPECT_EQ(form->totalPhotos(), RouteFormScreen::kMaxPhotos);
  EXPECT_EQ(platform::ui::NoteHost::of(scope_.get())->currentText(), l().compMaxPhotos());
}

// A discarded create form takes the picker's reduced copy of its photo from the temporary folder;
// the user's own file stays.
TEST_F(RouteFormScreensTest, ADiscardedFormRemovesThePickersCopyOfItsPhoto) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  const auto copies = [this] {
    // Widgets waiting for their deferred deletion are destroyed first. A form that has been left
    // but not yet deleted could otherwise still be holding its copy when the folder is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QDir(directories_->temporary()).entryList({QStringLiteral("picked_*")}, QDir::Files);
  };
  start("/walls/w1/add-route");
  ASSERT_NE(topScreen<CreateRouteScreen>(), nullptr);
  const QString own = picture("own");
  picker_->selections = {{own}};
  press("routeAddFirstPhoto");
  press("chooseFromGallery");
  settleUi();
  ASSERT_EQ(topScreen<CreateRouteScreen>()->totalPhotos(), 1);
  // One file shows that the form works on a copy in the temporary folder; without it the check
  // after the discard would have nothing to prove.
  ASSERT_EQ(copies().size(), 1);
  // A photo alone is enough to make the form ask before it is left, so the pop stops at the
  // question and the discard button has to be pressed.
  router_->maybePop();
  settleUi();
  press("unsavedDiscard");
  settleUi();
  EXPECT_EQ(topScreen<CreateRouteScreen>(), nullptr);
  EXPECT_TRUE(copies().isEmpty());
  // Only the copy may be removed. The picked file belongs to the user.
  EXPECT_TRUE(QFile::exists(own));
}

TEST_F(RouteFormScreensTest, TheCreateFormsHoldToolsCoAuthorsAndRandomName) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  start("/walls/w1/add-route");
  auto* form = topScreen<CreateRouteScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->toolBar(), nullptr) << "no tools before a photo";
  EXPECT_EQ(form->stickyTools(), nullptr);
  form->addPhotoFile(picture("tools"));
  form->addPhotoFile(picture("tools2"));
  settleUi();
  ASSERT_NE(find<HoldToolBar>("routeHoldToolBar"), nullptr);
  ASSERT_NE(find<HoldTypeSelector>("routeHoldTypes"), nullptr);
  auto* row = find<HoldPhotoRow>("routePhotoRow");
  ASSERT_NE(row, nullptr);
  // The photo row has one chip for each of the two photos.
  EXPECT_EQ(row->chipCount(), 2);
  EXPECT_NE(form->findChild<HoldEditorStatus*>("routeHoldStatus"), nullptr);

  // The tool bar's taps and the type chooser's go to the form's one tool.
  form->toolBar()->loupeTile()->params().onTap();
  // The tool's tap handler was called directly. The form keeps the one tool and hands it back to
  // the bar, which is why both are checked once the interface has settled.
  settleUi();
  // A tool without a size is the loupe. Choosing a hold type has to give it a size again, and that
  // size is medium.
  EXPECT_FALSE(form->tools().size.has_value()) << "the loupe";
  EXPECT_FALSE(form->toolBar()->params().tool.size.has_value()) << "the bar shows the loupe";
  form->typeChooser()->params().onChanged(HoldType::top);
  settleUi();
  EXPECT_EQ(form->tools().type, HoldType::top);
  EXPECT_EQ(form->tools().size, HoldMarkerSize::medium) << "a type leaves the loupe";
  EXPECT_EQ(form->typeChooser()->params().type, HoldType::top);

  // The pinned tools show once the form's own type chooser has scrolled up under the bar.
  StickyHoldTools* sticky = form->stickyTools();
  ASSERT_NE(sticky, nullptr);
  EXPECT_FALSE(sticky->showing().visible());
  auto* scroll = form->findChild<platform::ui::ScrollView*>("routeFormScroll");
  ASSERT_NE(scroll, nullptr);
  // Puts the form's own type chooser 120 px above the top edge, far enough for the pinned one to
  // take its place.
  scroll->jumpTo(scroll->offsetOf(form->typeChooser()) + 120);
  settleUi();
  EXPECT_TRUE(sticky->showing().types);
  // The pinned bar is given its chooser as a plain widget among its parameters, so it has to be
  // cast back before its handler can be called.
  auto* stickyTypes = qobject_cast<HoldTypeSelector*>(sticky->params().typeChooser);
  ASSERT_NE(stickyTypes, nullptr);
  stickyTypes->params().onChanged(HoldType::start);
  settleUi();
  EXPECT_EQ(form->typeChooser()->params().type, HoldType::start) << "the pinned chooser drives the form's";
  scroll->jumpTo(0);
  settleUi();
  EXPECT_FALSE(sticky->showing().visible());

  // The co-authors editor adds a person to the form's lists.
  auto* editor = form->findChild<CoAuthorsEditor*>("routeCoAuthorsEditor");
  ASSERT_NE(editor, nullptr);
  // Takes a copy of the editor's parameters and changes the picker in it, so the handlers that
  // report to the form stay as they were and add() still reaches the form's lists.
  CoAuthorsEditor::Params p = editor->params();
  EXPECT_EQ(p.ownerName, "Ada");
  // Answers at once with one person in place of a sheet to choose from. The id and the name have
  // to end up in two separate lists at the same position.
  p.picker = [](QWidget*, QString, QSet<QString>) -> platform::async::Task<std::optional<core::AuthorRef>> {
    co_return core::AuthorRef{"jana", "Jana"};
  };
  editor->setParams(std::move(p));
  platform::async::detach(editor->add());
  settleUi();
  EXPECT_EQ(form->coAuthorIds(), QStringList{"jana"});
  EXPECT_EQ(form->coAuthorNames(), QStringList{"Jana"});
  EXPECT_EQ(editor->params().coAuthorIds, QStringList{"jana"}) << "the shown editor has the new list";

  // The random name button writes a name into the name field.
  ASSERT_NE(form->randomNameButton(), nullptr);
  settleUi();
  // The name is checked without settling first, so the button has to write it during the call.
  form->randomNameButton()->roll();
  EXPECT_FALSE(form->nameText().trimmed().isEmpty());
}

ClimbingRoute storedRoute(const QString& id, const Map& data) { return ClimbingRoute::fromMap(id, data); }

// The fields of a stored route that the given creator may edit. The grade is in small letters on
// purpose, since one test checks that the form opens it as the chip 6A. Fields in extra come on
// top of these.
Map editableRoute(const QString& creator, Map extra = {}) {
  Map m{{"wallId", "w1"},
        {"name", "Arete"},
        {"grade", "6a"},
        {"creatorId", creator},
        {"creatorName", "ada"},
        {"hidden", false},
        {"tags", Array{"Crimp"}},
        {"coAuthorIds", Array{"co"}},
        {"coAuthorNames", Array{"Co"}},
        {"imageUrls", Array{"https://x/1.jpg", "https://x/2.jpg", "https://x/3.jpg"}},
        {"createdAt", Timestamp::fromMicros(1)}};
  // An inserted key takes the place of an existing one, so a test can empty the photos or change
  // the grade and does not only add fields.
  for (auto it = extra.begin(); it != extra.end(); ++it) m.insert(it.key(), it.value());
  return m;
}

TEST_F(RouteFormScreensTest, TheEditFormWithoutPhotosChoosesTypeAndSize) {
  seedWall();
  const QString ada = signInAs("Ada", "ada@example.org");
  // The route is never written to the database. It travels with the push, which is enough for a
  // test that does not save.
  const ClimbingRoute route = storedRoute("r1", editableRoute(ada, {{"imageUrls", Array{}}}));
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  auto* form = topScreen<EditRouteScreen>();
  ASSERT_NE(form, nullptr);
  auto* sizes = find<HoldSizeSelector>("routeHoldSizes");
  ASSERT_NE(sizes, nullptr);
  ASSERT_NE(find<HoldTypeSelector>("routeHoldTypes"), nullptr);
  // The lasso is chosen before the size, because a size tap could also bring back single marking.
  // Here it may change the size only.
  form->chooseLasso();
  sizes->params().onChanged(HoldMarkerSize::large);
  settleUi();
  EXPECT_EQ(form->tools().size, HoldMarkerSize::large);
  EXPECT_TRUE(form->tools().lasso) << "the photo-less size chooser leaves the lasso";
  EXPECT_EQ(find<HoldSizeSelector>("routeHoldSizes")->params().size, HoldMarkerSize::large);
  EXPECT_EQ(form->stickyTools(), nullptr);
  auto* editor = form->findChild<CoAuthorsEditor*>("routeCoAuthorsEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->params().editable) << "the route's author manages its co-authors";
}

// In admin mode the edit form carries the author card: the picker lists the users with the author
// checked, and the chosen one is kept for the save without counting as an unsaved change.
TEST_F(RouteFormScreensTest, AnAdministratorChoosesAnotherAuthorForTheSave) {
  seedWall();
  const QString ada = signInAs("Ada", "ada@example.org");
  // The first user has a display name of blanks and only an e-mail address to be told by. Such a
  // user must still be in the picker's list.
  serverWrite({Write::set("users/u2", Map{{"uid", "u2"}, {"displayName", "  "}, {"email", "bea@example.org"}}),
               Write::set("users/u3", Map{{"uid", "u3"}, {"displayName", "Cyril"}, {"email", "cyril@example.org"}})});
  const ClimbingRoute route = storedRoute("r1", editableRoute(ada));
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  ASSERT_NE(topScreen<EditRouteScreen>(), nullptr);
  EXPECT_EQ(find<QWidget>("routeAuthorCard"), nullptr) << "without admin mode, no author card";

  // The flag is read when a session is built, so the form is opened once more in a new one.
  adminMode_ = true;
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  EditRouteScreen* form = topScreen<EditRouteScreen>();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(find<QWidget>("routeAuthorCard"), nullptr);
  press("routeAuthorChange");
  auto* sheet = scope_->window()->findChild<RouteAuthorPickerSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->state(), "list");
  EXPECT_TRUE(sheet->listedUids().contains("u2"));
  EXPECT_TRUE(sheet->listedUids().contains("u3"));
  // Each row is named after its user's id. The check mark must be in the current author's row and
  // absent from another's.
  QWidget* own = sheet->findChild<QWidget*>("routeAuthorRow_" + ada);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->findChild<QWidget*>("routeAuthorCurrent"), nullptr) << "the author is checked";
  EXPECT_EQ(sheet->findChild<QWidget*>("routeAuthorRow_u3")->findChild<QWidget*>("routeAuthorCurrent"), nullptr);
  // For the 900 px window, seven tenths are 630, and 48 px are allowed for what the sheet gives
  // up, so at least 582 is expected.
  EXPECT_GE(sheet->height(), int(scope_->height() * 0.7) - 48) << "seven tenths of the window";
  ::dorv::test::renderToPng(scope_.get(), "route_author_picker_light", 480, 900);
  QWidget* cyril = sheet->findChild<QWidget*>("routeAuthorRow_u3");
  ASSERT_NE(cyril, nullptr);
  QTest::mouseClick(cyril, Qt::LeftButton, {}, cyril->rect().center());
  settleUi();
  EXPECT_EQ(form->creatorId(), "u3");
  EXPECT_EQ(form->creatorName(), "Cyril");
  EXPECT_FALSE(form->isDirty()) << "the author is no unsaved change";
  QLabel* shown = find<QLabel>("routeAuthorShown");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), "Cyril");
  // A closed sheet may still exist until it is deleted, so having gone and being hidden both count
  // as closed.
  auto* open = scope_->window()->findChild<RouteAuthorPickerSheet*>();
  EXPECT_TRUE(!open || !open->isVisible()) << "the sheet closed";
}

TEST_F(RouteFormScreensTest, OnlyTheRoutesAuthorsAndAdministratorsOpenTheEditLocation) {
  seedWall();
  const QString ada = signInAs("Ada", "ada@example.org");
  const ClimbingRoute route = storedRoute("r1", editableRoute(ada));
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  // The edit location always opens the gate, which decides by the signed-in user and the route
  // whether it builds the form. A refusal is therefore a page of its own and not a failed push.
  auto* gate = topScreen<EditRouteAccessGate>();
  ASSERT_NE(gate, nullptr);
  EXPECT_FALSE(gate->refused()) << "the author";
  EXPECT_NE(gate->screen(), nullptr);

  // Another climber signs in over the same backend, and the new session shows the gate to him with
  // the very same route.
  const QString bob = signInAs("Bob", "bob@example.org");
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  gate = topScreen<EditRouteAccessGate>();
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(gate->refused()) << "another climber";
  EXPECT_NE(gate->findChild<core::NotAvailableScaffold*>(), nullptr);

  ClimbingRoute shared = route;
  // Only the copy's co-authors change, so the difference between refusal and access lies in this
  // one list. A co-author may leave the route but gets no delete button.
  shared.coAuthorIds = {bob};
  start("");
  push("/walls/w1/route/r1/edit", std::any(shared));
  gate = topScreen<EditRouteAccessGate>();
  ASSERT_NE(gate, nullptr);
  EXPECT_FALSE(gate->refused()) << "a co-author";
  ASSERT_NE(gate->screen(), nullptr);
  EXPECT_NE(find<QWidget>("routeLeaveCoAuthorship"), nullptr);
  EXPECT_EQ(find<QWidget>("routeDeleteButton"), nullptr) << "only the author deletes";
}

// The give-up and delete buttons are outlined in red on the page's own ground, not filled; the
// add-photo button shows the add-photos artwork.
TEST_F(RouteFormScreensTest, TheRedButtonsAreOutlinedAndAddingAPhotoShowsItsArtwork) {
  seedWall();
  const QString ada = signInAs("Ada", "ada@example.org");
  ClimbingRoute route = storedRoute("r1", editableRoute(ada, {}));
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  auto* edit = topScreen<EditRouteScreen>();
  ASSERT_NE(edit, nullptr);
  auto* remove = find<QPushButton>("routeDeleteButton");
  ASSERT_NE(remove, nullptr);
  // The ground colour is taken from the theme the button itself sees, so the comparison holds in
  // either theme.
  const QColor page = core::AppColorsX::col(remove).background;
  // The button drawn over the page's ground, as the form shows it.
  QImage shot(remove->size(), QImage::Format_RGB32);
  // Painted with the page's colour first: where the button draws nothing, the ground shows
  // through, and a missing fill reads as that colour.
  shot.fill(page);
  remove->render(&shot);
  // Twelve pixels in at half height lies inside the border and before the label; pixel 0 of the
  // same row is the border itself.
  const QColor inside(shot.pixel(12, shot.height() / 2));
  const QColor border(shot.pixel(0, shot.height() / 2));
  // Adds up the differences of the three colour channels. Less than 40 leaves room for a faint
  // tint, while a red fill would be far off. The border is then checked to be clearly more red
  // than green.
  EXPECT_LT(std::abs(inside.red() - page.red()) + std::abs(inside.green() - page.green()) +
                std::abs(inside.blue() - page.blue()),
            40)
      << "filled: " << inside.name().toStdString();
  EXPECT_GT(border.red(), 150) << border.name().toStdString();
  EXPECT_LT(border.green(), 140) << border.name().toStdString();

  edit->addPhotoFile(picture("wall2"));
  settleUi();
  EXPECT_NE(edit->findChild<QWidget*>("photoActionAddPhotosIcon"), nullptr);
}

TEST_F(RouteFormScreensTest, TheEditFormsUnsavedChangesAndItsRefusal) {
  seedWall(false, {Map{{"id", "s1"}, {"name", "Cave"}}, Map{{"id", "s2"}, {"name", "Roof"}}});
  const QString ada = signInAs("Ada", "ada@example.org");
  // Three photos with one hold each, so that removing the middle one shows both effects: its hold
  // goes, and the last hold's index is moved.
  ClimbingRoute route =
      storedRoute("r1", editableRoute(ada, {{"sectorId", "s1"},
                                            {"sectorName", "Cave"},
                                            {"points", Array{Map{{"x", 0.1}, {"y", 0.1}, {"photoIndex", 0}},
                                                             Map{{"x", 0.2}, {"y", 0.2}, {"photoIndex", 1}},
                                                             Map{{"x", 0.3}, {"y", 0.3}, {"photoIndex", 2}}}}}));
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  EditRouteScreen* form = topScreen<EditRouteScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->grade(), "6A") << "\"6a\" opens as the chip 6A";
  EXPECT_FALSE(form->useV());
  EXPECT_FALSE(form->isDirty());
  // Both values are changed in the form and still do not make it ask before leaving. Only the
  // photo removed next does.
  form->chooseSector(walls::WallSector{"s2", "Roof", std::nullopt});
  form->setAuthor("u9", "Other");
  EXPECT_FALSE(form->isDirty()) << "the sector and the author are no unsaved change";
  // Removing photo 1 of 3.
  form->setPhotoIndex(1);
  form->removeCurrentPhoto();
  // The addresses close up, and the hold that was on photo 2 now says 1, which is where the third
  // photo has moved.
  EXPECT_EQ(form->existingUrls(), QStringList({"https://x/1.jpg", "https://x/3.jpg"}));
  ASSERT_EQ(form->points().size(), 2);
  EXPECT_EQ(form->points()[1].photoIndex, 1);
  EXPECT_TRUE(form->isDirty());
  // No tag: refused, the screen stays.
  form->setTags({});
  platform::async::detach(form->save());
  settleUi();
  EXPECT_EQ(form->errorText().value_or(""), l().routeSaveNeedTag());
  EXPECT_EQ(jobCount(), 0);
  // Two presses, one job.
  form->setTags({"Pinch"});
  // As with the create form, the second call comes before the first has had a turn. The route
  // itself is not in the database, so the count is of the jobs started and not of what they
  // achieve.
  platform::async::detach(form->save());
  platform::async::detach(form->save());
  settleUi();
  int edits = 0;
  for (const core::UploadJob& job : scope_->container().read(core::uploadJobsProvider))
    edits += job.kind() == "route-edit" ? 1 : 0;
  EXPECT_EQ(edits, 1);
  ASSERT_FALSE(results_.isEmpty());
  // The pointer form of any_cast gives null for an answer of another type, so a wrong answer fails
  // the assertion and does not throw.
  const auto* answer = std::any_cast<EditRouteResult>(&results_.last());
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(*answer, EditRouteResult::saved);
}

TEST_F(RouteFormScreensTest, AGeneratedRouteOpensWithItsLockedTag) {
  seedWall();
  const QString ada = signInAs("Ada", "ada@example.org");
  // The stored tags hold only Crimp. The form puts the generator's tag in front of them because of
  // the generator flag, and it opens on the V scale because of the grade.
  const ClimbingRoute route = storedRoute("r1", editableRoute(ada, {{"generator", true}, {"grade", "V3"}}));
  start("");
  push("/walls/w1/route/r1/edit", std::any(route));
  EditRouteScreen* form = topScreen<EditRouteScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->tags().first(), ClimbingRoute::kGeneratorTag);
  auto* locked = find<QWidget>("routeGeneratorTagChip");
  ASSERT_NE(locked, nullptr);
  EXPECT_FALSE(locked->isEnabled());
  // Locked, not merely unchosen: its fill is not the fill of a tag chip that is not selected.
  auto* pinch = find<QPushButton>("routeTag_Pinch");
  ASSERT_NE(pinch, nullptr);
  ASSERT_FALSE(pinch->isChecked());
  // Draws a chip over black and takes one pixel near its left edge. Both chips are drawn over the
  // same ground, so a difference can only come from the chips.
  const auto fillOf = [](QWidget* chip) {
    QImage shot(chip->size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    chip->render(&shot);
    return QColor(shot.pixel(5, shot.height() / 2));
  };
  EXPECT_NE(fillOf(locked), fillOf(pinch)) << fillOf(locked).name().toStdString();
  EXPECT_TRUE(form->useV());
  EXPECT_EQ(form->grade(), "V3");
  EXPECT_FALSE(form->isDirty()) << "the inserted tag is part of the start";
}

// A hidden route with two photos and 12 holds, created through the form; another climber does not
// see it; published, edited and cropped from the edit form; deleted with its photos, the kept
// original and its comments.
TEST_F(RouteFormScreensTest, ARoutesWholeLife) {
  seedWall();
  const QString ada = signInAs("Ada", "ada@example.org");
  start("/walls/w1/add-route");
  auto* create = topScreen<CreateRouteScreen>();
  ASSERT_NE(create, nullptr);
  create->setNameText("Twelve");
  create->setTags({"Crimp", "Pinch"});
  create->setHideFlag(true);
  create->addPhotoFile(picture("wall-a", Qt::darkRed));
  QList<RoutePoint> first, second;
  // Seven holds from 0.1 to 0.7 for photo 0, and below five from 0.15 to 0.55 for photo 1, twelve
  // together. Each list is applied while its own photo is the current one.
  for (int i = 0; i < 7; ++i) first.append(hold(0.1 + 0.1 * i, 0));
  for (int i = 0; i < 5; ++i) second.append(hold(0.15 + 0.1 * i, 1));
  create->applyPointsForCurrentPhoto(first);
  create->addPhotoFile(picture("wall-b", Qt::darkBlue));
  create->applyPointsForCurrentPhoto(second);
  EXPECT_EQ(create->holdCount(), 12);
  platform::async::detach(create->save());
  settleUi();
  ASSERT_EQ(routeIds().size(), 1);
  const QString id = routeIds().first();
  const QString path = "walls/w1/routes/" + id;
  settleUi();
  Map doc = serverDocument(path)->data;
  EXPECT_EQ(doc.value("hidden"), Value(true));
  // The holds of both photos are stored in one list, told apart by their photo index, while the
  // photos are a list of addresses.
  EXPECT_EQ(doc.value("points").toArray().size(), 12);
  EXPECT_EQ(doc.value("imageUrls").toArray().size(), 2);
  // The comment is written by the server, so that the route has something beneath it when it is
  // deleted at the end. Deleting a document does not by itself take the ones below it.
  serverWrite({Write::set(path + "/comments/c1",
                          Map{{"text", "Nice"}, {"userId", ada}, {"createdAt", Timestamp::fromMicros(5)}})});

  // Another climber does not see it.
  signInAs("Bob", "bob@example.org");
  start("");
  // The subscription starts the wall's list of routes and keeps it up to date for as long as the
  // session lasts.
  keep_.push_back(scope_->container().listen(wallRoutesProvider("w1"), [](const auto*, const auto&) {}));
  settleUi();
  // Gives the ids in the list as the session has it at the time of the call, and none when the
  // list has no value.
  auto seen = [&] {
    QStringList ids;
    const auto routes = scope_->container().read(wallRoutesProvider("w1"));
    if (const auto* list = routes.valueOrNull())
      for (const ClimbingRoute& r : *list) ids.append(r.id);
    return ids;
  };
  EXPECT_FALSE(seen().contains(id));

  // The author publishes it from the edit form, which Bob then sees.
  signInAs("Ada", "ada@example.org");
  start("");
  push(QStringLiteral("/walls/w1/route/%1/edit").arg(id));
  settleUi();
  EditRouteScreen* edit = topScreen<EditRouteScreen>();
  ASSERT_NE(edit, nullptr) << "the loader reads the route by id";
  ASSERT_NE(find<QWidget>("routeVisibilitySection"), nullptr);
  // publish() waits for the answer to its question, so it is let go on its own and the question is
  // answered by a press, as deleting is further down.
  platform::async::detach(edit->publish());
  settleUi();
  press("confirmYes");
  settleUi();
  EXPECT_EQ(serverDocument(path)->data.value("hidden"), Value(false));
  EXPECT_EQ(find<QWidget>("routeVisibilitySection"), nullptr) << "the section is gone at once";
  EXPECT_FALSE(edit->isDirty()) << "publishing is no unsaved change";

  // A hold and the grade, and a crop of the first stored photo.
  QList<RoutePoint> moved = edit->currentPoints();
  moved[0].x = 0.42;
  edit->applyPointsForCurrentPhoto(moved);
  edit->chooseGrade("7A");
  // Kept for later: after the save this address has to be gone from the photos and stand in the
  // backups instead.
  const QString firstUrl = edit->existingUrls().first();
  // The stored photo as the storage's address serves it.
  QFile stored(picture("wall-a", Qt::darkRed));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray storedBytes = stored.readAll();
  http_.handler = [storedBytes](const platform::device::HttpRequest&) {
    return platform::device::HttpResponse{200, {}, storedBytes};
  };
  // Here both steps of the crop are replaced along with the folders and the HTTP client. The crop
  // screen is not opened, and the downloaded bytes become the new photo as they are.
  edit->setCropContext([&](EditCropContext& c) {
    c.chooseCrop = [](PhotoCropRequest) -> platform::async::Task<std::optional<CropRect>> {
      co_return CropRect{0.1, 0.1, 0.9, 0.9};
    };
    c.crop = [](QByteArray bytes, CropRect) -> platform::async::Task<QByteArray> { co_return bytes; };
    c.directories = directories_;
    c.http = &http_;
  });
  platform::async::detach(edit->cropCurrent());
  settleUi();
  ASSERT_EQ(edit->newPhotos().size(), 1) << "the cropped photo is a new local photo";
  // The draft remembers which stored photo the new local one was cut from. The save needs that to
  // keep the original as a backup.
  EXPECT_EQ(edit->cropDrafts().size(), 1);
  platform::async::detach(edit->save());
  settleUi();
  doc = serverDocument(path)->data;
  EXPECT_EQ(doc.value("grade"), Value("7A"));
  // One backup, because only one of the two photos was cropped. The count of photos stays at two,
  // since the cropped one took the original's place.
  ASSERT_EQ(doc.value("photoBackups").toArray().size(), 1);
  const QString kept = doc.value("photoBackups").toArray()[0].toMap().value("url").toString();
  EXPECT_EQ(kept, firstUrl);
  EXPECT_FALSE(doc.value("imageUrls").toArray().contains(Value(firstUrl))) << "the original left the photos";
  EXPECT_EQ(doc.value("imageUrls").toArray().size(), 2);
  EXPECT_EQ(storedFiles("walls/w1/routes/" + id).size(), 3) << "two photos and the kept original";

  // Deleted: its photos, the kept original and the comments go.
  push(QStringLiteral("/walls/w1/route/%1/edit").arg(id));
  // The save left the edit form, so it was opened again, this time with the stored changes.
  settleUi();
  edit = topScreen<EditRouteScreen>();
  ASSERT_NE(edit, nullptr);
  platform::async::detach(edit->deleteRoute());
  settleUi();
  press("confirmYes");
  settleUi();
  EXPECT_FALSE(serverDocument(path).has_value());
  // The comment and the files are not parts of the route's document. Each has to be removed for
  // itself, so each is checked for itself.
  EXPECT_FALSE(serverDocument(path + "/comments/c1").has_value());
  EXPECT_TRUE(storedFiles("walls/w1/routes/" + id).isEmpty());
  ASSERT_FALSE(results_.isEmpty());
  EXPECT_EQ(std::any_cast<EditRouteResult>(results_.last()), EditRouteResult::deleted);
}

// Deleting a route removes the originals its photo backups keep, but only files in its own folder.
TEST_F(RouteFormScreensTest, DeletingARouteTakesItsKeptOriginalsOnly) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", Map{{"name", "W"}, {"creatorId", uid}, {"routeCount", 0}, {"hidden", false}})});
  // Stores one small file and gives its download address, or an empty text when none comes. The
  // upload has to be settled before the address is asked for.
  auto put = [&](const QString& path) {
    auto uploading = capture(storage_->ref(path).putData("x", {}).result());
    settleUi();
    auto url = capture(storage_->ref(path).getDownloadURL());
    settle();
    return url->value.value_or(QString());
  };
  // Four files: a photo and an original in the route's own folder, the wall's cover outside it,
  // and an original in another route's folder.
  const QString photo = put("walls/w1/routes/r1/photo_1.jpg");
  const QString original = put("walls/w1/routes/r1/photo_0.jpg");
  const QString shared = put("walls/w1/cover.jpg");
  const QString otherRoute = put("walls/w1/routes/r2/photo_0.jpg");
  Map data = editableRoute(uid, {{"imageUrls", Array{photo}}});
  // All three backups name a file that exists, but only the first lies in this route's folder. The
  // other two stand for addresses that must not lead to the removal of files belonging to the wall
  // or to another route.
  data.insert("photoBackups", Array{Map{{"url", original},
                                        {"cropped", photo},
                                        {"rect", Map{{"l", 0.1}, {"t", 0.1}, {"r", 0.9}, {"b", 0.9}}},
                                        {"until", qint64(4102444800000)}},
                                    Map{{"url", shared}, {"cropped", photo}, {"until", qint64(4102444800000)}},
                                    Map{{"url", otherRoute}, {"cropped", photo}, {"until", qint64(4102444800000)}}});
  serverWrite({Write::set("walls/w1/routes/r1", data)});
  // The repository is used directly, without a session or a screen, so what is tested is the
  // delete itself and not the form's question before it.
  RouteRepositoryImpl repository(*db_, auth_.get(), storage_.get());
  auto deleting = capture(repository.deleteRoute("w1", "r1"));
  settleUi();
  ASSERT_FALSE(deleting->error) << platform::async::describeError(deleting->error).toStdString();
  // The route's own photo and original are gone, and the two files outside its folder are left.
  // The list can be compared as it stands because storedFiles() sorts it.
  EXPECT_EQ(storedFiles("walls/w1"), QStringList({"walls/w1/cover.jpg", "walls/w1/routes/r2/photo_0.jpg"}));
}

// Pictures of the two forms in Slovak, narrow and wide, in both themes, for a person to look at.
// The program's start-up registration for one test, with the hold detection it binds into the
// program's sessions given to the test's sessions; it goes with the test.
class ProgramRegistration {
 public:
  // Has to be created before start(), which copies the detection into the session's overrides. A
  // session already running would not get it.
  explicit ProgramRegistration(std::optional<HoldDetection>& detection) : detection_(detection) {
    app::registerProgram();
    detection_ = holddetect::holdDetection();
  }
  // Empties the fixture's slot again, so a session built after this has the default detection.
  ~ProgramRegistration() { detection_.reset(); }
  // Two of these would write and clear the same slot, so copying is ruled out.
  ProgramRegistration(const ProgramRegistration&) = delete;
  ProgramRegistration& operator=(const ProgramRegistration&) = delete;

 private:
  // The slot belongs to the fixture, which outlives an object made inside a test's body.
  std::optional<HoldDetection>& detection_;
};

// The hold module as the program's start-up registers it: its chip leads the app bar of both forms,
// takes no room there while nothing downloads (always so on this desktop), shows the percent of a
// running download before the hold count, outlives the hold count's rebuilds, opens the module's
// page, and goes with its form.
TEST_F(RouteFormScreensTest, TheHoldModuleChipLeadsBothFormsBars) {
  const ProgramRegistration program(programDetection_);
  seedWall();
  const QString ada = signInAs("Ada", "ada@example.org");
  // Sets the module's state straight in the current session's provider, so no download has to run.
  // Called after a new start(), it reaches that new session.
  const auto setModule = [this](holddetect::HoldModuleStatus status, double progress) {
    holddetect::HoldModuleState state;
    state.status = status;
    state.progress = progress;
    scope_->container().notifier(holddetect::holdModuleProvider).setState(state);
    settleUi();
  };
  const auto percentOf = [](QWidget* chip) {
    auto* percent = chip->findChild<QLabel*>("holdModChipPercent");
    return percent ? percent->text() : QString();
  };

  start("/walls/w1/add-route");
  auto* create = topScreen<CreateRouteScreen>();
  ASSERT_NE(create, nullptr);
  // The form knows its chip only as a plain widget, because the module registers it. The cast
  // shows that it is the module's chip and not something else.
  auto* chip = qobject_cast<holddetect::HoldModuleChip*>(create->moduleChip());
  ASSERT_NE(chip, nullptr) << "the registered chip";
  auto* bar = create->findChild<core::FrostedAppBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isAncestorOf(chip));
  EXPECT_FALSE(chip->isVisible()) << "unsupported: no chip";
  create->addPhotoFile(picture("wall"));
  create->applyPointsForCurrentPhoto({hold(0.3, 0)});
  settleUi();
  QLabel* count = find<QLabel>("routeHoldCount");
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(bar->isAncestorOf(count));
  // Both are children of one row, so their x positions can be compared directly. A count at 0
  // means that the hidden chip leaves neither width nor spacing before it.
  EXPECT_EQ(count->parentWidget(), chip->parentWidget()) << "one row of actions";
  EXPECT_EQ(count->x(), 0) << "the hidden chip takes no room before the count";

  setModule(holddetect::HoldModuleStatus::downloading, 0.456);
  EXPECT_TRUE(chip->isVisible());
  // The progress is a fraction, shown as a rounded percent: 0.456 is 45.6 and becomes 46.
  EXPECT_EQ(percentOf(chip), "46 %");
  EXPECT_GT(chip->width(), 0);
  EXPECT_GT(count->x(), chip->geometry().right()) << "the chip comes first";
  EXPECT_EQ(chip->height(), chip->sizeHint().height()) << "a pill at its own height, not the bar's";

  create->applyPointsForCurrentPhoto({hold(0.3, 0), hold(0.6, 0)});
  settleUi();
  // A changed number of holds builds a new count label. The same chip pointer, and only one chip
  // in the whole window, show that the chip was neither rebuilt nor doubled.
  EXPECT_EQ(create->moduleChip(), chip) << "the hold count is made again, the chip is kept";
  ASSERT_NE(find<QLabel>("routeHoldCount"), nullptr);
  EXPECT_EQ(find<QLabel>("routeHoldCount")->text(), "2 " + l().routePoints());
  EXPECT_EQ(scope_->window()->findChildren<holddetect::HoldModuleChip*>().size(), 1);
  EXPECT_TRUE(chip->isVisible());
  EXPECT_EQ(chip->toolTip(), l().holdModChipTooltip());
  {
    const ::dorv::test::ScopedLanguage slovak{"sk"};
    // Changing the language does not by itself redo texts already on screen. The announcement
    // does, and it is made once more after the block, when English is back.
    core::announceLanguageChange();
    settleUi();
    // The Slovak texts are looked up directly, so the expectation does not come by the same way as
    // the texts it is compared with.
    const auto sk = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk"));
    EXPECT_EQ(find<QLabel>("routeHoldCount")->text(), "2 " + sk->routePoints()) << "the bar follows the language";
    EXPECT_EQ(chip->toolTip(), sk->holdModChipTooltip());
  }
  core::announceLanguageChange();
  settleUi();

  setModule(holddetect::HoldModuleStatus::unsupported, 0);
  EXPECT_FALSE(chip->isVisible());
  EXPECT_EQ(find<QLabel>("routeHoldCount")->x(), 0);

  // Brought back because a hidden chip cannot be tapped. The first part has shown that without a
  // download there is no chip.
  setModule(holddetect::HoldModuleStatus::downloading, 0.456);
  QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
  settleUi();
  EXPECT_NE(topScreen<holddetect::HoldModuleInfoScreen>(), nullptr) << "a tap opens the module's page";

  // A guarded pointer turns null when its widget is deleted. It shows that the chip goes with the
  // form when start() takes the old session down, although the module and not the form made it.
  const QPointer<QWidget> kept = chip;
  const ClimbingRoute route = storedRoute("r1", editableRoute(ada));
  start("");
  EXPECT_TRUE(kept.isNull()) << "the chip went with its form";
  push("/walls/w1/route/r1/edit", std::any(route));
  auto* edit = topScreen<EditRouteScreen>();
  ASSERT_NE(edit, nullptr);
  auto* editChip = qobject_cast<holddetect::HoldModuleChip*>(edit->moduleChip());
  ASSERT_NE(editChip, nullptr);
  EXPECT_TRUE(edit->findChild<core::FrostedAppBar*>()->isAncestorOf(editChip));
  EXPECT_FALSE(editChip->isVisible());
  // The edit form's chip belongs to the new session, so the state is set there again. It began
  // hidden, because the old session's download is not carried over.
  setModule(holddetect::HoldModuleStatus::downloading, 0.456);
  EXPECT_TRUE(editChip->isVisible());
  EXPECT_EQ(percentOf(editChip), "46 %");
  EXPECT_EQ(find<QLabel>("routeHoldCount"), nullptr) << "the edit form shows no hold count";
}

// The create form with a photo and holds while the module downloads, in both themes.
TEST_F(RouteFormScreensTest, PicturesOfTheCreateFormWhileTheModuleDownloads) {
  const ProgramRegistration program(programDetection_);
  seedWall();
  signInAs("Ada", "ada@example.org");
  QList<RoutePoint> holds;
  // Six holds from 0.2 to 0.7 along the photo's diagonal.
  for (int i = 0; i < 6; ++i) holds.append(hold(0.2 + 0.1 * i, 0));
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    start("/walls/w1/add-route");
    scope_->resize(420, 900);
    auto* create = topScreen<CreateRouteScreen>();
    ASSERT_NE(create, nullptr);
    create->setNameText("Crimpy");
    create->addPhotoFile(picture("wall", QColor(0x6B, 0x70, 0x78)));
    create->applyPointsForCurrentPhoto(holds);
    // The state is set after the form is open, so the picture shows a chip that appeared in a bar
    // already built.
    holddetect::HoldModuleState downloading;
    downloading.status = holddetect::HoldModuleStatus::downloading;
    downloading.progress = 0.456;
    scope_->container().notifier(holddetect::holdModuleProvider).setState(downloading);
    settleUi();
    ASSERT_NE(create->moduleChip(), nullptr);
    EXPECT_TRUE(create->moduleChip()->isVisible());
    EXPECT_NE(find<QLabel>("routeHoldCount"), nullptr);
    const QString theme = dark ? "dark" : "light";
    // The theme is part of the file's name, so that the second round does not write over the first
    // one's picture.
    const QString shot = ::dorv::test::renderToPng(scope_.get(), "create_route_module_downloading_" + theme, 420, 900);
    EXPECT_FALSE(shot.isEmpty());
    // The picked photo fills most of the form.
    EXPECT_TRUE(::dorv::test::coloursNear(::dorv::test::mostFrequentColour(shot), QColor(0x6B, 0x70, 0x78)))
        << ::dorv::test::mostFrequentColour(shot).name().toStdString();
  }
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

TEST_F(RouteFormScreensTest, PicturesOfTheFormsInSlovak) {
  const ::dorv::test::ScopedLanguage slovak{"sk"};
  seedWall(false, {Map{{"id", "s1"}, {"name", "Jaskyňa"}}});
  const QString ada = signInAs("Ada", "ada@example.org");
  QList<RoutePoint> holds;
  // Eight holds from 0.15 to 0.78. The first is a start and the last a top, with movement holds
  // between them, so the pictures show all three markers.
  for (int i = 0; i < 8; ++i) {
    RoutePoint p = hold(0.15 + 0.09 * i, 0);
    p.type = i == 0 ? HoldType::start : i == 7 ? HoldType::top : HoldType::movement;
    holds.append(p);
  }
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    for (const int width : {420, 1280}) {
      start("/walls/w1/add-route");
      // A tall window, so that much more of the form is in the picture than in the default one.
      scope_->resize(width, 1400);
      auto* create = topScreen<CreateRouteScreen>();
      ASSERT_NE(create, nullptr);
      create->setNameText("Žltá hrana");
      create->setTags({"Crimp", "Previs"});
      create->addPhotoFile(picture("wall", QColor(0x6B, 0x70, 0x78)));
      create->applyPointsForCurrentPhoto(holds);
      settleUi();
      EXPECT_EQ(find<QLabel>("routeHoldCount")->text(), "8 " + l().routePoints());
      EXPECT_EQ(find<QLabel>("routeGradeLabel")->text(), l().routeGrade());
      const QString theme = dark ? "dark" : "light";
      const QString shot = ::dorv::test::renderToPng(
          scope_.get(), QStringLiteral("create_route_%1_%2").arg(width).arg(theme), width, 1400);
      EXPECT_FALSE(shot.isEmpty());
      EXPECT_TRUE(::dorv::test::coloursNear(::dorv::test::mostFrequentColour(shot), QColor(0x6B, 0x70, 0x78)))
          << "the picked photo fills most of the form: " << ::dorv::test::mostFrequentColour(shot).name().toStdString();

      // The stored photos are left out: their addresses lead to no picture. The photo added below
      // is a local file and can be drawn.
      ClimbingRoute route = storedRoute("r1", editableRoute(ada, {{"hidden", true},
                                                                  {"imageUrls", Array{}},
                                                                  {"sectorId", "s1"},
                                                                  {"sectorName", "Jaskyňa"},
                                                                  {"description", "Sed štart."}}));
      start("");
      scope_->resize(width, 1400);
      push("/walls/w1/route/r1/edit", std::any(route));
      auto* edit = topScreen<EditRouteScreen>();
      ASSERT_NE(edit, nullptr);
      // A colour different from the create form's photo, so a picture that showed the wrong form
      // would fail the colour check.
      edit->addPhotoFile(picture("wall2", QColor(0x70, 0x6B, 0x60)));
      edit->applyPointsForCurrentPhoto(holds);
      settleUi();
      EXPECT_NE(find<QWidget>("routeVisibilitySection"), nullptr);
      EXPECT_NE(find<QWidget>("routeDeleteButton"), nullptr);
      const QString editPicture = ::dorv::test::renderToPng(
          scope_.get(), QStringLiteral("edit_route_%1_%2").arg(width).arg(theme), width, 1400);
      EXPECT_FALSE(editPicture.isEmpty());
      EXPECT_TRUE(::dorv::test::coloursNear(::dorv::test::mostFrequentColour(editPicture), QColor(0x70, 0x6B, 0x60)))
          << "the added photo fills most of the form: "
          << ::dorv::test::mostFrequentColour(editPicture).name().toStdString();
    }
  }
  // Both loops end in the dark theme, which would otherwise stay for the tests that follow.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

}  // namespace
}  // namespace dorv::routes::editor
