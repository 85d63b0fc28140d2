// The administrator's author picker of the edit route form: a bottom sheet over the users of the
// picker list (up to 500, by display name) that closes with the chosen user. Loading and a failed
// read both offer a retry; the current author carries a check mark.
//
//   std::optional<auth::AppUser> who = co_await showRouteAuthorPicker(this, creatorId);
#pragma once

#include "features/auth/domain/app_user.h"
#include "platform/async/task.h"
#include "platform/state/container_handle.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace dorv::routes::editor {

class RouteAuthorPickerSheet final : public QWidget {
  Q_OBJECT
 public:
  RouteAuthorPickerSheet(platform::state::ProviderContainer* container, QString currentAuthorId,
                         std::function<void(std::optional<auth::AppUser>)> onClose, QWidget* parent = nullptr);
  ~RouteAuthorPickerSheet() override;

  // "loading", "error", "empty" or "list".
  const QString& state() const { return state_; }
  QStringList listedUids() const { return listed_; }
  // Reads the list again (the retry button).
  void retry();
  // Closes the sheet with that user, as a tap on its row does.
  void choose(const auth::AppUser& user);
  // The sheet keeps the height it is given (seven tenths of the window), whatever the list holds.
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override;

 private:
  struct Listening;
  void sync();
  void show(const QString& state, QWidget* body);

  platform::state::ContainerHandle container_;
  QString currentAuthorId_;
  std::function<void(std::optional<auth::AppUser>)> onClose_;
  std::unique_ptr<Listening> listening_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QString state_;
  QStringList listed_;
  bool closed_ = false;
};

platform::async::Task<std::optional<auth::AppUser>> showRouteAuthorPicker(QWidget* context, QString currentAuthorId);

// The author's name the form keeps for a picked user: the trimmed display name, or the e-mail
// when that is blank.
QString pickedAuthorName(const auth::AppUser& user);

}  // namespace dorv::routes::editor
