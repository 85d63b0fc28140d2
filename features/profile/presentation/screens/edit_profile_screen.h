// The page on which the signed-in climber edits the public profile ("/profile/edit"): the photo
// (written at once), the name, the bio, six contacts and up to three links to profiles on other
// climbing sites (written together by the save button). Untouched fields follow the user document
// as it changes; leaving with edited text asks whether to save, discard or keep editing.
#pragma once

#include <QString>

#include <array>
#include <optional>

#include "features/profile/presentation/edit_profile_form.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace dorv::core {
class CircularProgressIndicator;
class DorvButton;
class DorvFormField;
class DorvTextArea;
class DorvTextField;
}  // namespace dorv::core
namespace dorv::platform::router {
class PopScope;
}

namespace dorv::profile {

namespace internal {
class AvatarEditor;
}

class EditProfileScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Shown { empty, loading, error, form };

  explicit EditProfileScreen(QWidget* parent = nullptr);
  ~EditProfileScreen() override;

  Shown shown() const { return shown_; }
  const EditProfileForm& form() const { return form_; }
  bool isSaving() const { return saving_; }
  bool isPhotoBusy() const { return photoBusy_; }
  bool mayLeave() const { return leavingAllowed_; }
  const std::optional<QString>& nameError() const { return nameError_; }

  // The save button and the dialog's "Save".
  platform::async::Task<void> save();
  // The close button and a blocked back.
  void onBack();
  // The avatar: the sheet, then the picked photo uploaded or the photo removed.
  platform::async::Task<void> changePhoto(bool hasPhoto);

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void showPage(Shown what, QWidget* page);
  QWidget* buildForm();
  void addContactFields(QVBoxLayout* column);
  void addClimbSiteFields(QVBoxLayout* column);
  void showFormTexts();
  void edited(ProfileField field, const QString& text, QLineEdit* edit = nullptr);
  void updateClimbSites();
  void updateCounter();
  void setSaving(bool saving);
  void setPhotoBusy(bool busy);
  void setNameError(std::optional<QString> error);
  platform::async::Task<void> askBeforeLeaving();
  void leave();

  EditProfileForm form_;
  bool saving_ = false;
  bool photoBusy_ = false;
  bool leavingAllowed_ = false;
  bool dialogOpen_ = false;
  bool syncing_ = false;
  std::optional<QString> nameError_;
  std::optional<auth::AppUser> lastUser_;
  bool lastUserKnown_ = false;
  QString uid_;
  Shown shown_ = Shown::empty;
  QStackedLayout* stack_;
  QWidget* page_ = nullptr;
  QWidget* formPage_ = nullptr;
  platform::router::PopScope* popScope_;
  internal::AvatarEditor* avatar_ = nullptr;
  core::DorvFormField* nameField_ = nullptr;
  core::DorvTextField* name_ = nullptr;
  core::DorvTextArea* bio_ = nullptr;
  QLabel* counter_ = nullptr;
  std::array<core::DorvTextField*, 6> contacts_{};
  std::array<core::DorvFormField*, 3> climbSiteFields_{};
  std::array<core::DorvTextField*, 3> climbSites_{};
  core::DorvButton* saveButton_ = nullptr;
  core::CircularProgressIndicator* saveSpinner_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::profile
