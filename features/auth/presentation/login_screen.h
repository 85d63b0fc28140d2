// The page at "/login": the brand, the Google sign-in button, the terms and the privacy policy,
// and the language choice. Sign-in failures are shown as error notes; an e-mail that already has an
// account with the other method is offered that method, which then links this one. The screen never
// navigates itself: a signed-in user is moved on by the redirect rules.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>

#include <optional>

#include "features/auth/domain/auth_failure.h"
#include "platform/async/lifetime_guard.h"
#include "platform/auth/user.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPainter;
class QPushButton;
class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::auth {

class LoginScreen final : public platform::state::ConsumerWidget {
 public:
  explicit LoginScreen(QWidget* parent = nullptr);
  ~LoginScreen() override;

  // The method whose sign-in runs, if any.
  std::optional<AuthProviderKind> running() const { return running_; }
  // How often the picture of the page's gradient has been drawn while the entrance runs: once per
  // size, theme and screen density; whether it is held now.
  int backgroundRenders() const { return backgroundRenders_; }
  bool holdsBackground() const { return !background_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addTitles(QVBoxLayout* column);
  QPushButton* buildGoogleButton();
  void addLegalLinks(QVBoxLayout* column);
  void refresh(platform::state::WidgetRef& ref) override;
  platform::async::Task<void> signIn(AuthProviderKind kind, std::optional<platform::auth::AuthCredential> pending);
  platform::async::Task<void> offerAccountLink(AuthAccountExistsFailure failure);
  platform::async::Task<void> setSessionNotices(bool starting);
  void openPage(const QString& path);
  void showLanguages();
  void updateBusy();
  void layoutContent();
  void placeContent();
  void paintTint(QPainter& painter) const;

  std::optional<AuthProviderKind> running_;
  QWidget* content_;
  QWidget* logoFrame_;
  QLabel* title_;
  QLabel* subtitle_;
  QPushButton* google_;
  QWidget* googleProgress_;
  QLabel* notice_;
  QPushButton* terms_;
  QPushButton* privacy_;
  QPushButton* language_;
  QGraphicsOpacityEffect* fade_;
  platform::ui::Animation* anim_;
  int contentHeight_ = 0;
  QPixmap background_;  // the page's gradient at its size while the entrance runs, on `backgroundBase_`
  QColor backgroundBase_;
  int backgroundRenders_ = 0;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::auth
