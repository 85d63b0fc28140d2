// The wall creator's tools on the information page: the visibility card (publish, or hide again
// within 72 hours of publishing) and the removal card (delete within 72 hours of creating, a hidden
// wall at any time, four confirmations; later a deletion request to the administrators). It shows
// nothing to anybody but the creator.
#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/stream_provider.h"

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::walls {

// The wall's deletion request, or none (also when the stream fails).
extern const platform::state::StreamProvider<std::optional<DeletionRequest>>::family<QString>
    wallDeletionRequestProvider;

// The text of an owner action's failure: the repository's two refusal codes and the backend's
// "permission-denied" by their own texts, anything else as userErrorText.
QString explainWallRefusal(const l10n::AppLocalizations& l10n, std::exception_ptr error);

// The reason of a deletion request: a three-line field of at most 500 characters with its counter.
class DeletionReasonDialog final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxLength = 500;
  explicit DeletionReasonDialog(QWidget* context, QWidget* parent = nullptr);
  QString reason() const;
  // The typed reason (possibly empty) for "Send request"; none when cancelled or dismissed.
  static platform::async::Task<std::optional<QString>> ask(QWidget* context);

 private:
  QPlainTextEdit* field_;
  QLabel* counter_;
};

class WallOwnerSection final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit WallOwnerSection(WallEntity wall, QWidget* parent = nullptr);
  ~WallOwnerSection() override;
  bool isBusy() const { return busy_; }

  platform::async::Task<void> publishOrHide(bool hide);
  platform::async::Task<void> deleteWall();
  platform::async::Task<void> requestDeletion(bool existed);

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void rebuild();
  std::function<void()> whenIdle(std::function<platform::async::Task<void>()> action);
  QWidget* buildVisibilityCard(std::optional<std::chrono::milliseconds> hideLeft);
  QWidget* buildRemovalCard(bool deleteAllowed, qint64 deleteLeftMs);
  void setBusy(bool busy);

  WallEntity given_;
  WallEntity wall_;
  bool owner_ = false;
  std::optional<DeletionRequest> request_;
  bool busy_ = false;
  QString shownKey_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls
