// The app shell's pieces as the program wires them: the session root's own container, with the
// overrides the features register at start-up (the main shell, the accounts and the users
// screens, as the application's entry point does), over the screen fixture's embedded backend with
// the program's access rules and a climber signed in. A stand-in left in the session fails these
// tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/register_program.h"
#include "core/auth/auth_state.h"
#include "core/localization/locale_notifier.h"
#include "core/session/session_overrides.h"
#include "core/session/session_root.h"
#include "core/updater/app_update.h"
#include "core/updater/update_views.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/network_images.h"
#include "features/home/presentation/shell_neighbours.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/ui/overlay_layer.h"
#include "platform/docdb/write.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_data_dir.h"

namespace dorv::home {
namespace {

namespace async = platform::async;
namespace docdb = platform::docdb;

// A climber signed in through the screen fixture's accounts; the session root follows that sign-in.
class SessionWiringTest : public test::ScreenTest {
 protected:
  // The sign-in comes first and the session then follows it. Settling here lets the session take
  // up the user before any test builds the session root.
  SessionWiringTest() {
    uid_ = signInAs("Climber One", "one@example.org");
    session_.follow(*auth_);
    settleUi();
  }
  // The root is taken down explicitly, and the UI settled afterwards, so that work left over from
  // its destruction runs while the fixture's backend and the members below still exist.
  ~SessionWiringTest() override {
    root_.reset();
    settleUi();
  }

  // The session root as start-up makes it; its application view is a plain page here.
  core::SessionRoot& root() {
    // Built on first use rather than in the constructor, so a test can write documents or
    // preferences first and have the root start with them in place. Later calls return the same
    // root.
    if (!root_) {
      core::SessionRoot::Options options;
      // The root is given plain pointers to the fixture's members, so these must outlive it.
      options.store = &prefs_;
      options.auth = &session_;
      options.lifecycle = &lifecycle_;
      options.overrides = deviceOverrides();
      // The page gets a layout because the avatar test adds its widgets through page()->layout().
      options.child = [] {
        auto* page = new QWidget;
        new QVBoxLayout(page);
        return page;
      };
      root_ = std::make_unique<core::SessionRoot>(std::move(options));
      root_->resize(900, 700);
      root_->show();
      settleUi();
    }
    return *root_;
  }
  // Reaching for the container or the page builds the root if it does not exist yet, so the first
  // call also decides when start-up happens in a test.
  platform::state::ProviderContainer& session() { return root().container(); }
  QWidget* page() { return root().applicationView(); }

  void settle() { settleUi(); }
  void serverSet(const QString& path, const docdb::Map& data) { serverWrite({docdb::Write::set(path, data)}); }
  // A missing document reads as an empty map, so a test fails on the field it expects instead of
  // dereferencing nothing.
  docdb::Map serverData(const QString& path) {
    const auto doc = serverDocument(path);
    return doc ? doc->data : docdb::Map();
  }

  test::TempDataDir dataDir_;
  QString uid_;
  platform::device::MemoryPreferencesStore prefs_;
  core::AuthSession session_{false};
  platform::device::FakeAppLifecycle lifecycle_;
  // Declared last so that it is destroyed before the store, session and lifecycle it points to.
  std::unique_ptr<core::SessionRoot> root_;
};

// Notes exist in English and Czech but not in Slovak, which lets a test see the fall back to
// English. The English ones mix "-" and "*" bullets, and both marks must be gone from the parsed
// list.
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
  // Without this check the comparison below would also hold if nothing had been registered at all.
  EXPECT_GT(once, 0u);
  app::registerProgram();
  app::registerProgram();
  EXPECT_EQ(core::SessionOverrides::collect().size(), once);
}

TEST_F(SessionWiringTest, TheUpdateNoticeFollowsTheVersionDocumentInTheChosenLanguage) {
  // The listener does nothing; it keeps a subscription on the provider for the whole test, while
  // the states themselves are read directly.
  auto subscription = session().listen(core::appUpdateProvider, [](const auto*, const auto&) {});
  settle();
  auto state = session().read(core::appUpdateProvider);
  // There are two levels of absence: a null pointer means no value has loaded, and an empty
  // optional inside it means loading succeeded but there is no notice.
  ASSERT_NE(state.valueOrNull(), nullptr) << "the notice loads from the database";
  EXPECT_FALSE(state.valueOrNull()->has_value()) << "no version document yet";

  serverSet("config/app_version", versionDocument("1.12.26", ""));
  // Read without settling in between, so the written document must already have reached the
  // provider when serverSet returns.
  state = session().read(core::appUpdateProvider);
  const auto* notice = state.valueOrNull();
  ASSERT_TRUE(notice && notice->has_value()) << "the published version reached the session";
  EXPECT_EQ((*notice)->latestVersion, "1.12.26");
  EXPECT_EQ((*notice)->whatsNew, (QStringList{"Faster map", "Dark mode"})) << "the system's language: sk, then en";

  // Setting the language is asynchronous and nobody awaits it here; the settle that follows lets
  // it finish and the notice be worked out again. The document itself is not rewritten.
  async::detach(session().notifier(core::localeProvider).setLocale(l10n::Locale::fromSubtags("cs")));
  settle();
  state = session().read(core::appUpdateProvider);
  notice = state.valueOrNull();
  ASSERT_TRUE(notice && notice->has_value());
  EXPECT_EQ((*notice)->whatsNew, QStringList{QString::fromUtf8("Rychlejší mapa")}) << "the chosen language";
}

TEST_F(SessionWiringTest, TheMandatoryCheckReadsTheDatabaseAndShowsTheDialog) {
  serverSet("config/app_version", versionDocument("1.13.0", "1.12.30"));
  // The argument page() builds the session root here, after the version document was written, so
  // the check finds it in the database.
  async::detach(core::UpdateCheckService::checkAndPrompt(page()));
  settle();
  // Time in the fixture is moved by hand, so it is advanced before the dialog is looked for.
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
  // The two users carry their support differently: this one by a tier id, the other by a badge id.
  // That is what separates the avatar, which ignores badge ids, from the author chip, which counts
  // them.
  one.insert(QStringLiteral("supportTierId"), QStringLiteral("quickdraw"));
  serverSet("users/" + uid_, one);
  docdb::Map two;
  two.insert(QStringLiteral("displayName"), QStringLiteral("jana nováková"));
  two.insert(QStringLiteral("supportBadgeIds"), docdb::Value(docdb::Array{docdb::Value(QStringLiteral("heart"))}));
  serverSet("users/u2", two);

  auto* avatarOne = new core::ClickableUserAvatar(uid_);
  auto* avatarTwo = new core::ClickableUserAvatar("u2");
  auto* chipTwo = new core::AuthorChip(core::AuthorRef{"u2", "stored name"});
  auto* chipNobody = new core::AuthorChip(core::AuthorRef{"", "Guest Setter"});
  // The casts give the braced list a single element type, without which it would not compile.
  // Adding the widgets to the layout makes the page their parent, so it owns them and they sit
  // inside the session root.
  for (QWidget* w : {static_cast<QWidget*>(avatarOne), static_cast<QWidget*>(avatarTwo), static_cast<QWidget*>(chipTwo),
                     static_cast<QWidget*>(chipNobody)})
    page()->layout()->addWidget(w);
  settle();

  EXPECT_FALSE(avatarOne->showsPersonIcon()) << "u1's photo";
  EXPECT_TRUE(avatarOne->hasBadge()) << "u1's supporter tier";
  EXPECT_TRUE(avatarTwo->showsPersonIcon()) << "u2 has no photo";
  EXPECT_FALSE(avatarTwo->hasBadge()) << "the avatar takes the tier from cents and tier id only";
  // Two rules show at once: the user document wins over the name stored with the reference, and
  // the lower-case "jana nováková" is shown with capitals.
  EXPECT_EQ(chipTwo->shownName(), QString::fromUtf8("Jana Nováková")) << "the user's name, not the stored one";
  EXPECT_TRUE(chipTwo->hasTier()) << "u2's heart badge";
  EXPECT_EQ(chipNobody->shownName(), "Guest Setter");
  EXPECT_FALSE(chipNobody->hasTier());

  // Live: a new name shows without rebuilding the chip.
  two.insert(QStringLiteral("displayName"), QStringLiteral("Jana Renamed"));
  // The map still holds the badge from before, so the name is the one field that differs from the
  // earlier write.
  serverSet("users/u2", two);
  EXPECT_EQ(chipTwo->shownName(), "Jana Renamed");
}

TEST_F(SessionWiringTest, TheShellsStartTaskUploadsTheDeviceFlagsToTheAccount) {
  // Two flags are set and the welcome flag is left alone, so the test can tell an uploaded flag
  // from one that was never dismissed. The store is filled before session() first builds the root.
  async::detach(prefs_.setBool("trust_disclaimer_dismissed", true));
  async::detach(prefs_.setBool("analytics_consent_v1", true));
  settle();
  const std::shared_ptr<ShellServices> services = session().read(shellServicesProvider);
  async::detach(services->uploadDeviceFlags(uid_));
  settle();
  const docdb::Map prefsDoc = serverData("userPrefs/" + uid_);
  // The flags arrive as a nested map under shorter names: trust_disclaimer_dismissed becomes
  // "trust" and analytics_consent_v1 becomes "consent". The type is asserted before the map is
  // opened.
  const docdb::Value dismissed = prefsDoc.value(QStringLiteral("dismissed"));
  ASSERT_EQ(dismissed.type(), docdb::ValueType::Map) << "the flags reached userPrefs/u1";
  EXPECT_EQ(dismissed.toMap().value(QStringLiteral("trust")), docdb::Value(true));
  EXPECT_EQ(dismissed.toMap().value(QStringLiteral("consent")), docdb::Value(true));
  EXPECT_FALSE(dismissed.toMap().contains(QStringLiteral("welcome"))) << "not dismissed on this device";
}

}  // namespace
}  // namespace dorv::home
