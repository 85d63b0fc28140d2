// The feedback form at "/feedback": a message, up to five photos or screenshots and the send
// button. A send checks the text and the per-user rate limit, hands the upload and the write to a
// background job and closes the page at once; the job's progress shows in the upload overlay.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QHBoxLayout;
class QLabel;

namespace dorv::core {
class DorvTextArea;
}

namespace dorv::feedback {

class FeedbackScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit FeedbackScreen(QWidget* parent = nullptr);
  ~FeedbackScreen() override;

  const QStringList& photos() const { return photos_; }
  const std::optional<QString>& errorText() const { return error_; }
  // Opens the picker for the photos still allowed; the unreadable files it returns are refused.
  platform::async::Task<void> pick();
  void removePhoto(int index);
  // What a tap on the send button does.
  void send();

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void showPhotos();
  void setError(std::optional<QString> text);
  void limitText();

  core::DorvTextArea* text_;
  QLabel* counter_;
  QHBoxLayout* strip_;
  QLabel* errorLabel_;
  QStringList photos_;
  std::optional<QString> error_;
  bool limiting_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::feedback
