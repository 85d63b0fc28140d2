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
#include "tests/support/screen_fixture.h"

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

// The login screen in a provider scope of its own over the screen fixture, with a sign-in that
// waits until the test answers it and the security events recorded.
class LoginLooksTest : public ::dorv::test::ScreenTest {
 protected:
  explicit LoginLooksTest(Animations animations = Animations::off) : ScreenTest(animations) {
    core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
    backend_.recordLoginFailure = [this](const QString& reason, bool high) { failures_.append({reason, high}); };
    std::vector<platform::state::Override> overrides = deviceOverrides();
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
  void settle() { settleUi(); }
  QPushButton* google() { return screen_->findChild<QPushButton*>("loginGoogleButton"); }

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

// While the entrance fades and moves the column over the page, the page's gradient is drawn once
// for a size and a theme and the frames copy it; a new size or the other theme draws it once more.
// The picture is let go when the entrance ends. Drawn either way, a corner shows the brand's tint
// over the page's colour and the middle of the diagonal the plain colour.
// With animations on: the frames of the entrance, stepped by hand.
class LoginEntranceTest : public LoginLooksTest {
 protected:
  LoginEntranceTest() : LoginLooksTest(Animations::on) {}
};

TEST_F(LoginEntranceTest, TheEntranceDrawsThePagesGradientOncePerSizeAndThemeAndLetsItGo) {
  const QColor tint = QColor(core::kBrandBlue);
  const auto expectLooks = [&](const QImage& image, const QColor& base, const char* when) {
    const QColor corner = image.pixelColor(0, 0);
    EXPECT_NEAR(corner.red(), std::lround(tint.red() * 0.10 + base.red() * 0.90), 2) << when;
    EXPECT_NEAR(corner.green(), std::lround(tint.green() * 0.10 + base.green() * 0.90), 2) << when;
    EXPECT_NEAR(corner.blue(), std::lround(tint.blue() * 0.10 + base.blue() * 0.90), 2) << when;
    const QColor plain = image.pixelColor(int(image.width() * 0.6), int(image.height() * 0.6));
    EXPECT_NEAR(plain.red(), base.red(), 2) << when;
    EXPECT_NEAR(plain.green(), base.green(), 2) << when;
    EXPECT_NEAR(plain.blue(), base.blue(), 2) << when;
  };
  const QColor light = core::AppTheme::lightTheme().colors.background;
  const QColor dark = core::AppTheme::darkTheme().colors.background;

  screen_ = new LoginScreen;
  scope_->setChild(screen_);
  screen_->show();
  QCoreApplication::processEvents();
  auto* content = screen_->findChild<QWidget*>(QStringLiteral("loginContent"));
  const QPoint contentStart = content->pos();
  const auto frames = [&](int ms) {
    for (int elapsed = 0; elapsed < ms; elapsed += 16) {
      clock_.advance(16);
      screen_->repaint();
    }
  };
  frames(400);
  EXPECT_NE(content->pos(), contentStart) << "the entrance moved the column";
  EXPECT_EQ(screen_->backgroundRenders(), 1) << "25 frames";
  EXPECT_TRUE(screen_->holdsBackground());
  expectLooks(screen_->grab().toImage(), light, "from the picture");

  scope_->resize(900, 700);
  QCoreApplication::processEvents();
  frames(200);
  EXPECT_EQ(screen_->backgroundRenders(), 2) << "a new size";
  core::AppTheme::setCurrent(core::AppTheme::darkTheme());
  frames(200);
  EXPECT_EQ(screen_->backgroundRenders(), 3) << "the other theme";
  expectLooks(screen_->grab().toImage(), dark, "dark, from the picture");
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());

  frames(800);
  QCoreApplication::processEvents();
  EXPECT_FALSE(screen_->holdsBackground()) << "the entrance has ended";
  const int drawn = screen_->backgroundRenders();
  screen_->repaint();
  EXPECT_EQ(screen_->backgroundRenders(), drawn);
  expectLooks(screen_->grab().toImage(), light, "drawn directly");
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
