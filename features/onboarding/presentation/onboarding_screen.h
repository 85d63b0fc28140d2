// The three introduction pages a signed-out user sees once on a device ("/onboarding"). Skip or the
// last page's button stores "onboarding_seen" and goes to the login page, handing on the location
// first asked for ("from").
#pragma once

#include <QString>

#include <memory>

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPushButton;

namespace dorv::platform::ui {
class PageView;
}
namespace dorv::core {
class GradientButton;
}

namespace dorv::onboarding {

class OnboardingScreen final : public platform::state::ConsumerWidget {
 public:
  static constexpr int kPageCount = 3;
  static constexpr const char* kSeenKey = "onboarding_seen";

  explicit OnboardingScreen(QWidget* parent = nullptr);
  ~OnboardingScreen() override;

  int currentPage() const { return page_; }
  // Where finishing leads: "/login", with "from" (percent-encoded) when the location has one.
  static QString loginLocation(const std::optional<QString>& from);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void onPage(int index);
  void next();
  platform::async::Task<void> finish();
  void openLanguages();

  platform::ui::PageView* pages_;
  QWidget* dots_;
  core::GradientButton* main_;
  QPushButton* skip_;
  QPushButton* language_;
  int page_ = 0;
  bool finishing_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::onboarding
