// The one-page guide shown once after a sign-in ("/welcome", while "welcome_pending" is set) and
// again on demand from the settings, where it is a plain page that closes with its button. After a
// sign-in the account's dismissals are read first, so that a user who dismissed it on another
// device never sees it.
#pragma once

#include <memory>

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QCheckBox;
class QScrollArea;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::core {
struct AppColors;
class GradientButton;
}  // namespace dorv::core

namespace dorv::onboarding {

class WelcomeGuideScreen final : public platform::state::ConsumerWidget {
 public:
  static constexpr const char* kPendingKey = "welcome_pending";
  static constexpr const char* kDismissedKey = "welcome_dismissed";

  explicit WelcomeGuideScreen(bool fromSettings, QWidget* parent = nullptr);
  ~WelcomeGuideScreen() override;

  bool fromSettings() const { return fromSettings_; }
  bool checking() const { return checking_; }
  bool busy() const { return busy_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts the fixed footer's column exactly under the list's (which the scroll bar may move).
  void alignFooter();
  void refresh(platform::state::WidgetRef& ref) override;
  platform::async::Task<void> checkAccount();
  platform::async::Task<void> continueOn();
  void updateState();
  void build();
  QWidget* buildAppBar(const l10n::AppLocalizations& l, const core::AppColors& colors);
  QWidget* buildColourLegend(const l10n::AppLocalizations& l, const core::AppColors& colors);
  QWidget* buildFooter(const l10n::AppLocalizations& l, const core::AppColors& colors);

  bool fromSettings_;
  bool started_ = false;
  bool checking_ = true;
  bool busy_ = false;
  QWidget* loader_ = nullptr;
  QWidget* bar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* footer_ = nullptr;
  QWidget* listColumn_ = nullptr;
  QWidget* footerColumn_ = nullptr;
  QCheckBox* dontShow_ = nullptr;
  core::GradientButton* main_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::onboarding
