// The page at "/trust-disclaimer": the platform rests on mutual trust; agreeing also grants the
// usage-statistics consent. The account's earlier dismissals are read first, so that a user who
// agreed on another device is moved on without seeing it.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace dorv::core {
class GradientButton;
}

namespace dorv::auth {

class TrustDisclaimerScreen final : public platform::state::ConsumerWidget {
 public:
  explicit TrustDisclaimerScreen(QWidget* parent = nullptr);
  ~TrustDisclaimerScreen() override;

  bool checking() const { return checking_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  platform::async::Task<void> checkAccount();
  platform::async::Task<void> confirmAndContinue();
  void openPage(const QString& path);
  void updateState();

  bool started_ = false;
  bool checking_ = true;
  bool saving_ = false;
  QWidget* loader_;
  QScrollArea* scroll_;
  QLabel* badge_;
  QLabel* title_;
  QLabel* body_;
  QWidget* agreeCard_;
  QCheckBox* agree_;
  QLabel* agreeText_;
  QLabel* analytics_;
  QLabel* age_;
  QPushButton* ageLink_;
  QPushButton* privacyLink_;
  QCheckBox* dontShow_;
  core::GradientButton* continue_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::auth
