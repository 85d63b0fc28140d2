/*
 * Checks the widgets that react to an update document or to the signed-in user. The banner and the
 * menu button sit in a provider scope and are refreshed by hand after each change, so the test
 * need not wait for a scheduled rebuild. The update dialog is opened by a detached check over a
 * real window, with animation time moved by a manual clock.
 */
#include "core/auth/auth_state.h"
#include "core/updater/update_views.h"
#include "core/widgets/content_menu_button.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>
#include "tests/support/scoped_language.h"

using namespace dorv::core;
namespace state = dorv::platform::state;
namespace ui = dorv::platform::ui;

namespace {

TEST(UpdateBannerTest, FollowsTheDocumentLive) {
  const ::dorv::test::ScopedLanguage english("en");
  // Shared with the provider override, so the test can change the document while the banner is
  // watching it.
  auto source = std::make_shared<MemoryAppVersionSource>();
  state::ProviderScope scope(std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
      appVersionSourceProvider.overrideWithValue(std::shared_ptr<AppVersionSource>(source))}));
  auto* banner = new UpdateAvailableBanner;
  scope.setChild(banner);
  banner->widgetRef().refreshNow();
  EXPECT_FALSE(banner->isShowing());
  QVariantMap doc;
  doc.insert(QStringLiteral("latestVersion"), QStringLiteral("1.12.26"));
  source->setDocument(doc);
  banner->widgetRef().refreshNow();
  EXPECT_TRUE(banner->isShowing());
  EXPECT_EQ(banner->findChild<QLabel*>(QStringLiteral("bannerTitle"))->text(), QStringLiteral("New version 1.12.26"));
  doc.insert(QStringLiteral("latestVersion"), 11300);  // another type makes the provider fail
  source->setDocument(doc);
  banner->widgetRef().refreshNow();
  // A failed provider hides the banner again instead of leaving the old version on show.
  EXPECT_FALSE(banner->isShowing());
}

TEST(UpdateDialogTest, BlocksUntilUpdatedAndCannotBeClosed) {
  ui::ManualAnimationClock clock;
  QWidget window;
  window.resize(480, 760);
  window.show();
  MemoryAppVersionSource source;
  QVariantMap doc;
  doc.insert(QStringLiteral("latestVersion"), QStringLiteral("1.13.0"));
  doc.insert(QStringLiteral("minimumVersion"), QStringLiteral("1.12.30"));
  source.setDocument(doc);
  // Detached because the check may stay suspended while the dialog is up; awaiting it here would
  // block the test.
  dorv::platform::async::detach(UpdateCheckService::checkAndPrompt(&window, source));
  // Time for the opening animation, so the key press and the click below meet a dialog that is
  // fully open.
  clock.advance(400);
  ui::OverlayLayer* dialog = ui::OverlayLayer::topmost(&window);
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog, Qt::Key_Escape);
  // A point close to the corner, meant to land beside the dialog's panel, where a click would
  // dismiss an ordinary dialog.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
  clock.advance(400);
  EXPECT_EQ(ui::OverlayLayer::topmost(&window), dialog);
  // A dialog that is animating out could still be the topmost one, so this is checked as well.
  EXPECT_FALSE(dialog->isClosing());

  // A second window, because the first still shows its dialog. The source keeps the document that
  // forced the update, so the missing dialog here comes from the failed read.
  QWidget quiet;
  quiet.show();
  source.failReads = true;
  dorv::platform::async::detach(UpdateCheckService::checkAndPrompt(&quiet, source));
  clock.advance(400);
  EXPECT_EQ(ui::OverlayLayer::topmost(&quiet), nullptr);
}

TEST(ContentMenuButtonTest, HiddenWhenSignedOutOrOnOwnContent) {
  AuthSession session;
  // The notifier holds a plain pointer to this local session. It is reset at the end of the test,
  // before the session is destroyed.
  AuthStateNotifier::setSource(&session);
  struct Case {
    const char* name;
    std::optional<AppUser> user;
    bool shown;
  };
  const Case cases[] = {{"signed out", std::nullopt, false},
                        {"own content", AppUser{QStringLiteral("owner"), {}}, false},
                        {"someone else's", AppUser{QStringLiteral("me"), {}}, true}};
  for (const Case& c : cases) {
    session.setUser(c.user);
    // A new scope for each row, so the button reads the user just set and not a value cached for
    // the row before.
    state::ProviderScope scope;
    auto* button =
        new ContentMenuButton(ReportTarget::route, QStringLiteral("walls/w/routes/r"), QStringLiteral("owner"));
    scope.setChild(button);
    button->widgetRef().refreshNow();
    EXPECT_EQ(button->isShown(), c.shown) << c.name;
    // A hidden button must also give up its width, or it would leave a gap in the row it sits in.
    EXPECT_EQ(button->width() > 0, c.shown) << c.name;
  }
  AuthStateNotifier::setSource(nullptr);
}

}  // namespace
