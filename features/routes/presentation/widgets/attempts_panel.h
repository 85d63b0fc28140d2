// The route page's attempts and send panel: the signed-in climber counts failed attempts with a
// minus and a plus, confirms a send (a flash without attempts) with an opinion of the grade, and
// can cancel a send. Taps show at once; the counter's model (attempts_counter.h) writes them one
// change at a time. A hidden route becomes public at its first added attempt or send.
#pragma once

#include <QString>

#include <optional>

#include "features/auth/domain/app_user.h"
#include "features/routes/domain/attempts_counter.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/route_stat.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace dorv::platform::device {
class Haptics;
}

namespace dorv::routes {

class RouteAttemptsPanel final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit RouteAttemptsPanel(ClimbingRoute route, QWidget* parent = nullptr);
  ~RouteAttemptsPanel() override;

  // The page's route changed (its grade, its visibility).
  void setRoute(ClimbingRoute route);

  qint64 shownCount() const { return counter_.shown(storedCount()); }
  const AttemptsCounter& counter() const { return counter_; }
  bool isSent() const { return record_ && record_->sent; }

  // A tap of the minus (-1) or the plus (+1).
  void handleAttemptsTap(qint64 change);
  void send();
  void cancelSend();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  qint64 storedCount() const { return record_ ? record_->attempts : 0; }
  platform::async::Task<void> flushPending();
  platform::async::Task<void> handleSend(qint64 shown, std::optional<RouteStat> record);
  platform::async::Task<void> handleCancelSend();
  void publishAfterClimb();
  void updateView();
  void showSnack(const QString& text, const QColor& fill);

  ClimbingRoute route_;
  std::optional<RouteStat> record_;
  std::optional<auth::AppUser> user_;
  AttemptsCounter counter_;

  QAbstractButton* minus_;
  QAbstractButton* plus_;
  QLabel* count_;
  QWidget* status_;
  QLabel* statusIcon_;
  QLabel* statusText_;
  QPushButton* cancel_;
  QPushButton* send_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
