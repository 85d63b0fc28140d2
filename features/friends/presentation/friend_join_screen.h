// The page of a friend link ("/friend/<uid>.<code>"): it redeems the token once the sign-in state
// is known and shows the answer on a card over the dimmed page below. A success closes the page
// after 4 seconds, with a bar that counts them down; a tap beside the card closes it once there
// is an answer.
#pragma once

#include <QPointer>
#include <QString>

#include <optional>

#include "features/friends/domain/friend_code.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QStackedLayout;

namespace dorv::core {
class MaterialIcon;
}

namespace dorv::friends {

class CountdownBar;

class FriendJoinScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kCloseAfter{4};

  explicit FriendJoinScreen(QString token, QWidget* parent = nullptr);
  ~FriendJoinScreen() override;

  // None while the answer is awaited.
  const std::optional<FriendScanResult>& result() const { return result_; }
  QWidget* card() const { return card_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  platform::async::Task<void> run(std::optional<QString> uid);
  void close();
  void showResult();

  QString token_;
  bool started_ = false;
  bool closed_ = false;
  std::optional<FriendScanResult> result_;
  platform::async::ScopedTimer closeTimer_;
  QWidget* card_;
  QStackedLayout* mark_;
  core::MaterialIcon* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  CountdownBar* countdown_;
  // The dimming over the desktop rail, which stands beside the pages and so outside their scrim.
  QPointer<QWidget> railScrim_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::friends
