// The wall forms, the information page and the owner tools as a user meets them, over the embedded
// backend with the program's rules and real files through the file storage: the create form's
// validation, the leave question, the weekly limit and a refusal by the backend; a wall created
// with two photos, listed, edited, hidden from others and deleted with its photos; the edit save
// that takes back its uploads only when the write failed; and the link scanner page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/device_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_theme.h"
#include "platform/state/scope.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/map/presentation/location_widgets.h"
#include "features/walls/presentation/screens/create_wall_screen.h"
#include "features/walls/presentation/screens/edit_wall_screen.h"
#include "features/walls/presentation/screens/qr_scanner_screen.h"
#include "features/walls/presentation/screens/wall_info_screen.h"
#include "features/walls/presentation/widgets/wall_owner_section.h"
#include "features/walls/presentation/widgets/wall_photos_editor.h"
#include "features/walls/presentation/screens/walls_screen.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/device/directories.h"
#include "platform/device/image_picker.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/error.h"
#include "platform/docdb/timestamp.h"
#include "platform/async/completer.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/storage/storage.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/note_host.h"
#include "platform/ui/scroll_view.h"
#include "tests/support/image_loading.h"
#include "tests/support/legibility.h"
#include "tests/support/pick_check_files.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/settle.h"

namespace dorv::walls {
namespace {

using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Write;
using platform::router::Route;
using platform::router::RouteState;

// Drives the wall pages through a real router and provider scope: tests press widgets by object
// name, then look at the page on top, the note, the server's documents and the stored files. A
// test signs in first and then calls start, which builds the routes and hands the fixture's
// database, storage and picker to the providers. The helpers let pending work settle after a
// press, so the next check sees its outcome. The set of running photo uploads lies outside the
// fixture and is emptied after each test. The last test needs none of this and gives the photo
// strip an image loader of its own.
class WallFormsTest : public ::dorv::test::ScreenTest {
 protected:
  // The accounts backend gets a plain pointer; auth_ belongs to the base fixture and so outlives
  // it.
  WallFormsTest() { backend_.auth = auth_.get(); }
  ~WallFormsTest() override {
    // The subscriptions belong to the scope's container and go before it.
    keep_.clear();
    scope_.reset();
    // This set outlives a test. An assertion that ends a test early would otherwise leave its wall
    // marked as uploading for the tests after it.
    activeWallPhotoUploads().clear();
  }

  void start(const QString& location, core::ThemeMode mode = core::ThemeMode::light) {
    // A test may call start again for another theme or language. The old subscriptions and scope
    // go first, because the scope shows the navigator of the router that is replaced below.
    keep_.clear();
    scope_.reset();
    platform::router::RouterConfig config;
    config.initialLocation = location;
    config.routes = {
        Route{"/home", [](const RouteState&) -> QWidget* { return new QLabel("home"); }},
        Route{"/walls", [](const RouteState&) -> QWidget* { return new WallsScreen; }},
        Route{"/walls/create", [](const RouteState&) -> QWidget* { return new CreateWallScreen; }},
        Route{"/walls/:wallId",
              [](const RouteState& s) -> QWidget* { return new QLabel("wall " + s.pathParameter("wallId")); }},
        Route{"/walls/:wallId/edit",
              [](const RouteState& s) -> QWidget* { return new EditWallScreen(std::any_cast<WallEntity>(s.extra)); }},
        Route{"/walls/:wallId/info",
              [](const RouteState& s) -> QWidget* {
                // The pointer form of any_cast gives null when no wall was passed, so this page
                // also opens from its id alone. The edit route uses the value form, which throws,
                // and must be pushed with a wall.
                const WallEntity* passed = std::any_cast<WallEntity>(&s.extra);
                return new WallInfoScreen(s.pathParameter("wallId"),
                                          passed ? std::optional<WallEntity>(*passed) : std::nullopt);
              }},
    };
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    // The shared_ptr made from this pointer below shares ownership with an empty one, so releasing
    // it does not delete the fixture's repository.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        core::storageProvider.overrideWithValue(storage_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_),
        core::imagePickerProvider.overrideWithValue(core::pickingWith(picker_))});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    platform::state::Scope<core::ThemeMode>::provide(scope_.get(), mode);
    // The empty listeners keep the signed-in user and the wall list subscribed while the scope
    // lives, so that reading the list later gives its current walls.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    keep_.push_back(scope_->container().listen(allWallsProvider, [](const auto*, const auto&) {}));
    scope_->setChild(router_->rootNavigator());
    // One fixed size, since the checks of scrolling and of cut text depend on the page's width and
    // height.
    scope_->resize(480, 900);
    scope_->show();
    settleUi();
  }
  QWidget* top() { return router_->rootNavigator()->topPage(); }
  // Searches the whole window, so sheets and dialogs above the page are found as well. Hidden
  // widgets are passed over, and null means that no visible widget has the name; some tests rely
  // on that to show that something is absent.
  template <typename W>
  W* find(const QString& name) {
    for (W* w : scope_->window()->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // A failed assertion here leaves this helper but not the calling test, which goes on with its
  // next line. click() does nothing on a disabled button, so the checks that follow have to prove
  // that the press had an effect.
  void press(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
    settleUi();
  }
  // For panels that are no buttons: a real mouse click is sent to the middle of the widget.
  void tapBox(const QString& name) {
    QWidget* box = find<QWidget>(name);
    ASSERT_NE(box, nullptr) << name.toStdString();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    settleUi();
  }
  QString note() { return platform::ui::NoteHost::of(scope_.get())->currentText(); }
  const l10n::AppLocalizations& l() { return core::l10nOf(scope_.get()); }
  // Writes a small PNG into the test's folder and returns its path. Different colours tell
  // pictures apart; the same name overwrites the earlier file.
  QString picture(const QString& name, QColor colour = Qt::darkGreen) {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = testBackend_.filePath(name + ".png");
    image.save(path);
    return path;
  }
  // Lists a folder with all its subfolders by calling itself for each prefix. The paths are full
  // and sorted, so the result does not depend on the listing's order. A listing that gives no
  // value counts as an empty folder.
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
  // Looks in the list the program itself holds, not on the server, so it also shows whether a
  // change has reached the pages. Nothing is returned while the list has no value or lacks the id.
  std::optional<WallEntity> listedWall(const QString& id) {
    const auto walls = scope_->container().read(allWallsProvider);
    if (const QList<WallEntity>* all = walls.valueOrNull())
      for (const WallEntity& w : *all)
        if (w.id == id) return w;
    return std::nullopt;
  }
  // Fills the create form's name and position.
  void fillRequired(CreateWallScreen* form, const QString& name) {
    auto* field = form->findChild<core::DorvTextField*>("wallNameInput");
    field->setText(name);
    // The position is set on the field directly, without opening the map.
    form->findChild<map::LocationFormField*>("wallPositionField")->setValue({48.15, 17.11});
  }

  platform::device::MemoryPreferencesStore prefs_;
  // A reference to the fixture's own picker, so selections set by a test reach the picker that
  // start gave to the providers.
  std::shared_ptr<platform::device::FakeImagePicker>& picker_ = devices_.picker;
  // Lent to the container by address, as prefs_ is. Both are declared before scope_ and therefore
  // outlive it.
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

TEST_F(WallFormsTest, TheCreateFormValidatesAsksBeforeLeavingAndKeepsItsInputWhenRefused) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  // Pushed over the walls page, so that closing the form has a page to return to.
  router_->push("/walls/create");
  settleUi();
  auto* form = dynamic_cast<CreateWallScreen*>(top());
  ASSERT_NE(form, nullptr);
  dorv::test::renderToPng(form, "create_wall_empty");

  // Nothing typed: the two required fields say so and nothing is written.
  press("wallCreateButton");
  auto* nameField = form->findChild<core::DorvFormField*>("wallNameInputField");
  EXPECT_EQ(nameField->errorLine()->text(), l().commonEnterName());
  EXPECT_TRUE(nameField->errorLine()->isVisible());
  EXPECT_TRUE(form->findChild<map::LocationFormField*>("wallPositionField")->showsError());
  EXPECT_FALSE(form->isSaving());

  // A country alone may be left without a question; a name makes the page ask.
  form->findChild<core::DorvTextField*>("wallCountryInput")->setText("Česko");
  EXPECT_FALSE(form->isDirty());
  form->findChild<core::DorvTextField*>("wallNameInput")->setText("Crux");
  EXPECT_TRUE(form->isDirty());
  // maybePop gives the page the chance to refuse, which is how the question comes up.
  router_->maybePop();
  settleUi();
  EXPECT_EQ(top(), form) << "the page stays while the question is open";
  EXPECT_TRUE(form->leaveGuard()->isDialogOpen());
  press("unsavedStay");
  EXPECT_EQ(top(), form);

  // The weekly limit: the note, the input kept, the button enabled again.
  fillRequired(form, "Crux");
  // The week starts at the fixture's current time, so the 30 walls count for the running week.
  serverWrite(
      {Write::set("userCounters/" + uid,
                  Map{{"wallsCount", 30}, {"wallsWeekStart", platform::docdb::Timestamp::fromDateTime(fake_.now())}})});
  press("wallCreateButton");
  settleUi();
  // The limit has its own text, which tells this case from the refusal further down, where the
  // user is asked to check the fields.
  EXPECT_EQ(note(), l().wallLimitReached());
  EXPECT_EQ(top(), form);
  EXPECT_TRUE(form->findChild<core::GradientButton*>("wallCreateButton")->isEnabledLook());
  EXPECT_EQ(form->findChild<core::DorvTextField*>("wallNameInput")->text(), "Crux");
  EXPECT_TRUE(storedFiles("walls").isEmpty());

  // The backend refuses: the fields are to be checked, the form kept.
  serverWrite({Write::remove("userCounters/" + uid)});
  // Only the next call fails. The counter was removed just before, or the weekly limit would stop
  // the save and this refusal would not be reached.
  transport_->failNextCalls(1, platform::docdb::ErrorCode::PermissionDenied);
  press("wallCreateButton");
  settleUi();
  EXPECT_EQ(note(), l().wallSaveCheckFields());
  EXPECT_EQ(top(), form);
  EXPECT_TRUE(form->findChild<core::GradientButton*>("wallCreateButton")->isEnabledLook());
  EXPECT_EQ(form->findChild<core::DorvTextField*>("wallNameInput")->text(), "Crux");

  // Discarding leaves.
  router_->maybePop();
  settleUi();
  press("unsavedDiscard");
  EXPECT_NE(dynamic_cast<WallsScreen*>(top()), nullptr);
}

// Texts typed or pasted past the bounds the stored wall has stop there, and the wall is created.
TEST_F(WallFormsTest, LongTextsStopAtTheStoredWallsBoundsAndTheWallIsCreated) {
  signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  router_->push("/walls/create");
  settleUi();
  auto* form = dynamic_cast<CreateWallScreen*>(top());
  ASSERT_NE(form, nullptr);
  // An empty name leaves only the position filled; the name is typed below, key by key, to meet
  // the field's bound as a user would.
  fillRequired(form, QString());
  auto* name = form->findChild<core::DorvTextField*>("wallNameInput");
  auto* location = form->findChild<core::DorvTextField*>("wallLocationInput");
  auto* description = form->findChild<core::DorvTextArea*>("wallDescriptionInput");
  ASSERT_TRUE(name && location && description);
  QTest::keyClicks(name, QString(150, QLatin1Char('n')));
  QTest::keyClicks(location, QString(350, QLatin1Char('l')));
  const char32_t climber = 0x1F9D7;
  // The emoji takes two UTF-16 units, so 4991 + 10 * 2 = 5011 units are pasted. Four emoji bring
  // the text to 4999; a fifth would make 5001 and pass the bound of 5000, so the text stops one
  // unit short of it.
  description->insertPlainText(QString(4991, QLatin1Char('d')) + QString::fromUcs4(&climber, 1).repeated(10));
  EXPECT_EQ(name->text().size(), 100);
  EXPECT_EQ(location->text().size(), 300);
  EXPECT_EQ(description->toPlainText().size(), 4999) << "a climber emoji is never cut in half";
  press("wallCreateButton");
  settleUi();
  // Reaching the walls page shows that the backend took the texts at these lengths; otherwise the
  // note tells why not.
  EXPECT_NE(dynamic_cast<WallsScreen*>(top()), nullptr) << note().toStdString();
}

// The reduced copies the picker made of the photos and the map picked in a form leave the
// temporary folder when the form is discarded and when it is saved; the user's own files stay.
TEST_F(WallFormsTest, PickedCopiesLeaveTheTemporaryFolderWhenTheFormIsDiscardedOrSaved) {
  signInAs("Ada Horváth", "ada@example.org");
  const QString temporary = devices_.directories.temporary();
  // Pending deferred deletions are carried out first, so that a page closed a moment ago is really
  // destroyed before the folder is read.
  const auto copies = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QDir(temporary).entryList({QStringLiteral("picked_*")}, QDir::Files);
  };
  const QString photo = picture("own-photo");
  const QString map = picture("own-map", Qt::darkBlue);
  start("/walls");
  // Both ways of leaving run in the same scope, so copies left by the discarded form would also be
  // seen in the second round.
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved" : "discarded");
    router_->push("/walls/create");
    settleUi();
    auto* form = dynamic_cast<CreateWallScreen*>(top());
    ASSERT_NE(form, nullptr);
    // Each inner list answers one opening of the picker, in order: first the photo, then the map.
    picker_->selections = {{photo}, {map}};
    tapBox("wallPhotosAddPanel");
    press("chooseFromGallery");
    tapBox("wallMapPicker");
    press("chooseFromGallery");
    // Without this check the test would pass even if no copies had been made at all.
    ASSERT_EQ(copies().size(), 2) << "a reduced copy of each";
    if (save) {
      fillRequired(form, "Crux");
      press("wallCreateButton");
    } else {
      router_->maybePop();
      settleUi();
      press("unsavedDiscard");
    }
    settleUi();
    EXPECT_NE(dynamic_cast<WallsScreen*>(top()), nullptr);
    EXPECT_TRUE(copies().isEmpty()) << copies().join(", ").toStdString();
  }
  EXPECT_TRUE(QFile::exists(photo) && QFile::exists(map)) << "the user's own files stay";
}

// A second wall within a minute: the rate limit's own text with the seconds still to wait, nothing
// written and the form kept.
TEST_F(WallFormsTest, ASecondWallWithinAMinuteIsToldToWaitThenCreated) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  // The first sign-in makes the climber's counters; the form reads them before a wall.
  settleUi();
  // Makes sure that the counters exist before the first wall, since the wait is measured from what
  // they hold.
  ASSERT_TRUE(serverDocument("userCounters/" + uid).has_value());
  const auto createWall = [&](const QString& name) {
    router_->push("/walls/create");
    settleUi();
    auto* form = dynamic_cast<CreateWallScreen*>(top());
    fillRequired(form, name);
    press("wallCreateButton");
    settleUi();
  };
  createWall("Crux");
  ASSERT_NE(dynamic_cast<WallsScreen*>(top()), nullptr) << note().toStdString();
  // The clock is the fixture's own, so the seconds in the notes below are exact.
  advance(std::chrono::seconds(20));
  createWall("Slab");
  auto* form = dynamic_cast<CreateWallScreen*>(top());
  ASSERT_NE(form, nullptr) << "refused: the page stays";
  // One wall a minute: 20 seconds have passed since the first, so 60 - 20 = 40 are left.
  EXPECT_EQ(note(), QStringLiteral("%1 (%2)").arg(l().errorTooManyRequests(), l().unitSecondsShort(40)));
  // The wait must not be told as a missing permission.
  EXPECT_NE(note(), l().errorPermission());
  EXPECT_EQ(form->findChild<core::DorvTextField*>("wallNameInput")->text(), "Slab");
  EXPECT_FALSE(form->isSaving());
  const auto walls = scope_->container().read(allWallsProvider);
  ASSERT_NE(walls.valueOrNull(), nullptr);
  // Only "Crux" is in the list; the refused "Slab" has left nothing there.
  EXPECT_EQ(walls.valueOrNull()->size(), 1);
  // The wait counts down with the clock: 25 seconds on, the note tells the seconds that are left.
  advance(std::chrono::seconds(25));
  press("wallCreateButton");
  // 20 + 25 = 45 seconds have passed, which leaves 60 - 45 = 15. The refused try in between has
  // not started the minute again.
  EXPECT_EQ(note(), QStringLiteral("%1 (%2)").arg(l().errorTooManyRequests(), l().unitSecondsShort(15)));
  EXPECT_FALSE(form->isSaving());
}

TEST_F(WallFormsTest, AWallIsCreatedWithTwoPhotosEditedHiddenAndDeletedWithItsPhotos) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  router_->push("/walls/create");
  settleUi();
  auto* form = dynamic_cast<CreateWallScreen*>(top());
  ASSERT_NE(form, nullptr);

  // Two photos through the gallery sheet, the second made the cover.
  picker_->selections = {{picture("first", Qt::darkGreen), picture("second", Qt::darkRed)}};
  tapBox("wallPhotosAddPanel");
  press("chooseFromGallery");
  settleUi();
  ASSERT_EQ(form->photos().size(), 2);
  EXPECT_EQ(picker_->requests, QList<bool>({true})) << "more than one photo may be picked";
  // The path is noted before the press because the order changes with it: the cover is the photo
  // at place 0.
  const QString secondFile = *form->photos().at(1).file;
  press("wallPhotoCover1");
  EXPECT_EQ(*form->photos().at(0).file, secondFile);
  EXPECT_NE(find<QWidget>("wallPhotosCoverBadge"), nullptr);
  // The spaces here and in the hours below are typed on purpose; the stored wall must have them
  // trimmed.
  fillRequired(form, "  Crux Hall ");
  form->findChild<core::DorvTextField*>("wallHours_Pondelok")->setText("  16:00 - 22:00 ");
  dorv::test::renderToPng(form, "create_wall_filled");

  press("wallCreateButton");
  settleUi();
  ASSERT_NE(dynamic_cast<WallsScreen*>(top()), nullptr) << "the page closed after creating: " << note().toStdString();
  // The new wall's id is not known to the test, so the wall is looked up by its trimmed name.
  QString id;
  const auto walls = scope_->container().read(allWallsProvider);
  if (const QList<WallEntity>* all = walls.valueOrNull())
    for (const WallEntity& w : *all)
      if (w.name == "Crux Hall") id = w.id;
  ASSERT_FALSE(id.isEmpty());
  // Kept as the state before the edit, to compare the photo addresses with after it.
  const Map stored = serverDocument("walls/" + id)->data;
  EXPECT_EQ(stored.value("name"), platform::docdb::Value("Crux Hall"));
  EXPECT_EQ(stored.value("openingHours"), platform::docdb::Value(Map{{"Pondelok", "16:00 - 22:00"}}));
  EXPECT_EQ(stored.value("photoUrls").toArray().size(), 2);
  const QStringList photos = storedFiles("walls/" + id);
  EXPECT_EQ(photos.size(), 2) << photos.join(", ").toStdString();
  // The cover is stored under a fixed file name.
  EXPECT_TRUE(photos.contains("walls/" + id + "/cover.jpg"));
  settleUi();
  EXPECT_TRUE(dynamic_cast<WallsScreen*>(top())->listedWallIds().contains(id)) << "the walls tab lists the new wall";

  // Edit its name.
  std::optional<WallEntity> wall = listedWall(id);
  ASSERT_TRUE(wall);
  // The wall goes along as the route's extra, which the edit page cannot do without.
  router_->push("/walls/" + id + "/edit", *wall);
  settleUi();
  auto* edit = dynamic_cast<EditWallScreen*>(top());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->photos().size(), 2);
  // Filling the form from a stored wall is not a change, so leaving now would raise no question.
  EXPECT_FALSE(edit->isDirty());
  dorv::test::renderToPng(edit, "edit_wall_with_photos");
  edit->findChild<core::DorvTextField*>("wallNameInput")->setText("Crux South");
  EXPECT_TRUE(edit->isDirty());
  press("wallSaveButton");
  settleUi();
  EXPECT_EQ(serverDocument("walls/" + id)->data.value("name"), platform::docdb::Value("Crux South"));
  // Saving a new name must leave the photo list as it was, in order and in content.
  EXPECT_EQ(serverDocument("walls/" + id)->data.value("photoUrls"), stored.value("photoUrls"));

  // Hide it from the information page: another climber no longer reads it.
  wall = listedWall(id);
  // Read again after the save: the copy taken earlier still has the old name.
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->name, "Crux South");
  router_->push("/walls/" + id + "/info", *wall);
  settleUi();
  auto* info = dynamic_cast<WallInfoScreen*>(top());
  ASSERT_NE(info, nullptr);
  dorv::test::renderToPng(info, "wall_info_owner");
  press("wallOwnerHide");
  press("confirmYes");
  settleUi();
  EXPECT_EQ(note(), l().woIsHidden());
  // A client of its own with another account, so the read passes through the backend's rules as
  // somebody who did not create the wall.
  std::unique_ptr<dorv::test::BackendClient> bea = testBackend_.makeClient("bea");
  auto reading = capture(bea->db->doc("walls/" + id).get());
  testBackend_.settle();
  EXPECT_TRUE(reading->error) << "a hidden wall is not read by another climber";
  settleUi();
  // The page was opened with a wall that was not yet hidden. The publish button shows that it
  // follows the list and not the copy it was given.
  EXPECT_NE(find<QWidget>("wallOwnerPublish"), nullptr) << "the section follows the live walls";

  // Delete it: four confirmations, then the photos are gone from the storage.
  press("wallOwnerDelete");
  // Each answer opens the next question. If one were missing, press would find no button and the
  // test would fail.
  for (int i = 0; i < 4; ++i) press("confirmYes");
  settleUi();
  EXPECT_FALSE(serverDocument("walls/" + id).has_value());
  EXPECT_TRUE(storedFiles("walls/" + id).isEmpty());
  // The wall's pages are closed as well, since the wall they show no longer exists.
  EXPECT_EQ(router_->location(), "/walls");
}

TEST_F(WallFormsTest, PhotosThatCannotBeReadAreRefusedWhenPickedByNameAndOnlyTheGoodOnesAreStored) {
  signInAs("Ada Horváth", "ada@example.org");
  const QList<::dorv::test::PickCheckFile> files = ::dorv::test::pickCheckFiles();
  const QStringList paths = ::dorv::test::writePickCheckFiles(testBackend_.filePath("picked"), files);
  const QStringList refused = ::dorv::test::unreadableNames(files);
  // The expected counts come from the shared set of files, so adding a file there needs no change
  // here.
  const qsizetype good = files.size() - refused.size();
  for (const char* language : {"sk", "ru"}) {
    for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
      SCOPED_TRACE(std::string(language) + (mode == core::ThemeMode::dark ? " dark" : " light"));
      // Set before start, so that the pages are built in this language from the beginning; it ends
      // with each round.
      const ::dorv::test::ScopedLanguage scoped(language);
      start("/walls", mode);
      router_->push("/walls/create");
      settleUi();
      auto* form = dynamic_cast<CreateWallScreen*>(top());
      ASSERT_NE(form, nullptr);
      picker_->selections = {paths};
      tapBox("wallPhotosAddPanel");
      press("chooseFromGallery");
      settleUi();
      // A bad file among good ones does not spoil the whole pick: the readable ones are added and
      // the others are named in one note.
      EXPECT_EQ(form->photos().size(), good);
      EXPECT_EQ(note(), l().photosUnreadableNamed(refused.join(", ")));
      for (qsizetype i = 0; i < good; ++i) {
        QWidget* tile = find<QWidget>(QStringLiteral("wallPhotoTile%1").arg(i));
        ASSERT_NE(tile, nullptr);
        // A tile has a description for assistive tools only when its photo failed to load, so an
        // empty one stands for a photo that is shown.
        EXPECT_TRUE(tile->accessibleDescription().isEmpty()) << "tile " << i << " shows its photo";
      }
      ::dorv::test::renderToPng(
          scope_->window(),
          QStringLiteral("wall_photos_bad_pick_%1_%2").arg(language, mode == core::ThemeMode::dark ? "dark" : "light"));
    }
  }
  // One bad file alone is named in the note of one photo.
  picker_->selections = {{paths.first()}};
  // The form of the last round is still open with its photos, and with photos in it the strip is
  // extended through a button instead of the empty panel.
  press("wallPhotosAddButton");
  press("chooseFromGallery");
  settleUi();
  EXPECT_EQ(note(), l().photoUnreadableNamed(files.first().name));
  auto* form = dynamic_cast<CreateWallScreen*>(top());
  ASSERT_NE(form, nullptr);
  // The refused file has added nothing to the photos picked before.
  ASSERT_EQ(form->photos().size(), good);

  // A photo that stops being readable after it was picked shows the broken-image state.
  QFile changed(*form->photos().at(1).file);
  // The form's file is overwritten in place: its path stays valid while its contents change after
  // the check made when picking.
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
  changed.write(files.at(3).bytes);
  changed.close();
  // Making it the cover moves it to place 0, where its tile has to load the file again and now
  // fails.
  press("wallPhotoCover1");
  QWidget* broken = find<QWidget>("wallPhotoTile0");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->accessibleDescription(), l().photoLoadFailed());
  ::dorv::test::renderToPng(broken, "wall_photo_tile_broken");
  press("wallPhotoRemove0");

  // Created with the readable photos only.
  fillRequired(form, "Crux Hall");
  press("wallCreateButton");
  settleUi();
  ASSERT_NE(dynamic_cast<WallsScreen*>(top()), nullptr) << note().toStdString();
  QString id;
  const auto walls = scope_->container().read(allWallsProvider);
  if (const QList<WallEntity>* all = walls.valueOrNull())
    for (const WallEntity& w : *all)
      if (w.name == "Crux Hall") id = w.id;
  ASSERT_FALSE(id.isEmpty());
  // One less than was picked, since the broken photo was removed before saving.
  EXPECT_EQ(storedFiles("walls/" + id).size(), good - 1);
  EXPECT_EQ(serverDocument("walls/" + id)->data.value("photoUrls").toArray().size(), good - 1);
}

// A one-word place of 10,000 letters is cut with an ellipsis at the page's width, not in the middle
// of a letter at the window's edge.
TEST_F(WallFormsTest, AnOverlongWordOnTheInformationPageIsCutWithAnEllipsis) {
  signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  const QString place(10000, QChar('w'));
  // The wall is known to the page only through the route's extra; no such document is on the
  // server. Its creator is somebody else, so the page is shown as a visitor sees it.
  WallEntity wall = WallEntity::fromMap("w9", Map{{"name", "Long"}, {"creatorId", "x"}, {"location", place}});
  router_->push("/walls/w9/info", wall);
  settleUi();
  QLabel* address = find<QLabel>("wallInfoAddressText");
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(address->text().startsWith("www"));
  EXPECT_TRUE(address->text().contains(QChar(0x2026)));
  // Only the first word is measured, because the words after it may go on to another line.
  const QString cut = address->text().section(' ', 0, 0);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  EXPECT_LE(address->fontMetrics().horizontalAdvance(cut), address->contentsRect().width());
  EXPECT_TRUE(address->text().endsWith(" Slovensko")) << "the words after it are kept";
  // Cutting changes only what is drawn: the label still gives the place in full.
  EXPECT_TRUE(core::fullText(address).startsWith(place)) << "the whole text is kept";
  ::dorv::test::renderToPng(scope_->window(), "wall_info_long_place");
}

TEST_F(WallFormsTest, ARefusedSaveAtTheBottomScrollsBackToTheFieldAndItsMessage) {
  signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  router_->push("/walls/create");
  settleUi();
  auto* form = dynamic_cast<CreateWallScreen*>(top());
  ASSERT_NE(form, nullptr);
  // With the position given, the name is the only field in error and so the one the form has to
  // scroll to.
  form->findChild<map::LocationFormField*>("wallPositionField")->setValue({48.15, 17.11});
  auto* save = find<QWidget>("wallCreateButton");
  ASSERT_NE(save, nullptr);
  platform::ui::ScrollView* scroll = nullptr;
  // Climbs from the button to the nearest scroll view around it, the one that has to move.
  for (QWidget* w = save->parentWidget(); w && !scroll; w = w->parentWidget())
    scroll = qobject_cast<platform::ui::ScrollView*>(w);
  ASSERT_NE(scroll, nullptr);
  // Brings the page to its end, where a user presses save.
  scroll->ensureVisible(save, 1.0, 0);
  settleUi();
  core::DorvFormField* name = nullptr;
  for (QWidget* w = form->findChild<core::DorvTextField*>("wallNameInput"); w && !name; w = w->parentWidget())
    name = qobject_cast<core::DorvFormField*>(w);
  ASSERT_NE(name, nullptr);
  // The field's lower edge lies above the view's top. Without this start the test would pass
  // without any scrolling.
  ASSERT_LT(name->mapTo(scroll, QPoint(0, name->height())).y(), 0) << "the name field starts out of view";
  press("wallCreateButton");
  ASSERT_TRUE(name->errorLine()->isVisible());
  // Measured in the view's own coordinates, so the two bounds can be held against its height. The
  // top 56 pixels lie under the bar, where the field would be in view but covered.
  const int top = name->mapTo(scroll, QPoint(0, 0)).y();
  const int bottom = name->errorLine()->mapTo(scroll, QPoint(0, name->errorLine()->height())).y();
  EXPECT_GE(top, 56) << "below the form's bar";
  EXPECT_LE(bottom, scroll->height()) << "the message is in view";
}

TEST_F(WallFormsTest, TheEditSaveTakesBackItsUploadsOnlyWhenTheWriteFailed) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  // The day is stored without its accent, as "Stvrtok", while the form's field has the accented
  // name.
  serverWrite({Write::set("walls/w1", Map{{"name", "North"},
                                          {"creatorId", uid},
                                          {"routeCount", 0},
                                          {"hidden", false},
                                          {"openingHours", Map{{"Stvrtok", "16-22"}}}})});
  start("/walls");
  std::optional<WallEntity> wall = listedWall("w1");
  ASSERT_TRUE(wall);

  // The write is refused (the wall is gone): the new photo and map are deleted again.
  router_->push("/walls/w1/edit", *wall);
  settleUi();
  auto* edit = dynamic_cast<EditWallScreen*>(top());
  ASSERT_NE(edit, nullptr);
  // The hours are found under the unaccented key too; otherwise the field would be empty and the
  // next save would lose them.
  EXPECT_EQ(edit->findChild<core::DorvTextField*>("wallHours_Štvrtok")->text(), "16-22");
  // Three separate picks: a photo through the empty panel, a second through the button and then
  // the map.
  picker_->selections = {{picture("a")}, {picture("b")}, {picture("map")}};
  tapBox("wallPhotosAddPanel");
  press("chooseFromGallery");
  settleUi();
  press("wallPhotosAddButton");
  press("chooseFromGallery");
  settleUi();
  press("wallMapPick");
  settleUi();
  // The wall goes while its form is open. The files can still be uploaded, but there is no
  // document left for the save to change.
  serverWrite({Write::remove("walls/w1")});
  press("wallSaveButton");
  settleUi();
  // The form has to stay with its picked files, as the second half of the test saves from it
  // again.
  EXPECT_EQ(top(), edit) << "the form stays";
  EXPECT_EQ(note(), l().navNotAvailable());
  settleUi();
  EXPECT_TRUE(storedFiles("walls/w1").isEmpty())
      << "this save's three uploads are taken back: " << storedFiles("walls/w1").join(", ").toStdString();

  // Written: the uploads stay, Thursday's hours are kept under the form's key.
  serverWrite({Write::set("walls/w1", Map{{"name", "North"},
                                          {"creatorId", uid},
                                          {"routeCount", 0},
                                          {"hidden", false},
                                          {"openingHours", Map{{"Stvrtok", "16-22"}}}})});
  // The same form is saved once more, so the files it picked must have outlived the failed try and
  // are uploaded anew.
  press("wallSaveButton");
  settleUi();
  const Map stored = serverDocument("walls/w1")->data;
  // The whole map is compared: the old unaccented key must be gone, or the day would be stored
  // twice.
  EXPECT_EQ(stored.value("openingHours"), platform::docdb::Value(Map{{"Štvrtok", "16-22"}}));
  EXPECT_EQ(stored.value("photoUrls").toArray().size(), 2);
  EXPECT_EQ(storedFiles("walls/w1").size(), 3) << "two photos and the wall map";
}

TEST_F(WallFormsTest, TheLinkScannerOpensTheFirstOwnLinkAndShowsOtherCodes) {
  signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  QrScannerScreen* scanner = QrScannerScreen::open(top());
  settleUi();
  ASSERT_EQ(top(), scanner);
  EXPECT_FALSE(scanner->isCameraRunning()) << "this desktop has no camera";
  dorv::test::renderToPng(scanner, "qr_scanner");
  // A code that is no link of the program is shown as a note, and the page stays open for the next
  // one.
  scanner->onDetected("hello climbers");
  EXPECT_EQ(note(), "hello climbers");
  EXPECT_EQ(top(), scanner) << "scanning goes on";
  // Both codes arrive before anything settles, as a camera may report several in a row. The first
  // one decides, its query is dropped, and the second must not replace it.
  scanner->onDetected("https://www.dorv.sk/walls/w9?ref=qr");
  scanner->onDetected("https://dorv.sk/walls/other");
  settleUi();
  EXPECT_EQ(router_->location(), "/walls/w9");

  // Leaving the walls branch closes it.
  QrScannerScreen* again = QrScannerScreen::open(top());
  settleUi();
  ASSERT_EQ(top(), again);
  // go leaves the walls branch altogether, so a depth of 1 means that the scanner was not left
  // above the new page.
  router_->go("/home");
  settleUi();
  EXPECT_EQ(router_->rootNavigator()->depth(), 1);
}

TEST_F(WallFormsTest, ADeletionRequestAsksForAReasonOfAtMost500CharactersInTheLanguageAndThemeInUse) {
  const test::ScopedLanguage russian("ru");
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  // Visible for a week: the author may only ask for its deletion.
  const auto weekAgo = platform::docdb::Timestamp::fromDateTime(fake_.now().addDays(-7));
  // Both times are a week back: the tools for hiding and deleting go by the wall's age, and a
  // fresh wall would offer them to its author.
  serverWrite({Write::set("walls/w1", Map{{"name", "North"},
                                          {"creatorId", uid},
                                          {"routeCount", 0},
                                          {"hidden", false},
                                          {"createdAt", weekAgo},
                                          {"visibleSince", weekAgo}})});
  // The expected texts are looked up in Russian by name and not through l(), so a page that fell
  // back to another language cannot agree with itself.
  const auto ru = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("ru"));
  for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
    // The look of the whole program, as the theme switch sets it (dialogs lie over the window).
    core::AppTheme::setCurrent(mode == core::ThemeMode::dark ? core::AppTheme::darkTheme()
                                                             : core::AppTheme::lightTheme());
    start("/walls", mode);
    std::optional<WallEntity> wall = listedWall("w1");
    ASSERT_TRUE(wall);
    router_->push("/walls/w1/info", *wall);
    settleUi();
    EXPECT_EQ(find<QLabel>("wallOwnerCannotHide")->text(), ru->woCannotHideLater());
    EXPECT_EQ(find<QLabel>("wallOwnerRemovalText")->text(), ru->woCannotDeleteYourself());
    dorv::test::renderToPng(top(),
                            mode == core::ThemeMode::dark ? "wall_owner_tools_ru_dark" : "wall_owner_tools_ru_light");
    const std::string where =
        mode == core::ThemeMode::dark ? "the deletion reason dialog, dark" : "the deletion reason dialog, light";

    // Cancelling sends nothing.
    press("wallOwnerRequestDeletion");
    ASSERT_NE(find<QWidget>("deletionReasonDialog"), nullptr);
    press("deletionReasonCancel");
    // Checked before the dialog is opened again, so that a request sent by cancelling would not be
    // taken for the later one.
    EXPECT_FALSE(serverDocument("deleteRequests/w1").has_value());

    press("wallOwnerRequestDeletion");
    QWidget* dialog = find<QWidget>("deletionReasonDialog");
    ASSERT_NE(dialog, nullptr);
    // The result counts the texts that were checked. More than 3 are required, since a dialog with
    // no texts found would otherwise pass.
    EXPECT_GT(
        dorv::test::expectLegibleTexts(
            dialog, where,
            [&](const dorv::test::ShownText& shown) {
              EXPECT_FALSE(shown.text == l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"))->woSendRequest())
                  << where << ": English text";
            }),
        3);
    EXPECT_EQ(find<QLabel>("dialogTitle") ? find<QLabel>("dialogTitle")->text() : ru->woRequestDeletion(),
              ru->woRequestDeletion());
    auto* field = dialog->findChild<QPlainTextEdit*>("deletionReasonField");
    // One character more than allowed, put in as a whole: the bound holds for pasted text too, and
    // the counter shows the length after the cut.
    field->setPlainText(QString(501, QLatin1Char('x')));
    EXPECT_EQ(field->toPlainText().size(), 500) << "at most 500 characters";
    EXPECT_EQ(dialog->findChild<QLabel*>("deletionReasonCounter")->text(), "500/500");
    dorv::test::renderToPng(router_->rootNavigator()->window(),
                            mode == core::ThemeMode::dark ? "deletion_reason_ru_dark" : "deletion_reason_ru_light");
    field->clear();
    // An empty reason is sent as it is.
    press("deletionReasonSend");
    settleUi();
    // The request's document has the wall's id, so a wall has one request at a time.
    const Map request = serverDocument("deleteRequests/w1")->data;
    EXPECT_EQ(request.value("status"), platform::docdb::Value("pending"));
    EXPECT_EQ(request.value("reason"), platform::docdb::Value(""));
    EXPECT_EQ(note(), ru->woRequestSent());
    EXPECT_EQ(find<QLabel>("wallOwnerRemovalText")->text(), ru->woRequestWaiting());
    // While the request waits, the button is gone and a second one cannot be sent.
    EXPECT_EQ(find<QWidget>("wallOwnerRequestDeletion"), nullptr);
    // The dark round needs a wall without a request, or its button would be missing from the
    // start.
    serverWrite({Write::remove("deleteRequests/w1")});
  }
  // The theme holds for the whole program and outlasts the fixture, so it is set back for the
  // tests that follow.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

TEST_F(WallFormsTest, AddingPhotosToAWallStopsBeforeTheDialogWhenFullOrAlreadyUploading) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  start("/walls");
  // Built by hand and not stored, because the call has to decide from the wall it is given and
  // from the set of running uploads.
  WallEntity full;
  full.id = "w1";
  for (int i = 0; i < 10; ++i) full.photoUrls.append(QStringLiteral("https://x/%1.jpg").arg(i));
  auto refused = capture(pickAndUploadWallPhotos(top(), full, {}));
  // Nothing answers a dialog here, so a result after settling already shows that none was waited
  // for.
  settleUi();
  EXPECT_EQ(refused->value, false);
  EXPECT_TRUE(picker_->requests.isEmpty()) << "no dialog for a wall with 10 photos";
  EXPECT_EQ(note(), l().wallPhotosHint(10));

  // While an upload runs for a wall, a second one for it returns at once; another wall proceeds.
  activeWallPhotoUploads().insert("w2");
  // The entry in the set stands for a running upload; the upload itself is not needed.
  WallEntity busy;
  busy.id = "w2";
  auto second = capture(pickAndUploadWallPhotos(top(), busy, {}));
  settleUi();
  EXPECT_EQ(second->value, false);
  EXPECT_EQ(find<QWidget>("wallPhotoSourceSheet"), nullptr);
  WallEntity other;
  other.id = "w3";
  QList<bool> busyCalls;
  // The callback notes each change of the busy state, to tell whether an upload was started.
  auto third = capture(pickAndUploadWallPhotos(top(), other, [&](bool on) { busyCalls.append(on); }));
  settleUi();
  ASSERT_NE(find<QWidget>("wallPhotoSourceSheet"), nullptr) << "another wall asks for photos";
  // The test gave the picker no selections, so the choice comes back empty.
  press("chooseFromGallery");
  settleUi();
  EXPECT_EQ(third->value, false) << "nothing picked";
  EXPECT_TRUE(busyCalls.isEmpty()) << "no upload started";
  activeWallPhotoUploads().clear();
}

// Stored photos of the strip: the shape from the header, the photo decoded at the width that covers
// its tile (a wide photo at the tile's height in its shape, a tall one at the tile's width).
TEST(WallPhotosEditorTiles, StoredPhotosAreDecodedAtTheWidthThatCoversTheirTile) {
  // Stands in for the network: it answers at once from memory and notes the width asked for each
  // address, which is what the test is about.
  class Photos final : public core::ImageLoader {
   public:
    // The completer is completed before its future is returned, so the caller gets a finished
    // task. The width is held at 1 or more because an image of width 0 would be null and look like
    // a failure.
    platform::async::Task<QImage> load(const QUrl& url, int width) override {
      asked.insert(url.toString(), width);
      QImage image(std::max(1, width), std::max(1, width), QImage::Format_RGB32);
      image.fill(Qt::red);
      platform::async::Completer<QImage> done;
      done.complete(image);
      return done.future();
    }
    // The shape is chosen by the address: 4000 by 3000 for the wide photo, 3000 by 4000 for the
    // tall one.
    platform::async::Task<QSize> size(const QUrl& url, int) override {
      platform::async::Completer<QSize> done;
      done.complete(url.toString().contains("wide") ? QSize(4000, 3000) : QSize(3000, 4000));
      return done.future();
    }
    void evict(const QUrl&) override {}
    QHash<QString, int> asked;
  } photos;
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{::dorv::test::loadingWith(photos)}));
  // The scope is the editor's parent, through which the strip finds the loader above.
  WallPhotosEditor editor({}, {}, kWallMaxPhotos, &scope);
  editor.setPhotos({WallPhotoDraft::stored("https://img/wide.jpg"), WallPhotoDraft::stored("https://img/tall.jpg")});
  editor.resize(420, 300);
  scope.resize(420, 300);
  // The strip must be shown and laid out before its tiles ask for their photos.
  scope.show();
  ::dorv::test::settleUntilIdle({});
  QWidget* tile = editor.findChild<QWidget*>("wallPhotoTile0");
  ASSERT_NE(tile, nullptr);
  // At the strip's height a photo of 4000 by 3000 is 4/3 as wide as it is high. Asking for the
  // tile's width alone would give too few pixels, and the photo would be stretched to fill the
  // height.
  EXPECT_EQ(photos.asked.value("https://img/wide.jpg"),
            core::deviceWidthOf(tile, WallPhotosEditor::kStripHeight * 4.0 / 3));
  // A photo of 3000 by 4000 at the tile's width is already 4/3 as high as it is wide, so no larger
  // width is asked for.
  EXPECT_EQ(photos.asked.value("https://img/tall.jpg"), core::deviceWidthOf(tile, WallPhotosEditor::kTileWidth));
  EXPECT_TRUE(tile->accessibleDescription().isEmpty()) << "the photo is shown";
}

}  // namespace
}  // namespace dorv::walls
