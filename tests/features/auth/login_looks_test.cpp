// The login screen's busy Google button and its failure reports as a user meets them: a small
// progress circle while signing in, the "G" mark apart from its label, and a readable reason in
// the security event of an error that is no sign-in failure.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "core/localization/app_localizations_x.h"
#include "core/assets/assets.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/progress_indicator.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/google_mark.h"
#include "features/auth/presentation/login_screen.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/completer.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/support/render.h"

namespace dorv::auth {
namespace {

using platform::async::Completer;
using platform::async::Task;

class PendingAuthRepository final : public AuthRepository {
 public:
  Completer<std::optional<AppUser>> pending;
  platform::async::Stream<std::optional<AppUser>> authStateChanges() override {
    return platform::async::Stream<std::optional<AppUser>>::value(std::nullopt);
  }
  Task<std::optional<AppUser>> signIn(AuthProviderKind, std::optional<platform::auth::AuthCredential>) override {
    pending = Completer<std::optional<AppUser>>();
    return pending.future();
  }
  Task<bool> link(AuthProviderKind) override { co_return false; }
  QSet<AuthProviderKind> linkedProviders() const override { return {}; }
  Task<std::optional<QString>> reauthenticate() override { co_return std::nullopt; }
  Task<void> revokeAppleToken(QString) override { co_return; }
  Task<void> signOut() override { co_return; }
};

class LoginLooksTest : public ::testing::Test {
 protected:
  LoginLooksTest() {
    core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
    backend_.recordLoginFailure = [this](const QString& reason, bool high) { failures_.append({reason, high}); };
    std::vector<platform::state::Override> overrides;
    overrides.push_back(
        core::sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs_)));
    overrides.push_back(accountsBackendProvider.overrideWithValue(&backend_));
    overrides.push_back(
        authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository_)));
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(overrides));
    core::provideLocalizations(scope_.get(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")));
    screen_ = new LoginScreen;
    scope_->setChild(screen_);
    scope_->resize(800, 760);
    scope_->show();
    settle();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      clock_.advance(300);
      QCoreApplication::processEvents();
    }
  }
  QPushButton* google() { return screen_->findChild<QPushButton*>("loginGoogleButton"); }

  platform::ui::ManualAnimationClock clock_;
  platform::device::MemoryPreferencesStore prefs_;
  AccountsBackend backend_;
  QList<std::pair<QString, bool>> failures_;
  std::shared_ptr<PendingAuthRepository> repository_ = std::make_shared<PendingAuthRepository>();
  std::unique_ptr<platform::state::ProviderScope> scope_;
  LoginScreen* screen_ = nullptr;
};

TEST_F(LoginLooksTest, TheBusyButtonShowsASmallProgressCircleAndTheMarkStandsApartFromItsLabel) {
  EXPECT_EQ(google()->iconSize(), QSize(22 + kGoogleMarkGap, 22)) << "room between the mark and the label";
  QTest::mouseClick(google(), Qt::LeftButton);
  settle();
  auto* progress = google()->findChild<core::CircularProgressIndicator*>();
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->size(), QSize(22, 22));
  EXPECT_DOUBLE_EQ(progress->strokeWidth(), 2.4);
  EXPECT_EQ(google()->findChild<core::ClimberLoader*>(), nullptr) << "no climbing figure in a button";
  EXPECT_TRUE(google()->text().isEmpty());
  dorv::test::renderToPng(scope_.get(), "login_busy_800");
  repository_->pending.complete(std::nullopt);
  settle();
  EXPECT_FALSE(progress->isVisible());
  EXPECT_FALSE(google()->text().isEmpty());
}

// The column is laid out at its width once: a page that only grows taller moves it to the middle
// and lays nothing out again; a narrower page lays it out at the new width.
TEST_F(LoginLooksTest, ATallerPageMovesTheColumnUnchangedAndANarrowerOneLaysItOutAgain) {
  auto* content = screen_->findChild<QWidget*>(QStringLiteral("loginContent"));
  ASSERT_NE(content, nullptr);
  struct ResizeCounter : QObject {
    int resizes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Resize) ++resizes;
      return false;
    }
  } counter;
  content->installEventFilter(&counter);
  const QSize laidOut = content->size();
  for (int height : {900, 1040, 820}) {
    scope_->resize(800, height);
    settle();
    EXPECT_EQ(counter.resizes, 0) << height;
    EXPECT_EQ(content->size(), laidOut) << height;
    EXPECT_EQ(content->x(), (screen_->width() - content->width()) / 2) << height;
    EXPECT_EQ(content->y(), std::max(0, (screen_->height() - content->sizeHint().height()) / 2)) << height;
  }
  scope_->resize(420, 820);
  settle();
  EXPECT_GT(counter.resizes, 0);
  EXPECT_EQ(content->width(), screen_->width());
  EXPECT_EQ(content->height(), content->sizeHint().height()) << "the texts wrap to the new width";
  content->removeEventFilter(&counter);
}

// The page's gradient is drawn once for a size and a theme: the entrance's frames, which fade and
// move the column over it, copy it; a new size or the other theme draws it once more. A corner
// shows the brand's tint over the page's colour, the middle of the diagonal the plain colour.
TEST_F(LoginLooksTest, ThePagesGradientIsDrawnOncePerSizeAndThemeAndTheEntranceCopiesIt) {
  screen_ = new LoginScreen;
  scope_->setChild(screen_);
  screen_->show();
  QCoreApplication::processEvents();
  const QPoint contentStart = screen_->findChild<QWidget*>(QStringLiteral("loginContent"))->pos();
  int frames = 0;
  for (int elapsed = 0; elapsed < 1400; elapsed += 16, ++frames) {
    clock_.advance(16);
    screen_->repaint();
  }
  EXPECT_NE(screen_->findChild<QWidget*>(QStringLiteral("loginContent"))->pos(), contentStart)
      << "the entrance moved the column";
  EXPECT_EQ(screen_->backgroundRenders(), 1) << frames << " frames";

  const QImage light = screen_->grab().toImage();
  const QColor base = core::AppTheme::lightTheme().colors.background;
  QColor tinted = QColor(core::kBrandBlue);
  const auto over = [&](double alpha, int channel, int baseChannel) {
    return int(std::lround(channel * alpha + baseChannel * (1 - alpha)));
  };
  const QColor corner = light.pixelColor(0, 0);
  EXPECT_NEAR(corner.red(), over(0.10, tinted.red(), base.red()), 2);
  EXPECT_NEAR(corner.green(), over(0.10, tinted.green(), base.green()), 2);
  EXPECT_NEAR(corner.blue(), over(0.10, tinted.blue(), base.blue()), 2);
  const QColor plain = light.pixelColor(int(light.width() * 0.6), int(light.height() * 0.6));
  EXPECT_NEAR(plain.red(), base.red(), 2);
  EXPECT_NEAR(plain.green(), base.green(), 2);
  EXPECT_NEAR(plain.blue(), base.blue(), 2);

  scope_->resize(900, 700);
  settle();
  screen_->repaint();
  EXPECT_EQ(screen_->backgroundRenders(), 2) << "a new size";
  core::AppTheme::setCurrent(core::AppTheme::darkTheme());
  screen_->repaint();
  screen_->repaint();
  const QImage dark = screen_->grab().toImage();
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  EXPECT_EQ(screen_->backgroundRenders(), 3) << "the other theme";
  const QColor darkBase = core::AppTheme::darkTheme().colors.background;
  const QColor darkPlain = dark.pixelColor(int(dark.width() * 0.6), int(dark.height() * 0.6));
  EXPECT_NEAR(darkPlain.red(), darkBase.red(), 2);
  EXPECT_NEAR(darkPlain.blue(), darkBase.blue(), 2);
}

TEST_F(LoginLooksTest, AnErrorThatIsNoSignInFailureIsReportedByItsReadableTypeName) {
  QTest::mouseClick(google(), Qt::LeftButton);
  settle();
  repository_->pending.completeError(std::make_exception_ptr(std::runtime_error("socket closed")));
  settle();
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_EQ(failures_[0].first, QStringLiteral("std::runtime_error"));
  EXPECT_FALSE(failures_[0].second);
}

}  // namespace
}  // namespace dorv::auth
