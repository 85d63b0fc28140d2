/*
 * Checks that theme, rude-word masking and grade scale stay in step between a device and its
 * account document. Two fakes stand on either side of the sync: one holds the settings and reports
 * their changes, the other serves snapshots and records merges. The sync waits for the settings to
 * load, then subscribes; remote values go to the settings, and local changes go to the document.
 * Applying a remote value also triggers the change listener, so much here checks that nothing is
 * written back. Later tests run the sync through providers, and one covers the dismissed routes.
 */
#include "core/services/account_display_sync.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/providers/dismissed_routes_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/provider_container.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

namespace async = platform::async;
namespace docdb = platform::docdb;

// Notifies from inside its setters, before they return. A sync that applies a remote value
// therefore hears of its own change at once, which is the echo it must not write back.
class FakeSettings final : public DisplaySettings {
 public:
  // Left open until a test completes it, so that a test can act before the settings count as
  // loaded.
  async::Completer<void> loadedSignal;
  QString themeValue = "light";
  bool profanityValue = true;
  QString scaleValue = "font";
  QStringList applied;  // what the sync set, in order

  async::Task<void> loaded() override { return loadedSignal.future(); }
  QString theme() const override { return themeValue; }
  bool profanity() const override { return profanityValue; }
  QString gradeScale() const override { return scaleValue; }
  void setTheme(bool dark) override {
    // Recorded even when the value is the same, so applied also reveals needless calls, not just
    // real changes.
    applied << QString("theme=") + (dark ? "dark" : "light");
    change(kTheme, dark ? "dark" : "light", themeValue);
  }
  void setProfanity(bool masked) override {
    applied << QString("profanity=") + (masked ? "true" : "false");
    if (masked == profanityValue) return;
    profanityValue = masked;
    tell(AccountDisplaySync::kProfanity, masked);
  }
  void setGradeScale(const QString& id) override {
    applied << "gradeScale=" + id;
    // Any id but "v" becomes "font", including "V".
    change(kScale, id == "v" ? "v" : "font", scaleValue);
  }
  std::shared_ptr<void> listen(ChangeListener listener) override {
    listener_ = std::make_shared<ChangeListener>(std::move(listener));
    // The fake keeps its own reference, so the listener goes on being called after the caller
    // drops the handle. A disposed sync must therefore ignore such calls by itself.
    return listener_;
  }
  // A change the user makes on this device.
  void userSets(const QString& key, const docdb::Value& value) {
    if (key == kTheme) themeValue = value.toString();
    if (key == AccountDisplaySync::kProfanity) profanityValue = value.toBool();
    if (key == kScale) scaleValue = value.toString();
    // Unlike the setters, this notifies even when the value is unchanged, which lets a test repeat
    // a setting and leave the comparison to the sync.
    tell(key, value);
  }

 private:
  inline static const QString kTheme = AccountDisplaySync::kTheme;
  inline static const QString kScale = AccountDisplaySync::kGradeScale;
  void change(const QString& key, const QString& value, QString& field) {
    if (field == value) return;  // equal states do not notify
    // Stored before telling, so a listener that reads the setting back sees the new value.
    field = value;
    tell(key, value);
  }
  void tell(const QString& key, const docdb::Value& value) {
    if (listener_) (*listener_)(key, value);
  }
  std::shared_ptr<ChangeListener> listener_;
};

class FakeDocument final : public UserPrefsDocument {
 public:
  // Kept public so that tests can ask hasListener() and see whether the sync is subscribed.
  async::StreamController<Snapshot> snapshotsOut = async::StreamController<Snapshot>::broadcast();
  QList<docdb::Map> writes;
  async::Stream<Snapshot> snapshots() override { return snapshotsOut.stream(); }
  async::Task<void> mergeDisplay(const docdb::Map& entries) override {
    writes << entries;
    co_return;
  }
  void serve(std::optional<docdb::Map> display, bool fromCache = false, bool exists = true) {
    Snapshot s;
    s.exists = exists;
    // Without a map, s.display keeps its default; the case "display not a map" relies on this.
    if (display) s.display = docdb::Value(*display);
    s.fromCache = fromCache;
    snapshotsOut.add(s);
  }
};

struct SyncFixture {
  // start() runs in the body, when all three members exist; sync is declared last because it is
  // built from the other two.
  SyncFixture() : sync(std::make_shared<AccountDisplaySync>(settings, document)) { sync->start(); }
  std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
  std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
  std::shared_ptr<AccountDisplaySync> sync;
};

docdb::Map display(std::initializer_list<std::pair<QString, docdb::Value>> entries) {
  docdb::Map m;
  for (const auto& [k, v] : entries) m.insert(k, v);
  return m;
}

TEST(AccountDisplaySync, SubscribesOnlyOnceTheThemeIsRead) {
  SyncFixture f;
  EXPECT_FALSE(f.document->snapshotsOut.hasListener());
  f.settings->userSets("theme", "dark");  // no remote map known yet: nothing written
  f.settings->loadedSignal.complete();
  // Checked without turning the event loop: completing the signal has to lead to the subscription
  // directly.
  EXPECT_TRUE(f.document->snapshotsOut.hasListener());
  EXPECT_TRUE(f.document->writes.isEmpty());
}

// A snapshot fills in only the entries that are missing or of the wrong type, and only if it comes
// from the server. A cached snapshot without a document proves nothing about the account, so it
// leads to no write.
TEST(AccountDisplaySync, FirstSnapshotFillsInWhatTheDocumentLacks) {
  struct Case {
    const char* name;
    std::optional<docdb::Map> remote;
    bool fromCache;
    bool exists;
    QList<docdb::Map> writes;
    QStringList applied;
  };
  // The device's own values, with the dark theme set in the loop below.
  const docdb::Map allFromDevice = display({{"theme", "dark"}, {"profanity", true}, {"gradeScale", "font"}});
  const Case cases[] = {
      {"new account, server snapshot", std::nullopt, false, false, {allFromDevice}, {}},
      {"new account, cached snapshot", std::nullopt, true, false, {}, {}},
      {"theme of the wrong type",
       display({{"theme", 1}, {"profanity", true}, {"gradeScale", "font"}}),
       false,
       true,
       {display({{"theme", "dark"}})},
       {}},
      {"display not a map", std::nullopt, false, true, {allFromDevice}, {}},
      {"complete document",
       display({{"theme", "dark"}, {"profanity", false}, {"gradeScale", "v"}}),
       false,
       true,
       {},
       {"profanity=false", "gradeScale=v"}},
  };
  for (const Case& c : cases) {
    // Filling in happens on the first snapshot only, so each case needs a new sync.
    SyncFixture f;
    // Set directly, without a notice, as the state the device already had. In the last case the
    // account's theme is equal to it, so "theme=dark" is missing from the expected calls.
    f.settings->themeValue = "dark";
    f.settings->loadedSignal.complete();
    f.document->serve(c.remote, c.fromCache, c.exists);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document->writes, c.writes) << c.name;
    EXPECT_EQ(f.settings->applied, c.applied) << c.name;
  }
}

TEST(AccountDisplaySync, RemoteChangesApplyWithoutEchoAndWithoutLaterSeeding) {
  SyncFixture f;
  f.settings->loadedSignal.complete();
  // A second device: light here, dark in the account: switch, write nothing.
  f.document->serve(display({{"theme", "dark"}, {"profanity", true}, {"gradeScale", "font"}}));
  EXPECT_EQ(f.settings->themeValue, "dark");
  EXPECT_TRUE(f.document->writes.isEmpty());
  // Another device switches the scale.
  f.document->serve(display({{"theme", "dark"}, {"profanity", true}, {"gradeScale", "v"}}));
  EXPECT_EQ(f.settings->scaleValue, "v");
  EXPECT_TRUE(f.document->writes.isEmpty());
  // Later snapshots never seed, even when entries go missing.
  f.document->serve(display({}));
  EXPECT_TRUE(f.document->writes.isEmpty());
  // Entries of other types and unknown texts.
  f.document->serve(display({{"theme", "blue"}, {"profanity", "yes"}, {"gradeScale", "V"}}));
  // The device was at dark and "v". "blue" is a text other than "dark", so it gives light; "yes"
  // is not a bool and is ignored; "V" gives "font". The theme and the scale now differ from the
  // account's texts, and those two are written back, while the profanity entry is left alone.
  EXPECT_EQ(f.settings->themeValue, "light");
  EXPECT_TRUE(f.settings->profanityValue);
  EXPECT_EQ(f.settings->scaleValue, "font");
  // The device's own texts go back once, replacing the ones it could not take over.
  EXPECT_EQ(f.document->writes, (QList<docdb::Map>{display({{"theme", "light"}}), display({{"gradeScale", "font"}})}));
}

TEST(AccountDisplaySync, LocalChangesAreWrittenOnceAndOnlyWhenNew) {
  SyncFixture f;
  f.settings->loadedSignal.complete();
  // Served from the cache: that is enough to know the account's map and compare local changes with
  // it.
  f.document->serve(display({{"theme", "light"}, {"profanity", true}, {"gradeScale", "font"}}), true);
  f.settings->userSets("gradeScale", "v");
  f.settings->userSets("gradeScale", "v");  // unchanged against the known map
  f.settings->userSets("profanity", true);  // the account holds it already
  QCoreApplication::processEvents();
  ASSERT_EQ(f.document->writes.size(), 1);
  EXPECT_EQ(f.document->writes[0], display({{"gradeScale", "v"}}));
  // From here on neither side may have an effect: the local change must not be written, and the
  // subscription must be gone.
  f.sync->dispose();
  f.settings->userSets("theme", "dark");
  f.document->serve(display({{"theme", "dark"}}));
  EXPECT_EQ(f.document->writes.size(), 1);
  EXPECT_FALSE(f.document->snapshotsOut.hasListener());
}

TEST(AccountDisplaySync, DisposedBeforeTheThemeIsReadNeverSubscribes) {
  SyncFixture f;
  // Disposed while still waiting for the settings. The completion that follows must find this out
  // and not subscribe.
  f.sync->dispose();
  f.settings->loadedSignal.complete();
  EXPECT_FALSE(f.document->snapshotsOut.hasListener());
}

TEST(AccountDisplaySyncProvider, RunsOnlyWhileSomeoneIsSignedIn) {
  auto settings = std::make_shared<FakeSettings>();
  auto document = std::make_shared<FakeDocument>();
  settings->loadedSignal.complete();
  // Changed from outside the container, which cannot notice it; that is why each change below is
  // followed by invalidating uidProvider.
  auto uid = std::make_shared<std::optional<QString>>();
  const auto uidProvider =
      platform::state::Provider<std::optional<QString>>([uid](platform::state::Ref&) { return *uid; });
  auto bindings = std::make_shared<AccountDisplaySyncBindings>();
  // Watching, rather than reading once, is what rebuilds the sync's provider when the uid changes.
  bindings->watchUid = [&uidProvider](platform::state::Ref& ref) { return ref.watch(uidProvider); };
  bindings->settings = [settings](platform::state::Ref&) { return settings; };
  // Collects the uids a document was asked for. It is captured by reference, so it is declared
  // before the container.
  QStringList documents;
  bindings->document = [document, &documents](platform::state::Ref&, const QString& u) {
    documents << u;
    return document;
  };
  platform::state::ProviderContainer container({accountDisplaySyncBindingsProvider.overrideWithValue(
      std::shared_ptr<const AccountDisplaySyncBindings>(bindings))});
  // Held until the end of the test, so that the provider has a listener while the uid changes.
  auto listening = container.listen(accountDisplaySyncProvider, [](const bool*, const bool&) {});
  EXPECT_FALSE(container.read(accountDisplaySyncProvider));
  *uid = "u1";
  container.invalidate(uidProvider);
  QCoreApplication::processEvents();
  EXPECT_TRUE(container.read(accountDisplaySyncProvider));
  // One request, for the signed-in uid; being signed out asked for no document.
  EXPECT_EQ(documents, QStringList({"u1"}));
  EXPECT_TRUE(document->snapshotsOut.hasListener());
  *uid = std::nullopt;
  container.invalidate(uidProvider);
  QCoreApplication::processEvents();
  EXPECT_FALSE(container.read(accountDisplaySyncProvider));
  EXPECT_FALSE(document->snapshotsOut.hasListener());

  // Without bindings the provider gives false instead of throwing.
  platform::state::ProviderContainer unbound;
  EXPECT_FALSE(unbound.read(accountDisplaySyncProvider));
}

TEST(DismissedInProgress, LoadsTheStoredSetAndKeepsOneEntryPerRoute) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  platform::device::MemoryPreferencesStore prefs({{kDismissedInProgressPreference, QStringList{"r1"}}});
  platform::state::ProviderContainer container(
      {sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs))});
  // This first read starts the loading, which finishes in a later scheduler turn, so the set is
  // still empty.
  EXPECT_TRUE(container.read(dismissedInProgressProvider).isEmpty());
  fake.flush();
  EXPECT_EQ(container.read(dismissedInProgressProvider), QSet<QString>({"r1"}));
  auto first = async::test::capture(container.notifier(dismissedInProgressProvider).dismiss("r2"));
  // Dismissed again before the first save has run; the route must still be stored just once.
  auto second = async::test::capture(container.notifier(dismissedInProgressProvider).dismiss("r2"));
  // Both routes are visible before the flush: the state changes at once and the saving follows.
  EXPECT_EQ(container.read(dismissedInProgressProvider), QSet<QString>({"r1", "r2"}));
  fake.flush();
  QCoreApplication::processEvents();
  EXPECT_EQ(prefs.getStringList(kDismissedInProgressPreference), QStringList({"r1", "r2"}));
}

}  // namespace
}  // namespace dorv::core

#include "core/services/account_display_sync_bindings.h"

namespace dorv::core {
namespace {

// Notifiers shaped like the theme mode and rude-word ones of the app shell.
enum class TestMode { light, dark };
// loaded_ is public so that the test decides when the theme counts as read.
class TestThemeNotifier : public platform::state::Notifier<TestMode> {
 public:
  TestMode build(platform::state::Ref&) { return TestMode::light; }
  async::Task<void> setMode(TestMode mode) {
    setState(mode);
    co_return;
  }
  async::Task<void> loaded() const { return loaded_.future(); }
  async::Completer<void> loaded_;
};
class TestProfanityNotifier : public platform::state::Notifier<bool> {
 public:
  bool build(platform::state::Ref&) { return true; }
  void set(bool on) { setState(on); }
};
const auto testThemeProvider = platform::state::NotifierProvider<TestThemeNotifier>();
const auto testProfanityProvider = platform::state::NotifierProvider<TestProfanityNotifier>();

TEST(AccountDisplaySyncBindings, TheSyncDrivesTheContainersSettingsBothWays) {
  platform::device::MemoryPreferencesStore prefs;
  auto document = std::make_shared<FakeDocument>();
  std::shared_ptr<const AccountDisplaySyncBindings> bindings = makeAccountDisplaySyncBindings(
      testThemeProvider, testProfanityProvider, [](platform::state::Ref&) { return std::optional<QString>("u1"); },
      [document](platform::state::Ref&, const QString&) {
        // The cast makes the lambda return the interface pointer instead of the fake's type.
        return std::static_pointer_cast<UserPrefsDocument>(document);
      });
  platform::state::ProviderContainer container(
      {accountDisplaySyncBindingsProvider.overrideWithValue(bindings),
       sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs))});
  auto keep = container.listen(accountDisplaySyncProvider, [](const bool*, const bool&) {});
  EXPECT_TRUE(container.read(accountDisplaySyncProvider));
  // The sync subscribes only after this, so the snapshot below must be served later to find a
  // listener.
  container.notifier(testThemeProvider).loaded_.complete();
  document->serve(display({{"theme", "dark"}, {"profanity", false}, {"gradeScale", "v"}}));
  QCoreApplication::processEvents();
  EXPECT_EQ(container.read(testThemeProvider), TestMode::dark);
  EXPECT_FALSE(container.read(testProfanityProvider));
  EXPECT_EQ(container.read(gradeScaleProvider), GradeScale::v);
  EXPECT_TRUE(document->writes.isEmpty());  // applying never echoes
  // A change on the device's side, from "v" back to "font". Only the changed entry is written, not
  // the whole map.
  container.notifier(gradeScaleProvider).set(GradeScale::font);
  QCoreApplication::processEvents();
  ASSERT_EQ(document->writes.size(), 1);
  EXPECT_EQ(document->writes[0], display({{"gradeScale", "font"}}));
}

}  // namespace
}  // namespace dorv::core
