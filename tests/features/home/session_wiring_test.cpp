// The app shell's pieces as the program wires them: the session root's own container, with the
// overrides the features register at start-up (the main shell, the accounts and the users
// screens, as the application's entry point does), over a real embedded database with the
// program's access rules. A stand-in left in the session fails these tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/register_program.h"
#include "core/auth/auth_state.h"
#include "core/data/database_provider.h"
#include "core/localization/locale_notifier.h"
#include "core/session/session_overrides.h"
#include "core/session/session_root.h"
#include "core/updater/app_update.h"
#include "core/updater/update_views.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/network_images.h"
#include "features/auth/accounts_backend.h"
#include "features/home/presentation/shell_neighbours.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "tests/support/rules_fixture.h"
#include "tests/support/settle.h"
#include "tests/support/temp_data_dir.h"

namespace dorv::home {
namespace {

namespace async = platform::async;
namespace backend = platform::backend;
namespace docdb = platform::docdb;

// The signed-in user u1's tokens.
class Tokens final : public docdb::TokenSource {
 public:
  QString currentUid() const override { return QStringLiteral("u1"); }
  async::Task<docdb::IdToken> idToken() override {
    co_return docdb::IdToken{QStringLiteral("u1"), QStringLiteral("token-u1")};
  }
  async::Stream<QString> uidChanges() override { return changes_.stream(); }

 private:
  async::StreamController<QString> changes_ = async::StreamController<QString>::broadcast();
};

class SessionWiringTest : public ::testing::Test {
 protected:
  SessionWiringTest() {
    app::registerProgram();
    previousHooks_ = async::setFrameHooks(&frames_);
    auto store = std::make_unique<backend::ServerStore>(dir_.filePath("server.db"), test::programRules());
    store_ = store.get();
    server_ = std::make_unique<backend::InProcessServer>(
        std::move(store),
        [](const QString& token) -> std::optional<backend::Caller> {
          if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
          return backend::Caller::user(token.mid(6));
        },
        backend::InProcessServer::Threading::CallerThread);
    transport_ = std::make_unique<backend::InProcessTransport>(*server_, &fake_);
    docdb::DatabaseSettings settings;
    settings.cacheFile = dir_.filePath("client.cache");
    settings.transport = transport_.get();
    settings.tokenSource = &tokens_;
    settings.scheduler = &fake_;
    settings.cacheOnWorkerThread = false;
    db_ = std::make_unique<docdb::Database>(settings);
    // The program's accounts handles, with this test's database in place of the process's.
    previousHandles_ = std::exchange(core::ProgramHandles::process(), core::ProgramHandles(db_.get()));
    auth_.setUser(core::AppUser{"u1", "Climber One"});
  }
  ~SessionWiringTest() override {
    root_.reset();
    settle();
    core::ProgramHandles::process() = previousHandles_;
    db_.reset();
    async::setFrameHooks(previousHooks_);
  }

  // The session root as start-up makes it; its application view is a plain page here.
  core::SessionRoot& root() {
    if (!root_) {
      core::SessionRoot::Options options;
      options.store = &prefs_;
      options.auth = &auth_;
      options.lifecycle = &lifecycle_;
      options.child = [] {
        auto* page = new QWidget;
        new QVBoxLayout(page);
        return page;
      };
      root_ = std::make_unique<core::SessionRoot>(std::move(options));
      root_->resize(900, 700);
      root_->show();
      settle();
    }
    return *root_;
  }
  platform::state::ProviderContainer& session() { return root().container(); }
  QWidget* page() { return root().applicationView(); }

  // Until nothing is due: posted events, the fake scheduler's due timers and the frame hooks' next
  // frame (the session publishes what it read at the end of a frame).
  void settle() { test::settleUntilIdle({.scheduler = &fake_, .frames = &frames_, .deferredDeletes = true}); }
  void serverSet(const QString& path, const docdb::Map& data) {
    store_->commit(backend::Caller::backendService(), {docdb::Write::set(path, data)});
    settle();
  }
  docdb::Map serverData(const QString& path) {
    const auto doc = store_->get(backend::Caller::backendService(), path);
    return doc ? doc->data : docdb::Map();
  }

  test::TempDataDir dataDir_;
  QTemporaryDir dir_;
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler useFake_{fake_};
  async::ManualFrameHooks frames_;
  async::FrameHooks* previousHooks_ = nullptr;
  platform::ui::ManualAnimationClock clock_;
  backend::ServerStore* store_ = nullptr;
  std::unique_ptr<backend::InProcessServer> server_;
  Tokens tokens_;
  std::unique_ptr<backend::InProcessTransport> transport_;
  std::unique_ptr<docdb::Database> db_;
  core::ProgramHandles previousHandles_;
  platform::device::MemoryPreferencesStore prefs_;
  core::AuthSession auth_{true};
  platform::device::FakeAppLifecycle lifecycle_;
  std::unique_ptr<core::SessionRoot> root_;
};

docdb::Map versionDocument(const QString& latest, const QString& minimum) {
  docdb::Map notes;
  notes.insert(QStringLiteral("en"), QStringLiteral("- Faster map\n* Dark mode"));
  notes.insert(QStringLiteral("cs"), QString::fromUtf8("- Rychlejší mapa"));
  docdb::Map doc;
  doc.insert(QStringLiteral("latestVersion"), latest);
  doc.insert(QStringLiteral("minimumVersion"), minimum);
  doc.insert(QStringLiteral("whatsNew"), notes);
  return doc;
}

// The fixture has registered the program; a second registration (as every further test fixture
// in the same process makes) leaves each session the same overrides, not a second copy of them.
TEST_F(SessionWiringTest, RegisteringTheProgramAgainAddsNoSecondOverrides) {
  const std::size_t once = core::SessionOverrides::collect().size();
  EXPECT_GT(once, 0u);
  app::registerProgram();
  app::registerProgram();
  EXPECT_EQ(core::SessionOverrides::collect().size(), once);
}

TEST_F(SessionWiringTest, TheUpdateNoticeFollowsTheVersionDocumentInTheChosenLanguage) {
  auto subscription = session().listen(core::appUpdateProvider, [](const auto*, const auto&) {});
  settle();
  auto state = session().read(core::appUpdateProvider);
  ASSERT_NE(state.valueOrNull(), nullptr) << "the notice loads from the database";
  EXPECT_FALSE(state.valueOrNull()->has_value()) << "no version document yet";

  serverSet("config/app_version", versionDocument("1.12.26", ""));
  state = session().read(core::appUpdateProvider);
  const auto* notice = state.valueOrNull();
  ASSERT_TRUE(notice && notice->has_value()) << "the published version reached the session";
  EXPECT_EQ((*notice)->latestVersion, "1.12.26");
  EXPECT_EQ((*notice)->whatsNew, (QStringList{"Faster map", "Dark mode"})) << "the system's language: sk, then en";

  async::detach(session().notifier(core::localeProvider).setLocale(l10n::Locale::fromSubtags("cs")));
  settle();
  state = session().read(core::appUpdateProvider);
  notice = state.valueOrNull();
  ASSERT_TRUE(notice && notice->has_value());
  EXPECT_EQ((*notice)->whatsNew, QStringList{QString::fromUtf8("Rychlejší mapa")}) << "the chosen language";
}

TEST_F(SessionWiringTest, TheMandatoryCheckReadsTheDatabaseAndShowsTheDialog) {
  serverSet("config/app_version", versionDocument("1.13.0", "1.12.30"));
  async::detach(core::UpdateCheckService::checkAndPrompt(page()));
  settle();
  clock_.advance(400);
  platform::ui::OverlayLayer* dialog = platform::ui::OverlayLayer::topmost(page());
  ASSERT_NE(dialog, nullptr) << "the update dialog is shown";
  auto* body = dialog->findChild<QLabel*>(QStringLiteral("updateBody"));
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->text().contains("1.13.0"));
}

TEST_F(SessionWiringTest, AvatarsAndAuthorChipsShowTheUsersOfTheirDocuments) {
  docdb::Map one;
  one.insert(QStringLiteral("displayName"), QStringLiteral("Climber One"));
  one.insert(QStringLiteral("photoUrl"), QStringLiteral("http://127.0.0.1:9/u1.jpg"));
  one.insert(QStringLiteral("supportTierId"), QStringLiteral("quickdraw"));
  serverSet("users/u1", one);
  docdb::Map two;
  two.insert(QStringLiteral("displayName"), QStringLiteral("jana nováková"));
  two.insert(QStringLiteral("supportBadgeIds"), docdb::Value(docdb::Array{docdb::Value(QStringLiteral("heart"))}));
  serverSet("users/u2", two);

  auto* avatarOne = new core::ClickableUserAvatar("u1");
  auto* avatarTwo = new core::ClickableUserAvatar("u2");
  auto* chipTwo = new core::AuthorChip(core::AuthorRef{"u2", "stored name"});
  auto* chipNobody = new core::AuthorChip(core::AuthorRef{"", "Guest Setter"});
  for (QWidget* w : {static_cast<QWidget*>(avatarOne), static_cast<QWidget*>(avatarTwo), static_cast<QWidget*>(chipTwo),
                     static_cast<QWidget*>(chipNobody)})
    page()->layout()->addWidget(w);
  settle();

  EXPECT_FALSE(avatarOne->showsPersonIcon()) << "u1's photo";
  EXPECT_TRUE(avatarOne->hasBadge()) << "u1's supporter tier";
  EXPECT_TRUE(avatarTwo->showsPersonIcon()) << "u2 has no photo";
  EXPECT_FALSE(avatarTwo->hasBadge()) << "the avatar takes the tier from cents and tier id only";
  EXPECT_EQ(chipTwo->shownName(), QString::fromUtf8("Jana Nováková")) << "the user's name, not the stored one";
  EXPECT_TRUE(chipTwo->hasTier()) << "u2's heart badge";
  EXPECT_EQ(chipNobody->shownName(), "Guest Setter");
  EXPECT_FALSE(chipNobody->hasTier());

  // Live: a new name shows without rebuilding the chip.
  two.insert(QStringLiteral("displayName"), QStringLiteral("Jana Renamed"));
  serverSet("users/u2", two);
  EXPECT_EQ(chipTwo->shownName(), "Jana Renamed");
}

TEST_F(SessionWiringTest, TheShellsStartTaskUploadsTheDeviceFlagsToTheAccount) {
  async::detach(prefs_.setBool("trust_disclaimer_dismissed", true));
  async::detach(prefs_.setBool("analytics_consent_v1", true));
  settle();
  const std::shared_ptr<ShellServices> services = session().read(shellServicesProvider);
  async::detach(services->uploadDeviceFlags("u1"));
  settle();
  const docdb::Map prefsDoc = serverData("userPrefs/u1");
  const docdb::Value dismissed = prefsDoc.value(QStringLiteral("dismissed"));
  ASSERT_EQ(dismissed.type(), docdb::ValueType::Map) << "the flags reached userPrefs/u1";
  EXPECT_EQ(dismissed.toMap().value(QStringLiteral("trust")), docdb::Value(true));
  EXPECT_EQ(dismissed.toMap().value(QStringLiteral("consent")), docdb::Value(true));
  EXPECT_FALSE(dismissed.toMap().contains(QStringLiteral("welcome"))) << "not dismissed on this device";
}

}  // namespace
}  // namespace dorv::home
