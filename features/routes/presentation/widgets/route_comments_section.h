// A route's comment thread on its page: the 50 newest comments, each with its author's progress at
// the time of posting, without those the viewer's shield hides; and, for a signed-in climber, the
// field to post one (rate-limited, through one batch with the rate-limit stamp).
#pragma once

#include <QString>

#include <optional>

#include "core/support/support_tiers.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorv::core {
class DorvTextArea;
class LetterAvatar;
}  // namespace dorv::core
namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::routes {

// The author's progress on the route when they posted.
enum class CommentBadge { flash, sent, tried, project };
CommentBadge commentBadge(const platform::docdb::Map& comment);
QString commentBadgeText(const platform::docdb::Map& comment, const l10n::AppLocalizations& l);

class RouteCommentsSection final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kLimit = 50;
  static constexpr int kMaxLength = 200;

  RouteCommentsSection(QString wallId, QString routeId, QWidget* parent = nullptr);
  ~RouteCommentsSection() override;

  // The paths of the comments shown, newest first.
  QStringList shownPaths() const { return shown_; }
  bool isSending() const { return sending_; }
  core::DorvTextArea* field() const { return field_; }
  // Posts the field's text (nothing for an empty or too long text, or signed out).
  void submit();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  platform::async::Task<void> post(QString text);
  platform::async::Task<void> removeComment(QString path, bool ask);
  void updateSendButton();

  QString wallId_;
  QString routeId_;
  QVBoxLayout* list_;
  void fitField();
  void showInputAuthor(const QString& name, const QString& photoUrl, const std::optional<core::SupportTier>& tier);
  QWidget* inputRow_;
  core::LetterAvatar* inputAvatar_;
  QWidget* inputBadge_;
  QWidget* divider_;
  core::DorvTextArea* field_;
  QPushButton* send_;
  QWidget* sendProgress_;
  QStringList shown_;
  QList<platform::docdb::Map> lastDocs_;
  bool sending_ = false;
  bool signedIn_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
