// The hold module's state on this desktop, its values, its folder and the card preference, and
// what its page, card and chip show in each status, through the program's registration.
#include "features/holddetect/data/hold_module_service.h"
#include "features/holddetect/presentation/hold_module_widgets.h"

#include "app/register_program.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/screen_registry.h"
#include "features/auth/presentation/auth_providers.h"
#include "core/localization/app_localizations_x.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/directories.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "tests/support/settle.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::holddetect {
namespace {

using platform::state::Override;

// copyWith takes optionals around optional fields: a field left out keeps its value, while a given
// but empty optional clears it. Both meanings are checked, since mixing them up would either lose
// an error or make it impossible to remove.
TEST(HoldModuleStateTest, CopyWithAndUpdateAvailable) {
  HoldModuleState s;
  s.status = HoldModuleStatus::ready;
  s.installedVersion = 3;
  s.latest = HoldModuleRelease{4, 1000};
  s.error = QStringLiteral("offline");
  EXPECT_EQ(s.copyWith({}), s) << "nothing given keeps every field";
  EXPECT_FALSE(s.copyWith({.error = std::optional<QString>()}).error.has_value()) << "an explicit null clears";
  EXPECT_FALSE(s.copyWith({.installedVersion = std::optional<int>()}).installedVersion.has_value());
  EXPECT_EQ(s.copyWith({.progress = 0.5}).error, s.error);

  // An update needs three things together: the status ready, an installed version and a newer
  // latest release. The rows below the first take one of them away at a time.
  struct Case {
    const char* name;
    HoldModuleStatus status;
    std::optional<int> installed;
    std::optional<int> latest;
    bool expected;
  } cases[] = {
      {"installed 3, latest 4", HoldModuleStatus::ready, 3, 4, true},
      {"equal versions", HoldModuleStatus::ready, 4, 4, false},
      {"not ready", HoldModuleStatus::notInstalled, 3, 4, false},
      {"no installed version", HoldModuleStatus::ready, std::nullopt, 4, false},
      {"no latest release", HoldModuleStatus::ready, 3, std::nullopt, false},
  };
  for (const Case& c : cases) {
    HoldModuleState state;
    state.status = c.status;
    state.installedVersion = c.installed;
    // The release's second number is its size, which has no part in the comparison, so any value
    // will do.
    if (c.latest) state.latest = HoldModuleRelease{*c.latest, 1};
    EXPECT_EQ(state.updateAvailable(), c.expected) << c.name;
  }
}

TEST(HoldModuleStateTest, MegabytesAndPercent) {
  // Megabytes are counted as 1024 * 1024 bytes: 50,000,000 / 1,048,576 is 47.7, rounded to 48.
  // Without a size the text falls back to 176.
  EXPECT_EQ(megabytesText(50'000'000), QStringLiteral("48"));
  EXPECT_EQ(megabytesText(std::nullopt), QStringLiteral("176"));
  EXPECT_EQ(percentOf(0), 0);
  // 45.6 percent is rounded to the nearest whole number, not cut off to 45.
  EXPECT_EQ(percentOf(0.456), 46);
  EXPECT_EQ(percentOf(1), 100);
}

// Gives each test its own container with an empty temporary folder, preferences in memory and no
// signed-in user, so neither files nor settings carry over from one test to the next.
class HoldModuleTest : public ::testing::Test {
 protected:
  HoldModuleTest() {
    // Registration comes first because showPage() looks the screen up by name. It runs again for
    // every test of this fixture, so it has to bear being repeated in one process.
    app::registerProgram();
    directories_ = std::make_shared<platform::device::FolderDirectories>(dir_.path());
    scope_ = std::make_unique<platform::state::ProviderScope>(std::make_unique<platform::state::ProviderContainer>(
        std::vector<Override>{core::sharedPreferencesProvider.overrideWithValue(
                                  static_cast<platform::device::PreferencesStore*>(&prefs_)),
                              // Nobody signed in.
                              auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>()),
                              holdModuleDirectoriesProvider.overrideWithValue(
                                  std::shared_ptr<const platform::device::Directories>(directories_))}));
    scope_->resize(420, 900);
  }
  ~HoldModuleTest() override {
    // The scope goes first, while the scheduler, the folder and the preferences still exist.
    // settle() then works off whatever its teardown has queued.
    scope_.reset();
    settle();
  }
  void settle() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  platform::state::ProviderContainer& container() { return scope_->container(); }
  HoldModuleNotifier& module() { return container().notifier(holdModuleProvider); }
  std::optional<QString> modelPath() {
    // The outer optional tells whether the coroutine finished, the inner one whether there is a
    // path. Flattening them would make a call that hangs look like a module without a model.
    std::optional<std::optional<QString>> out;
    // The notifier and the result are passed as parameters, which live in the coroutine frame.
    // Captures would live in the temporary lambda, which is gone at the end of this statement.
    platform::async::detach([](HoldModuleNotifier& n, auto* result) -> platform::async::Task<void> {
      *result = co_await n.modelPath();
    }(module(), &out));
    settle();
    EXPECT_TRUE(out.has_value());
    return out.value_or(std::nullopt);
  }
  // Must match the folder the module itself uses, or the tests would write and look in a place it
  // never reads.
  QString folder() const { return directories_->applicationSupport() + "/modules/hold-detect"; }
  void writeInstalled(const QByteArray& json) {
    QDir().mkpath(folder());
    QFile f(folder() + "/installed.json");
    // A failing ASSERT leaves only this helper and not the test that called it, so the test goes
    // on and fails again further down.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }
  // The widget of the screen registered for "/hold-module", built inside the scope.
  QWidget* showPage() {
    QWidget* page = core::ScreenRegistry::build(QStringLiteral("HoldModuleInfoScreen"), {});
    // The registry returns the page without the scope as its parent. setParent() hides a widget,
    // so the page needs its own show() after it, even though the scope is shown too.
    page->setParent(scope_.get());
    page->resize(420, 900);
    scope_->show();
    page->show();
    settle();
    return page;
  }
  // Collects the labels first and the buttons after them, so the order is not that of the screen
  // and callers should only ask whether a text is contained. isVisibleTo(root) leaves out children
  // hidden below the root but does not require the root itself to be on screen.
  QStringList shownTexts(QWidget* root) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
      if (l->isVisibleTo(root) && !l->text().isEmpty()) out << l->text();
    for (QPushButton* b : root->findChildren<QPushButton*>())
      if (b->isVisibleTo(root) && !b->text().isEmpty()) out << b->text();
    return out;
  }

  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  QTemporaryDir dir_;
  std::shared_ptr<platform::device::FolderDirectories> directories_;
  platform::device::MemoryPreferencesStore prefs_;
  // Declared last, so that it would also be destroyed before the objects its overrides point to.
  std::unique_ptr<platform::state::ProviderScope> scope_;
};

TEST_F(HoldModuleTest, UnsupportedFromTheStartAndNothingStarts) {
  EXPECT_EQ(container().read(holdModuleProvider).status, HoldModuleStatus::unsupported);
  EXPECT_EQ(modelPath(), std::nullopt);
  EXPECT_FALSE(QDir(folder()).exists()) << "the model path of an unsupported module does not touch the disk";
  // start() on an unsupported module has to return without changing the status, rather than
  // entering a check or a download.
  platform::async::detach(module().start());
  settle();
  EXPECT_EQ(container().read(holdModuleProvider).status, HoldModuleStatus::unsupported);
}

TEST_F(HoldModuleTest, ModelPathOfAReadyModule) {
  // The module starts as unsupported here, and modelPath() would then give nothing whatever the
  // folder holds, so ready is forced first.
  module().setState(module().state().copyWith({.status = HoldModuleStatus::ready}));
  // The malformed rows do create holds.bin, so their missing path comes from the contents of
  // installed.json and not from an absent model file.
  struct Case {
    const char* name;
    QByteArray installed;
    bool createFile;
    bool found;
  } cases[] = {
      {"names an existing file", R"({"file": "holds.bin"})", true, true},
      {"names a file that does not exist", R"({"file": "missing.bin"})", false, false},
      {"is not an object", R"(["holds.bin"])", true, false},
      {"is not JSON", "holds.bin", true, false},
      {"has a number for the file", R"({"file": 3})", true, false},
  };
  for (const Case& c : cases) {
    // Clears what the previous row left. Otherwise its holds.bin would still lie there and a later
    // row could pass or fail because of it. writeInstalled() creates the folder again.
    QDir(folder()).removeRecursively();
    writeInstalled(c.installed);
    if (c.createFile) {
      QFile model(folder() + "/holds.bin");
      // Opening the file for writing is enough to create it. It stays empty, so a path is given
      // for a file that exists, without a look at its contents.
      ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    }
    const std::optional<QString> path = modelPath();
    EXPECT_EQ(path.has_value(), c.found) << c.name;
    if (path) {
      EXPECT_EQ(*path, folder() + "/holds.bin") << c.name;
    }
  }
}

TEST_F(HoldModuleTest, RemoveDeletesTheFolderAndKeepsTheLatestRelease) {
  // All the fields that remove() should clear are filled beforehand, together with the release it
  // should keep, so that neither outcome can come from a default value.
  module().setState(module().state().copyWith({.status = HoldModuleStatus::ready,
                                               .installedVersion = 2,
                                               .latest = HoldModuleRelease{3, 9},
                                               .error = QString("x")}));
  writeInstalled(R"({"file": "holds.bin"})");
  platform::async::detach(module().remove());
  settle();
  const HoldModuleState s = container().read(holdModuleProvider);
  EXPECT_EQ(s.status, HoldModuleStatus::notInstalled);
  EXPECT_FALSE(s.installedVersion);
  EXPECT_FALSE(s.error);
  EXPECT_EQ(s.latest, (HoldModuleRelease{3, 9}));
  EXPECT_FALSE(QFile::exists(folder() + "/installed.json"));
  // Removing also raises the cancelled flag, the sign for a download that might still be running
  // to stop.
  EXPECT_TRUE(module().cancelled());
  // Without a folder it still ends not installed.
  QDir(folder()).removeRecursively();
  // Back to ready, so that the final status has to come from the second remove() and is not left
  // over from the first.
  module().setState(module().state().copyWith({.status = HoldModuleStatus::ready}));
  platform::async::detach(module().remove());
  settle();
  EXPECT_EQ(container().read(holdModuleProvider).status, HoldModuleStatus::notInstalled);
}

TEST_F(HoldModuleTest, TheCardIsHiddenForGoodOnceClosed) {
  EXPECT_FALSE(container().read(holdCardHiddenProvider)) << "absent reads as not hidden";
  container().notifier(holdCardHiddenProvider).hide();
  settle();
  EXPECT_TRUE(container().read(holdCardHiddenProvider));
  // The stored value is checked besides the provider's, since the provider alone would forget the
  // choice when the program ends.
  EXPECT_EQ(prefs_.getBool(QStringLiteral("hold_module_card_hidden")), true);
}

TEST_F(HoldModuleTest, ThePageShowsEachStatus) {
  QWidget* page = showPage();
  // Expected texts are taken from the page's own localizations, so the test does not depend on the
  // wording, only on which message and which number are shown.
  const l10n::AppLocalizations* en = &core::l10nOf(page);
  EXPECT_EQ(page->objectName(), QStringLiteral("holdModuleInfoScreen")) << "the page replaces the placeholder";
  struct Case {
    const char* name;
    HoldModuleState state;
    QStringList shown;
    QStringList absent;
    bool buttonEnabled;
  };
  HoldModuleState unsupported;
  unsupported.status = HoldModuleStatus::unsupported;
  // Left as constructed: a new state has the status checking.
  HoldModuleState checking;
  HoldModuleState update;
  update.status = HoldModuleStatus::ready;
  update.installedVersion = 2;
  update.latest = HoldModuleRelease{3, 50'000'000};
  HoldModuleState failed;
  // There is no separate failed status. A failed download is notInstalled with an error set, and
  // that error turns the download button into a retry.
  failed.status = HoldModuleStatus::notInstalled;
  failed.error = QStringLiteral("offline");
  HoldModuleState downloading;
  downloading.status = HoldModuleStatus::downloading;
  downloading.progress = 0.456;
  HoldModuleState ready;
  ready.status = HoldModuleStatus::ready;
  ready.installedVersion = 3;
  // The numbers follow from the states: 176 where no release is known, 48 for 50,000,000 bytes,
  // and 46 for a progress of 0.456.
  const Case cases[] = {
      {"unsupported",
       unsupported,
       {en->holdModUnsupported(), en->holdModWhyBody("176")},
       {en->holdModDownload("176")},
       false},
      {"checking", checking, {en->holdModDownload("176"), en->holdModWifi()}, {en->holdModUnsupported()}, false},
      {"an update",
       update,
       {en->holdModUpdate("48"), en->holdModRemove(), en->holdModWhyBody("48")},
       {en->holdModReady()},
       true},
      {"a failed download", failed, {en->holdModFailed(), en->holdModRetry()}, {en->holdModRemove()}, true},
      {"downloading",
       downloading,
       {en->holdModDownloading(46), en->holdModDownloadingHint()},
       {en->holdModWifi()},
       false},
      {"installed",
       ready,
       {en->holdModReady(), en->holdModReadyHint(), en->holdModRemove()},
       {en->holdModWifi()},
       false},
  };
  // One page goes through all the states in turn, so the absent texts also catch widgets left
  // behind by the previous status.
  for (const Case& c : cases) {
    module().setState(c.state);
    settle();
    const QStringList texts = shownTexts(page);
    for (const QString& t : c.shown) EXPECT_TRUE(texts.contains(t)) << c.name << ": " << t.toStdString();
    for (const QString& t : c.absent) EXPECT_FALSE(texts.contains(t)) << c.name << ": " << t.toStdString();
    auto* button = page->findChild<QPushButton*>(QStringLiteral("holdModDownloadButton"));
    // The button is looked up where it should be enabled, and while checking, where it must exist
    // but be disabled. For the other rows buttonEnabled is not checked, since the page may have no
    // such button then.
    if (c.buttonEnabled || c.state.status == HoldModuleStatus::checking) {
      ASSERT_NE(button, nullptr) << c.name;
      EXPECT_EQ(button->isEnabled(), c.buttonEnabled) << c.name;
    }
  }
}

TEST_F(HoldModuleTest, CardAndChipShowOnlyWhatTheStatusCalls) {
  // Both widgets are children of the scope, which deletes them, and both follow the same module
  // state.
  auto* card = new HoldModuleCard(scope_.get());
  auto* chip = new HoldModuleChip(scope_.get());
  scope_->show();
  settle();
  EXPECT_FALSE(card->isVisibleTo(scope_.get())) << "unsupported: no card";
  EXPECT_FALSE(chip->isVisibleTo(scope_.get())) << "unsupported: no chip";
  const l10n::AppLocalizations* en = &core::l10nOf(card);
  HoldModuleState downloading;
  downloading.status = HoldModuleStatus::downloading;
  module().setState(downloading);
  settle();
  EXPECT_TRUE(card->isVisibleTo(scope_.get()));
  EXPECT_TRUE(chip->isVisibleTo(scope_.get()));
  EXPECT_TRUE(shownTexts(card).contains(en->holdModDownloading(0)));
  // The chip shows the bare percentage, 0 for a download that has not reported yet, where the card
  // uses a full sentence.
  EXPECT_TRUE(shownTexts(chip).contains(QStringLiteral("0 %")));
  HoldModuleState update;
  update.status = HoldModuleStatus::ready;
  update.installedVersion = 2;
  update.latest = HoldModuleRelease{3, 50'000'000};
  module().setState(update);
  settle();
  EXPECT_TRUE(shownTexts(card).contains(en->holdModUpdate("48")));
  // An available update is offered by the card alone; the chip goes away once the download is
  // over.
  EXPECT_FALSE(chip->isVisibleTo(scope_.get()));
  auto* close = card->findChild<QPushButton*>(QStringLiteral("holdModCardClose"));
  ASSERT_NE(close, nullptr);
  // Closing must both hide the card at once and store the choice. The module's state still offers
  // an update at this point, so the card can be hidden only because of the preference.
  close->click();
  settle();
  EXPECT_FALSE(card->isVisibleTo(scope_.get())) << "closed for good";
  EXPECT_EQ(prefs_.getBool(QStringLiteral("hold_module_card_hidden")), true);
}

}  // namespace
}  // namespace dorv::holddetect
