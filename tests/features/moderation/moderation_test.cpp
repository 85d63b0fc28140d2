// Blocks, reports and the hidden list over the embedded backend with its real access rules.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/services/rate_limits.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/progress_indicator.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/roles/register_roles.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::moderation {
namespace {

using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// Tests start an action with capture, which hands back an outcome holding done and value, then
// call settleUi to let the queued work run, press widgets found through inTop, and compare three
// places: the outcome, the providers read through c(), and the server's documents. One scope hosts
// both the widgets and the provider container.
class ModerationTest : public ::dorv::test::ScreenTest {
 protected:
  ModerationTest() {
    roles::registerRoles();
    // The limits are reset through a static call, so they outlive a single fixture; a report sent
    // by an earlier test could otherwise make this one wait.
    core::RateLimits::resetForTest();
    backend_.auth = auth_.get();
    // The overrides hand out pointers to fixture members, which stay owned here. The repository is
    // wrapped with the aliasing constructor of shared_ptr and an empty owner, so dropping the last
    // copy doesn't delete it; that remains the job of repository_.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_)});
    scope_ = new platform::state::ProviderScope(std::move(container));
    scope_->resize(480, 800);
    scope_->show();
    // The callbacks are empty because the subscriptions themselves matter: they hold the shield
    // and the signed-in user under observation from here on.
    keep_.push_back(c().listen(contentShieldProvider, [](const auto*, const auto&) {}));
    keep_.push_back(c().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
  }
  ~ModerationTest() override {
    // Subscriptions go before the scope, since deleting the scope destroys the container they were
    // taken from.
    keep_.clear();
    delete scope_;
  }
  // Asks the scope each time, because a test may replace the container; a reference kept across
  // replaceContainer would dangle once the old one is destroyed.
  ProviderContainer& c() { return scope_->container(); }
  // Queries the server's store as the backend service. Reports can't be read back by signed-in
  // users, not even by their reporter, so the client database is no way to check them.
  std::vector<platform::docdb::Document> serverQuery(const QString& collection) {
    return store_->runQuery(platform::backend::Caller::backendService(), platform::docdb::Query::collection(collection))
        .documents;
  }
  platform::ui::OverlayLayer* top() { return platform::ui::OverlayLayer::topmost(scope_); }
  template <typename W>
  W* inTop(const char* name) {
    // Gives null both without an overlay and without such a child, so assert the result before
    // using it where either may be absent.
    return top() ? top()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  }
  QString note() { return platform::ui::NoteHost::of(scope_)->currentText(); }
  const l10n::AppLocalizations& l10n() { return core::l10nOf(scope_); }

  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  platform::state::ProviderScope* scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
  const QString b = QStringLiteral("B");
  const QString userPath = QStringLiteral("users/B");
  const QString routePath = QStringLiteral("walls/w/routes/r");
};

TEST_F(ModerationTest, BlockingBAsAWritesBothDocumentsAndUnblockingRemovesThem) {
  const QString a = signInAs("Ada", "ada@example.com");
  // The boolean tells whether the user is blocked already: false asks for confirmation and blocks,
  // true unblocks at once.
  auto blocking = capture(toggleBlockUser(scope_, c(), false, b));
  settleUi();
  ASSERT_NE(inTop<QPushButton>("confirmYes"), nullptr) << "blocking asks first";
  inTop<QPushButton>("confirmYes")->click();
  settleUi();
  ASSERT_TRUE(blocking->done);
  EXPECT_TRUE(*blocking->value);
  EXPECT_EQ(note(), l10n().userBlocked());

  // The private half holds just the time, as its path names both users. The index half repeats
  // both ids as fields, and its document id puts the blocked user first: B__ followed by Ada's
  // uid.
  const auto block = serverDocument("users/" + a + "/blocks/B");
  ASSERT_TRUE(block);
  EXPECT_EQ(block->data.keys(), QStringList{"createdAt"});
  EXPECT_EQ(block->data.value("createdAt").type(), ValueType::Timestamp);
  const auto index = serverDocument("blockIndex/B__" + a);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->data.value("blocker").toString(), a);
  EXPECT_EQ(index->data.value("blocked").toString(), "B");
  EXPECT_EQ(index->data.value("createdAt").type(), ValueType::Timestamp);
  EXPECT_TRUE(c().read(contentShieldProvider).hidesUser(QStringLiteral("B")));

  auto unblocking = capture(toggleBlockUser(scope_, c(), true, b));
  settleUi();
  EXPECT_EQ(top(), nullptr) << "unblocking asks nothing";
  ASSERT_TRUE(unblocking->done);
  EXPECT_TRUE(*unblocking->value);
  EXPECT_EQ(note(), l10n().userUnblocked());
  EXPECT_FALSE(serverDocument("users/" + a + "/blocks/B"));
  EXPECT_FALSE(serverDocument("blockIndex/B__" + a));
  EXPECT_EQ(c().read(contentShieldProvider), core::ContentShield::empty());
  EXPECT_FALSE(c().read(contentShieldProvider).hidesUser(QStringLiteral("B")));
}

TEST_F(ModerationTest, BlockingDoesNothingForOneselfSignedOutOrWhenCancelled) {
  // No one is signed in yet, so this must run before signInAs. The done test comes first in the
  // condition, so the value isn't dereferenced while the task is still pending.
  auto signedOut = capture(toggleBlockUser(scope_, c(), false, b));
  settleUi();
  EXPECT_TRUE(signedOut->done && !*signedOut->value);
  EXPECT_EQ(top(), nullptr);

  const QString a = signInAs("Ada", "ada@example.com");
  auto self = capture(toggleBlockUser(scope_, c(), false, a));
  settleUi();
  EXPECT_TRUE(self->done && !*self->value);
  EXPECT_EQ(top(), nullptr);

  auto cancelled = capture(toggleBlockUser(scope_, c(), false, b));
  settleUi();
  ASSERT_NE(inTop<QPushButton>("confirmCancel"), nullptr);
  inTop<QPushButton>("confirmCancel")->click();
  settleUi();
  EXPECT_TRUE(cancelled->done && !*cancelled->value);
  EXPECT_FALSE(serverDocument("users/" + a + "/blocks/B"));
  EXPECT_FALSE(serverDocument("blockIndex/B__" + a));
}

TEST_F(ModerationTest, OfflineBlockIsAcceptedAfterThreeSecondsAndWrittenLater) {
  const QString a = signInAs("Ada", "ada@example.com");
  transport_->cutConnection();
  auto blocking = capture(toggleBlockUser(scope_, c(), false, b));
  settleUi();
  inTop<QPushButton>("confirmYes")->click();
  settleUi();
  EXPECT_FALSE(blocking->done) << "waits for the write first";
  EXPECT_TRUE(c().read(contentShieldProvider).hidesUser(b)) << "the local write shows at once";
  // With no answer from the server, the task stops waiting after three seconds and still reports
  // success. The block is then queued on the client, and serverDocument finds nothing until the
  // connection returns.
  advance(std::chrono::milliseconds(3000));
  settleUi();
  ASSERT_TRUE(blocking->done);
  EXPECT_TRUE(*blocking->value);
  EXPECT_EQ(note(), l10n().userBlocked());
  EXPECT_FALSE(serverDocument("users/" + a + "/blocks/B"));
  // The advance gives the client time to reconnect and send what it queued; both documents then
  // arrive without a second call.
  transport_->restoreConnection();
  advance(std::chrono::seconds(5));
  EXPECT_TRUE(serverDocument("users/" + a + "/blocks/B"));
  EXPECT_TRUE(serverDocument("blockIndex/B__" + a));
}

TEST_F(ModerationTest, WhoBlockedMeComesFromTheIndexAndHidesThemToo) {
  const QString a = signInAs("Ada", "ada@example.com");
  // Written straight to the server, as if by others. The ids start with Ada's uid because the
  // blocked user comes first. X is well formed, Y has an empty blocker and Z has none, so the
  // expected list is just X.
  serverWrite({Write::set("blockIndex/" + a + "__X", {{"blocker", "X"}, {"blocked", a}}),
               Write::set("blockIndex/" + a + "__Y", {{"blocker", ""}, {"blocked", a}}),
               Write::set("blockIndex/" + a + "__Z", {{"blocked", a}})});
  settle();
  const auto blockedBy = c().read(blockedByUidsProvider);
  ASSERT_TRUE(blockedBy.hasValue());
  EXPECT_EQ(*blockedBy.valueOrNull(), QStringList{"X"});
  const core::ContentShield shield = c().read(contentShieldProvider);
  EXPECT_TRUE(shield.hidesUser(QStringLiteral("X")));
  EXPECT_FALSE(shield.hidesUser(QString()));
}

TEST_F(ModerationTest, HiddenListKeepsTheNewest400OnceEach) {
  const QString a = signInAs("Ada", "ada@example.com");
  HiddenContentNotifier& hidden = c().notifier(hiddenContentProvider);
  hidden.hide("walls/w0");
  hidden.hide("walls/w0");
  EXPECT_EQ(hidden.paths(), QStringList{"walls/w0"});
  // Adds w1 to w400 to the w0 already there, 401 distinct paths in total, so one entry must go and
  // the last hide pushes out w0.
  for (int i = 1; i <= 400; ++i) hidden.hide(QStringLiteral("walls/w%1").arg(i));
  settle();
  EXPECT_EQ(c().read(hiddenContentProvider).size(), 400);
  EXPECT_FALSE(c().read(hiddenContentProvider).contains("walls/w0")) << "the 401st path drops the oldest";
  EXPECT_TRUE(c().read(hiddenContentProvider).contains("walls/w400"));
  // The preference key is built from the uid, which keeps the lists of different accounts apart.
  // The list is stored oldest first: after w0 is dropped it runs from w1 to w400.
  const QStringList stored = prefs_.getStringList(HiddenContentNotifier::prefsKey(a)).value_or(QStringList());
  ASSERT_EQ(stored.size(), 400);
  EXPECT_EQ(stored.front(), "walls/w1");
  EXPECT_EQ(stored.back(), "walls/w400");
  EXPECT_TRUE(c().read(contentShieldProvider).hidesWall("w400"));
  hidden.hide(QString());
  EXPECT_EQ(c().read(hiddenContentProvider).size(), 400);
}

TEST(ReportReasonTest, DashOnlyWithDetailsAndCutAt500) {
  struct Case {
    const char* name;
    QString reason, details, stored;
  };
  const Case cases[] = {
      {"no details", "Spam", "", "Spam"},
      {"blank details", "Spam", "   ", "Spam"},
      {"details trimmed", "Spam", "  buy now  ", QString::fromUtf8("Spam — buy now")},
  };
  // Two steps in a row: the details are joined to the reason, then the result is turned into its
  // stored form. Blank details count as none and leave no dash.
  for (const Case& c : cases)
    EXPECT_EQ(ModerationRepository::storedReason(composeReportReason(c.reason, c.details)), c.stored) << c.name;
  // 604 characters: two spaces, 600 x, two spaces. Trimming has to come before the cut; cutting
  // first would keep two spaces and 498 x, and the result would fall short of 500.
  const QString longReason = "  " + QString(600, u'x') + "  ";
  EXPECT_EQ(ModerationRepository::storedReason(longReason), QString(500, u'x'));
}

TEST_F(ModerationTest, ReportingACommentSendsItHidesItAndASecondReportWaits) {
  const QString a = signInAs("Ada", "ada@example.com");
  const QString path = "walls/w/routes/r/comments/c1";
  auto sent = capture(showReportSheet(scope_, ReportTarget::comment, path));
  settleUi();
  ASSERT_NE(inTop<QPushButton>("reportSend"), nullptr);
  EXPECT_FALSE(inTop<QPushButton>("reportSend")->isEnabled()) << "no reason chosen yet";
  inTop<QRadioButton>("reportReason0")->click();
  inTop<QPlainTextEdit>("reportDetails")->setPlainText("  buy pills  ");
  ASSERT_TRUE(inTop<QPushButton>("reportSend")->isEnabled());
  inTop<QPushButton>("reportSend")->click();
  settleUi();
  ASSERT_TRUE(sent->done);
  EXPECT_TRUE(*sent->value);
  EXPECT_EQ(note(), l10n().reportSentHidden());
  EXPECT_TRUE(c().read(hiddenContentProvider).contains(path));
  EXPECT_TRUE(c().read(contentShieldProvider).hidesPath(path));

  const auto reports = serverQuery("reports");
  ASSERT_EQ(reports.size(), 1u);
  const Map& d = reports.front().data;
  EXPECT_EQ(d.value("reporterUid").toString(), a);
  EXPECT_EQ(d.value("targetType").toString(), "comment");
  EXPECT_EQ(d.value("targetPath").toString(), path);
  EXPECT_EQ(d.value("reason").toString(), l10n().reportReasonSpam() + QString::fromUtf8(" — buy pills"));
  EXPECT_EQ(d.value("createdAt").type(), ValueType::Timestamp);

  // No time is advanced after the first report, so its interval hasn't passed. The target is
  // different this time, which shows that the limit counts reports by sender rather than by
  // target.
  auto again = capture(showReportSheet(scope_, ReportTarget::user, userPath));
  settleUi();
  inTop<QRadioButton>("reportReason4")->click();
  inTop<QPushButton>("reportSend")->click();
  settleUi();
  EXPECT_FALSE(again->done) << "the sheet stays open";
  EXPECT_EQ(note(), l10n().errorTooManyRequests());
  EXPECT_EQ(serverQuery("reports").size(), 1u);
}

// The sheet lives on the window's overlay layer, above the session's scope: a session change while
// it is open disposes the container it was opened with, and the sheet must not reach into it.
TEST_F(ModerationTest, AReportSheetOutlivingItsSessionLeavesTheDisposedContainerAlone) {
  signInAs("Ada", "ada@example.com");
  const QString path = QStringLiteral("walls/w/routes/r/comments/c1");

  // The session ends before the user sends: nothing is sent for a user who is no longer there.
  auto before = capture(showReportSheet(scope_, ReportTarget::comment, path));
  settleUi();
  inTop<QRadioButton>("reportReason0")->click();
  // replaceContainer hands back the old container and reset destroys it on the spot, so a sheet
  // that used a kept reference would now touch freed memory.
  scope_->replaceContainer(std::make_unique<ProviderContainer>()).reset();
  inTop<QPushButton>("reportSend")->click();
  settleUi();
  EXPECT_FALSE(before->done) << "the sheet stays open";
  EXPECT_TRUE(serverQuery("reports").empty());
  QTest::keyClick(top(), Qt::Key_Escape);
  settleUi();
  ASSERT_TRUE(before->done);
  EXPECT_FALSE(*before->value);
}

TEST_F(ModerationTest, ASessionEndingWhileAReportIsSentStillSendsItAndHidesNothingInTheOldSession) {
  signInAs("Ada", "ada@example.com");
  const QString path = QStringLiteral("walls/w/routes/r/comments/c1");
  auto sent = capture(showReportSheet(scope_, ReportTarget::comment, path));
  settleUi();
  inTop<QRadioButton>("reportReason0")->click();
  inTop<QPushButton>("reportSend")->click();
  // The swap falls between the click and settleUi: the report is already on its way when the old
  // container dies. Sending therefore may not depend on that container, and the step that would
  // hide the path has to notice that it's gone.
  scope_->replaceContainer(std::make_unique<ProviderContainer>()).reset();
  settleUi();
  ASSERT_TRUE(sent->done);
  EXPECT_TRUE(*sent->value);
  EXPECT_EQ(serverQuery("reports").size(), 1u);
  // c() now gives the new container. exists is used because read could create the provider and
  // spoil the check.
  EXPECT_FALSE(c().exists(hiddenContentProvider)) << "the new session's list was not touched either";
}

TEST_F(ModerationTest, ReportingAUserHidesNothing) {
  signInAs("Ada", "ada@example.com");
  auto sent = capture(showReportSheet(scope_, ReportTarget::user, userPath));
  settleUi();
  inTop<QRadioButton>("reportReason4")->click();
  inTop<QPushButton>("reportSend")->click();
  settleUi();
  ASSERT_TRUE(sent->done);
  EXPECT_TRUE(*sent->value);
  EXPECT_EQ(note(), l10n().reportSent());
  EXPECT_TRUE(c().read(hiddenContentProvider).isEmpty());
  ASSERT_EQ(serverQuery("reports").size(), 1u);
  EXPECT_EQ(serverQuery("reports").front().data.value("reason").toString(), l10n().reportReasonOther());
}

TEST_F(ModerationTest, ContentMenuOffersBlockOnlyForAnotherUnblockedAuthor) {
  const QString a = signInAs("Ada", "ada@example.com");
  struct Case {
    const char* name;
    QString author;
    bool offered;
  };
  const Case cases[] = {{"own content", a, false}, {"no author", QString(), false}, {"another author", "B", true}};
  // Each menu is closed with Escape before the next opens, because inTop searches the topmost
  // overlay and could otherwise find a leftover one.
  for (const Case& k : cases) {
    auto menu = capture(showContentMenu(scope_, c(), k.author, ReportTarget::route, routePath));
    settleUi();
    ASSERT_NE(inTop<QPushButton>("contentMenuReport"), nullptr) << k.name;
    EXPECT_EQ(inTop<QPushButton>("contentMenuBlock") != nullptr, k.offered) << k.name;
    QTest::keyClick(top(), Qt::Key_Escape);
    settleUi();
    ASSERT_TRUE(menu->done) << k.name;
    EXPECT_EQ(*menu->value, ContentMenuResult::none) << k.name;
  }
  // Block through the menu, then the menu no longer offers it.
  auto menu = capture(showContentMenu(scope_, c(), b, ReportTarget::route, routePath));
  settleUi();
  inTop<QPushButton>("contentMenuBlock")->click();
  settleUi();
  // The menu entry leads to the same confirmation as toggleBlockUser, and the menu's task finishes
  // after the answer.
  ASSERT_NE(inTop<QPushButton>("confirmYes"), nullptr);
  inTop<QPushButton>("confirmYes")->click();
  settleUi();
  ASSERT_TRUE(menu->done);
  EXPECT_EQ(*menu->value, ContentMenuResult::blocked);
  auto again = capture(showContentMenu(scope_, c(), b, ReportTarget::route, routePath));
  settleUi();
  EXPECT_EQ(inTop<QPushButton>("contentMenuBlock"), nullptr);
  QTest::keyClick(top(), Qt::Key_Escape);
  settleUi();
}

TEST_F(ModerationTest, TheSheetShowsAProgressRingWhileSendingAndTheMenuItsIcons) {
  signInAs("Ada", "ada@example.com");
  auto sent = capture(showReportSheet(scope_, ReportTarget::user, userPath));
  settleUi();
  // The ring exists from the start and is merely hidden, so the pointer taken here can be checked
  // again while the report is being sent.
  auto* ring = inTop<core::CircularProgressIndicator>("reportSendProgress");
  ASSERT_NE(ring, nullptr);
  EXPECT_FALSE(ring->isVisible());
  inTop<QRadioButton>("reportReason4")->click();
  inTop<QPushButton>("reportSend")->click();
  // Checked before settleUi, which would let the send finish and close the sheet. The empty label
  // and the disabled button belong to the same moment; the latter keeps a second click from
  // sending again.
  EXPECT_TRUE(ring->isVisible()) << "the ring turns while the report is on its way";
  EXPECT_TRUE(inTop<QPushButton>("reportSend")->text().isEmpty());
  EXPECT_FALSE(inTop<QPushButton>("reportSend")->isEnabled());
  settleUi();
  ASSERT_TRUE(sent->done);

  auto menu = capture(showContentMenu(scope_, c(), "B", ReportTarget::route, routePath));
  settleUi();
  for (const char* name : {"contentMenuReport", "contentMenuBlock"}) {
    auto* item = inTop<QPushButton>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_FALSE(item->icon().isNull()) << name << ": an icon, not a text glyph";
    EXPECT_FALSE(item->text().contains(QChar(0x2691)) || item->text().contains(QChar(0x2298))) << name;
  }
  EXPECT_EQ(inTop<QPushButton>("contentMenuReport")->text(), l10n().reportInappropriate());
  QTest::keyClick(top(), Qt::Key_Escape);
  settleUi();
}

}  // namespace
}  // namespace dorv::moderation
