// The open polls on the home screen: a stack of cards, one per poll the signed-in user has not
// dismissed, newest first. A card asks its question, takes one answer in the poll's way and then
// shows the results or a thank-you note; its close control dismisses the poll for good.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "features/polls/domain/poll.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QVBoxLayout;
class QLabel;
class QPlainTextEdit;

namespace dorv::core {
class GradientButton;
}
namespace dorv::platform::ui {
class CrossFadeSwitcher;
}

namespace dorv::polls {

class PollCard;

class HomePollSection final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit HomePollSection(double side, QWidget* parent = nullptr);
  // The ids of the cards shown, in order.
  QStringList shownIds() const { return order_; }
  static constexpr int kMaxWidth = 960;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeStack();
  double side_;
  QVBoxLayout* stack_;
  QHash<QString, PollCard*> cards_;
  QStringList order_;
};

// One poll's card; its selection, typed text and busy flag last while it is shown.
class PollCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  PollCard(PollEntity poll, QString uid, std::function<void()> onDismiss, QWidget* parent = nullptr);
  ~PollCard() override { lifetime_.end(); }
  void setPoll(const PollEntity& poll);
  const PollEntity& poll() const { return poll_; }
  bool answered() const { return vote_.has_value(); }
  bool busy() const { return busy_; }
  // The selected option indices in the order they were selected.
  const QList<int>& selection() const { return selected_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  QWidget* buildInteractive();
  QWidget* buildVoted(const PollVote& vote);
  QWidget* textField(bool required);
  void tapOption(int index);
  void submit(QList<int> indices);
  platform::async::Task<void> send(QList<int> indices, QString text);
  void showError(const QString& message);
  void setBusy(bool busy);

  PollEntity poll_;
  QString uid_;
  std::function<void()> onDismiss_;
  std::optional<PollVote> vote_;
  QList<int> selected_;
  QString typed_;
  bool busy_ = false;
  bool built_ = false;
  std::optional<bool> shownAnswered_;
  QLabel* question_ = nullptr;
  QLabel* description_ = nullptr;
  platform::ui::CrossFadeSwitcher* part_ = nullptr;
  QPlainTextEdit* textCtrl_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
  QList<QWidget*> answerControls_;
  core::GradientButton* submitButton_ = nullptr;
};

}  // namespace dorv::polls
