// The join gate: it checks whether the signed-in climber already takes part, asks for the
// competition's climber password when not, writes the participant document and then replaces
// itself with the live scoring screen. A join link's page opens it with the link's password, and
// the gate then joins without a tap, once.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QAction;
class QLabel;
class QStackedLayout;

namespace dorv::core {
class DorvFormField;
class DorvTextField;
class FrostedAppBar;
class GradientButton;
}  // namespace dorv::core

namespace dorv::competitions {

struct CompetitionEntity;

// The passwords a typed text is tried as, in order: the trimmed text, then its lower-case form
// unless that is the same.
QStringList joinCandidates(const QString& typed);

class CompGateScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kJoinWait{12};

  CompGateScreen(QString compId, std::optional<QString> password, bool fromLink, QWidget* parent = nullptr);
  ~CompGateScreen() override;

  // "loading", "error", "missing", "update" or "form".
  QString state() const;
  bool isBusy() const { return busy_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void showLoading();
  // A page of its own in place of the gate (error, not available, update required).
  void showOther(const QString& state, QWidget* page);
  void showForm(const CompetitionEntity& comp, const QString& uid, const QString& name);
  void buildForm();
  platform::async::Task<void> join(QString uid, QString name);
  void goLive();
  void setBusy(bool busy);
  // The error under the field, written again in another language.
  void setError(std::function<QString()> error);
  void showEye();

  QString compId_;
  std::optional<QString> password_;
  bool fromLink_;
  bool busy_ = false;
  // The participant document this gate's own join wrote, while the server has not accepted it: the
  // device shows the write before the server judges it, so it is no sign of having joined.
  bool unconfirmedJoin_ = false;
  bool wentLive_ = false;
  bool autoJoined_ = false;
  bool obscure_ = false;
  QString uid_, name_;  // whom the form joins
  QString state_;
  QStackedLayout* stack_;
  QWidget* loading_;
  QWidget* page_;
  QWidget* other_ = nullptr;
  core::FrostedAppBar* bar_;
  QWidget* form_ = nullptr;
  QLabel* location_ = nullptr;
  QLabel* loggedInAs_ = nullptr;
  core::DorvTextField* field_ = nullptr;
  core::DorvFormField* formField_ = nullptr;
  QAction* eye_ = nullptr;
  std::function<QString()> error_;
  core::GradientButton* joinButton_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

// The page of a join link ("/comp/<id>.<password>"): the gate with the link's competition and
// password, or the not-available page when the token is no join token.
class CompJoinLinkScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CompJoinLinkScreen(const QString& token, QWidget* parent = nullptr);
};

}  // namespace dorv::competitions
