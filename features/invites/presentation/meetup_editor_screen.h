// The form on which a climber publishes a meetup or changes one of their own: the category, the
// place (typed or a wall picked), the day and an optional time, who sees it, the profile contacts
// that reach the owner, the details and an optional photo. It validates, hands the meetup to the
// repository and closes; leaving a changed form asks first.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/invites/presentation/meetup_editor_model.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace dorv::core {
class DorvFormField;
class DorvTextArea;
class DorvTextField;
class PageStack;
}  // namespace dorv::core
namespace dorv::platform::router {
class PopScope;
}
namespace dorv::platform::ui {
class FlowLayout;
class SegmentedButtons;
}  // namespace dorv::platform::ui

namespace dorv::invites {

class MeetupEditorScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit MeetupEditorScreen(std::optional<QString> inviteId, QWidget* parent = nullptr);
  ~MeetupEditorScreen() override;

  const MeetupEditorModel& model() const { return model_; }
  // "empty", "loading", "error", "missing" or "form".
  QString state() const;
  // The offered contacts of the last build.
  const QList<profile::ProfileContact>& offeredContacts() const { return offered_; }

  // What the close button and a refused back action run.
  void confirmLeave();
  void save();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void showShell(const QString& state, QWidget* body);
  void buildForm();
  // The form's sections, top to bottom.
  void categorySection(QVBoxLayout* column);
  void placeSection(QVBoxLayout* column);
  void whenSection(QVBoxLayout* column);
  void whoSection(QVBoxLayout* column);
  void detailsSection(QVBoxLayout* column);
  void syncForm();
  void syncContacts();
  void syncPhoto();
  void showErrors();
  platform::async::Task<void> pickWall();
  platform::async::Task<void> pickDate();
  platform::async::Task<void> pickTime();
  platform::async::Task<void> pickPhoto();
  platform::async::Task<void> runSave();
  platform::async::Task<void> askBeforeLeaving();
  void leave();

  std::optional<QString> inviteId_;
  MeetupEditorModel model_;
  QList<profile::ProfileContact> offered_;
  std::optional<int> friendCount_;
  bool friendSetKnown_ = false;
  bool dialogOpen_ = false;
  core::PageStack* pages_;
  platform::router::PopScope* popScope_ = nullptr;
  QWidget* form_ = nullptr;
  core::DorvTextField* place_ = nullptr;
  core::DorvFormField* placeField_ = nullptr;
  core::DorvTextArea* text_ = nullptr;
  core::DorvFormField* textField_ = nullptr;
  QLabel* counter_ = nullptr;
  QList<QWidget*> pills_;
  QWidget* dayTile_ = nullptr;
  QWidget* timeTile_ = nullptr;
  QLabel* dateError_ = nullptr;
  platform::ui::SegmentedButtons* visibility_ = nullptr;
  QLabel* friendsNote_ = nullptr;
  QWidget* contacts_ = nullptr;
  QWidget* photo_ = nullptr;
  QPushButton* publish_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::invites
